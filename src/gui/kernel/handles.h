#pragma once
// Window handles: numbers that stand for a windowed control or for a hidden
// window with its own procedure. Messages go to a handle; a handle whose
// window is gone simply drops them.

#include <cstdint>
#include <functional>

#include "gui/core/types.h"

using HWND = std::uint32_t;
using TWndMethod = std::function<void(TMessage&)>;

// A hidden window whose messages go to Proc.
HWND AllocateHWnd(TWndMethod Proc);
void DeallocateHWnd(HWND Wnd);
bool IsWindow(HWND Wnd);

// Delivers at once and returns the handler's result (0 for an unknown handle).
std::intptr_t SendMessage(HWND Wnd, std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam);
// Queues the message for the message loop; false for an unknown handle.
bool PostMessage(HWND Wnd, std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam);
// What a window does with a message it does not handle: nothing, result 0.
std::intptr_t DefWindowProc(HWND Wnd, std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam);

// Window timers. SetTimer returns false when the desktop refuses a timer; the
// timer fires WM_TIMER with the timer's id as word parameter every Elapse ms.
bool SetTimer(HWND Wnd, std::uintptr_t IDEvent, unsigned Elapse);
bool KillTimer(HWND Wnd, std::uintptr_t IDEvent);

// Used by TWinControl and the message loop.
HWND RegisterHandle(TWndMethod Proc);
void UnregisterHandle(HWND Wnd);
bool DispatchToHandle(HWND Wnd, TMessage& Msg);
