// The soak: the whole program on the headless desktop, driven by a seeded
// random stream of events (pointer moves, clicks, drags, the wheel, keys,
// close requests and windows destroyed by another client, the clock, the
// work area), with the program's rules checked each time it comes to rest. When the main window closes, the program is
// torn down and built again, so its teardown is soaked too.
//
//   SOAK_EVENTS  how many events (default 1,000,000)
//   SOAK_SEED    the seed of the stream (default 1)
//
// A broken rule prints the seed, the event's number, the rule and the last 50
// events, and exits with code 1; the same seed replays the same stream.

#include <array>
#include <chrono>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/setup_ctrls/board_highlight.h"
#include "app/setup_ctrls/help_form.h"
#include "app/setup_ctrls/popup_form.h"
#include "app/setup_ctrls/tech_form.h"
#include "gui/application.h"
#include "gui/widgets/button.h"
#include "gui/widgets/label.h"
#include "gui/widgets/memo.h"
#include "gui/controls/menu.h"
#include "gui/platform/headless/headless_platform.h"
#include "gui/core/resources.h"
#include "gui/kernel/screen.h"
#include "soak/soak_checks.h"
#include "soak/soak_random.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator interface (its header is not shipped with GCC).
extern "C" void __sanitizer_purge_allocator();
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

constexpr std::size_t kHistory = 50;
// The fewest events between the two memory samples for a judgement of the
// growth: over a shorter stretch a few pages decide it.
constexpr int kMemorySpan = 50000;
// Steps of the loop without a rest before the soak calls the program stuck.
constexpr int kBusyLimit = 200000;

std::uint64_t EnvNumber(const char* Name, std::uint64_t Fallback) {
  const char* v = std::getenv(Name);
  if (!v || !*v) return Fallback;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(v, &end, 10);
  if (*end != '\0') {
    std::fprintf(stderr, "soak: %s must be a whole number, not \"%s\"\n", Name, v);
    std::exit(2);
  }
  return n;
}

// Resident memory of this process in kB, from /proc/self/status.
long ResidentKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// What the memory check compares, in kB: the process's resident memory and
// the part of it that is the program's own.
struct TMemory {
  long ResidentKb = -1;
  long ProgramKb = -1;
};

#if defined(__SANITIZE_ADDRESS__) && defined(__x86_64__)
// Resident kB of the mappings that belong to the address sanitizer itself:
// its shadow of the address space and its heap, at the fixed places the
// sanitizer uses on x86-64 Linux.
long SanitizerResidentKb() {
  constexpr unsigned long long kShadowBegin = 0x7fff8000ull, kShadowEnd = 0x10007fff8000ull;
  constexpr unsigned long long kHeapBegin = 0x600000000000ull, kHeapEnd = 0x640000000000ull;
  std::ifstream f("/proc/self/smaps");
  std::string line;
  bool ours = false;
  long kb = 0;
  while (std::getline(f, line)) {
    if (line.empty()) continue;
    const std::size_t dash = line.find('-');
    if (dash != std::string::npos && dash <= 16 && std::isxdigit(static_cast<unsigned char>(line[0]))) {
      const unsigned long long begin = std::strtoull(line.c_str(), nullptr, 16);
      ours = (begin >= kShadowBegin && begin < kShadowEnd) || (begin >= kHeapBegin && begin < kHeapEnd);
    } else if (ours && line.rfind("Rss:", 0) == 0) {
      kb += std::strtol(line.c_str() + 4, nullptr, 10);
    }
  }
  return kb;
}
#endif

// Measures memory with no program alive. First the allocator hands back to
// the system what it keeps only for reuse (under the address sanitizer its
// quarantine and caches, otherwise the C library's free lists). Under the
// sanitizer the resident figure still holds its shadow memory and the slack
// of its size-segregated heap: pages kept resident by a few long-lived
// objects (the text libraries' glyph caches, which fill slowly) among freed
// ones. The program's own share counts those out and counts the heap by what
// is allocated in it.
TMemory MeasureMemory() {
  TMemory m;
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_purge_allocator();
  m.ResidentKb = ResidentKb();
#if defined(__x86_64__)
  m.ProgramKb = m.ResidentKb - SanitizerResidentKb() +
                static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
  m.ProgramKb = m.ResidentKb;
#endif
#else
  malloc_trim(0);
  m.ResidentKb = ResidentKb();
  m.ProgramKb = m.ResidentKb;
#endif
  return m;
}

TRect ScreenRectOf(const TControl* c) {
  const TPoint o = c->ClientToScreen({0, 0});
  return Bounds(o.X, o.Y, c->Width(), c->Height());
}

// The host's side of the supporter that the main window's layout leaves
// open: a card-string handler, so that the installed-cards window and its
// File command exist, and a small calibration window with one channel list,
// a Start button that becomes Stop while a calibration runs, and a label the
// passes hide. The stream decides whether the card's channels read well and
// whether the channel handler is assigned, so both failure boxes come up.
class TCalibrationHost : public TComponent {
 public:
  explicit TCalibrationHost(TMainForm* Main) : TComponent(Main), FSup(Main->SetSup) {
    FSup->FreeNotification(this);
    FWindow = new TForm(Main);
    FWindow->SetName("CalibrationWindow");
    FWindow->SetCaption("Calibration");
    FWindow->FreeNotification(this);
    FReadings = new TMemo(FWindow);
    FReadings->SetParent(FWindow);
    FReadings->SetBounds(8, 8, 220, 84);
    FReadings->ReadOnly = true;
    for (int i = 0; i < FSup->Channels; ++i) FReadings->Lines().Add("Channel " + std::to_string(i));
    FReadings->FreeNotification(this);
    FButton = new TButton(FWindow);
    FButton->SetParent(FWindow);
    FButton->SetBounds(236, 8, 75, 25);
    FButton->FreeNotification(this);
    auto* valid = new TLabel(FWindow);
    valid->SetParent(FWindow);
    valid->SetBounds(236, 44, 75, 13);
    valid->SetCaption("Readings valid");
    valid->FreeNotification(this);
    FValid = valid;
    FWindow->SetClientWidth(320);
    FWindow->SetClientHeight(100);

    FSup->FChannelDisplays.push_back({&FReadings, &FButton, &FValid, nullptr});
    FSup->OnGetCardString = [](TObject*, std::int32_t Index) { return "RX-5520 card " + std::to_string(Index); };
    FSup->SetOnBeginCalib([this](TObject*) { ++Passes; });
    FSup->OnStartButtonClick = [this](TObject*) { Start(); };
    SetChannelHandler(true);
    FButton->SetCaption("Start");
    FButton->OnClick = FSup->OnStartButtonClick;
  }
  ~TCalibrationHost() override {
    // The supporter reads the host's controls through these places: they go
    // with the host.
    if (!FSup) return;
    std::erase_if(FSup->FChannelDisplays, [this](const TChannelDisplay& d) { return d.ListRef == &FReadings; });
    FSup->OnGetCalibString = nullptr;
    FSup->OnStartButtonClick = nullptr;
    FSup->SetOnBeginCalib(nullptr);
  }
  std::string_view ClassName() const override { return "TCalibrationHost"; }

  TButton* Button() const { return FButton; }
  void ShowWindow() {
    if (!FWindow) return;
    if (!FPlaced) {
      // Bottom right of the desktop, over the main window.
      const TRect work = Screen->WorkAreaRect();
      FWindow->SetBounds(work.Right - FWindow->Width() - 10, work.Bottom - FWindow->Height() - 10, FWindow->Width(),
                         FWindow->Height());
      FPlaced = true;
    }
    FWindow->Show();
  }
  void SetChannelHandler(bool Assigned) {
    if (!FSup) return;
    if (!Assigned) {
      FSup->OnGetCalibString = nullptr;
      return;
    }
    FSup->OnGetCalibString = [this](TObject*, std::uint8_t, bool& ItsAllBad) -> std::string {
      if (!ChannelsGood) return "no reading";
      ItsAllBad = false;
      return std::to_string(1000 + Passes % 97) + " mV";
    };
  }

  bool ChannelsGood = true;
  int Passes = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FSup) FSup = nullptr;
    if (AComponent == FWindow) FWindow = nullptr;
    if (AComponent == FReadings) FReadings = nullptr;
    if (AComponent == FButton) FButton = nullptr;
    if (AComponent == FValid) FValid = nullptr;
  }

 private:
  void Start() {
    if (FValid) FValid->Show();
    if (FButton) {
      FButton->SetCaption("Stop");
      FButton->OnClick = [this](TObject*) {
        if (FSup) FSup->EndCalibration();
      };
    }
    if (FSup) FSup->SetCalibrating(true);
  }

  TSetupSupporter* FSup;
  TForm* FWindow = nullptr;
  TMemo* FReadings = nullptr;
  TButton* FButton = nullptr;
  TControl* FValid = nullptr;
  bool FPlaced = false;
};

class TSoak;

// The desktop with the soak in the user's seat: whenever the program would
// wait, the soak checks it and hands it the next event. Time moves only when
// the stream moves it.
class TSoakDesk : public platform::HeadlessPlatform {
 public:
  explicit TSoakDesk(TSoak& Soak) : FSoak(Soak) {}
  ~TSoakDesk() override;
  void WaitEvent(std::optional<std::uint64_t> DeadlineMs) override;
  bool PollEvent(platform::Event& Ev) override;

 private:
  TSoak& FSoak;
};

// One event of the stream: what it does to the desktop, and how it reads in
// a report.
struct TStep {
  std::string What;
  std::function<void(TSoakDesk&)> Do;
};

// A place for the pointer, and what lies there.
struct TTarget {
  TPoint At;
  std::string What;
};

class TSoak {
 public:
  TSoak(std::uint64_t Seed, std::uint64_t Events) : FRandom(Seed), FSeed(Seed), FTotal(Events) {}

  int Run() {
    const auto began = std::chrono::steady_clock::now();
    FMemoryFrom = FTotal / 10;
    while (FDone < FTotal) RunLife();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return Finish(seconds);
  }

  // The program has nothing left to do: check it, then give it the next event.
  void AtRest(TSoakDesk& Desk, std::optional<std::uint64_t> Deadline) {
    FBusy = 0;
    FDeadline = Deadline;
    Verify();
    if (FDone >= FTotal) {
      FApp->Terminate();
      return;
    }
    TStep step;
    if (!FPending.empty()) {
      step = std::move(FPending.front());
      FPending.pop_front();
    } else {
      step = Generate(Desk);
    }
    ++FDone;
    Remember(step.What);
    step.Do(Desk);
    if (FDone % (FTotal >= 10 ? FTotal / 10 : 1) == 0 && FDone < FTotal) Progress();
  }

  void Polled() {
    if (++FBusy > kBusyLimit) Fail({"the program never comes to rest: " + std::to_string(kBusyLimit) +
                                    " steps of its loop without waiting"});
  }

  void DeskGone(int TimersHeld) {
    if (TimersHeld != 0) FTeardownTimers = TimersHeld;
  }

 private:
  // ---- One program's life -----------------------------------------------------
  void RunLife() {
    ++FLives;
    FChecks.NewLife();
    auto desk = std::make_unique<TSoakDesk>(*this);
    TSoakDesk* d = desk.get();
    static const TPoint kScreens[] = {{1024, 768}, {800, 600}, {1280, 1024}, {640, 480}, {1366, 768}};
    const TPoint screen = kScreens[FRandom.Weighted({5, 2, 1, 1, 1})];
    d->SetScreenSize(screen.X, screen.Y);
    auto app = std::make_unique<TApplication>(std::move(desk));
    FApp = app.get();
    FDesk = d;
    app->Initialize();
    app->Icon().LoadFromBytes(FindResource("settings.ico"));
    app->OnException = [this](TObject*, const std::exception& E) { FReports.push_back(E.what()); };
    app->CreateForm(MainForm);
    FMain = MainForm;
    // The sheet's commands reach past the program (a file in the home
    // folder, the print server, the desktop's dialogs) and end on threads of
    // their own: a seed replays only what is the program's. The end-to-end
    // tests (tests/e2e/sheet_*) drive them.
    MainForm->SaveSheet1->SetEnabled(false);
    MainForm->PrintSheet1->SetEnabled(false);
    auto* host = new TCalibrationHost(MainForm);
    FHost = TWeakRef<TCalibrationHost>(host);
    host->ChannelsGood = FRandom.Chance(500);
    FLifeNote = "(program built, screen " + std::to_string(screen.X) + "x" + std::to_string(screen.Y) + ") ";
    FPending.push_back({"host shows the calibration window", [this](TSoakDesk&) {
                          if (TCalibrationHost* h = FHost.Get()) h->ShowWindow();
                        }});
    FLastBox.clear();
    FHelpShown = false;
    FJumpers = -1;
    FChecked = 0;
    app->Run();
    // The main window closed (or the stream is spent): check what the last
    // event left, then let the whole program go.
    Verify();
    FPending.clear();
    FButtonHeld = false;
    FPassesBefore = FPassesSeen;
    FHost = TWeakRef<TCalibrationHost>();
    FMain = nullptr;
    FDesk = nullptr;
    app.reset();
    FApp = nullptr;
    MainForm = nullptr;
    if (!FReports.empty()) Fail({"an exception report was shown while the program was torn down: " + FReports.front()});
    if (FTeardownTimers != 0)
      Fail({std::to_string(FTeardownTimers) + " timers outlived the program's windows at its teardown"});
    const TMemory memory = MeasureMemory();
    if (FMemoryAt.ResidentKb < 0 && FDone >= FMemoryFrom) {
      FMemoryAt = memory;
      FMemoryAtEvent = FDone;
    }
    FMemoryEnd = memory;
  }

  // ---- Checking -----------------------------------------------------------------
  void Verify() {
    if (!FMain) return;
    std::vector<std::string> broken = FChecks.Check(*FMain, *FDesk, FButtonHeld);
    for (const std::string& r : FReports) broken.push_back("an exception report was shown: " + r);
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      if (f->Visible() && f->BorderStyle() == bsDialog && f->Caption() == FApp->Title)
        broken.push_back("an exception report is on the screen");
    }
    if (!broken.empty()) Fail(broken);
    Observe();
  }

  // What the stream has reached so far, for the closing summary.
  void Observe() {
    std::string box;
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      if (f->Visible() && f->BorderStyle() == bsDialog) box = f->Caption();
      if (f->ClassName() == "TPopupForm" && f->Visible()) ++FPopupRests;
    }
    if (!box.empty() && box != FLastBox) {
      if (box == "Total A/D failure") ++FFailureBoxes;
      else if (box == "OnGetCalibString Not Assigned") ++FUnassignedBoxes;
      else ++FOtherBoxes;
    }
    FLastBox = box;
    const bool help = FMain->SetSup->FHelpForm && FMain->SetSup->FHelpForm->Visible();
    if (help && !FHelpShown) ++FHelpShows;
    FHelpShown = help;
    const int state = FMain->PullJumper->JumperState() * 9 + FMain->BusPowerJumper->JumperState() * 3 +
                      FMain->VCCJumper->JumperState();
    if (FJumpers >= 0 && state != FJumpers) ++FJumperChanges;
    FJumpers = state;
    int checked = 0;
    const TMenuItem* bar = FMain->MainMenu1->Items();
    for (int i = 0; i < bar->Count(); ++i)
      for (int k = 0; k < bar->Items(i)->Count(); ++k) checked += bar->Items(i)->Items(k)->Checked();
    if (checked > FChecked) FCheckMarks += checked - FChecked;
    FChecked = checked;
    if (TCalibrationHost* h = FHost.Get()) FPassesSeen = FPassesBefore + h->Passes;
  }

  [[noreturn]] void Fail(const std::vector<std::string>& Broken) {
    std::printf("soak: seed %" PRIu64 ", invariant violated after event %" PRIu64 " (life %d):\n", FSeed, FDone,
                FLives);
    for (const std::string& b : Broken) std::printf("  %s\n", b.c_str());
    std::printf("soak: the last %zu events:\n", std::min<std::size_t>(kHistory, FDone));
    const std::size_t n = std::min<std::size_t>(kHistory, FDone);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = static_cast<std::size_t>((FDone - n + i) % kHistory);
      std::printf("  #%s\n", FHistory[at].c_str());
    }
    std::printf("soak: replay with SOAK_SEED=%" PRIu64 " SOAK_EVENTS=%" PRIu64 "\n", FSeed, FDone);
    std::fflush(stdout);
    // NOTE: Straight out, from wherever the program stood: unwinding through
    // its handlers would run more of a program already known to be wrong.
    std::_Exit(1);
  }

  void Remember(const std::string& What) {
    FHistory[static_cast<std::size_t>((FDone - 1) % kHistory)] = std::to_string(FDone) + " " + FLifeNote + What;
    FLifeNote.clear();
  }

  void Progress() {
    std::printf("soak: %" PRIu64 " events, %d programs, resident memory now %.1f MB\n", FDone, FLives,
                static_cast<double>(ResidentKb()) / 1024.0);
    std::fflush(stdout);
  }

  int Finish(double Seconds) {
    std::printf("soak: %d programs built and torn down; %d calibration passes; boxes: %d A/D failure, %d handler "
                "missing, %d other; help window shown %d times; %d check marks set; %d jumper changes; popups "
                "shown at %" PRIu64 " rests\n",
                FLives, FPassesSeen, FFailureBoxes, FUnassignedBoxes, FOtherBoxes, FHelpShows, FCheckMarks,
                FJumperChanges, FPopupRests);
    std::printf("soak: %.1f s, %.0f events per second\n", Seconds, static_cast<double>(FDone) / Seconds);
    int code = 0;
    if (FMemoryAt.ResidentKb >= 0 && FDone > FMemoryAtEvent) {
      const double span = static_cast<double>(FDone - FMemoryAtEvent) / 100000.0;
      auto mb = [](long kb) { return static_cast<double>(kb) / 1024.0; };
      const double resident = mb(FMemoryEnd.ResidentKb - FMemoryAt.ResidentKb) / span;
      const double program = mb(FMemoryEnd.ProgramKb - FMemoryAt.ProgramKb) / span;
      std::printf("soak: resident memory (VmRSS, no program alive) %.1f MB after event %" PRIu64
                  ", %.1f MB at the end: %+.3f MB per 100,000 events\n",
                  mb(FMemoryAt.ResidentKb), FMemoryAtEvent, mb(FMemoryEnd.ResidentKb), resident);
      if (FMemoryAt.ProgramKb != FMemoryAt.ResidentKb || FMemoryEnd.ProgramKb != FMemoryEnd.ResidentKb)
        std::printf("soak: the program's own share (less the sanitizer's shadow and heap slack, plus its live heap) "
                    "%.1f MB, then %.1f MB: %+.3f MB per 100,000 events\n",
                    mb(FMemoryAt.ProgramKb), mb(FMemoryEnd.ProgramKb), program);
      if (FDone - FMemoryAtEvent < kMemorySpan) {
        std::printf("soak: fewer than %d events after the first tenth: memory not judged\n", kMemorySpan);
      } else if (program >= 1.0) {
        std::printf("soak: memory grew by %.3f MB per 100,000 events after the first tenth, more than the 1 MB "
                    "allowed\n",
                    program);
        code = 1;
      }
    } else {
      std::printf("soak: no program ended after the first tenth of the events: memory not judged\n");
    }
    if (code == 0)
      std::printf("soak: %" PRIu64 " events, seed %" PRIu64 ", 0 invariant violations\n", FDone, FSeed);
    std::fflush(stdout);
    return code;
  }

  // ---- The stream -----------------------------------------------------------------
  TStep Generate(TSoakDesk& Desk) {
    switch (FRandom.Weighted({300, 200, 10, 30, 30, 260, 20, 130, 5, 15})) {
      case 0: return Move();
      case 1: return Click(1);
      case 2: return Click(3);
      case 3: return Drag(Desk);
      case 4: return Wheel();
      case 5: return Key();
      case 6: return CloseRequest();
      case 7: return Clock(Desk);
      case 8: return WorkArea(Desk);
      default: return Host();
    }
  }

  static std::string At(TPoint p) { return "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")"; }

  TStep Move() {
    TTarget t = PickTarget();
    return {"move to " + At(t.At) + " " + t.What, [p = t.At](TSoakDesk& d) { d.MovePointer(p.X, p.Y); }};
  }

  TStep Click(int Button) {
    TTarget t = PickTarget();
    const std::string name = Button == 1 ? "click" : "right-click";
    // Half the clicks come after the pointer has rested on the target, the
    // rest land at once, as a quick hand gives them.
    if (FRandom.Chance(500)) {
      FPending.push_back({name + " at " + At(t.At) + " " + t.What, [p = t.At, Button](TSoakDesk& d) {
                            d.MovePointer(p.X, p.Y);
                            d.PressButton(Button);
                            d.ReleaseButton(Button);
                          }});
      return {"move to " + At(t.At) + " " + t.What, [p = t.At](TSoakDesk& d) { d.MovePointer(p.X, p.Y); }};
    }
    return {"move and " + name + " at " + At(t.At) + " " + t.What,
            [p = t.At, Button](TSoakDesk& d) { d.Click(p.X, p.Y, Button); }};
  }

  TStep Drag(TSoakDesk& Desk) {
    if (FRandom.Chance(250)) {
      if (TStep s = WindowDrag(Desk); s.Do) return s;
    }
    TTarget from = PickTarget();
    TTarget to = PickTarget();
    const int moves = FRandom.Between(1, 3);
    for (int i = 1; i <= moves; ++i) {
      TPoint p{from.At.X + (to.At.X - from.At.X) * i / (moves + 1), from.At.Y + (to.At.Y - from.At.Y) * i / (moves + 1)};
      FPending.push_back({"drag through " + At(p), [p](TSoakDesk& d) { d.MovePointer(p.X, p.Y); }});
    }
    FPending.push_back({"drag ends, release at " + At(to.At) + " " + to.What, [this, p = to.At](TSoakDesk& d) {
                          d.MovePointer(p.X, p.Y);
                          d.ReleaseButton(1);
                          FButtonHeld = false;
                        }});
    return {"drag starts, press at " + At(from.At) + " " + from.What, [this, p = from.At](TSoakDesk& d) {
              d.MovePointer(p.X, p.Y);
              d.PressButton(1);
              FButtonHeld = true;
            }};
  }

  // A user moving or sizing one of the smaller windows by its frame.
  TStep WindowDrag(TSoakDesk&) {
    std::vector<TCustomForm*> forms;
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      if (f != FMain && f->Visible() && f->NativeWindow()) forms.push_back(f);
    }
    if (forms.empty()) return {};
    TCustomForm* f = forms[FRandom.Below(forms.size())];
    const platform::WindowId id = f->NativeWindow()->Id();
    const TRect c = f->NativeWindow()->ClientBounds();
    const int dx = FRandom.Between(-120, 120), dy = FRandom.Between(-120, 120);
    const std::string name = "\"" + f->Caption() + "\"";
    if (FRandom.Chance(500))
      return {"user moves window " + name + " by " + At({dx, dy}),
              [id, x = c.Left + dx, y = c.Top + dy](TSoakDesk& d) {
                if (d.FindWindow(id)) d.UserMoveWindow(id, x, y);
              }};
    return {"user sizes window " + name + " by " + At({dx, dy}),
            [id, w = std::max(1, c.Width() + dx), h = std::max(1, c.Height() + dy)](TSoakDesk& d) {
              if (d.FindWindow(id)) d.UserResizeWindow(id, w, h);
            }};
  }

  TStep Wheel() {
    TTarget t = FRandom.Chance(600) ? PickFrom(kTextBoxes) : PickTarget();
    static const int kDeltas[] = {120, -120, 240, -240, 360, -360};
    const int delta = kDeltas[FRandom.Below(6)];
    return {"wheel " + std::to_string(delta) + " at " + At(t.At) + " " + t.What, [p = t.At, delta](TSoakDesk& d) {
              d.MovePointer(p.X, p.Y);
              d.Wheel(delta);
            }};
  }

  TStep Key() {
    using namespace platform;
    int key = 0;
    unsigned mods = 0;
    std::string name;
    // Mostly the letters the program's menus and buttons answer to.
    static const char kAltLetters[] = "FSOHCE";
    static const char kLetters[] = "EXOTPVUDLHS";
    switch (FRandom.Weighted({40, 20, 35, 35, 35, 40, 15, 30, 30, 5})) {
      case 0: key = kTab, name = "Tab"; break;
      case 1: key = kTab, mods = kModShift, name = "Shift+Tab"; break;
      case 2: key = kReturn, name = "Enter"; break;
      case 3: key = kEscape, name = "Esc"; break;
      case 4: key = kSpace, name = "Space"; break;
      case 5: {
        static const int kArrows[] = {kLeft, kUp, kRight, kDown};
        static const char* const kNames[] = {"Left", "Up", "Right", "Down"};
        const std::size_t i = FRandom.Below(4);
        key = kArrows[i], name = kNames[i];
        break;
      }
      case 6: key = kF10, name = "F10"; break;
      case 7:
        key = FRandom.Chance(800) ? kAltLetters[FRandom.Below(sizeof kAltLetters - 1)] : 'A' + FRandom.Between(0, 25);
        mods = kModAlt, name = std::string("Alt+") + static_cast<char>(key);
        break;
      case 8:
        key = FRandom.Chance(800) ? kLetters[FRandom.Below(sizeof kLetters - 1)] : 'A' + FRandom.Between(0, 25);
        name = std::string("letter ") + static_cast<char>(key);
        break;
      default: key = kAlt, name = "Alt"; break;
    }
    return {"key " + name, [key, mods](TSoakDesk& d) { d.PressKey(key, mods); }};
  }

  TStep CloseRequest() {
    std::vector<TCustomForm*> forms;
    std::vector<int> weights;
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      if (!f->Visible() || !f->NativeWindow()) continue;
      forms.push_back(f);
      // The main window's close box ends the program: rarely, so that each
      // program lives long enough to reach its deeper states.
      weights.push_back(f == FMain ? 1 : 30);
    }
    const int i = FRandom.Weighted(weights.data(), static_cast<int>(weights.size()));
    if (i < 0) return {"close request with no window shown", [](TSoakDesk&) {}};
    TCustomForm* f = forms[static_cast<std::size_t>(i)];
    const platform::WindowId id = f->NativeWindow()->Id();
    // Now and then another client destroys the window instead (a tool that
    // closes windows): the form must close as with its close box.
    if (FRandom.Chance(100)) {
      return {"window of \"" + f->Caption() + "\" destroyed by another client", [id](TSoakDesk& d) {
                if (d.FindWindow(id)) d.DestroyWindowExternally(id);
              }};
    }
    return {"close request on \"" + f->Caption() + "\"", [id](TSoakDesk& d) {
              if (d.FindWindow(id)) d.RequestClose(id);
            }};
  }

  TStep Clock(TSoakDesk& Desk) {
    const std::uint64_t now = Desk.NowMs();
    std::uint64_t by;
    if (FDeadline && FRandom.Chance(700)) {
      // Past the next timer's deadline, by a little.
      by = (*FDeadline > now ? *FDeadline - now : 0) + static_cast<std::uint64_t>(FRandom.Between(0, 30));
    } else {
      by = static_cast<std::uint64_t>(FRandom.Between(1, FDeadline ? 99 : 500));
    }
    return {"clock +" + std::to_string(by) + " ms", [by](TSoakDesk& d) { d.AdvanceClock(by); }};
  }

  TStep WorkArea(TSoakDesk& Desk) {
    const TPoint s = Desk.ScreenSize();
    TRect r;
    std::string name;
    switch (FRandom.Below(5)) {
      case 0: r = Rect(0, 0, s.X, s.Y - 30), name = "task bar at the bottom"; break;
      case 1: r = Rect(0, 30, s.X, s.Y), name = "task bar at the top"; break;
      case 2: r = Rect(64, 0, s.X, s.Y), name = "panel at the left"; break;
      case 3: r = Rect(0, 0, s.X - 48, s.Y - 24), name = "panels at the right and bottom"; break;
      default: r = Rect(0, 0, s.X, s.Y), name = "no task bar"; break;
    }
    return {"work area " + name, [r](TSoakDesk& d) {
              d.SetWorkArea(r);
              // The window manager fits the maximised windows to it.
              for (int i = 0; i < Screen->FormCount(); ++i) {
                TCustomForm* f = Screen->Forms(i);
                if (!f->Visible() || f->WindowState() != wsMaximized || !f->NativeWindow()) continue;
                const platform::WindowId id = f->NativeWindow()->Id();
                const platform::FrameExtents fr = f->NativeWindow()->Frame();
                d.UserMoveWindow(id, r.Left + fr.left, r.Top + fr.top);
                d.UserResizeWindow(id, r.Width() - fr.left - fr.right, r.Height() - fr.top - fr.bottom);
              }
            }};
  }

  TStep Host() {
    // The host acts from its own window's input: while a message box holds
    // the program modal, it only changes what the card reports.
    bool boxUp = false;
    for (int i = 0; i < Screen->FormCount(); ++i)
      boxUp = boxUp || (Screen->Forms(i)->Visible() && Screen->Forms(i)->BorderStyle() == bsDialog);
    switch (FRandom.Weighted({boxUp ? 0 : 40, 40, 20})) {
      case 0:
        return {"host shows the calibration window", [this](TSoakDesk&) {
                  if (TCalibrationHost* h = FHost.Get()) h->ShowWindow();
                }};
      case 1: {
        const bool good = FRandom.Chance(500);
        return {std::string("the card's channels now read ") + (good ? "well" : "nothing"), [this, good](TSoakDesk&) {
                  if (TCalibrationHost* h = FHost.Get()) h->ChannelsGood = good;
                }};
      }
      default: {
        const bool on = FRandom.Chance(700);
        return {std::string("host ") + (on ? "assigns" : "clears") + " its channel handler", [this, on](TSoakDesk&) {
                  if (TCalibrationHost* h = FHost.Get()) h->SetChannelHandler(on);
                }};
      }
    }
  }

  // ---- Where the pointer goes -------------------------------------------------------
  enum TKind {
    kCircles,
    kPopups,
    kJumpers,
    kOptionButtons,
    kTourButtons,
    kMenuBar,
    kPullDown,
    kBoxButtons,
    kOtherButtons,
    kTextBoxes,
    kBoard,
    kEdges,
    kAnywhere,
    kNearby,
    kKinds
  };

  // A place the pointer may go: somewhere in Area, or in the main window's
  // top-level menu item MenuIndex (measured only when chosen).
  struct TCandidate {
    TRect Area;
    std::string What;
    int MenuIndex = -1;
  };

  TTarget PickTarget() {
    static const int kWeights[kKinds] = {24, 14, 10, 10, 8, 7, 8, 12, 6, 3, 4, 4, 4, 6};
    std::vector<TCandidate> found[kKinds];
    int weights[kKinds];
    for (int k = 0; k < kKinds; ++k) {
      found[k] = Candidates(static_cast<TKind>(k));
      weights[k] = found[k].empty() ? 0 : kWeights[k];
    }
    const int k = FRandom.Weighted(weights, kKinds);
    return Realise(found[k][FRandom.Below(found[k].size())]);
  }

  TTarget PickFrom(TKind Kind) {
    std::vector<TCandidate> c = Candidates(Kind);
    if (c.empty()) c = Candidates(kAnywhere);
    return Realise(c[FRandom.Below(c.size())]);
  }

  TTarget Realise(TCandidate c) {
    if (c.MenuIndex >= 0) {
      const TPoint o = FMain->ClientOrigin();
      c.Area = FMain->MenuBar()->ItemRect(c.MenuIndex).Offset(o.X, o.Y - FMain->MenuBarHeight());
      if (c.Area.IsEmpty()) c.Area = Bounds(o.X, o.Y - FMain->MenuBarHeight(), 1, 1);
    }
    return {{FRandom.Between(c.Area.Left, c.Area.Right - 1), FRandom.Between(c.Area.Top, c.Area.Bottom - 1)}, c.What};
  }

  static void AddControl(std::vector<TCandidate>& out, const TControl* c, const std::string& what) {
    if (!c || !c->Showing()) return;
    const TRect r = ScreenRectOf(c);
    if (r.IsEmpty()) return;
    out.push_back({r, what + " " + (c->Name().empty() ? "\"" + c->Caption() + "\"" : c->Name())});
  }

  static std::vector<TPopupForm*> ShownPopups() {
    std::vector<TPopupForm*> v;
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      if (f->ClassName() == "TPopupForm" && f->Visible()) v.push_back(static_cast<TPopupForm*>(f));
    }
    return v;
  }

  std::vector<TCandidate> Candidates(TKind Kind) {
    std::vector<TCandidate> out;
    TMainForm* m = FMain;
    switch (Kind) {
      case kCircles:
        for (int i = 0; i < m->BoardImage1->ControlCount(); ++i) {
          const TControl* c = m->BoardImage1->Controls(i);
          if (c->ClassName() == "TBoardHighlight") AddControl(out, c, "circle");
        }
        break;
      case kPopups:
        for (TPopupForm* p : ShownPopups()) out.push_back({p->BoundsRect(), "popup \"" + p->Caption() + "\""});
        break;
      case kJumpers:
        for (const TControl* c : {m->PullJumper, m->BusPowerJumper, m->VCCJumper}) AddControl(out, c, "jumper");
        break;
      case kOptionButtons:
        for (const TControl* c : {m->PullUpRadio, m->PullDownRadio, m->PullNoRadio, m->BusPowerRadio, m->ExtPowerRadio,
                                  m->VCC5Radio, m->VCC3Radio})
          AddControl(out, c, "option button");
        break;
      case kTourButtons:
        for (TPopupForm* p : ShownPopups()) {
          for (const char* name : {"PreviousButton", "NextButton", "DoneButton"})
            AddControl(out, dynamic_cast<TControl*>(p->FindComponent(name)), "\"" + p->Caption() + "\"");
        }
        break;
      case kMenuBar:
        if (m->Visible() && m->MenuBarHeight() > 0) {
          const TMenuItem* bar = m->MainMenu1->Items();
          int shown = 0;
          for (int i = 0; i < bar->Count(); ++i) {
            if (bar->Items(i)->Visible()) out.push_back({{}, "menu \"" + bar->Items(i)->Caption() + "\"", shown++});
          }
        }
        break;
      case kPullDown:
        if (m->MenuBar()->Tracking() && !m->MenuBar()->PullDownRect().IsEmpty())
          out.push_back({m->MenuBar()->PullDownRect(), "pull-down menu"});
        break;
      case kBoxButtons:
        for (int i = 0; i < Screen->FormCount(); ++i) {
          TCustomForm* f = Screen->Forms(i);
          if (!f->Visible() || f->BorderStyle() != bsDialog) continue;
          for (TWinControl* c : f->WinControls()) {
            if (dynamic_cast<TButton*>(c)) AddControl(out, c, "box \"" + f->Caption() + "\" button");
          }
        }
        break;
      case kOtherButtons: {
        TSetupSupporter* s = m->SetSup;
        if (s->FHelpForm) AddControl(out, s->FHelpForm->StartButton, "help");
        if (s->FTechForm) AddControl(out, s->FTechForm->CloseButton, "support");
        if (s->FPCIForm) AddControl(out, s->FPCIForm->CloseButton, "installed cards");
        if (TCalibrationHost* h = FHost.Get()) AddControl(out, h->Button(), "calibration");
        break;
      }
      case kTextBoxes: {
        TSetupSupporter* s = m->SetSup;
        for (TPopupForm* p : ShownPopups())
          AddControl(out, dynamic_cast<TControl*>(p->FindComponent("StatusMemo")), "text of \"" + p->Caption() + "\"");
        if (s->FHelpForm) AddControl(out, s->FHelpForm->HelpRich, "help text");
        if (s->FTechForm) AddControl(out, s->FTechForm->TechMemo, "support text");
        if (s->FPCIForm) AddControl(out, s->FPCIForm->PCIMemo, "installed cards text");
        break;
      }
      case kBoard:
        AddControl(out, m->BoardImage1, "photograph");
        break;
      case kEdges:
        // Strips four pixels either side of each window's frame.
        for (int i = 0; i < Screen->FormCount(); ++i) {
          TCustomForm* f = Screen->Forms(i);
          if (!f->Visible()) continue;
          const TRect r = f->BoundsRect();
          const std::string what = "edge of \"" + f->Caption() + "\"";
          out.push_back({Rect(r.Left - 4, r.Top, r.Left + 4, r.Bottom), what});
          out.push_back({Rect(r.Right - 4, r.Top, r.Right + 4, r.Bottom), what});
          out.push_back({Rect(r.Left, r.Top - 4, r.Right, r.Top + 4), what});
          out.push_back({Rect(r.Left, r.Bottom - 4, r.Right, r.Bottom + 4), what});
        }
        break;
      case kAnywhere: {
        const TPoint screen = FDesk->ScreenSize();
        out.push_back({Rect(0, 0, screen.X, screen.Y), "anywhere"});
        break;
      }
      case kNearby: {
        const TPoint c = FDesk->CursorPos();
        out.push_back({Rect(c.X - 3, c.Y - 3, c.X + 4, c.Y + 4), "nearby"});
        break;
      }
      case kKinds:
        break;
    }
    return out;
  }

  TSoakRandom FRandom;
  std::uint64_t FSeed;
  std::uint64_t FTotal;
  std::uint64_t FDone = 0;
  TSoakChecks FChecks;
  std::deque<TStep> FPending;
  std::array<std::string, kHistory> FHistory;
  std::string FLifeNote;
  std::vector<std::string> FReports;
  int FTeardownTimers = 0;
  bool FButtonHeld = false;
  int FBusy = 0;
  std::optional<std::uint64_t> FDeadline;

  TApplication* FApp = nullptr;
  TMainForm* FMain = nullptr;
  TSoakDesk* FDesk = nullptr;
  TWeakRef<TCalibrationHost> FHost;

  int FLives = 0;
  std::uint64_t FMemoryFrom = 0;
  TMemory FMemoryAt;
  std::uint64_t FMemoryAtEvent = 0;
  TMemory FMemoryEnd;

  std::string FLastBox;
  int FFailureBoxes = 0, FUnassignedBoxes = 0, FOtherBoxes = 0;
  bool FHelpShown = false;
  int FHelpShows = 0;
  int FJumpers = -1, FJumperChanges = 0;
  int FChecked = 0, FCheckMarks = 0;
  int FPassesBefore = 0, FPassesSeen = 0;
  std::uint64_t FPopupRests = 0;
};

TSoakDesk::~TSoakDesk() { FSoak.DeskGone(TimersHeld()); }

void TSoakDesk::WaitEvent(std::optional<std::uint64_t> DeadlineMs) {
  if (PendingEvents() != 0) return;
  FSoak.AtRest(*this, DeadlineMs);
}

bool TSoakDesk::PollEvent(platform::Event& Ev) {
  FSoak.Polled();
  return HeadlessPlatform::PollEvent(Ev);
}

}  // namespace

int main() {
  const std::uint64_t events = EnvNumber("SOAK_EVENTS", 1000000);
  const std::uint64_t seed = EnvNumber("SOAK_SEED", 1);
  RegisterAppResources();
  try {
    TSoak soak(seed, events);
    return soak.Run();
  } catch (const std::exception& e) {
    // Only the building of a program can throw this far: the loop reports
    // what its handlers throw.
    std::printf("soak: seed %" PRIu64 ": the program could not be built: %s\n", seed, e.what());
    return 1;
  }
}
