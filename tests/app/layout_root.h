#pragma once
// The main window's class name and event handlers without its built-in
// layout, so that another layout text takes its place (the layout regression
// table and the layout fuzz target). The handlers do nothing; binding them is
// what the reader does.

#include <string_view>

#include "gui/controls/form.h"

class TLayoutRoot : public TForm {
 public:
  explicit TLayoutRoot(TComponent* AOwner) : TForm(AOwner) {
    for (const char* m : {"FormCreate", "Exit2Click", "Howtousethisprogram1Click", "TechnicalSupport1Click",
                          "PullJumperClick", "PullRadioClick", "BusPowerJumperClick", "BusPowerRadioClick",
                          "VCCJumperClick", "VCC5RadioClick"})
      RegisterMethod(m, TNotifyEvent([](TObject*) {}));
  }
  std::string_view ClassName() const override { return "TMainForm"; }
};
