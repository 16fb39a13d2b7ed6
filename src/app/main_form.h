#pragma once
// The main window: the photograph of the card with its option panels, the
// main menu and the handlers of its commands. Everything it holds comes from
// its layout description.

#include "app/setup_ctrls/board_highlight.h"
#include "app/setup_ctrls/board_image.h"
#include "app/setup_ctrls/radio_panel.h"
#include "app/setup_ctrls/setup_supporter.h"
#include "app/setup_ctrls/three_jumper.h"
#include "gui/controls/form.h"
#include "gui/widgets/image.h"
#include "gui/widgets/label.h"
#include "gui/controls/menu.h"
#include "gui/widgets/radio_button.h"

class TMainForm : public TForm {
 public:
  explicit TMainForm(TComponent* AOwner);
  ~TMainForm() override;
  std::string_view ClassName() const override { return "TMainForm"; }

  TBoardImage* BoardImage1 = nullptr;
  TBoardHighlight* PullHighlight = nullptr;
  TBoardHighlight* PowerHighlight = nullptr;
  TBoardHighlight* USBHighlight = nullptr;
  TBoardHighlight* DCINHighlight = nullptr;
  TBoardHighlight* DataHighlight = nullptr;
  TBoardHighlight* LedHighlight = nullptr;
  TBoardHighlight* VCCHighlight = nullptr;
  TRadioPanel* PowerPanel = nullptr;
  TImage* Image1 = nullptr;
  TThreeJumper* BusPowerJumper = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TRadioButton* ExtPowerRadio = nullptr;
  TRadioButton* BusPowerRadio = nullptr;
  TRadioPanel* PullPanel = nullptr;
  TThreeJumper* PullJumper = nullptr;
  TLabel* Label13 = nullptr;
  TLabel* Label14 = nullptr;
  TLabel* Label4 = nullptr;
  TRadioButton* PullUpRadio = nullptr;
  TRadioButton* PullDownRadio = nullptr;
  TRadioButton* PullNoRadio = nullptr;
  TRadioPanel* USBPanel = nullptr;
  TRadioPanel* DataPanel = nullptr;
  TRadioPanel* LEDPanel = nullptr;
  TRadioPanel* VCCPanel = nullptr;
  TLabel* Label3 = nullptr;
  TThreeJumper* VCCJumper = nullptr;
  TLabel* Label5 = nullptr;
  TLabel* Label6 = nullptr;
  TRadioButton* VCC5Radio = nullptr;
  TRadioButton* VCC3Radio = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* File1 = nullptr;
  TMenuItem* SaveSheet1 = nullptr;
  TMenuItem* PrintSheet1 = nullptr;
  TMenuItem* N1 = nullptr;
  TMenuItem* Exit2 = nullptr;
  TMenuItem* Help1 = nullptr;
  TMenuItem* Howtousethisprogram1 = nullptr;
  TMenuItem* TechnicalSupport1 = nullptr;
  TSetupSupporter* SetSup = nullptr;

  void FormCreate(TObject* Sender);
  void Exit2Click(TObject* Sender);
  // The configuration sheet of the settings chosen so far.
  void SaveSheet1Click(TObject* Sender);
  void PrintSheet1Click(TObject* Sender);
  // The sheet's commands and their separator head the File menu, before the
  // design's items, whatever is added to the menu at start-up.
  void KeepSheetCommandsFirst();
  void Howtousethisprogram1Click(TObject* Sender);
  void TechnicalSupport1Click(TObject* Sender);

  // Each jumper drawing and its option buttons show the same setting.
  void PullJumperClick(TObject* Sender);
  void PullRadioClick(TObject* Sender);
  void BusPowerJumperClick(TObject* Sender);
  void BusPowerRadioClick(TObject* Sender);
  void VCCJumperClick(TObject* Sender);
  void VCC5RadioClick(TObject* Sender);

 private:
  template <class T>
  void Bind(T*& Field, const char* Name);
};

extern TMainForm* MainForm;

// The classes of the program as the layout loader knows them.
void RegisterAppClasses();
// Built into the program with the layout and its pictures (see CMakeLists.txt).
void RegisterAppResources();
