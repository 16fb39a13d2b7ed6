/*
 * Walks the arguments once, in order, and stops at the first one that settles the outcome: --help
 * or --version prints to out and returns 0 (or 1 if out could not be written), and any argument it
 * does not know returns 2 through Mistake. The three value options are gathered into a local
 * TCommandLine, and a repeated option keeps its last value. Once every argument has passed,
 * RX5520_SETTINGS_PLATFORM fills the platform only when no --platform option gave it. Options is
 * written only on that successful path, so a caller's Options is untouched whenever an exit code
 * comes back.
 */
#include "app/command_line.h"

#include <cstdlib>
#include <string>

#include "gui/core/translation.h"

namespace {

// The help in paragraphs, so that a translator meets one at a time.
constexpr const char* kUsage = N_("Usage: %s [OPTION]\n");
// N_ only marks these paragraphs for translation; the Tr and TrFormat calls in AnswerCommandLine
// translate them when --help is answered.
constexpr const char* kAbout = N_(
    "Shows a photograph of the RX-5520 USB digital I/O and counter card with its\n"
    "jumpers, connectors and LED marked; resting the pointer on a mark explains\n"
    "it and, for a jumper, what each of its positions does.\n");
constexpr const char* kOptions = N_(
    "Options:\n"
    "  -h, --help                 show this help and exit\n"
    "      --version              show the program's name and version and exit\n"
    "      --color-scheme=SCHEME  draw the windows light, dark or high-contrast;\n"
    "                             auto (the default) follows the desktop\n"
    "      --export-sheet FILE    write the configuration sheet of the default\n"
    "                             settings to FILE (.pdf, .svg or .png) and exit;\n"
    "                             needs no display\n"
    "      --platform=NAME        open the windows on wayland (the compositor that\n"
    "                             WAYLAND_DISPLAY names) or x11 (the X display that\n"
    "                             DISPLAY names); auto (the default) takes Wayland\n"
    "                             where a compositor answers, else X11\n");
constexpr const char* kEnvironment = N_(
    "Environment:\n"
    "  RX5520_SETTINGS_PLATFORM   the same choice as --platform, which wins over it\n");

// Prints "name: what" and the advice on err, then returns 2 so that every caller can return its
// result directly as the exit code.
int Mistake(std::string_view name, const std::string& what, std::FILE* err) {
  const std::string n(name);
  const std::string advice = TrFormat("Try '%s --help' for more information.", {n});
  std::fprintf(err, "%s: %s\n%s\n", n.c_str(), what.c_str(), advice.c_str());
  return 2;
}

}  // namespace

std::optional<int> AnswerCommandLine(std::string_view name, std::span<char* const> args, std::FILE* out,
                                     std::FILE* err, TCommandLine* Options) {
  TCommandLine asked;
  bool platformGiven = false;
  bool options = true;  // until "--"
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char* a = args[i];
    // A null entry in the span is skipped rather than read as a string.
    if (a == nullptr) continue;
    const std::string_view arg(a);
    // Only the first "--" ends the options; each argument after it is refused as unexpected
    // because the program takes no operands, so "prog --" starts normally but "prog -- x" exits
    // with 2.
    if (options && arg == "--") {
      options = false;
      continue;
    }
    if (!options) return Mistake(name, TrFormat("unexpected argument '%s'", {arg}), err);
    if (arg == "-h" || arg == "--help") {
      const std::string help = TrFormat(kUsage, {name}) + Tr(kAbout) + "\n" + Tr(kOptions) + "\n" + Tr(kEnvironment);
      std::fputs(help.c_str(), out);
      // Returns 1 instead of 0 when flushing or writing out failed, so a closed or full output
      // does not pass for success.
      return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
    }
    if (arg == "--version") {
      std::fprintf(out, "rx5520-settings %s\n", SETTINGS_VERSION);
      return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
    }
    // 14 is the length of "--color-scheme". "--color-scheme=dark" takes "dark" from after the '=',
    // a bare "--color-scheme" takes the next argument, and "--color-schemes" is refused as
    // unrecognised. "--color-scheme=" yields an empty value, which the check below refuses as an
    // unknown scheme.
    if (arg.starts_with("--color-scheme")) {
      std::string_view value;
      if (arg.size() > 14 && arg[14] == '=') {
        value = arg.substr(15);
      } else if (arg.size() == 14 && i + 1 < args.size() && args[i + 1] != nullptr) {
        value = args[++i];
      } else if (arg.size() == 14) {
        return Mistake(name, Tr("option '--color-scheme' needs a value: auto, light, dark or high-contrast"), err);
      } else {
        return Mistake(name, TrFormat("unrecognised option '%s'", {arg}), err);
      }
      if (value != "auto" && value != "light" && value != "dark" && value != "high-contrast") {
        return Mistake(name, TrFormat("unknown colour scheme '%s': use auto, light, dark or high-contrast", {value}),
                       err);
      }
      asked.ColorScheme = std::string(value);
      continue;
    }
    // 10 is the length of "--platform", and a longer argument can only get here by starting with
    // "--platform=", so substr(11) skips the '='. The separate form takes the next argument even
    // if it looks like an option, so "--platform --help" is refused as platform "--help".
    if (arg == "--platform" || arg.starts_with("--platform=")) {
      std::string_view value;
      if (arg.size() > 10) {
        value = arg.substr(11);
      } else if (i + 1 < args.size() && args[i + 1] != nullptr) {
        value = args[++i];
      } else {
        return Mistake(name, Tr("option '--platform' needs a value: auto, wayland or x11"), err);
      }
      if (value != "auto" && value != "wayland" && value != "x11")
        return Mistake(name, TrFormat("unknown platform '%s': use auto, wayland or x11", {value}), err);
      asked.Platform = std::string(value);
      platformGiven = true;
      continue;
    }
    // A missing next argument and "--export-sheet=" both leave value empty and end in the same
    // needs-a-file-name mistake.
    if (arg == "--export-sheet" || arg.starts_with("--export-sheet=")) {
      std::string_view value;
      if (arg.size() > 14) {
        value = arg.substr(15);
      } else if (i + 1 < args.size() && args[i + 1] != nullptr) {
        value = args[++i];
      }
      if (value.empty()) {
        return Mistake(name, Tr("option '--export-sheet' needs a file name"), err);
      }
      asked.ExportSheet = std::string(value);
      continue;
    }
    // A lone "-" is not taken as an option here; it falls through and is refused as an unexpected
    // argument.
    if (arg.size() > 1 && arg[0] == '-') {
      return Mistake(name, TrFormat("unrecognised option '%s'", {arg}), err);
    }
    return Mistake(name, TrFormat("unexpected argument '%s'", {arg}), err);
  }
  // An unset or empty variable is ignored. A bad value exits with 2 but prints no --help advice,
  // because the mistake is in the environment and not in the arguments.
  if (!platformGiven) {
    if (const char* env = std::getenv(kPlatformVariable); env && *env) {
      const std::string_view value(env);
      if (value != "auto" && value != "wayland" && value != "x11") {
        const std::string what = TrFormat("%s is '%s': use auto, wayland or x11", {kPlatformVariable, value});
        std::fprintf(err, "%s: %s\n", std::string(name).c_str(), what.c_str());
        return 2;
      }
      asked.Platform = std::string(value);
    }
  }
  // A null Options is allowed: the parsed settings are then thrown away and only the verdict,
  // nullopt meaning start, is returned.
  if (Options) *Options = std::move(asked);
  return std::nullopt;
}
