#pragma once
// The technical-support window and the installed-cards window: a read-only
// text box and a Close button each, built in code by the supporter.

#include "gui/widgets/button.h"
#include "gui/controls/form.h"
#include "gui/widgets/memo.h"

class TTechForm : public TForm {
 public:
  explicit TTechForm(TComponent* AOwner) : TForm(AOwner) {}
  std::string_view ClassName() const override { return "TTechForm"; }
  TMemo* TechMemo = nullptr;
  TButton* CloseButton = nullptr;
};

class TPCIForm : public TForm {
 public:
  explicit TPCIForm(TComponent* AOwner) : TForm(AOwner) {}
  std::string_view ClassName() const override { return "TPCIForm"; }
  TMemo* PCIMemo = nullptr;
  TButton* CloseButton = nullptr;
};
