#include "app/setup_ctrls/popup_form.h"

#include "app/setup_ctrls/board_highlight.h"
#include "gui/platform/platform.h"
#include "gui/kernel/screen.h"

TPopupForm::TPopupForm(TComponent* AOwner) : TForm(AOwner) {}

void TPopupForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_ACTIVATE) {
    // The highlights follow their popup's activation; the message goes no further.
    if (FHighlight) FHighlight->SetPopupActive(Message.WParam != WA_INACTIVE);
    Message.Result = 0;
    return;
  }
  if (Message.Msg == CM_MOUSELEAVE) {
    TPoint p = GetCursorPos();
    int x = p.X - Left(), y = p.Y - Top();
    bool outside = x < 0 || y < 0 || x >= Width() || y >= Height();
    if (outside && FCloseOnLeave) {
      Close();
      return;
    }
  }
  TForm::WndProc(Message);
}

bool TPopupForm::DialogKey(int Key, TShiftState Shift) {
  if (Key != platform::kEscape || (Shift & (ssCtrl | ssAlt | ssShift))) return TForm::DialogKey(Key, Shift);
  TWeakRef<TBoardHighlight> circle(FHighlight);
  Close();
  if (TBoardHighlight* h = circle.Get()) h->ReturnKeyboard();
  return true;
}
