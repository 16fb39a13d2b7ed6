#pragma once
// The desktop's appearance preference (dark or light, high contrast) as the
// desktop portal's Settings interface tells it on the session bus, followed
// while the program runs.
//
// A worker thread owns the bus connection, so that neither a slow start of
// the portal nor a bus that never answers holds up the program: the loop
// learns of an answer through a descriptor that becomes readable, and takes
// it when it likes. Idle, the worker sleeps in its own wait and wakes
// nobody.

#include <memory>
#include <optional>

#include "gui/platform/platform.h"

namespace platform {

class PortalAppearance {
 public:
  // Starts asking; null when no session bus is named at all (nothing to ask).
  static std::unique_ptr<PortalAppearance> Start();
  virtual ~PortalAppearance() = default;

  // Readable when the portal said something new (or gave up); Take drains it.
  virtual int WakeFd() const = 0;
  // What the portal has said so far: nothing until its first answer, and
  // nothing for good when there is no portal (or no bus) to answer.
  virtual std::optional<Appearance> Answer() = 0;
  // Empties the wake-up descriptor; true when the answer changed since the
  // last call.
  virtual bool Take() = 0;
};

}  // namespace platform
