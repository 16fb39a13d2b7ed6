/*
 * Builds a popup's lower controls and passes its window events to the callbacks that its circle
 * sets. MakeControls stacks them upward from the bottom edge of the client area: the status bar, a
 * row of three buttons, then the explanation memo, so it must run after the popup has its client
 * size. WndProc and DialogKey turn activation, the mouse leaving and Esc into OnActiveChange,
 * Close and OnEscape.
 */
#include "app/setup_ctrls/popup_form.h"

#include <algorithm>

#include "gui/core/translation.h"
#include "gui/platform/platform.h"
#include "gui/kernel/screen.h"
#include "gui/widgets/button.h"
#include "gui/widgets/memo.h"

TPopupForm::TPopupForm(TComponent* AOwner) : TForm(AOwner) {}

TButton* TPopupForm::MakeControls(int MemoHeight, const TStringList* Lines) {
  const int cw = ClientWidth(), ch = ClientHeight();
  auto* status = new TStatusBar(this);
  status->SetName("PopupStatus");
  PopupStatus = status;
  status->SetAlign(alNone);
  status->SetParent(this);
  status->SetBounds(0, ch - Scaled(19), cw, Scaled(19));
  status->SetAnchors(akLeft | akRight | akBottom);
  status->Panels().Add()->SetBevel(pbNone);

  // The member pointer is read at click time, so handlers set after MakeControls still fire, and
  // an empty one does nothing.
  auto button = [&](const char* name, const char* caption, int left, TAnchors anchors, TNotifyEvent TPopupForm::*event) {
    auto* b = new TButton(this);
    b->SetName(name);
    b->SetParent(this);
    b->SetCaption(caption);
    // Tops sit 44 scaled pixels up with a height of 25, so each button's bottom meets the top of
    // the 19-pixel status bar.
    b->SetBounds(left, ch - Scaled(44), Scaled(58), Scaled(25));
    b->SetAnchors(anchors);
    // A copy: the handler may change what the popup holds.
    b->OnClick = [this, event](TObject* s) {
      if (TNotifyEvent e = this->*event) e(s);
    };
    return b;
  };
  TButton* previous = button("PreviousButton", Tr("Previous").c_str(), Scaled(6), akLeft | akBottom, &TPopupForm::OnPrevious);
  TButton* next = button("NextButton", Tr("Next").c_str(), (cw - Scaled(58)) / 2, akBottom, &TPopupForm::OnNext);
  // With scaling 1 and cw = 200: Previous at 6, Next at 71, Done at 136, each 58 wide.
  TButton* done = button("DoneButton", Tr("Done").c_str(), cw - Scaled(64), akRight | akBottom, &TPopupForm::OnDone);
  // Where a language's words are longer than the buttons, all three grow
  // alike and keep their places: left, centre and right.
  const int wide = std::max({previous->CaptionWidth(), next->CaptionWidth(), done->CaptionWidth()});
  if (wide > previous->Width()) {
    for (TButton* b : {previous, next, done}) b->SetWidth(wide);
    // Example: a widest caption of 70 with cw = 200 puts Next at 65 and Done at 124.
    next->SetLeft((cw - wide) / 2);
    done->SetLeft(cw - Scaled(6) - wide);
  }

  auto* memo = new TMemo(this);
  memo->SetName("StatusMemo");
  memo->SetParent(this);
  memo->SetBounds(Scaled(6), done->Top() - Scaled(6) - MemoHeight, cw - Scaled(12), MemoHeight);
  memo->SetAnchors(akLeft | akTop | akRight | akBottom);
  memo->ReadOnly = true;
  memo->SetScrollBars(ssVertical);
  memo->SetWordWrap(true);
  memo->Lines().Clear();
  if (Lines) memo->Lines().Assign(*Lines);
  return done;
}

void TPopupForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_ACTIVATE) {
    // The highlights follow their popup's activation; the message goes no further.
    if (OnActiveChange) OnActiveChange(Message.WParam != WA_INACTIVE);
    Message.Result = 0;
    return;
  }
  if (Message.Msg == CM_MOUSELEAVE) {
    TPoint p = GetCursorPos();
    int x = p.X - Left(), y = p.Y - Top();
    // If the cursor is still within the window's screen rectangle, or FCloseOnLeave is off, the
    // leave goes on to the base unchanged.
    bool outside = x < 0 || y < 0 || x >= Width() || y >= Height();
    if (outside && FCloseOnLeave) {
      Close();
      return;
    }
  }
  TForm::WndProc(Message);
}

bool TPopupForm::DialogKey(int Key, TShiftState Shift) {
  // Esc with Ctrl, Alt or Shift, and every other key, goes to the base handler.
  if (Key != platform::kEscape || (Shift & (ssCtrl | ssAlt | ssShift))) return TForm::DialogKey(Key, Shift);
  // A copy: closing may take the popup with it.
  std::function<void()> escaped = OnEscape;
  Close();
  if (escaped) escaped();
  return true;
}
