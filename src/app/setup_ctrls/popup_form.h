#pragma once
// TPopupForm: the small stay-on-top tool window a highlight opens beside the
// photograph. It holds the highlight's option panel, the explanation text,
// the tour buttons and a status bar; closing it only hides it.
//
// The popup knows no circle: it reports to the circle that made it through
// the callbacks below, which that circle sets (besides the form's own OnClose).

#include <functional>

#include "gui/controls/form.h"
#include "gui/widgets/status_bar.h"

class TBoardHighlight;
class TButton;
class TStringList;

class TPopupForm : public TForm {
 public:
  explicit TPopupForm(TComponent* AOwner);
  std::string_view ClassName() const override { return "TPopupForm"; }

  TStatusBar* PopupStatus = nullptr;
  // The circle that made the popup. Kept for those who look a popup's circle
  // up; the popup itself calls nothing on it.
  TBoardHighlight* FHighlight = nullptr;
  bool FCloseOnLeave = false;

  // The popup became (true) or stopped being (false) the active window.
  std::function<void(bool Active)> OnActiveChange;
  // The tour buttons were pressed; the sender is the button.
  TNotifyEvent OnPrevious;
  TNotifyEvent OnNext;
  TNotifyEvent OnDone;
  // Esc closed the popup; the keyboard goes back where the popup came from.
  std::function<void()> OnEscape;

  // Makes the status bar, the Previous, Next and Done buttons and the
  // explanation box (MemoHeight high, a copy of Lines, or empty without
  // them), in this order, over the client area the popup has by now; the
  // buttons report through OnPrevious, OnNext and OnDone. Returns the Done
  // button.
  TButton* MakeControls(int MemoHeight, const TStringList* Lines);

  void WndProc(TMessage& Message) override;
  // Esc closes the popup and gives the keyboard back to its circle.
  bool DialogKey(int Key, TShiftState Shift) override;
};
