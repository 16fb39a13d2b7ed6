/*
 * Implements the popup's content panel. It starts hidden and anchored top-left, keeps FinalAnchors
 * aside until FPlaced is set, and scales its memo height along with the layout. It also takes the
 * keyboard for its visible jumper drawing: focus and key messages set FKeyboardUsed, Space or
 * Enter clicks the drawing, and Paint frames the drawing while ShowsJumperFocus holds.
 */
#include "app/setup_ctrls/radio_panel.h"

#include "gui/application.h"
#include "gui/graphics/canvas.h"
#include "gui/controls/form.h"
#include "gui/platform/platform.h"
#include "gui/kernel/screen.h"

TRadioPanel::TRadioPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
  SetAnchors(akLeft | akTop);
  FFinalAnchors = akLeft | akTop;
  FPlaced = false;
  // The panel's caption stays empty instead of following its name.
  SetControlStyle(ControlStyle() & ~csSetCaption);
  FRadioEnabled = false;
  SetBevelOuter(bvNone);
  SetHeight(100);
  SetWidth(194);
  FLines = std::make_unique<TStringList>();
  FMemoHeight = 58;
  SetVisible(false);
  FDesignHidden = false;
}

TRadioPanel::~TRadioPanel() { FLines.reset(); }

void TRadioPanel::SetFinalAnchors(TAnchors v) {
  FFinalAnchors = v;
  if (FPlaced) SetAnchors(v);
}

void TRadioPanel::Paint() {
  // Hidden only at the first paint at design time, so a later SetVisible(true) is not undone by
  // each repaint.
  if (IsDesigning() && !FDesignHidden) {
    SetVisible(false);
    FDesignHidden = true;
  }
  TCustomPanel::Paint();
  if (ShowsJumperFocus()) {
    // Round the drawing, outside it: the drawing paints over its own area.
    const TThreeJumper* j = Jumper();
    TCanvas& c = *Canvas();
    c.Brush().SetStyle(bsClear);
    // The frame is drawn after the base paint so that it lies on top, 2 scaled pixels beyond each
    // edge.
    const int d = Scaled(2);
    DrawFocusMark(c, Rect(j->Left() - d, j->Top() - d, j->Left() + j->Width() + d, j->Top() + j->Height() + d),
                  clWindowText);
  }
}

void TRadioPanel::ChangeScale(int M, int D) {
  // Example: 58 with M = 144 and D = 96 becomes 87; equal factors skip MulDiv and its rounding.
  if (M != D) FMemoHeight = MulDiv(FMemoHeight, M, D);
  TCustomPanel::ChangeScale(M, D);
}

TThreeJumper* TRadioPanel::Jumper() const {
  for (int i = 0; i < ControlCount(); ++i) {
    // ClassName must match exactly and hidden drawings are skipped; the first visible one wins.
    if (Controls(i)->ClassName() == "TThreeJumper" && Controls(i)->Visible())
      return dynamic_cast<TThreeJumper*>(Controls(i));
  }
  return nullptr;
}

bool TRadioPanel::ShowsJumperFocus() const { return FKeyboardUsed && Jumper() && Focused(); }

bool TRadioPanel::HoldsKeyboardFor(const TThreeJumper* Drawing) const { return Drawing && Jumper() == Drawing; }

void TRadioPanel::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SETFOCUS) {
    if (TCustomForm* form = GetParentForm(); form && form->Tabbing() != 0) FKeyboardUsed = true;
    // Repainting on both gaining and losing the focus makes the frame appear and vanish.
    Invalidate();
  } else if (Message.Msg == WM_KILLFOCUS) {
    Invalidate();
  }
  TCustomPanel::WndProc(Message);
}

void TRadioPanel::KeyDown(int& Key, TShiftState Shift) {
  TCustomPanel::KeyDown(Key, Shift);
  // A key that the base handler already consumed (set to 0), or one pressed with Ctrl or Alt, is
  // left alone; Shift does not stop it.
  if (Key == 0 || (Shift & (ssCtrl | ssAlt))) return;
  // Tab is not consumed, so the focus still moves on.
  if (Key == platform::kTab) {
    FKeyboardUsed = true;  // the focus moves on, and shows where from now on
    return;
  }
  TThreeJumper* j = Jumper();
  if (!j || (Key != platform::kSpace && Key != platform::kReturn)) return;
  FKeyboardUsed = true;
  Key = 0;
  Invalidate();
  // What a click on the drawing does: the shunt moves on and the click event
  // sets the option buttons to match.
  j->Click();
}

void TRadioPanel::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TCustomPanel::DescribeAccessible(Info, Part);
  TCustomForm* form = GetParentForm();
  // The name changes only in a form other than the main window, where the panel waits before a
  // popup takes it.
  if (form && Application && form != Application->MainForm()) Info.Name = form->Caption();
  Info.Description = FirstParagraph();
}

std::string TRadioPanel::FirstParagraph() const {
  for (int i = 0; i < FLines->Count(); ++i) {
    if (!FLines->Strings(i).empty()) return FLines->Strings(i);
  }
  return {};
}
