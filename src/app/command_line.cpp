#include "app/command_line.h"

#include <string>

namespace {

constexpr const char* kUsage =
    "Usage: %s [OPTION]\n"
    "Shows a photograph of the RX-5520 USB digital I/O and counter card with its\n"
    "jumpers, connectors and LED marked; resting the pointer on a mark explains\n"
    "it and, for a jumper, what each of its positions does.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the program's name and version and exit\n"
    "\n"
    "The windows open on the X display that DISPLAY names; on a Wayland desktop\n"
    "that is XWayland's.\n";

int Mistake(std::string_view name, const std::string& what, std::FILE* err) {
  const std::string n(name);
  std::fprintf(err, "%s: %s\nTry '%s --help' for more information.\n", n.c_str(), what.c_str(), n.c_str());
  return 2;
}

}  // namespace

std::optional<int> AnswerCommandLine(std::string_view name, std::span<char* const> args, std::FILE* out,
                                     std::FILE* err) {
  bool options = true;  // until "--"
  for (const char* a : args) {
    if (a == nullptr) continue;
    const std::string_view arg(a);
    if (options && arg == "--") {
      options = false;
      continue;
    }
    if (!options) return Mistake(name, "unexpected argument '" + std::string(arg) + "'", err);
    if (arg == "-h" || arg == "--help") {
      std::fprintf(out, kUsage, std::string(name).c_str());
      return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
    }
    if (arg == "--version") {
      std::fprintf(out, "rx5520-settings %s\n", SETTINGS_VERSION);
      return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
    }
    if (arg.size() > 1 && arg[0] == '-') return Mistake(name, "unrecognised option '" + std::string(arg) + "'", err);
    return Mistake(name, "unexpected argument '" + std::string(arg) + "'", err);
  }
  return std::nullopt;
}
