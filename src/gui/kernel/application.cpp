#include "gui/application.h"

#include <algorithm>

#include "gui/accessibility/loader.h"
#include "gui/controls/form.h"
#include "gui/controls/menu.h"
#include "gui/dialogs/message_box.h"
#include "gui/kernel/screen.h"
#include "gui/core/utf8.h"

TApplication* Application = nullptr;

TApplication::TApplication(std::unique_ptr<platform::Platform> Platform) : TComponent(nullptr) {
  FPlatform = Platform ? std::move(Platform) : platform::CreateSdlPlatform();
  FIcon = std::make_unique<TIcon>();
  Application = this;
  FScreen = std::make_unique<TScreen>(nullptr);
  Screen = FScreen.get();
}

TApplication::~TApplication() {
  // Forms go first, while the application and the screen still exist for them.
  DestroyComponents();
  FTimers.clear();
  Screen = nullptr;
  FScreen.reset();
  Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::RegisterCreatedForm(TCustomForm* Form) {
  if (!FMainForm) FMainForm = Form;
}

void TApplication::Run() {
  if (FMainForm && ShowMainForm) {
    Guard(FMainForm, [this] { FMainForm->Show(); });
  }
  while (!FTerminated) HandleMessage();
}

void TApplication::Terminate() { FTerminated = true; }

void TApplication::ProcessMessages() {
  while (ProcessOne()) {
  }
}

void TApplication::HandleMessage() {
  if (!Step()) FPlatform->WaitEvent(NextDue());
}

bool TApplication::AnyDirty() const {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    if (Screen->Forms(i)->NeedsPaint()) return true;
  }
  return false;
}

bool TApplication::Step() {
  if (ProcessOne()) return true;
  // The queue is empty: paint, then timers, then the idle work, as a desktop
  // hands them out.
  if (AnyDirty()) {
    PaintAll();
    return true;
  }
  if (FireDueTimer()) return true;
  bool done = Idle();
  return FTerminated || !done || !FPosted.empty() || AnyDirty();
}

bool TApplication::ProcessOne() {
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

void TApplication::PaintAll() {
  // The window on top first: it is the one just shown (a popup over the
  // photograph), and the one the user looks at.
  std::vector<TWeakRef<TCustomForm>> order;
  for (TCustomForm* f : ZOrder()) order.emplace(order.begin(), f);
  for (auto& ref : order) {
    TCustomForm* f = ref.Get();
    if (f && f->NeedsPaint()) Guard(f, [f] { f->PaintNow(); });
  }
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f->NeedsPaint()) Guard(f, [f] { f->PaintNow(); });
  }
}

bool TApplication::Idle() {
  // The first rest comes after the first frame: the accessibility adaptor
  // starts then, when the desktop has a bus for it, and never delays the window.
  if (!FAccessibilityTried) {
    FAccessibilityTried = true;
    StartAccessibility(*FPlatform);
  }
  DoMouseIdle();
  bool done = true;
  if (OnIdle) {
    TIdleEvent handler = OnIdle;  // the handler may replace or clear itself
    Guard(this, [&] { handler(this, done); });
  }
  return done;
}

std::vector<TCustomForm*> TApplication::ZOrder() const {
  std::vector<TCustomForm*> normal, top;
  for (TCustomForm* f : FZOrder) {
    if (!f->Visible()) continue;
    (f->FormStyle() == fsStayOnTop ? top : normal).push_back(f);
  }
  normal.insert(normal.end(), top.begin(), top.end());
  return normal;
}

TCustomForm* TApplication::FormAt(TPoint p) const {
  auto z = ZOrder();
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    if ((*it)->BoundsRect().Contains(p)) return *it;
  }
  return nullptr;
}

void TApplication::DoMouseIdle() {
  // While a window is modal the others take no clicks, and their controls
  // hear nothing of the mouse either: a circle entered or left would open,
  // pin or close its popup and take the activation from a message box. The
  // tracking waits, and catches up once the modal window has gone.
  if (FModalLevel > 0) return;
  TPoint p = FPlatform->CursorPos();
  TControl* target = nullptr;
  if (TCustomForm* f = FormAt(p)) {
    TPoint c = f->ScreenToClient(p);
    target = f;
    if (c.X >= 0 && c.Y >= 0 && c.X < f->ClientWidth() && c.Y < f->ClientHeight()) {
      if (TControl* inner = f->ControlAtPos(c, false, true)) target = inner;
    }
  }
  TControl* old = FMouseControl.Get();
  if (target == old) return;
  FMouseControl = TWeakRef<TControl>(target);
  if (old) Guard(old, [old] { old->Perform(CM_MOUSELEAVE, 0, 0); });
  // The leave handler may have freed or moved things; look again before entering.
  if (target && FMouseControl.Get() == target) Guard(target, [target] { target->Perform(CM_MOUSEENTER, 0, 0); });
}

void TApplication::HandleException(TObject*) {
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

void TApplication::ShowException(const std::exception& E) {
  std::string msg = E.what();
  if (!msg.empty() && msg.back() != '.' && msg.back() != '!' && msg.back() != '?') msg += '.';
  MessageBox(msg, Title, MB_OK | MB_ICONSTOP);
}

void TApplication::Guard(TObject* Sender, const std::function<void()>& f) {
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

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  return ShowMessageBox(Text, Caption, Flags);
}

void TApplication::ControlDestroying(TControl* C) {
  if (auto* f = dynamic_cast<TCustomForm*>(C)) {
    FZOrder.erase(std::remove(FZOrder.begin(), FZOrder.end(), f), FZOrder.end());
    if (FActiveForm == f) FActiveForm = nullptr;
    if (FMainForm == f) FMainForm = nullptr;
  }
}

void TApplication::ControlRemoved(TControl*) {}

void TApplication::FormShown(TCustomForm* F) { BringFormToTop(F); }

void TApplication::FormHidden(TCustomForm* F) {
  // A control of the form that holds the pointer (a pressed button or scroll
  // arrow) may never hear the release once its window is gone: the press
  // ends here, outside the control, so that nothing is clicked.
  if (TControl* c = FCaptureControl.Get(); c && c->GetParentForm() == F) {
    FCaptureControl = TWeakRef<TControl>();
    c->Perform(WM_LBUTTONUP, 0, MakeMouseLParam(-1, -1));
  }
  FZOrder.erase(std::remove(FZOrder.begin(), FZOrder.end(), F), FZOrder.end());
  if (FActiveForm == F) {
    // The topmost remaining shown form takes over, as the desktop would do.
    auto z = ZOrder();
    TCustomForm* next = nullptr;
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
      if ((*it)->WindowKind() != platform::WindowKind::PullDown) {
        next = *it;
        break;
      }
    }
    if (next) next->Activate();
    else SetActiveForm(nullptr);
  }
}

void TApplication::BringFormToTop(TCustomForm* F) {
  FZOrder.erase(std::remove(FZOrder.begin(), FZOrder.end(), F), FZOrder.end());
  FZOrder.push_back(F);
}

void TApplication::SetActiveForm(TCustomForm* F) {
  if (F == FActiveForm) return;
  TCustomForm* old = FActiveForm;
  FActiveForm = F;
  if (old) old->NativeActivated(false);
  // The old form's handler may have activated yet another form.
  if (F && FActiveForm == F) F->NativeActivated(true);
}

void TApplication::ModalLoop(const std::function<bool()>& Done) {
  // A modal window takes all input: an open menu, which would take the
  // pointer around it, closes.
  for (int i = 0; i < Screen->FormCount(); ++i) {
    if (TMenuBar* bar = Screen->Forms(i)->MenuBar(); bar && bar->Tracking()) bar->CloseMenus();
  }
  ++FModalLevel;
  struct Dec {
    int& n;
    ~Dec() { --n; }
  } dec{FModalLevel};
  while (!Done() && !FTerminated) HandleMessage();
}

void TApplication::RequestFocus(platform::NativeWindow& Window) {
  // The focus the platform will have once the requests made so far arrive; a
  // request for that window brings no focus event back.
  platform::WindowId expected = FFocusRequests.empty() ? FPlatformFocus : FFocusRequests.back();
  if (expected != Window.Id()) FFocusRequests.push_back(Window.Id());
  Window.Focus();
}

void TApplication::PostMessageTo(HWND Wnd, const TMessage& M) { FPosted.push_back({Wnd, M}); }

bool TApplication::AddTimer(HWND Wnd, std::uintptr_t Id, unsigned Elapse) {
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

bool TApplication::RemoveTimer(HWND Wnd, std::uintptr_t Id) {
  for (auto it = FTimers.begin(); it != FTimers.end(); ++it) {
    if (it->Wnd == Wnd && it->Id == Id) {
      FTimers.erase(it);
      FPlatform->ReleaseTimer();
      return true;
    }
  }
  return false;
}

void TApplication::RemoveTimersOf(HWND Wnd) {
  for (auto it = FTimers.begin(); it != FTimers.end();) {
    if (it->Wnd == Wnd) {
      it = FTimers.erase(it);
      FPlatform->ReleaseTimer();
    } else {
      ++it;
    }
  }
}

std::optional<std::uint64_t> TApplication::NextDue() const {
  std::optional<std::uint64_t> due;
  for (const Timer& t : FTimers) {
    if (!due || t.Due < *due) due = t.Due;
  }
  return due;
}

bool TApplication::FireDueTimer() {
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

TCustomForm* TApplication::FormOfWindow(platform::WindowId id) const {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f->NativeWindow() && f->NativeWindow()->Id() == id) return f;
  }
  return nullptr;
}

TMenuBar* TApplication::MenuBarOfPullDown(platform::WindowId id) const {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    if (TMenuBar* bar = Screen->Forms(i)->MenuBar(); bar && bar->OwnsPullDown(id)) return bar;
  }
  return nullptr;
}

static TShiftState ShiftOf(unsigned mods, int buttons) {
  TShiftState s = 0;
  if (mods & platform::kModShift) s |= ssShift;
  if (mods & platform::kModCtrl) s |= ssCtrl;
  if (mods & platform::kModAlt) s |= ssAlt;
  if (buttons & 1) s |= ssLeft;
  return s;
}

void TApplication::DeliverMouse(TCustomForm* form, const platform::Event& e) {
  TPoint p{e.x, e.y};
  // An open menu takes every pointer event.
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f->MenuBar() && f->MenuBar()->Tracking()) {
      f->MenuBar()->PointerEvent(e);
      return;
    }
  }
  if (!form) return;
  if (FModalLevel > 0 && FActiveForm && form != FActiveForm && e.type != platform::EventType::PointerMove) {
    // Another window is modal: clicks elsewhere only bring it forward.
    if (e.type == platform::EventType::ButtonDown) FActiveForm->Activate();
    return;
  }
  TPoint c = form->ScreenToClient(p);
  if (e.type == platform::EventType::ButtonDown && !FCaptureControl) {
    if (!form->Active() && form->WindowKind() != platform::WindowKind::PullDown) form->Activate();
    if (c.Y < 0 && c.Y >= -form->MenuBarHeight() && form->MenuBar()) {
      form->MenuBar()->PointerEvent(e);
      return;
    }
  }
  TControl* target = FCaptureControl.Get();
  if (!target) {
    target = form;
    if (c.X >= 0 && c.Y >= 0 && c.X < form->ClientWidth() && c.Y < form->ClientHeight()) {
      if (TControl* inner = form->ControlAtPos(c, false, true)) target = inner;
    } else if (e.type != platform::EventType::PointerMove) {
      return;
    }
  }
  TPoint lc = target->ScreenToClient(p);
  std::intptr_t lp = MakeMouseLParam(lc.X, lc.Y);
  TShiftState shift = ShiftOf(FShift, 0);
  switch (e.type) {
    case platform::EventType::PointerMove:
      target->Perform(WM_MOUSEMOVE, shift, lp);
      break;
    case platform::EventType::ButtonDown:
      if (e.button == 1) {
        FCaptureControl = TWeakRef<TControl>(target);
        if (auto* w = dynamic_cast<TWinControl*>(target); w && w->TabStop && w->CanFocus() && w != form) w->SetFocus();
        target->Perform(WM_LBUTTONDOWN, shift | ssLeft, lp);
      } else if (e.button == 3) {
        target->Perform(WM_RBUTTONDOWN, shift | ssRight, lp);
      }
      break;
    case platform::EventType::ButtonUp:
      if (e.button == 1) {
        FCaptureControl = TWeakRef<TControl>();
        target->Perform(WM_LBUTTONUP, shift, lp);
      } else if (e.button == 3) {
        target->Perform(WM_RBUTTONUP, shift, lp);
      }
      break;
    case platform::EventType::Wheel: {
      TControl* t = target;
      while (t && !t->IsWindowed()) t = t->Parent();
      // The platform's delta is already in 120ths of a notch.
      if (t) t->Perform(WM_MOUSEWHEEL, static_cast<std::uintptr_t>(static_cast<std::uint16_t>(e.delta)) << 16, lp);
      break;
    }
    default:
      break;
  }
}

void TApplication::DeliverKey(TCustomForm* form, const platform::Event& e) {
  if (!form || (FActiveForm && form != FActiveForm)) form = FActiveForm;
  if (!form) return;
  TShiftState shift = ShiftOf(e.mods, 0);
  if (e.type == platform::EventType::KeyDown) {
    FKeyTakenByMenu = false;
    if (form->MenuBar() && form->MenuBar()->KeyDown(e.key, shift)) {
      // The text the same key types belongs to the menu too.
      FKeyTakenByMenu = true;
      return;
    }
    form->DispatchKey(e.key, shift);
  } else if (e.type == platform::EventType::KeyUp) {
    if (form->MenuBar() && form->MenuBar()->Tracking()) return;
    TWinControl* target = form->ActiveControl() ? form->ActiveControl() : form;
    target->Perform(WM_KEYUP, static_cast<std::uintptr_t>(e.key), static_cast<std::intptr_t>(shift));
  }
}

bool TApplication::DispatchPlatformEvent(const platform::Event& e) {
  using platform::EventType;
  TCustomForm* form = FormOfWindow(e.window);
  switch (e.type) {
    case EventType::PointerMove:
    case EventType::ButtonDown:
    case EventType::ButtonUp:
    case EventType::Wheel:
      DeliverMouse(form, e);
      break;
    case EventType::KeyDown:
    case EventType::KeyUp:
      FShift = e.mods;
      DeliverKey(form, e);
      break;
    case EventType::Text: {
      TCustomForm* f = FActiveForm ? FActiveForm : form;
      if (FKeyTakenByMenu) {
        FKeyTakenByMenu = false;
        break;
      }
      if (!f || (f->MenuBar() && f->MenuBar()->Tracking())) break;
      TWinControl* target = f->ActiveControl() ? f->ActiveControl() : f;
      // One WM_CHAR per code point; bytes that are no UTF-8 arrive as U+FFFD.
      const std::string& s = e.text;
      for (std::size_t i = 0; i < s.size();) target->Perform(WM_CHAR, DecodeUtf8(s, i), 0);
      break;
    }
    case EventType::CloseRequest:
      if (form) {
        if (FModalLevel > 0 && FActiveForm && form != FActiveForm) break;
        form->NativeCloseRequest();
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
      if (form && form->WindowKind() != platform::WindowKind::PullDown && form->Visible()) {
        if (FModalLevel > 0 && FActiveForm && form != FActiveForm) {
          // Another window is modal: it takes the focus back.
          FActiveForm->Activate();
          break;
        }
        SetActiveForm(form);
      }
      break;
    }
    case EventType::FocusOut:
      if (e.window == FPlatformFocus) FPlatformFocus = 0;
      break;
    case EventType::Moved:
      if (form) form->NativeMoved(e.x, e.y);
      break;
    case EventType::Resized:
      if (form) form->NativeResized(e.w, e.h);
      break;
    case EventType::Exposed:
      if (form) {
        form->NativeExposed();
      } else if (TMenuBar* bar = MenuBarOfPullDown(e.window)) {
        bar->Exposed(e.window);
      }
      break;
    case EventType::Quit:
      Terminate();
      break;
    case EventType::Destroyed:
      // The window is gone: no focus echo of it will ever come back.
      std::erase(FFocusRequests, e.window);
      if (FPlatformFocus == e.window) FPlatformFocus = 0;
      if (form) {
        form->NativeDestroyed();
      } else if (TMenuBar* bar = MenuBarOfPullDown(e.window)) {
        bar->CloseMenus();
      }
      break;
    case EventType::None:
      break;
  }
  return true;
}
