#pragma once
// A small print dialog of our own, for desktops without a print dialog of
// theirs: the printers to choose from (option buttons, the default one
// checked), the number of copies, and Print (the default button) and Cancel.

#include <optional>
#include <string>
#include <vector>

struct TPrintChoice {
  int Printer = 0;  // index into the printers given
  int Copies = 1;
};

// Shows the dialog modally, titled Title, over the active window and above
// windows that stay on top. Printers
// are the names people see; Default is the one checked first. Nothing when
// the user cancels (or there is no printer to choose).
std::optional<TPrintChoice> ShowPrintDialog(const std::string& Title, const std::vector<std::string>& Printers,
                                            int Default);
