#pragma once
// TApplication: the message loop. Platform events become messages for forms
// and controls; when the queue is empty the application paints what is
// invalid, tracks the mouse (enter and leave notifications), runs the idle
// handler and then sleeps until the next event or timer.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/kernel/component.h"
#include "gui/kernel/handles.h"
#include "gui/graphics/icon.h"
#include "gui/platform/platform.h"

class TCustomForm;
class TControl;
class TMenuBar;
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

class TApplication : public TComponent {
 public:
  // Uses the given platform, or real windows when none is given.
  explicit TApplication(std::unique_ptr<platform::Platform> Platform = nullptr);
  ~TApplication() override;
  std::string_view ClassName() const override { return "TApplication"; }

  void Initialize();
  // Creates a form owned by the application; the first becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    RegisterCreatedForm(Reference);
  }
  void RegisterCreatedForm(TCustomForm* Form);
  TCustomForm* MainForm() const { return FMainForm; }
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

  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags);

  platform::Platform& Platform() const { return *FPlatform; }

  // Library internals.
  void ControlDestroying(TControl* C);
  void ControlRemoved(TControl* C);
  void FormShown(TCustomForm* F);
  void FormHidden(TCustomForm* F);
  void SetActiveForm(TCustomForm* F);
  TCustomForm* ActiveForm() const { return FActiveForm; }
  void BringFormToTop(TCustomForm* F);
  // Top-level forms that are shown, bottom to top (stay-on-top forms above).
  std::vector<TCustomForm*> ZOrder() const;
  TCustomForm* FormAt(TPoint ScreenPos) const;
  TControl* MouseControl() const { return FMouseControl.Get(); }
  // Gives a window the platform's focus to mirror our activation. Requests
  // whose focus event has not come back yet are remembered, so that their
  // echoes, however many are on their way, do not activate anything again.
  void RequestFocus(platform::NativeWindow& Window);
  // Runs the loop until Done() says stop (modal forms and message boxes).
  void ModalLoop(const std::function<bool()>& Done);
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
  bool FAccessibilityTried = false;
  bool DispatchPlatformEvent(const platform::Event& e);
  bool FireDueTimer();
  std::optional<std::uint64_t> NextDue() const;
  TCustomForm* FormOfWindow(platform::WindowId id) const;
  // The menu bar whose open pull-down is that window, or null.
  TMenuBar* MenuBarOfPullDown(platform::WindowId id) const;
  void DeliverMouse(TCustomForm* form, const platform::Event& e);
  void DeliverKey(TCustomForm* form, const platform::Event& e);

  std::unique_ptr<platform::Platform> FPlatform;
  std::unique_ptr<TIcon> FIcon;
  TCustomForm* FMainForm = nullptr;
  TCustomForm* FActiveForm = nullptr;
  std::vector<TCustomForm*> FZOrder;
  // Focus requests in the order made, oldest first, and the window the platform
  // last said has the focus.
  std::deque<platform::WindowId> FFocusRequests;
  platform::WindowId FPlatformFocus = 0;
  TWeakRef<TControl> FMouseControl;
  TWeakRef<TControl> FCaptureControl;
  std::deque<Posted> FPosted;
  std::vector<Timer> FTimers;
  bool FTerminated = false;
  int FModalLevel = 0;
  std::unique_ptr<TScreen> FScreen;
  unsigned FShift = 0;
  bool FKeyTakenByMenu = false;
};

extern TApplication* Application;
