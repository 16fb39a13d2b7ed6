// The program entry: the program runs until its main window closes.

#include <cstdio>
#include <string>
#include <string_view>

#include "app/main_form.h"
#include "app/program.h"

int main(int, char** argv) {
  std::string_view name = argv && argv[0] ? argv[0] : "settings";
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  RegisterAppResources();
  // NOTE: stdio rather than the standard streams: a program that never makes
  // a stream never sets up the streams' locale machinery at start-up.
  return RunProgram(std::string(name).c_str(), [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  });
}
