#pragma once
// Between the library and its accessibility adaptor, a module loaded at run
// time only when the desktop has an accessibility bus. Everything crosses as
// virtual calls and plain values, so the module needs no symbol of the
// program, and the program links nothing of the accessibility stack.

#include <string>
#include <vector>

#include "gui/core/accessible.h"

namespace platform {
class WaitSource;
}

class TAccessibleHost {
 public:
  virtual ~TAccessibleHost() = default;
  virtual std::vector<TAccNode> Children(const TAccNode& Node) = 0;
  virtual TAccNode Parent(const TAccNode& Node) = 0;
  virtual TAccessibleInfo Describe(const TAccNode& Node) = 0;
  virtual bool DoAction(const TAccNode& Node, int Index) = 0;
  // The program's name and version, for the desktop's list of applications.
  virtual std::string ToolkitName() = 0;
  virtual std::string ToolkitVersion() = 0;
  // Starts (or, with null, stops) the notifications.
  virtual void Listen(TAccessibleListener* Listener) = 0;
  // Joins the module's descriptors to the message loop's wait (null: none).
  virtual void SetWaitSource(platform::WaitSource* Source) = 0;
  // One line on the standard error, with the program's name in front.
  virtual void Report(const std::string& Line) = 0;
};

// The module's one entry point: starts the adaptor on the host, or returns
// false (having said why, when it is worth saying) and leaves nothing running.
using TAccessibilityStart = bool (*)(TAccessibleHost* Host);
inline constexpr const char* kAccessibilityStartSymbol = "settings_accessibility_start";
inline constexpr const char* kAccessibilityModuleName = "settings-accessibility.so";
