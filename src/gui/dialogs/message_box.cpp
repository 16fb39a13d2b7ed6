/*
 * Builds and runs a modal message box from a packed Flags word: the low four bits choose the
 * buttons, the next four the icon, and bits 8 to 11 the default button. ShowMessageBox creates a
 * form and lays out an optional drawn icon, a word-wrapped label and a centred row of equal-width
 * buttons. It sizes the form around them, shows it modally, and turns a cancel close into a result
 * the buttons offer.
 */
#include "gui/core/translation.h"
#include "gui/dialogs/message_box.h"

#include <algorithm>
#include <vector>

#include "gui/kernel/application.h"
#include "gui/widgets/button.h"
#include "gui/graphics/canvas.h"
#include "gui/controls/form.h"
#include "gui/widgets/label.h"
#include "gui/kernel/screen.h"

namespace {

// The message box icon, drawn rather than loaded.
class TMessageIcon : public TGraphicControl {
 public:
  TMessageIcon(TComponent* AOwner, unsigned Kind) : TGraphicControl(AOwner), FKind(Kind) {
    SetBounds(0, 0, Scaled(32), Scaled(32));
  }
  std::string_view ClassName() const override { return "TMessageIcon"; }

 protected:
  void Paint() override {
    TCanvas& c = *Canvas();
    // Stop is red, exclamation amber, and any other icon kind blue; only exclamation is drawn as a
    // triangle, the rest as a circle.
    TColor fill = FKind == MB_ICONSTOP ? RGBColor(0xD0, 0x20, 0x20)
                  : FKind == MB_ICONEXCLAMATION ? RGBColor(0xF0, 0xC0, 0x20)
                                                : RGBColor(0x20, 0x60, 0xD0);
    c.Pen().SetColor(fill);
    c.Brush().SetColor(fill);
    c.Brush().SetStyle(bsSolid);
    if (FKind == MB_ICONEXCLAMATION) {
      c.Polygon({{Scaled(16), Scaled(1)}, {Scaled(31), Scaled(30)}, {Scaled(1), Scaled(30)}});
    } else {
      c.Ellipse(0, 0, Scaled(32), Scaled(32));
    }
    const char* glyph = FKind == MB_ICONSTOP ? "X" : FKind == MB_ICONQUESTION ? "?" : FKind == MB_ICONEXCLAMATION ? "!" : "i";
    TFont f;
    f.SetName("DejaVu Sans");
    f.SetHeight(Scaled(-18));
    f.SetStyle({fsBold});
    f.SetColor(FKind == MB_ICONEXCLAMATION ? clBlack : clWhite);
    c.SetFont(f);
    // A clear brush, so the glyph's text does not paint a box over the shape.
    c.Brush().SetStyle(bsClear);
    TRect r = Rect(0, FKind == MB_ICONEXCLAMATION ? Scaled(4) : 0, Scaled(32), Scaled(32));
    c.DrawText(r, glyph, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }

 private:
  unsigned FKind;
};

struct ButtonSpec {
  const char* Caption;
  int Result;
};

std::vector<ButtonSpec> ButtonsFor(unsigned Flags) {
  // Any button code not listed, MB_OK among them, gives a single OK button; captions stay
  // untranslated here and go through Tr when the buttons are made.
  switch (Flags & 0xF) {
    case MB_OKCANCEL: return {{N_("OK"), IDOK}, {N_("Cancel"), IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{N_("&Abort"), IDABORT}, {N_("&Retry"), IDRETRY}, {N_("&Ignore"), IDIGNORE}};
    case MB_YESNOCANCEL: return {{N_("&Yes"), IDYES}, {N_("&No"), IDNO}, {N_("Cancel"), IDCANCEL}};
    case MB_YESNO: return {{N_("&Yes"), IDYES}, {N_("&No"), IDNO}};
    case MB_RETRYCANCEL: return {{N_("&Retry"), IDRETRY}, {N_("Cancel"), IDCANCEL}};
    default: return {{N_("OK"), IDOK}};
  }
}

}  // namespace

int ShowMessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  // Without an application nothing is shown and the call answers IDCANCEL.
  if (!Application) return IDCANCEL;
  auto* form = new TForm(Application);
  // Deletes the form on every way out, including an exception from ShowModal.
  struct Free {
    TForm* f;
    ~Free() { delete f; }
  } freeForm{form};
  form->SetBorderStyle(bsDialog);
  // Heard as an alert: a screen reader speaks its text as it opens.
  form->AccessibleRole = TAccRole::Alert;
  // It belongs to the window that was active when it opened.
  form->PopupMode = pmAuto;
  form->SetCaption(Caption);
  form->Font().SetName("Tahoma");
  form->Font().SetHeight(Screen->ScaleFont(-11));
  if (Flags & (MB_TOPMOST | MB_SYSTEMMODAL)) form->SetFormStyle(fsStayOnTop);
  form->KeyPreview = false;

  unsigned iconKind = Flags & 0xF0;
  // Sizes are for 96 dots per inch and grow with the screen.
  const int margin = Scaled(12), textTop = Scaled(14), wrapWidth = Scaled(360);
  int x = margin;
  if (iconKind) {
    auto* icon = new TMessageIcon(form, iconKind);
    icon->SetParent(form);
    icon->SetBounds(margin, textTop, Scaled(32), Scaled(32));
    // The text starts past the icon: 12 margin + 32 icon + 12 gap = 56 at 96 dpi.
    x = Scaled(56);
  }
  auto* label = new TLabel(form);
  label->SetParent(form);
  label->SetShowAccelChar(false);
  label->SetWordWrap(true);
  label->SetBounds(x, textTop, wrapWidth, Scaled(13));
  label->SetCaption(Text);
  // Short texts get a narrow box, long ones wrap at the width above.
  {
    TCanvas measure;
    measure.SetFont(label->Font());
    TRect r = Rect(0, 0, 0, 0);
    // Measured without a width limit, so r holds the widest line's width; a 200-wide text shrinks
    // the label to 202.
    measure.DrawText(r, Text, DT_CALCRECT | DT_NOPREFIX);
    if (r.Width() < wrapWidth) label->SetBounds(x, textTop, r.Width() + Scaled(2), label->Height());
  }
  // At least Scaled(46), which is 14 + 32, so the buttons stay below the icon even under a single
  // short line.
  int textBottom = std::max(label->Top() + label->Height(), iconKind ? Scaled(46) : 0);

  auto specs = ButtonsFor(Flags);
  const int bh = Scaled(23), gap = Scaled(6);
  int defIndex = static_cast<int>((Flags & 0xF00) >> 8);
  // A default index past the last button falls back to the first: MB_YESNO with 0x200 asks for
  // index 2 of 2 and gets 0.
  if (defIndex >= static_cast<int>(specs.size())) defIndex = 0;
  // Every button as wide as the widest caption needs, where a language's
  // words are longer than the usual width allows.
  int bw = Scaled(75);
  std::vector<TButton*> buttons;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    auto* b = new TButton(form);
    b->SetParent(form);
    b->SetCaption(Tr(specs[i].Caption));
    b->ModalResult = specs[i].Result;
    b->Default = static_cast<int>(i) == defIndex;
    // Esc presses the IDCANCEL button, or the OK button of a box that has nothing else.
    b->Cancel = specs[i].Result == IDCANCEL || (specs.size() == 1 && specs[i].Result == IDOK);
    buttons.push_back(b);
    bw = std::max(bw, b->CaptionWidth());
  }
  int buttonsWidth = static_cast<int>(specs.size()) * bw + (static_cast<int>(specs.size()) - 1) * gap;
  // Wide enough for the label plus margin, for the buttons with 12 on each side, and at least 160:
  // three 75-wide buttons need 237 + 24 = 261 and are centred from x = 12.
  int cw = std::max({label->Left() + label->Width() + margin, buttonsWidth + Scaled(24), Scaled(160)});
  int by = textBottom + Scaled(16);
  int bx = (cw - buttonsWidth) / 2;
  for (std::size_t i = 0; i < buttons.size(); ++i)
    buttons[i]->SetBounds(bx + static_cast<int>(i) * (bw + gap), by, bw, bh);
  form->SetClientWidth(cw);
  form->SetClientHeight(by + bh + margin);
  form->Position = poScreenCenter;
  form->SetActiveControl(buttons[static_cast<std::size_t>(defIndex)]);
  // Only a stop icon beeps, and only when the platform reports a positive resolution.
  if (Application->Platform().PixelsPerInch() > 0 && iconKind == MB_ICONSTOP) Application->Platform().Beep();
  int r = form->ShowModal();
  // Closing with the close box or Esc counts as the cancel button, when there is one.
  if (r == mrCancel) {
    bool hasCancel = false;
    for (auto& s : specs) hasCancel = hasCancel || s.Result == IDCANCEL;
    // A box without a cancel button maps a cancel close to its one button's result, or to IDCANCEL
    // when it has several, as Yes/No does.
    if (!hasCancel) r = specs.size() == 1 ? specs[0].Result : IDCANCEL;
  }
  return r;
}
