#pragma once
// The rules the whole program keeps at every quiet moment, checked by the
// soak after each event: jumper drawings and their option buttons, one popup
// per linked group, where the option panels live, the generated menus' check
// marks, the circles' hot and popup-active states, one active form, the
// timers, and the board image's remembered place.

#include <string>
#include <utility>
#include <vector>

class TMainForm;
class TPopupForm;
class TRadioPanel;
namespace platform {
class HeadlessPlatform;
}

class TSoakChecks {
 public:
  // A new program: forget what the last one's panels and board did.
  void NewLife();
  // Every rule the program breaks now, described; empty when it keeps them all.
  // ButtonHeld: the user holds a pointer button down.
  std::vector<std::string> Check(const TMainForm& Main, const platform::HeadlessPlatform& Desk, bool ButtonHeld);

 private:
  // The popup each panel was first seen in: a panel, once placed, stays there.
  std::vector<std::pair<const TRadioPanel*, const TPopupForm*>> FPlaced;
  bool FDesignKnown = false;
  int FDesignLeft = 0;
  int FDesignTop = 0;
};
