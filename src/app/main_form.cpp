#include "app/main_form.h"

#include "app/sheet_commands.h"
#include "app/setup_ctrls/help_form.h"
#include "app/setup_ctrls/tech_form.h"

#include "gui/application.h"
#include "gui/layout/layout_loader.h"
#include "gui/core/resources.h"
#include "gui/core/translation.h"

TMainForm* MainForm = nullptr;

template <class T>
void TMainForm::Bind(T*& Field, const char* Name) {
  Field = dynamic_cast<T*>(FindComponent(Name));
  if (!Field) throw EComponentError(std::string("The main window's layout lacks ") + Name);
}

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) {
  RegisterAppClasses();
  RegisterMethod("FormCreate", TNotifyEvent([this](TObject* s) { FormCreate(s); }));
  RegisterMethod("Exit2Click", TNotifyEvent([this](TObject* s) { Exit2Click(s); }));
  RegisterMethod("SaveSheet1Click", TNotifyEvent([this](TObject* s) { SaveSheet1Click(s); }));
  RegisterMethod("PrintSheet1Click", TNotifyEvent([this](TObject* s) { PrintSheet1Click(s); }));
  RegisterMethod("Howtousethisprogram1Click", TNotifyEvent([this](TObject* s) { Howtousethisprogram1Click(s); }));
  RegisterMethod("TechnicalSupport1Click", TNotifyEvent([this](TObject* s) { TechnicalSupport1Click(s); }));
  RegisterMethod("PullJumperClick", TNotifyEvent([this](TObject* s) { PullJumperClick(s); }));
  RegisterMethod("PullRadioClick", TNotifyEvent([this](TObject* s) { PullRadioClick(s); }));
  RegisterMethod("BusPowerJumperClick", TNotifyEvent([this](TObject* s) { BusPowerJumperClick(s); }));
  RegisterMethod("BusPowerRadioClick", TNotifyEvent([this](TObject* s) { BusPowerRadioClick(s); }));
  RegisterMethod("VCCJumperClick", TNotifyEvent([this](TObject* s) { VCCJumperClick(s); }));
  RegisterMethod("VCC5RadioClick", TNotifyEvent([this](TObject* s) { VCC5RadioClick(s); }));

  auto text = FindResource("main_form.layout");
  if (text.empty()) throw EComponentError("The main window's layout is missing from the program");
  TLayoutReader reader(this);
  reader.Load(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));

  Bind(BoardImage1, "BoardImage1");
  Bind(PullHighlight, "PullHighlight");
  Bind(PowerHighlight, "PowerHighlight");
  Bind(USBHighlight, "USBHighlight");
  Bind(DCINHighlight, "DCINHighlight");
  Bind(DataHighlight, "DataHighlight");
  Bind(LedHighlight, "LedHighlight");
  Bind(VCCHighlight, "VCCHighlight");
  Bind(PowerPanel, "PowerPanel");
  Bind(Image1, "Image1");
  Bind(BusPowerJumper, "BusPowerJumper");
  Bind(Label1, "Label1");
  Bind(Label2, "Label2");
  Bind(ExtPowerRadio, "ExtPowerRadio");
  Bind(BusPowerRadio, "BusPowerRadio");
  Bind(PullPanel, "PullPanel");
  Bind(PullJumper, "PullJumper");
  Bind(Label13, "Label13");
  Bind(Label14, "Label14");
  Bind(Label4, "Label4");
  Bind(PullUpRadio, "PullUpRadio");
  Bind(PullDownRadio, "PullDownRadio");
  Bind(PullNoRadio, "PullNoRadio");
  Bind(USBPanel, "USBPanel");
  Bind(DataPanel, "DataPanel");
  Bind(LEDPanel, "LEDPanel");
  Bind(VCCPanel, "VCCPanel");
  Bind(Label3, "Label3");
  Bind(VCCJumper, "VCCJumper");
  Bind(Label5, "Label5");
  Bind(Label6, "Label6");
  Bind(VCC5Radio, "VCC5Radio");
  Bind(VCC3Radio, "VCC3Radio");
  Bind(MainMenu1, "MainMenu1");
  Bind(File1, "File1");
  Bind(SaveSheet1, "SaveSheet1");
  Bind(PrintSheet1, "PrintSheet1");
  Bind(N1, "N1");
  Bind(Exit2, "Exit2");
  Bind(Help1, "Help1");
  Bind(Howtousethisprogram1, "Howtousethisprogram1");
  Bind(TechnicalSupport1, "TechnicalSupport1");
  Bind(SetSup, "SetSup");
  // On a screen that scales the window up, the photograph drawn from its
  // twice-as-large copy stays sharp.
  BoardImage1->SetSharpResource("board@2x.jpg");

  // A language's words may be longer than the option buttons the layout
  // sized for English: those grow to their text (English moves nothing).
  if (!TranslationLanguage().empty()) {
    for (int i = 0; i < ComponentCount(); ++i)
      if (auto* c = dynamic_cast<TControl*>(Components(i))) GrowToCaption(c);
  }

  // F1 in any of the program's windows shows the help window, as its menu
  // item does; shown already, it comes to the front.
  if (Application) {
    Application->OnHelpKey = [this](TObject*) {
      if (!SetSup->FHelpForm) return;
      if (!SetSup->FHelpForm->Visible()) {
        Howtousethisprogram1Click(this);
      } else if (SetSup->FHelpForm->Enabled()) {
        SetSup->FHelpForm->SetFocus();
      }
    };
  }

  // With OldCreateOrder off the creation handler runs once the whole layout is loaded.
  DoCreate();
}

TMainForm::~TMainForm() {
  if (Application) Application->OnHelpKey = nullptr;
}

void TMainForm::FormCreate(TObject*) {
  // The supporter builds its windows at the first idle moment; the command it
  // adds to the File menu goes after the sheet's.
  if (Application)
    Application->OnIdle = [this](TObject* s, bool& done) {
      SetSup->StartupIdle(s, done);
      KeepSheetCommandsFirst();
    };
}

void TMainForm::KeepSheetCommandsFirst() {
  TMenuItem* head[] = {SaveSheet1, PrintSheet1, N1};
  for (int i = 0; i < 3; ++i) {
    if (File1->IndexOf(head[i]) == i) continue;
    File1->Remove(head[i]);
    File1->Insert(i, head[i]);
  }
}

void TMainForm::Exit2Click(TObject*) { Close(); }

void TMainForm::SaveSheet1Click(TObject*) { SaveSheet(*this); }

void TMainForm::PrintSheet1Click(TObject*) { PrintSheet(*this); }

// NOTE: The supporter builds these windows at the first idle moment; a
// command chosen before then finds none and does nothing.
void TMainForm::Howtousethisprogram1Click(TObject*) {
  if (SetSup->FHelpForm) SetSup->FHelpForm->SetVisible(true);
}

void TMainForm::TechnicalSupport1Click(TObject*) {
  if (SetSup->FTechForm) SetSup->FTechForm->SetVisible(true);
}

// ---- Jumper drawings and option buttons -----------------------------------------
// A jumper click has already moved the shunt: check the button of the new
// position, whose own handler then sets the jumper's final state. A button
// click moves the shunt; setting it from code fires nothing further.

void TMainForm::PullJumperClick(TObject*) {
  switch (PullJumper->JumperState()) {
    case jsOpen:
      PullNoRadio->SetChecked(true);
      break;
    case jsLeft:
      PullUpRadio->SetChecked(true);
      break;
    case jsRight:
      PullDownRadio->SetChecked(true);
      break;
  }
}

void TMainForm::PullRadioClick(TObject*) {
  if (PullUpRadio->Checked()) PullJumper->SetJumperState(jsLeft);
  else if (PullDownRadio->Checked()) PullJumper->SetJumperState(jsRight);
  else PullJumper->SetJumperState(jsOpen);
}

void TMainForm::BusPowerJumperClick(TObject*) {
  if (BusPowerJumper->JumperState() == jsRight) BusPowerRadio->SetChecked(true);
  else ExtPowerRadio->SetChecked(true);
}

void TMainForm::BusPowerRadioClick(TObject*) {
  // NOTE: The open position has no button of its own: external power shows
  // the shunt on the left, so the drawing never rests open.
  BusPowerJumper->SetJumperState(BusPowerRadio->Checked() ? jsRight : jsLeft);
}

void TMainForm::VCCJumperClick(TObject*) {
  if (VCCJumper->JumperState() == jsLeft) VCC3Radio->SetChecked(true);
  else VCC5Radio->SetChecked(true);
}

void TMainForm::VCC5RadioClick(TObject*) { VCCJumper->SetJumperState(VCC3Radio->Checked() ? jsLeft : jsRight); }
