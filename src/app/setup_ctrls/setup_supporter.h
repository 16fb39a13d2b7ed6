#pragma once
// TSetupSupporter: the non-visual component that frames the program. At the
// first idle moment it builds the header line on its host window, the help
// window, the technical-support window and, when the host gives a card-string
// handler, the installed-cards window with its File-menu command; its 100 ms
// timer then shows the help window, and drives the calibration cycle.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/kernel/component.h"
#include "gui/kernel/handles.h"

class TLabel;
class TMemo;
class TButton;
class TControl;
class THelpForm;
class TTechForm;
class TPCIForm;

// The text for one installed card.
using TPCIEvent = std::function<std::string(TObject* Sender, std::int32_t CardIndex)>;
// The text for one channel of a calibration pass; the handler may clear ItsAllBad.
using TCalibEvent = std::function<std::string(TObject* Sender, std::uint8_t Channel, bool& ItsAllBad)>;

// One of the host's channel displays: where the host keeps its controls. The
// supporter reads the control from that place each time it uses it.
struct TChannelDisplay {
  TMemo** ListRef = nullptr;      // line n gets the text of channel n
  TButton** ButtonRef = nullptr;  // given back its start handler at the end
  TControl** HideRef = nullptr;   // hidden at the start of every pass
  void* Reserved = nullptr;       // never read
};

class TSetupSupporter : public TComponent {
 public:
  explicit TSetupSupporter(TComponent* AOwner);
  ~TSetupSupporter() override;
  std::string_view ClassName() const override { return "TSetupSupporter"; }

  std::string CompanyName;
  std::string CardNameA;
  std::string CardNameB;
  bool UseCardNameB = false;
  std::string CallHow;
  bool MultiPort = false;
  std::uint8_t Channels = 8;
  bool ChangeButtons = true;
  bool bSeries = true;
  const TNotifyEvent& OnBeginCalib() const { return FOnBeginCalib; }
  // Stores the handler, then brings the timer in line (a fresh period).
  void SetOnBeginCalib(TNotifyEvent Value);
  TPCIEvent OnGetCardString;
  TCalibEvent OnGetCalibString;
  TNotifyEvent OnStopButtonClick;
  TNotifyEvent OnStartButtonClick;

  bool FHelpPending = false;
  bool FCalibrating = false;
  HWND FTimerWindow = 0;
  TLabel* FHeaderLabel = nullptr;
  THelpForm* FHelpForm = nullptr;
  TTechForm* FTechForm = nullptr;
  TPCIForm* FPCIForm = nullptr;
  std::vector<TChannelDisplay> FChannelDisplays;

  // The application's idle handler for the first idle moment: removes itself
  // and builds the windows.
  void StartupIdle(TObject* Sender, bool& Done);
  void BuildWindows();
  // Kills timer 1, then sets it again while calibrating or while the help
  // window is pending; a refused timer raises "Not enough timers available".
  void UpdateTimer();
  void TimerWndProc(TMessage& Message);
  void TimerTick();
  void SetCalibrating(bool Value);
  void EndCalibration();
  void ShowChannelLine(std::uint8_t Channel, const std::string& Text);
  void CloseButtonClick(TObject* Sender);
  void DisplayPCIClick(TObject* Sender);
  // The card name every caption uses.
  const std::string& CardName() const { return UseCardNameB ? CardNameB : CardNameA; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void BuildTechForm();
  // Returns whether a card was found.
  bool BuildPCIPart();
  void CalibrationPass();
  TNotifyEvent FOnBeginCalib;
  // A failed pass's report is open: the ticks meanwhile make no pass, so one
  // failure shows one box.
  bool FReporting = false;
};
