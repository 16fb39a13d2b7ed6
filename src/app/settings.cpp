// The program entry: the program runs until its main window closes.

#include <cstdio>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/language.h"
#include "app/main_form.h"
#include "app/program.h"
#include "app/sheet_commands.h"

int main(int argc, char** argv) {
  std::string_view name = argc > 0 && argv[0] ? argv[0] : "rx5520-settings";
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // Before anything is said: the help and the errors are in the user's language too.
  UseUserLanguage();
  TCommandLine options;
  if (auto answered = AnswerCommandLine(name, {argv + (argc > 0 ? 1 : 0), argv + argc}, stdout, stderr, &options))
    return *answered;
  RegisterAppResources();
  if (options.ExportSheet) return ExportSheetCommand(std::string(name).c_str(), *options.ExportSheet, stderr);
  const TColorSchemeChoice scheme = options.ColorScheme == "light"           ? TColorSchemeChoice::Light
                                    : options.ColorScheme == "dark"          ? TColorSchemeChoice::Dark
                                    : options.ColorScheme == "high-contrast" ? TColorSchemeChoice::HighContrast
                                                                             : TColorSchemeChoice::Auto;
  // NOTE: stdio rather than the standard streams: a program that never makes
  // a stream never sets up the streams' locale machinery at start-up.
  return RunProgram(
      std::string(name).c_str(),
      [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
      },
      nullptr, scheme, platform::ParseBackEnd(options.Platform).value_or(platform::BackEnd::Auto));
}
