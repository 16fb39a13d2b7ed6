/*
 * Answers questions about the desktop by asking the global Application's platform. The member
 * functions don't check for null, so Application must already exist. The scale factor is the
 * default font's measured text height at the current ppi over 13, cached until the ppi changes.
 */
#include "gui/kernel/screen.h"

#include <algorithm>

#include "gui/graphics/font.h"
#include "gui/kernel/application.h"

TScreen* Screen = nullptr;

int TScreen::Width() const { return Application->Platform().ScreenSize().X; }
int TScreen::Height() const { return Application->Platform().ScreenSize().Y; }
TRect TScreen::WorkAreaRect() const { return Application->Platform().WorkArea(); }
int TScreen::PixelsPerInch() const { return Application->Platform().PixelsPerInch(); }
TPoint TScreen::CursorPos() const { return Application->CursorPos(); }
int TScreen::ScaleNumerator() const {
  const int ppi = PixelsPerInch();
  // An unknown ppi or 96 gives 13/13, a factor of exactly 1.
  if (ppi <= 0 || ppi == 96) return ScaleDenominator();
  if (ppi != FScalePPI) {
    TFont f;
    // At 144 ppi the font height grows by 144/96. If the text then measures, say, 20 pixels,
    // Scale(100) is MulDiv(100, 20, 13), about 154.
    f.SetHeight(MulDiv(f.Height(), ppi, 96));
    // Clamped to at least 1, so a failed measurement can't make the factor zero.
    FScaleNumerator = std::max(1, TFont::TextHeightOf(f));
    FScalePPI = ppi;
  }
  return FScaleNumerator;
}

int TScreen::Scale(int Pixels) const {
  const int n = ScaleNumerator();
  return n == ScaleDenominator() ? Pixels : MulDiv(Pixels, n, ScaleDenominator());
}

int TScreen::ScaleFont(int Height) const {
  const int ppi = PixelsPerInch();
  return ppi <= 0 || ppi == 96 ? Height : MulDiv(Height, ppi, 96);
}

// Without a Screen or an Application, sizes pass through unchanged.
int Scaled(int Pixels) { return Screen && Application ? Screen->Scale(Pixels) : Pixels; }

TCustomForm* TScreen::ActiveForm() const { return Application->ActiveForm(); }

// at() throws for an index out of range.
TCustomForm* TScreen::Forms(int Index) const { return FForms.at(static_cast<std::size_t>(Index))->Form(); }

void TScreen::RemoveForm(TTopLevel* F) { FForms.erase(std::remove(FForms.begin(), FForms.end(), F), FForms.end()); }

TPoint GetCursorPos() { return Application ? Application->CursorPos() : TPoint{}; }
