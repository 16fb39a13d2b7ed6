#pragma once
// The program's command line: --help and --version are answered on the
// terminal without a display; anything else it does not know is refused.

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// What the command line asks of a program that goes on to run.
struct TCommandLine {
  // "auto" (follow the desktop), "light", "dark" or "high-contrast".
  std::string ColorScheme = "auto";
  // With a path, write the configuration sheet there and exit instead of
  // opening any window.
  std::optional<std::string> ExportSheet;
  // Where the windows open: "auto" (Wayland where a compositor answers, else
  // X11), "wayland" or "x11". The option wins over the environment's
  // RX5520_SETTINGS_PLATFORM.
  std::string Platform = "auto";
};

// The environment variable that chooses the windows' desktop like --platform.
inline constexpr const char* kPlatformVariable = "RX5520_SETTINGS_PLATFORM";

// The exit code once the command line has been answered (0 for --help and
// --version, 2 for a mistake), or nothing when the program should start;
// then Options holds what was asked.
// name: the program's name as invoked, for the usage and the messages.
std::optional<int> AnswerCommandLine(std::string_view name, std::span<char* const> args, std::FILE* out,
                                     std::FILE* err, TCommandLine* Options = nullptr);
