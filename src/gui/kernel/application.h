#pragma once
// TCustomApplication: the message loop. Platform events go down once, to the
// menu holding the pointer or to the window they belong to; when the queue is
// empty the loop paints what is invalid, tracks the mouse (enter and leave
// notifications), runs the idle handler and then sleeps until the next event
// or timer. It stacks and activates the top-level windows and keeps the
// platform's focus in step with that. It knows windows only as TTopLevel;
// TApplication (gui/application.h) completes it with forms, message boxes
// and the accessibility adaptor.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/core/color_scheme.h"
#include "gui/graphics/icon.h"
#include "gui/kernel/component.h"
#include "gui/kernel/handles.h"
#include "gui/kernel/top_level.h"
#include "gui/platform/platform.h"

class TCustomForm;
class TScreen;

using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

// Message box style flags and results.
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
                   MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
                   MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;
constexpr unsigned MB_SETFOREGROUND = 0x10000, MB_TOPMOST = 0x40000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// What the program asks of its colours: follow the desktop (Auto), or one
// scheme whatever the desktop prefers. HighContrast still takes its light or
// dark side from the desktop's colour scheme.
enum class TColorSchemeChoice { Auto, Light, Dark, HighContrast };

// The scheme a choice comes to under the desktop's preference. Under Auto a
// desktop with no preference gets the light scheme, the program's own look.
TColorScheme SchemeFor(TColorSchemeChoice Choice, const platform::Appearance& Desktop);

class TCustomApplication : public TComponent {
 public:
  // Uses the given platform, or real windows when none is given.
  explicit TCustomApplication(std::unique_ptr<platform::Platform> Platform = nullptr);
  ~TCustomApplication() override;
  std::string_view ClassName() const override { return "TCustomApplication"; }

  void Initialize();
  // Chooses how the colours follow the desktop, and applies the scheme that
  // gives at once. Until the desktop portal answers, its preference is what
  // the session says otherwise; the answer is looked for again before the
  // main window opens and before the first frame, and followed live.
  void SetColorSchemeChoice(TColorSchemeChoice Choice);
  TColorSchemeChoice ColorSchemeChoice() const { return FSchemeChoice; }
  // Draws every window in Scheme from their next paint on, open menus
  // included; a no-op when it is already the scheme.
  void ApplyColorScheme(TColorScheme Scheme);
  TCustomForm* MainForm() const { return FMainWindow ? FMainWindow->Form() : nullptr; }
  bool ShowMainForm = true;
  std::string Title = "Settings";
  // The program's icon, given to every window the program opens.
  TIcon& Icon() { return *FIcon; }

  // Shows the main form and dispatches messages until it closes.
  void Run();
  // Handles every message that is waiting, then returns.
  void ProcessMessages();
  // Handles one message, or, when none waits, does the idle work and sleeps
  // until the next event or timer.
  void HandleMessage();
  // One step of the loop without sleeping: a message, a paint, a timer or the
  // idle work. Returns false when the loop would now wait for an event.
  bool Step();
  void Terminate();
  bool Terminated() const { return FTerminated; }

  TIdleEvent OnIdle;
  // F1 that no control took, in any of the program's windows (the form is the
  // sender): the program shows its help.
  TNotifyEvent OnHelpKey;
  TExceptionEvent OnException;
  // The default exception report: a message box; the loop goes on.
  void HandleException(TObject* Sender);
  void ShowException(const std::exception& E);

  // A modal message box; TApplication shows it with the dialogs' own.
  virtual int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags);

  platform::Platform& Platform() const { return *FPlatform; }
  // The cursor in screen coordinates: read once per idle pass, so that the
  // tracking and the handlers it runs see the same place.
  TPoint CursorPos() const;
  // The modifier keys as the last key event left them.
  unsigned KeyModifiers() const { return FShift; }

  // The windows above the loop.
  void SetMainWindow(TTopLevel* W) { FMainWindow = W; }
  TTopLevel* MainWindow() const { return FMainWindow; }
  void WindowShown(TTopLevel* W);
  void WindowHidden(TTopLevel* W);
  void WindowDestroying(TTopLevel* W);
  void SetActiveWindow(TTopLevel* W);
  TTopLevel* ActiveWindow() const { return FActive; }
  TCustomForm* ActiveForm() const { return FActive ? FActive->Form() : nullptr; }
  void BringToTop(TTopLevel* W);
  // Top-level windows that are shown, bottom to top (stay-on-top ones above).
  std::vector<TTopLevel*> ZOrder() const;
  TTopLevel* TopLevelAt(TPoint ScreenPos) const;
  // The menu tracking takes the pointer while a menu is open; a new grab
  // ends the one before.
  void SetGrab(TPointerGrab* Grab);
  void ReleaseGrab(TPointerGrab* Grab);
  TPointerGrab* Grab() const { return FGrab; }
  void SetPointerTracker(TPointerTracker* Tracker) { FTracker = Tracker; }
  TPointerTracker* PointerTracker() const { return FTracker; }

  // Gives a window the platform's focus to mirror our activation. Requests
  // whose focus event has not come back yet are remembered, so that their
  // echoes, however many are on their way, do not activate anything again.
  void RequestFocus(platform::NativeWindow& Window);
  // Runs the loop until Done() says stop (modal forms and message boxes).
  void ModalLoop(const std::function<bool()>& Done);
  bool InModalLoop() const { return FModalLevel > 0; }
  void PostMessageTo(HWND Wnd, const TMessage& M);
  bool AddTimer(HWND Wnd, std::uintptr_t Id, unsigned Elapse);
  bool RemoveTimer(HWND Wnd, std::uintptr_t Id);
  void RemoveTimersOf(HWND Wnd);
  // The window and number of every timer that runs, oldest first.
  std::vector<std::pair<HWND, std::uintptr_t>> Timers() const {
    std::vector<std::pair<HWND, std::uintptr_t>> v;
    for (const Timer& t : FTimers) v.emplace_back(t.Wnd, t.Id);
    return v;
  }
  // Calls f, reporting an escaping exception in a message box.
  void Guard(TObject* Sender, const std::function<void()>& f);
  // Idle work: mouse tracking and the idle handler. Returns the handler's Done.
  bool Idle();
  void PaintAll();
  void DoMouseIdle();

 protected:
  // The loop's first rest, after the first frame.
  virtual void FirstRest() {}

 private:
  struct Timer {
    HWND Wnd;
    std::uintptr_t Id;
    unsigned Elapse;
    std::uint64_t Due;
  };
  struct Posted {
    HWND Wnd;
    TMessage Msg;
  };
  bool ProcessOne();
  bool AnyDirty() const;
  bool FFirstRestDone = false;
  bool FFirstPaintDone = false;
  TColorSchemeChoice FSchemeChoice = TColorSchemeChoice::Auto;
  // Asks the platform for the desktop's preference and applies what the
  // choice makes of it.
  void FollowDesktopScheme();
  bool DispatchPlatformEvent(const platform::Event& e);
  bool FireDueTimer();
  std::optional<std::uint64_t> NextDue() const;
  TTopLevel* WindowOf(platform::WindowId id) const;
  void DeliverPointer(TTopLevel* W, const platform::Event& e);

  std::unique_ptr<platform::Platform> FPlatform;
  std::unique_ptr<TIcon> FIcon;
  TTopLevel* FMainWindow = nullptr;
  TTopLevel* FActive = nullptr;
  std::vector<TTopLevel*> FZOrder;
  TPointerGrab* FGrab = nullptr;
  TPointerTracker* FTracker = nullptr;
  std::optional<TPoint> FIdleCursor;
  // Focus requests in the order made, oldest first, and the window the platform
  // last said has the focus.
  std::deque<platform::WindowId> FFocusRequests;
  platform::WindowId FPlatformFocus = 0;
  std::deque<Posted> FPosted;
  std::vector<Timer> FTimers;
  bool FTerminated = false;
  int FModalLevel = 0;
  std::unique_ptr<TScreen> FScreen;
  unsigned FShift = 0;
  bool FKeyTaken = false;
};

// The one application; its forms, controls and handles reach it here.
extern TCustomApplication* Application;
