/*
 * Builds the supporter's windows at start-up and drives them from a 100 ms timer on a hidden
 * window. StartupIdle runs once and calls BuildWindows, which puts a header label on the main form
 * and creates the help, technical-support and, with a card-string handler, installed-cards
 * windows. Each of these registers FreeNotification so Notification can clear its pointer.
 * UpdateTimer keeps the timer alive only while FHelpPending or FCalibrating is set. The first tick
 * shows the help window; later ticks run CalibrationPass, which writes one line per channel into
 * the host's memos.
 */
#include "app/setup_ctrls/setup_supporter.h"

#include "app/driver/qbxwdm.h"
#include "app/setup_ctrls/help_form.h"
#include "app/setup_ctrls/tech_form.h"
#include "gui/core/translation.h"
#include "gui/application.h"
#include "gui/widgets/label.h"
#include "gui/controls/menu.h"
#include "gui/kernel/screen.h"

namespace {
constexpr std::uintptr_t kTimerId = 1;
constexpr unsigned kTimerPeriod = 100;
}  // namespace

TSetupSupporter::TSetupSupporter(TComponent* AOwner) : TComponent(AOwner) {
  FCalibrating = false;
  FHelpPending = false;
  // The hidden window routes every message to TimerWndProc; no timer runs yet because both flags
  // are still false.
  FTimerWindow = AllocateHWnd([this](TMessage& m) { TimerWndProc(m); });
  UseCardNameB = false;
  MultiPort = false;
  Channels = 8;
  ChangeButtons = true;
  bSeries = true;
}

TSetupSupporter::~TSetupSupporter() {
  // Clearing both flags first means UpdateTimer only kills the timer, and it must do so before the
  // window the timer belongs to is deallocated.
  FCalibrating = false;
  FHelpPending = false;
  try {
    UpdateTimer();
  } catch (...) {
    // Only killing happens with both flags off; nothing can be refused.
  }
  DeallocateHWnd(FTimerWindow);
  FTimerWindow = 0;
}

void TSetupSupporter::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The windows belong to the main window; forget them when they go first.
  if (AComponent == static_cast<TComponent*>(FHeaderLabel)) FHeaderLabel = nullptr;
  if (AComponent == static_cast<TComponent*>(FHelpForm)) FHelpForm = nullptr;
  if (AComponent == static_cast<TComponent*>(FTechForm)) FTechForm = nullptr;
  if (AComponent == static_cast<TComponent*>(FPCIForm)) FPCIForm = nullptr;
}

void TSetupSupporter::SetOnBeginCalib(TNotifyEvent Value) {
  FOnBeginCalib = std::move(Value);
  UpdateTimer();
}

// Clearing OnIdle makes the build happen once; the Done flag is left untouched.
void TSetupSupporter::StartupIdle(TObject* Sender, bool&) {
  if (auto* app = dynamic_cast<TApplication*>(Sender)) app->OnIdle = nullptr;
  BuildWindows();
}

void TSetupSupporter::BuildWindows() {
  if (IsDesigning() || !Application) return;
  TCustomForm* main = Application->MainForm();
  const std::string card = CardName();

  auto* header = new TLabel(main);
  header->SetName("HeaderLabel");
  header->SetAlign(alTop);
  header->SetAlignment(taCenter);
  header->Font().SetSize(18);
  header->Font().SetName("Tahoma");
  header->Font().SetStyle({fsBold});
  header->Font().SetColor(0);
  header->AccessibleRole = TAccRole::Heading;
  header->SetParent(main);
  FHeaderLabel = header;
  header->FreeNotification(this);

  // The help form is told whether a card-string handler exists, so its text can match the windows
  // actually built.
  FHelpForm = BuildHelpForm(main, CompanyName, card, bSeries, MultiPort, static_cast<bool>(OnGetCardString));
  FHelpForm->FreeNotification(this);
  BuildTechForm();
  bool found = true;
  // Without a handler, found stays true and the caption reads as a settings program rather than
  // "no card found".
  if (OnGetCardString) found = BuildPCIPart();

  if (found) {
    header->SetCaption(bSeries ? TrFormat("%s Series Settings Program", {card}) : TrFormat("%s Settings Program", {card}));
  } else {
    if (FPCIForm) FPCIForm->PCIMemo->SetText(Tr("No Card Found"));
    header->SetCaption(bSeries ? TrFormat("No %s Series Card Found", {card}) : TrFormat("No %s Found", {card}));
  }
  // The help window is shown at the first tick, about 100 ms later, after the build has finished.
  FHelpPending = true;
  UpdateTimer();
}

namespace {
// A read-only text box and a centred Close button, as both small windows have.
void AddMemoAndClose(TForm* f, TMemo*& memo, TButton*& close, const char* memoName, int closeLeft,
                     TSetupSupporter* sup) {
  memo = new TMemo(f);
  memo->SetName(memoName);
  // Sizes for 96 dots per inch, grown with the screen.
  memo->SetBounds(Scaled(8), Scaled(8), Scaled(305), Scaled(89));
  memo->ReadOnly = true;
  memo->SetScrollBars(ssVertical);
  memo->SetParent(f);
  close = new TButton(f);
  close->SetName("CloseButton");
  close->SetBounds(closeLeft, Scaled(105), Scaled(73), Scaled(25));
  close->Cancel = true;
  close->SetCaption(Tr("Close"));
  close->SetTabOrder(0);
  close->OnClick = [sup](TObject* s) { sup->CloseButtonClick(s); };
  close->SetParent(f);
  // Wider where a language's word needs it, about the same centre.
  const int narrow = close->Width();
  // GrowToCaption reports a widened button; shifting left by half the growth keeps its centre,
  // e.g. 73 grown to 91 moves it 9 pixels left.
  if (GrowToCaption(close)) close->SetLeft(close->Left() - (close->Width() - narrow) / 2);
}
}  // namespace

void TSetupSupporter::BuildTechForm() {
  TCustomForm* main = Application->MainForm();
  auto* f = new TTechForm(main);
  f->SetName("TechForm");
  f->SetCaption(Tr("Technical Support"));
  f->SetFormStyle(fsStayOnTop);
  f->Position = poDefaultPosOnly;
  FTechForm = f;
  f->FreeNotification(this);
  AddMemoAndClose(f, f->TechMemo, f->CloseButton, "TechMemo", Scaled(165), this);
  // %1$s is the company, %2$s when and where to call it.
  f->TechMemo->SetText(
      TrFormat("There are several ways to get technical support. First and fastest is to skim the relevant sections "
               "of the manual. However, some questions require personal assistance, and %1$s stands ready to provide "
               "that help. You can call us %2$s for any of your product questions.",
               {CompanyName, CallHow}) +
      "\r\n\r\n" +
      TrFormat("In order to provide the best and fastest support possible, we ask that you be at your computer when "
               "you call, and have the %s product manual and Software Master CD at hand.",
               {CompanyName}));
  // Auto-sizing is switched on and straight off, so the form fits its controls once and the
  // anchors set next govern later resizes.
  f->SetAutoSize(true);
  f->SetAutoSize(false);
  f->TechMemo->SetAnchors(akLeft | akTop | akRight | akBottom);
  // Centres the button in the client width the form has after sizing.
  f->CloseButton->SetLeft((f->ClientWidth() - f->CloseButton->Width()) / 2);
  f->CloseButton->SetAnchors(akBottom);
  f->SetActiveControl(f->CloseButton);
}

bool TSetupSupporter::BuildPCIPart() {
  TCustomForm* main = Application->MainForm();
  const std::string card = CardName();
  if (TMainMenu* menu = main->Menu()) {
    TMenuItem* bar = menu->Items();
    for (int i = 0; i < bar->Count(); ++i) {
      TMenuItem* file = bar->Items(i);
      // Only a menu whose caption equals the translated "&File" qualifies; the first match gets
      // the command at the top, then the search stops.
      if (file->Caption() != Tr("&File")) continue;
      auto* item = new TMenuItem(file);
      item->SetName("DisplayPCI");
      item->SetCaption(TrFormat("Display %s Cards Installed", {card}));
      item->OnClick = [this](TObject* s) { DisplayPCIClick(s); };
      file->Insert(0, item);
      break;
    }
  }
  auto* f = new TPCIForm(main);
  f->SetName("PCIForm");
  f->SetCaption(TrFormat("%s Cards installed", {card}));
  f->SetFormStyle(fsStayOnTop);
  f->Position = poDefaultPosOnly;
  f->Show();
  FPCIForm = f;
  f->FreeNotification(this);
  // The close button is centred on the form's width as it is at this point, before auto-sizing.
  AddMemoAndClose(f, f->PCIMemo, f->CloseButton, "PCIMemo", (f->Width() - Scaled(73)) / 2, this);
  f->PCIMemo->Font().SetName("Tahoma");
  f->PCIMemo->Font().SetSize(10);
  f->PCIMemo->Font().SetStyle({fsBold});
  f->SetAutoSize(true);
  f->SetAutoSize(false);
  f->PCIMemo->SetAnchors(akLeft | akTop | akRight | akBottom);
  f->CloseButton->SetAnchors(akBottom);

  LLQBXWDM::LoadDriverLibrary();
  bool found = false;
  // NOTE: Without a bound GetNumCards there is no count to ask for; that is
  // taken as no card rather than a call through an empty entry point.
  const std::int32_t n = LLQBXWDM::SafeGetNumCards();
  // A count of zero or less leaves the memo's text unchanged and found false.
  if (n > 0) {
    f->PCIMemo->Lines().Clear();
    for (std::int32_t i = 0; i < n; ++i) {
      std::string text = OnGetCardString(this, i);
      // Empty strings are skipped; found becomes true only if at least one card gives text.
      if (!text.empty()) {
        f->PCIMemo->Lines().Add(text);
        found = true;
      }
    }
  }
  return found;
}

void TSetupSupporter::UpdateTimer() {
  // Killing first means every call starts a fresh period, even when the timer was already running.
  KillTimer(FTimerWindow, kTimerId);
  if (FCalibrating || FHelpPending) {
    if (!SetTimer(FTimerWindow, kTimerId, kTimerPeriod)) throw EOutOfResources("Not enough timers available");
  }
}

void TSetupSupporter::TimerWndProc(TMessage& Message) {
  if (Message.Msg != WM_TIMER) {
    // Everything but WM_TIMER gets the default handling.
    Message.Result = DefWindowProc(FTimerWindow, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  // NOTE: While the report of a failed tick is open, the ticks that arrive
  // meanwhile do nothing, so a failure every 100 ms cannot stack up boxes.
  if (FReporting) return;
  try {
    TimerTick();
  } catch (...) {
    FReporting = true;
    struct Clear {
      bool& f;
      ~Clear() { f = false; }
    } clear{FReporting};
    if (Application) Application->HandleException(this);
  }
}

void TSetupSupporter::TimerTick() {
  // The help tick makes no calibration pass; afterwards UpdateTimer keeps the timer only if
  // calibration is on.
  if (FHelpPending) {
    if (FHelpForm) FHelpForm->Show();
    FHelpPending = false;
    UpdateTimer();
    return;
  }
  CalibrationPass();
}

// ---- Calibration ---------------------------------------------------------------

void TSetupSupporter::SetCalibrating(bool Value) {
  // An unchanged value returns early, so the running period is not restarted.
  if (Value == FCalibrating) return;
  FCalibrating = Value;
  UpdateTimer();
}

void TSetupSupporter::CalibrationPass() {
  // OnBeginCalib fires at the start of every pass, that is, every tick.
  if (FOnBeginCalib) FOnBeginCalib(this);
  if (!OnGetCalibString) {
    // The timer is stopped before the modal box so no pass runs while it is open; EndCalibration
    // then restores the buttons.
    SetCalibrating(false);
    Application->MessageBox(Tr("Error: calibration begun, but OnGetCalibString isn't assigned."),
                            Tr("OnGetCalibString Not Assigned"), MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST | MB_SETFOREGROUND);
    EndCalibration();
    return;
  }
  for (const TChannelDisplay& d : FChannelDisplays) {
    if (d.HideRef && *d.HideRef) (*d.HideRef)->Hide();
  }
  // One flag is shared by all channels: it stays true unless some call clears it, so with Channels
  // at 0 every pass reports total failure.
  bool itsAllBad = true;
  for (unsigned ch = 0; ch < Channels; ++ch) {
    std::string text = OnGetCalibString(this, static_cast<std::uint8_t>(ch), itsAllBad);
    ShowChannelLine(static_cast<std::uint8_t>(ch), text);
  }
  if (itsAllBad) {
    // The timer stops while the box is open. Cancel is the default button and ends calibration.
    // Retry restarts the timer with a fresh period.
    SetCalibrating(false);
    int answer = Application->MessageBox(
        Tr("Total A/D failure. The card may not be installed, or it may be installed at a different base address."),
        Tr("Total A/D failure"),
        MB_RETRYCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_TOPMOST | MB_SETFOREGROUND);
    if (answer == IDRETRY) SetCalibrating(true);
    else EndCalibration();
  }
}

void TSetupSupporter::ShowChannelLine(std::uint8_t Channel, const std::string& Text) {
  // For example, channel 3 with text "1.02" gives "Channel 3", a tab, then "1.02".
  const std::string line = TrFormat("Channel %s", {std::to_string(Channel)}) + "\t" + Text;
  for (const TChannelDisplay& d : FChannelDisplays) {
    if (!d.ListRef || !*d.ListRef) continue;
    TStringList& lines = (*d.ListRef)->Lines();
    // NOTE: A host list shorter than the channel count gets the missing lines
    // added, empty, instead of an error at every tick.
    while (lines.Count() <= Channel) lines.Add("");
    lines.Put(Channel, line);
  }
}

void TSetupSupporter::EndCalibration() {
  // With ChangeButtons false, the host's buttons keep whatever handler and caption they have.
  if (ChangeButtons) {
    for (const TChannelDisplay& d : FChannelDisplays) {
      if (!d.ButtonRef || !*d.ButtonRef) continue;
      (*d.ButtonRef)->OnClick = OnStartButtonClick;
      (*d.ButtonRef)->SetCaption(Tr("Start"));
    }
  }
  SetCalibrating(false);
}

// ---- The small windows' commands ------------------------------------------------

void TSetupSupporter::CloseButtonClick(TObject* Sender) {
  if (auto* c = dynamic_cast<TControl*>(Sender)) {
    // The parent window is hidden, not freed, so it can be shown again later, e.g. by
    // DisplayPCIClick.
    if (TWinControl* p = c->Parent()) p->Hide();
  }
}

void TSetupSupporter::DisplayPCIClick(TObject*) {
  // FPCIForm is null when no handler was given or after its form was freed.
  if (FPCIForm) FPCIForm->Show();
}
