#include "gui/kernel/application.h"

#include <algorithm>
#include <cstdio>

#include "gui/core/accessible.h"
#include "gui/kernel/screen.h"

TCustomApplication* Application = nullptr;

TCustomApplication::TCustomApplication(std::unique_ptr<platform::Platform> Platform) : TComponent(nullptr) {
  FPlatform = Platform ? std::move(Platform) : platform::CreateDesktopPlatform(platform::BackEnd::Auto);
  FIcon = std::make_unique<TIcon>();
  Application = this;
  FScreen = std::make_unique<TScreen>(nullptr);
  Screen = FScreen.get();
}

TCustomApplication::~TCustomApplication() {
  // Forms go first, while the application and the screen still exist for them
  // (TApplication frees them already, while it is whole).
  DestroyComponents();
  FTimers.clear();
  Screen = nullptr;
  FScreen.reset();
  Application = nullptr;
}

void TCustomApplication::Initialize() {}

TColorScheme SchemeFor(TColorSchemeChoice Choice, const platform::Appearance& Desktop) {
  const bool dark = Desktop.ColorScheme == platform::Appearance::Scheme::PreferDark;
  switch (Choice) {
    case TColorSchemeChoice::Light:
      return TColorScheme::Light;
    case TColorSchemeChoice::Dark:
      return TColorScheme::Dark;
    case TColorSchemeChoice::HighContrast:
      return dark ? TColorScheme::HighContrastDark : TColorScheme::HighContrast;
    case TColorSchemeChoice::Auto:
      break;
  }
  if (Desktop.HighContrast) return dark ? TColorScheme::HighContrastDark : TColorScheme::HighContrast;
  return dark ? TColorScheme::Dark : TColorScheme::Light;
}

void TCustomApplication::SetColorSchemeChoice(TColorSchemeChoice Choice) {
  FSchemeChoice = Choice;
  FollowDesktopScheme();
}

void TCustomApplication::FollowDesktopScheme() {
  // A fixed choice never asks: the desktop's answer could not change it.
  const platform::Appearance desktop =
      FSchemeChoice == TColorSchemeChoice::Light || FSchemeChoice == TColorSchemeChoice::Dark
          ? platform::Appearance{}
          : FPlatform->DesktopAppearance();
  ApplyColorScheme(SchemeFor(FSchemeChoice, desktop));
}

void TCustomApplication::ApplyColorScheme(TColorScheme Scheme) {
  if (Scheme == ColorScheme()) return;
  SetColorScheme(Scheme);
  if (!Screen) return;
  const std::vector<TTopLevel*> windows = Screen->TopLevels();
  for (TTopLevel* w : windows) Guard(this, [w] { w->SchemeChanged(); });
}

void TCustomApplication::Run() {
  // The window opens in the scheme the desktop asked for, should its answer
  // have come since the program started.
  FollowDesktopScheme();
  if (FMainWindow && ShowMainForm) {
    TTopLevel* main = FMainWindow;
    Guard(this, [main] { main->Show(); });
  }
  while (!FTerminated) HandleMessage();
}

void TCustomApplication::Terminate() { FTerminated = true; }

void TCustomApplication::ProcessMessages() {
  while (ProcessOne()) {
  }
}

void TCustomApplication::HandleMessage() {
  if (!Step()) FPlatform->WaitEvent(NextDue());
}

bool TCustomApplication::AnyDirty() const {
  for (TTopLevel* w : Screen->TopLevels()) {
    if (w->NeedsPaint()) return true;
  }
  return false;
}

bool TCustomApplication::Step() {
  if (ProcessOne()) return true;
  // The queue is empty: paint, then timers, then the idle work, as a desktop
  // hands them out.
  if (AnyDirty()) {
    if (!FFirstPaintDone) {
      // The last moment the desktop's answer can still make the first frame
      // right; one that comes later switches the windows when it comes.
      FFirstPaintDone = true;
      FollowDesktopScheme();
    }
    PaintAll();
    return true;
  }
  if (FireDueTimer()) return true;
  bool done = Idle();
  return FTerminated || !done || !FPosted.empty() || AnyDirty();
}

bool TCustomApplication::ProcessOne() {
  if (!FPosted.empty()) {
    Posted p = FPosted.front();
    FPosted.pop_front();
    Guard(this, [&] { DispatchToHandle(p.Wnd, p.Msg); });
    return true;
  }
  platform::Event e;
  if (FPlatform->PollEvent(e)) {
    Guard(this, [&] { DispatchPlatformEvent(e); });
    return true;
  }
  return false;
}

void TCustomApplication::PaintAll() {
  // The window on top first: it is the one just shown (a popup over the
  // photograph), and the one the user looks at. A window freed by another's
  // paint leaves the screen's list, which is asked again for each.
  auto alive = [](TTopLevel* w) {
    const auto& all = Screen->TopLevels();
    return std::find(all.begin(), all.end(), w) != all.end();
  };
  std::vector<TTopLevel*> order = ZOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    TTopLevel* w = *it;
    if (alive(w) && w->NeedsPaint()) Guard(this, [w] { w->PaintNow(); });
  }
  for (std::size_t i = 0; i < Screen->TopLevels().size(); ++i) {
    TTopLevel* w = Screen->TopLevels()[i];
    if (w->NeedsPaint()) Guard(this, [w] { w->PaintNow(); });
  }
}

TPoint TCustomApplication::CursorPos() const { return FIdleCursor ? *FIdleCursor : FPlatform->CursorPos(); }

bool TCustomApplication::Idle() {
  // The first rest comes after the first frame: what starts then (the
  // accessibility adaptor) never delays the window.
  if (!FFirstRestDone) {
    FFirstRestDone = true;
    FirstRest();
  }
  FIdleCursor = FPlatform->CursorPos();
  struct Forget {
    std::optional<TPoint>& cursor;
    ~Forget() { cursor.reset(); }
  } forget{FIdleCursor};
  DoMouseIdle();
  bool done = true;
  if (OnIdle) {
    TIdleEvent handler = OnIdle;  // the handler may replace or clear itself
    Guard(this, [&] { handler(this, done); });
  }
  return done;
}

std::vector<TTopLevel*> TCustomApplication::ZOrder() const {
  std::vector<TTopLevel*> normal, top;
  for (TTopLevel* w : FZOrder) {
    if (!w->TopLevelShown()) continue;
    (w->StaysOnTop() ? top : normal).push_back(w);
  }
  normal.insert(normal.end(), top.begin(), top.end());
  return normal;
}

TTopLevel* TCustomApplication::TopLevelAt(TPoint p) const {
  auto z = ZOrder();
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    if ((*it)->ScreenBounds().Contains(p)) return *it;
  }
  return nullptr;
}

void TCustomApplication::DoMouseIdle() {
  // While a window is modal the others take no clicks, and their controls
  // hear nothing of the mouse either: a circle entered or left would open,
  // pin or close its popup and take the activation from a message box. The
  // tracking waits, and catches up once the modal window has gone.
  if (FModalLevel > 0 || !FTracker) return;
  const TPoint p = CursorPos();
  FTracker->TrackPointer(TopLevelAt(p), p);
}

void TCustomApplication::HandleException(TObject*) {
  try {
    throw;
  } catch (const std::exception& e) {
    if (OnException) OnException(this, e);
    else ShowException(e);
  } catch (...) {
    Exception e("An unknown error occurred");
    if (OnException) OnException(this, e);
    else ShowException(e);
  }
}

void TCustomApplication::ShowException(const std::exception& E) {
  std::string msg = E.what();
  if (!msg.empty() && msg.back() != '.' && msg.back() != '!' && msg.back() != '?') msg += '.';
  MessageBox(msg, Title, MB_OK | MB_ICONSTOP);
}

int TCustomApplication::MessageBox(const std::string& Text, const std::string& Caption, unsigned) {
  // No dialogs above this loop: the message still reaches the user.
  std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
  return IDCANCEL;
}

void TCustomApplication::Guard(TObject* Sender, const std::function<void()>& f) {
  try {
    f();
  } catch (...) {
    try {
      HandleException(Sender);
    } catch (...) {
      // A failing report must not take the loop down.
    }
  }
}

void TCustomApplication::WindowDestroying(TTopLevel* W) {
  FZOrder.erase(std::remove(FZOrder.begin(), FZOrder.end(), W), FZOrder.end());
  if (FActive == W) FActive = nullptr;
  if (FMainWindow == W) FMainWindow = nullptr;
}

void TCustomApplication::WindowShown(TTopLevel* W) { BringToTop(W); }

void TCustomApplication::WindowHidden(TTopLevel* W) {
  FZOrder.erase(std::remove(FZOrder.begin(), FZOrder.end(), W), FZOrder.end());
  if (FActive == W) {
    // The topmost remaining shown window takes over, as the desktop would do.
    auto z = ZOrder();
    TTopLevel* next = nullptr;
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
      if ((*it)->TakesActivation()) {
        next = *it;
        break;
      }
    }
    if (next) next->Activate();
    else SetActiveWindow(nullptr);
  }
}

void TCustomApplication::BringToTop(TTopLevel* W) {
  FZOrder.erase(std::remove(FZOrder.begin(), FZOrder.end(), W), FZOrder.end());
  FZOrder.push_back(W);
}

void TCustomApplication::SetActiveWindow(TTopLevel* W) {
  if (W == FActive) return;
  TTopLevel* old = FActive;
  FActive = W;
  if (old) old->NativeActivated(false);
  // The old window's handler may have activated yet another one.
  if (W && FActive == W) W->NativeActivated(true);
}

void TCustomApplication::SetGrab(TPointerGrab* Grab) {
  if (Grab == FGrab) return;
  TPointerGrab* old = FGrab;
  FGrab = Grab;
  if (old) old->CancelGrab();
}

void TCustomApplication::ReleaseGrab(TPointerGrab* Grab) {
  if (FGrab == Grab) FGrab = nullptr;
}

void TCustomApplication::ModalLoop(const std::function<bool()>& Done) {
  // A modal window takes all input: an open menu, which would take the
  // pointer around it, closes.
  if (FGrab) FGrab->CancelGrab();
  ++FModalLevel;
  struct Dec {
    int& n;
    ~Dec() { --n; }
  } dec{FModalLevel};
  while (!Done() && !FTerminated) HandleMessage();
}

void TCustomApplication::RequestFocus(platform::NativeWindow& Window) {
  // The focus the platform will have once the requests made so far arrive; a
  // request for that window brings no focus event back.
  platform::WindowId expected = FFocusRequests.empty() ? FPlatformFocus : FFocusRequests.back();
  if (expected != Window.Id()) FFocusRequests.push_back(Window.Id());
  Window.Focus();
}

void TCustomApplication::PostMessageTo(HWND Wnd, const TMessage& M) { FPosted.push_back({Wnd, M}); }

bool TCustomApplication::AddTimer(HWND Wnd, std::uintptr_t Id, unsigned Elapse) {
  std::uint64_t now = FPlatform->NowMs();
  for (Timer& t : FTimers) {
    if (t.Wnd == Wnd && t.Id == Id) {
      t.Elapse = Elapse;
      t.Due = now + Elapse;
      return true;
    }
  }
  if (!FPlatform->AcquireTimer()) return false;
  FTimers.push_back({Wnd, Id, Elapse, now + Elapse});
  return true;
}

bool TCustomApplication::RemoveTimer(HWND Wnd, std::uintptr_t Id) {
  for (auto it = FTimers.begin(); it != FTimers.end(); ++it) {
    if (it->Wnd == Wnd && it->Id == Id) {
      FTimers.erase(it);
      FPlatform->ReleaseTimer();
      return true;
    }
  }
  return false;
}

void TCustomApplication::RemoveTimersOf(HWND Wnd) {
  for (auto it = FTimers.begin(); it != FTimers.end();) {
    if (it->Wnd == Wnd) {
      it = FTimers.erase(it);
      FPlatform->ReleaseTimer();
    } else {
      ++it;
    }
  }
}

std::optional<std::uint64_t> TCustomApplication::NextDue() const {
  std::optional<std::uint64_t> due;
  for (const Timer& t : FTimers) {
    if (!due || t.Due < *due) due = t.Due;
  }
  return due;
}

bool TCustomApplication::FireDueTimer() {
  std::uint64_t now = FPlatform->NowMs();
  Timer* first = nullptr;
  for (Timer& t : FTimers) {
    if (t.Due <= now && (!first || t.Due < first->Due)) first = &t;
  }
  if (!first) return false;
  first->Due = now + first->Elapse;
  HWND wnd = first->Wnd;
  std::uintptr_t id = first->Id;
  Guard(this, [&] {
    TMessage m{WM_TIMER, id, 0, 0};
    DispatchToHandle(wnd, m);
  });
  return true;
}

TTopLevel* TCustomApplication::WindowOf(platform::WindowId id) const {
  for (TTopLevel* w : Screen->TopLevels()) {
    if (w->NativeWindow() && w->NativeWindow()->Id() == id) return w;
  }
  return nullptr;
}

void TCustomApplication::DeliverPointer(TTopLevel* W, const platform::Event& e) {
  // An open menu takes every pointer event.
  if (FGrab) {
    FGrab->GrabbedPointer(e);
    return;
  }
  if (!W) return;
  if (FModalLevel > 0 && FActive && W != FActive && e.type != platform::EventType::PointerMove) {
    // Another window is modal: clicks elsewhere only bring it forward.
    if (e.type == platform::EventType::ButtonDown) FActive->Activate();
    return;
  }
  W->PointerEvent(e);
}

bool TCustomApplication::DispatchPlatformEvent(const platform::Event& e) {
  using platform::EventType;
  TTopLevel* w = WindowOf(e.window);
  switch (e.type) {
    case EventType::PointerMove:
    case EventType::ButtonDown:
    case EventType::ButtonUp:
    case EventType::Wheel:
      DeliverPointer(w, e);
      break;
    case EventType::KeyDown:
    case EventType::KeyUp: {
      FShift = e.mods;
      // A screen reader hears each key first, and may keep it (with its text).
      if (AccessibleListener && AccessibleListener->Key({e.type == EventType::KeyDown, e.key, e.mods})) {
        if (e.type == EventType::KeyDown) FKeyTaken = true;
        break;
      }
      // Keys go to the active window, whichever window the platform names.
      TTopLevel* target = (!w || (FActive && w != FActive)) ? FActive : w;
      if (!target) break;
      if (e.type == EventType::KeyDown) {
        // Cleared first: the key's handler may run a modal loop that takes text.
        FKeyTaken = false;
        FKeyTaken = target->KeyEvent(e);
      } else {
        target->KeyEvent(e);
      }
      break;
    }
    case EventType::Text: {
      TTopLevel* target = FActive ? FActive : w;
      if (FKeyTaken) {
        FKeyTaken = false;
        break;
      }
      if (target) target->TextEvent(e);
      break;
    }
    case EventType::CloseRequest:
      if (w) {
        if (FModalLevel > 0 && FActive && w != FActive) break;
        w->NativeCloseRequest();
      }
      break;
    case EventType::FocusIn: {
      FPlatformFocus = e.window;
      auto echo = std::find(FFocusRequests.begin(), FFocusRequests.end(), e.window);
      if (echo != FFocusRequests.end()) {
        // Our own request coming back (with any older ones the platform merged into it).
        FFocusRequests.erase(FFocusRequests.begin(), echo + 1);
        break;
      }
      FFocusRequests.clear();
      if (w && w->TakesActivation() && w->TopLevelShown()) {
        if (FModalLevel > 0 && FActive && w != FActive) {
          // Another window is modal: it takes the focus back.
          FActive->Activate();
          break;
        }
        SetActiveWindow(w);
      }
      break;
    }
    case EventType::FocusOut:
      if (e.window == FPlatformFocus) FPlatformFocus = 0;
      break;
    case EventType::Moved:
      if (w) w->NativeMoved(e.x, e.y);
      break;
    case EventType::Resized:
      if (w) w->NativeResized(e.w, e.h);
      break;
    case EventType::AppearanceChanged:
      FollowDesktopScheme();
      break;
    case EventType::Exposed:
      if (w) w->NativeExposedArea(e.w > 0 && e.h > 0 ? Bounds(e.x, e.y, e.w, e.h) : TRect{});
      else if (FGrab) FGrab->GrabbedWindowEvent(e);
      break;
    case EventType::Quit:
      Terminate();
      break;
    case EventType::Destroyed:
      // The window is gone: no focus echo of it will ever come back.
      std::erase(FFocusRequests, e.window);
      if (FPlatformFocus == e.window) FPlatformFocus = 0;
      if (w) w->NativeDestroyed();
      else if (FGrab) FGrab->GrabbedWindowEvent(e);
      break;
    case EventType::None:
      break;
  }
  return true;
}
