#pragma once
// The desktop's appearance preference (dark or light, high contrast) as the
// desktop portal's Settings interface tells it on the session bus, followed
// while the program runs.
//
// A worker thread makes the connection and asks, so that neither a slow
// start of the portal nor a bus that never answers holds up the program; the
// loop learns of the answer through a descriptor that becomes readable. Once
// the answer is in, the worker ends and hands the connection to the loop,
// which follows the changes in its own wait: the program keeps one thread,
// and idle it wakes nobody.

#include <functional>
#include <memory>
#include <optional>

#include "gui/platform/platform.h"

namespace platform {

// Joined to the loop's wait (its descriptors: the worker's word, then the
// bus once the loop has it).
class PortalAppearance : public WaitSource {
 public:
  // Starts asking; null when no session bus is named at all (nothing to ask).
  static std::unique_ptr<PortalAppearance> Start();

  // What the portal has said so far: nothing until its first answer, and
  // nothing for good when there is no portal (or no bus) to answer.
  virtual std::optional<Appearance> Answer() = 0;
  // True when the answer changed since the last call.
  virtual bool Take() = 0;
};

// What GTK_THEME says of the desktop's appearance ("Name:dark", or a dark or
// high-contrast theme's name), or nothing when it is not set: what the
// session says besides the portal.
std::optional<Appearance> GtkThemeAppearance();

// The desktop's appearance from the portal's answer, where there is one, and
// what the session says: a portal without a preference leaves the session's
// colour scheme, and either may ask for high contrast.
Appearance CombinedAppearance(std::optional<Appearance> Portal, const Appearance& Session);

// Whether the desktop may have an accessibility bus: NO_AT_BRIDGE=1 says
// no; one named in the environment, one the screen announces (asked only
// when none is named; may be empty), or a session bus that could know of
// one, say yes.
bool EnvironmentMayHaveAccessibilityBus(const std::function<bool()>& AnnouncedOnScreen);

}  // namespace platform
