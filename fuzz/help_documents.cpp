// Writes the help window's document for every combination of the supporter's
// options that shape it (either card name, series name, several ports, the
// installed-cards paragraph), with the names the program's own layout gives
// the supporter, one file each, into the folder named on the command line.

#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "app/main_form.h"
#include "app/setup_ctrls/help_form.h"
#include "gui/application.h"
#include "gui/platform/headless/headless_platform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <folder>\n";
    return 2;
  }
  std::set<std::string> documents;
  {
    TApplication app(std::make_unique<platform::HeadlessPlatform>());
    RegisterAppResources();
    app.CreateForm(MainForm);
    const TSetupSupporter& sup = *MainForm->SetSup;
    for (const std::string& card : {sup.CardNameA, sup.CardNameB}) {
      for (int bits = 0; bits < 8; ++bits)
        documents.insert(HelpDocument(sup.CompanyName, card, bits & 1, bits & 2, bits & 4));
    }
    MainForm = nullptr;
  }
  int n = 0;
  for (const std::string& d : documents) {
    const std::string path = std::string(argv[1]) + "/help_" + std::to_string(++n) + ".rtf";
    std::ofstream out(path, std::ios::binary);
    out << d;
    if (!out) {
      std::cerr << "cannot write " << path << "\n";
      return 1;
    }
  }
  std::cout << n << " help documents\n";
  return 0;
}
