/*
 * Picks and creates the desktop window-system back end. An explicit choice is honoured as it is;
 * Auto tries Wayland only when the environment names a Wayland connection and falls back to X11
 * when that fails and DISPLAY is set. Failures are rethrown with translated advice on what to
 * check.
 */
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/core/translation.h"
#include "gui/platform/platform.h"

namespace platform {

// Exact lower-case match; any other spelling gives nullopt.
std::optional<BackEnd> ParseBackEnd(std::string_view Name) {
  if (Name == "auto") return BackEnd::Auto;
  if (Name == "wayland") return BackEnd::Wayland;
  if (Name == "x11") return BackEnd::X11;
  return std::nullopt;
}

std::unique_ptr<Platform> CreateDesktopPlatform(BackEnd Which) {
  switch (Which) {
    case BackEnd::Wayland:
      // An explicit Wayland choice never falls back; the error suggests the X11 option instead.
      try {
        return CreateWaylandPlatform();
      } catch (const Exception& e) {
        throw Exception(TrFormat("%s: check that it runs, or start the program with --platform=x11", {e.what()}));
      }
    case BackEnd::X11: return CreateX11Platform();
    case BackEnd::Auto: break;
  }
  // A variable counts only when set and non-empty.
  auto named = [](const char* var) {
    const char* v = std::getenv(var);
    return v && *v;
  };
  // Without either Wayland variable, X11 is used without trying Wayland.
  if (!named("WAYLAND_DISPLAY") && !named("WAYLAND_SOCKET")) return CreateX11Platform();
  try {
    return CreateWaylandPlatform();
  } catch (const Exception& wayland) {
    // A compositor that does not answer, or lacks what the program needs:
    // its X server, where there is one. Without one, both are told.
    if (!named("DISPLAY")) {
      throw Exception(TrFormat("%s, and there is no X display to use instead (DISPLAY is not set): check that the "
                               "compositor runs, or that XWayland does",
                               {wayland.what()}));
    }
    return CreateX11Platform();
  }
}

}  // namespace platform
