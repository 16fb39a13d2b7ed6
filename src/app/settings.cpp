// The program entry: the program runs until its main window closes.

#include <iostream>
#include <string>
#include <string_view>

#include "app/main_form.h"
#include "app/program.h"

int main(int, char** argv) {
  std::string_view name = argv && argv[0] ? argv[0] : "settings";
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  RegisterAppResources();
  return RunProgram(std::string(name).c_str(), std::cerr);
}
