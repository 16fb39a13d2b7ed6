#pragma once
// TPopupForm: the small stay-on-top tool window a highlight opens beside the
// photograph. It holds the highlight's option panel, the explanation text,
// the tour buttons and a status bar; closing it only hides it.

#include "gui/controls/form.h"
#include "gui/widgets/status_bar.h"

class TBoardHighlight;

class TPopupForm : public TForm {
 public:
  explicit TPopupForm(TComponent* AOwner);
  std::string_view ClassName() const override { return "TPopupForm"; }

  TStatusBar* PopupStatus = nullptr;
  TBoardHighlight* FHighlight = nullptr;
  bool FCloseOnLeave = false;

  void WndProc(TMessage& Message) override;
  // Esc closes the popup and gives the keyboard back to its circle.
  bool DialogKey(int Key, TShiftState Shift) override;
};
