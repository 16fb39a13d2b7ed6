#include "gui/kernel/background.h"

#include <mutex>
#include <thread>
#include <vector>

#include "gui/kernel/application.h"
#include "gui/kernel/handles.h"

namespace {

constexpr std::uintptr_t kTimerId = 1;
constexpr unsigned kLookEveryMs = 40;

// What the workers hand back; shared with threads that may outlive a run of
// the loop, so it lives as long as the process.
struct TShared {
  std::mutex Lock;
  std::vector<std::function<void()>> Finished;
};
TShared& Shared() {
  static TShared* s = new TShared;  // never destroyed: a worker may still end after exit
  return *s;
}

int gPending = 0;
HWND gWindow = 0;

void Look();

void EnsureWindow() {
  if (gWindow != 0 && IsWindow(gWindow)) return;
  gWindow = AllocateHWnd([](TMessage& m) {
    if (m.Msg == WM_TIMER) Look();
  });
}

void Look() {
  std::vector<std::function<void()>> done;
  {
    std::lock_guard<std::mutex> guard(Shared().Lock);
    done.swap(Shared().Finished);
  }
  gPending -= static_cast<int>(done.size());
  if (gPending <= 0) {
    gPending = 0;
    KillTimer(gWindow, kTimerId);
  }
  for (auto& f : done) {
    if (!f) continue;
    if (Application) Application->Guard(Application, f);
    else f();
  }
}

}  // namespace

void RunInBackground(std::function<std::function<void()>()> Work) {
  if (!Application) {
    if (auto then = Work()) then();
    return;
  }
  EnsureWindow();
  ++gPending;
  if (gPending == 1) SetTimer(gWindow, kTimerId, kLookEveryMs);
  std::thread([work = std::move(Work)]() mutable {
    std::function<void()> then;
    try {
      then = work();
    } catch (...) {
      // The work reports its own failures through what it returns.
      then = nullptr;
    }
    std::lock_guard<std::mutex> guard(Shared().Lock);
    Shared().Finished.push_back(std::move(then));
  }).detach();
}

int BackgroundWorkPending() { return gPending; }
