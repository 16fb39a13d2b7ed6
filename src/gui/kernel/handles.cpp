/*
 * Hands out window handles from a process-wide counter and maps each one to its procedure.
 * SendMessage calls the procedure at once. PostMessage and the timers go through the global
 * Application, so without one they fail. Unregistering a handle also drops its timers.
 */
#include "gui/kernel/handles.h"

#include <unordered_map>

#include "gui/kernel/application.h"

namespace {
struct Registry {
  std::unordered_map<HWND, TWndMethod> procs;
  // Starts at 1, so 0 is never a live handle.
  HWND next = 1;
};
Registry& Reg() {
  static Registry r;
  return r;
}
}  // namespace

HWND RegisterHandle(TWndMethod Proc) {
  // Numbers are never reused, so a stale handle stays invalid for good.
  HWND h = Reg().next++;
  Reg().procs.emplace(h, std::move(Proc));
  return h;
}

void UnregisterHandle(HWND Wnd) {
  Reg().procs.erase(Wnd);
  // Drops the handle's timers so no WM_TIMER arrives for a handle that is gone.
  if (Application) Application->RemoveTimersOf(Wnd);
}

HWND AllocateHWnd(TWndMethod Proc) { return RegisterHandle(std::move(Proc)); }
void DeallocateHWnd(HWND Wnd) { UnregisterHandle(Wnd); }
bool IsWindow(HWND Wnd) { return Reg().procs.count(Wnd) != 0; }

bool DispatchToHandle(HWND Wnd, TMessage& Msg) {
  auto it = Reg().procs.find(Wnd);
  if (it == Reg().procs.end()) return false;
  // A copy: the procedure may deallocate its own handle.
  TWndMethod proc = it->second;
  proc(Msg);
  return true;
}

std::intptr_t SendMessage(HWND Wnd, std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  // Result starts at 0, which is what an unknown handle returns.
  TMessage m{Msg, WParam, LParam, 0};
  DispatchToHandle(Wnd, m);
  return m.Result;
}

bool PostMessage(HWND Wnd, std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  if (!IsWindow(Wnd) || !Application) return false;
  Application->PostMessageTo(Wnd, TMessage{Msg, WParam, LParam, 0});
  return true;
}

std::intptr_t DefWindowProc(HWND, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

bool SetTimer(HWND Wnd, std::uintptr_t IDEvent, unsigned Elapse) {
  if (!IsWindow(Wnd) || !Application) return false;
  return Application->AddTimer(Wnd, IDEvent, Elapse);
}

bool KillTimer(HWND Wnd, std::uintptr_t IDEvent) { return Application && Application->RemoveTimer(Wnd, IDEvent); }
