/*
 * Finds and starts the accessibility module. StartAccessibility asks the platform whether there is
 * a bus, builds one static THost and tries each path ModulePlaces gives, in order. The first
 * readable file is loaded, and its start symbol is called with the host. The host's tree queries
 * forward to Accessible's functions, and the wait source it is handed is registered with the
 * platform. An unreadable path is skipped; a readable one that will not load, or that lacks the
 * symbol, ends the search with a line on standard error.
 */
#include "gui/accessibility/loader.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/accessibility/accessible_tree.h"
#include "gui/accessibility/adaptor.h"
#include "gui/kernel/application.h"
#include "gui/platform/dynamic_library.h"
#include "gui/platform/platform.h"

namespace {

class THost final : public TAccessibleHost {
 public:
  explicit THost(platform::Platform& P) : FPlatform(P) {}
  std::vector<TAccNode> Children(const TAccNode& Node) override { return Accessible::Children(Node); }
  TAccNode Parent(const TAccNode& Node) override { return Accessible::Parent(Node); }
  TAccessibleInfo Describe(const TAccNode& Node) override { return Accessible::Describe(Node); }
  bool DoAction(const TAccNode& Node, int Index) override { return Accessible::DoAction(Node, Index); }
  std::string ToolkitName() override { return Application ? Application->Title : "Settings"; }
  std::string ToolkitVersion() override {
#ifdef SETTINGS_VERSION
    return SETTINGS_VERSION;
#else
    return "1";
#endif
  }
  void Listen(TAccessibleListener* Listener) override { AccessibleListener = Listener; }
  // Swaps the registered wait source: the old one leaves the platform before the new one joins, so
  // at most one is registered, and null only removes.
  void SetWaitSource(platform::WaitSource* Source) override {
    if (FSource) FPlatform.RemoveWaitSource(FSource);
    FSource = Source;
    if (FSource) FPlatform.AddWaitSource(FSource);
  }
  void Report(const std::string& Line) override {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, Line.c_str());
  }

 private:
  platform::Platform& FPlatform;
  platform::WaitSource* FSource = nullptr;
};

// Beside the program first (the build tree), then where it is installed,
// relative to the program so that any prefix works.
std::vector<std::string> ModulePlaces() {
  std::vector<std::string> places;
  const std::string dir = platform::ProgramFolder();
  if (dir.empty()) return places;
  places.push_back(dir + kAccessibilityModuleName);
#ifdef SETTINGS_ACCESSIBILITY_MODULE_DIR
  places.push_back(dir + SETTINGS_ACCESSIBILITY_MODULE_DIR + "/" + kAccessibilityModuleName);
#endif
  return places;
}

}  // namespace

bool StartAccessibility(platform::Platform& Platform) {
  if (!Platform.MayHaveAccessibilityBus()) return false;
  // Static, so the pointer handed to the module stays valid after this call returns; it keeps the
  // platform of the first call that passes the bus check.
  static THost host(Platform);
  for (const std::string& place : ModulePlaces()) {
    if (access(place.c_str(), R_OK) != 0) continue;
    platform::DynamicLibrary module = platform::LoadDynamicLibrary(place);
    if (!module) {
      host.Report("accessibility is off: " + platform::DynamicLibraryError());
      return false;
    }
    auto start = reinterpret_cast<TAccessibilityStart>(platform::FindEntryPoint(module, kAccessibilityStartSymbol));
    if (!start) {
      host.Report("accessibility is off: " + place + " has no entry point");
      return false;
    }
    // The module stays loaded either way: the libraries it brought may keep
    // state that cannot be taken down.
    return start(&host);
  }
  return false;
}
