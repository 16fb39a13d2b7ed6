#pragma once
// THelpForm: the help window. A heading, the instructions as rich text, and a
// Start button that hides the window and starts the guided tour.

#include <string>

#include "gui/widgets/button.h"
#include "gui/controls/form.h"
#include "gui/widgets/label.h"
#include "gui/widgets/rich_edit.h"

class THelpForm : public TForm {
 public:
  explicit THelpForm(TComponent* AOwner) : TForm(AOwner) {}
  std::string_view ClassName() const override { return "THelpForm"; }

  TRichEdit* HelpRich = nullptr;
  TLabel* HelpLabel = nullptr;
  TButton* CloseButton = nullptr;  // never created
  TButton* StartButton = nullptr;

  // Hides the window and sends the start-tour message to the main window's
  // first board image (or a control derived from it).
  void StartButtonClick(TObject* Sender);
};

// The instructions as rich text, piece by piece.
std::string HelpDocument(const std::string& CompanyName, const std::string& CardName, bool Series, bool MultiPort,
                         bool CardListing);

// Builds the help window, hidden, owned by Owner (the main window).
THelpForm* BuildHelpForm(TComponent* Owner, const std::string& CompanyName, const std::string& CardName, bool Series,
                         bool MultiPort, bool CardListing);
