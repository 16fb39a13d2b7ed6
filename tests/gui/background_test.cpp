// Work on a thread of its own: it runs beside the loop, and what it found is
// handled on the loop's thread; the loop looks for it only while work is
// under way.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gui/kernel/background.h"
#include "gui_fixture.h"

namespace {

class BackgroundTest : public GuiTest {};

TEST_F(BackgroundTest, TheResultIsHandledOnTheLoopsThreadAndTheLoopStopsLooking) {
  const std::thread::id loop = std::this_thread::get_id();
  std::atomic<bool> release{false};
  std::thread::id worker, handler;
  std::vector<int> results;
  for (int n : {1, 2}) {
    RunInBackground([&, n]() -> std::function<void()> {
      worker = std::this_thread::get_id();
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return [&, n] {
        handler = std::this_thread::get_id();
        results.push_back(n);
      };
    });
  }
  EXPECT_EQ(BackgroundWorkPending(), 2);
  EXPECT_EQ(Desk->TimersHeld(), 1) << "one timer looks for all the work";
  // The loop goes on while the work waits.
  Advance(200);
  EXPECT_TRUE(results.empty());
  release = true;
  for (int i = 0; i < 200 && results.size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Advance(50);
  }
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, (std::vector<int>{1, 2}));
  EXPECT_NE(worker, loop);
  EXPECT_EQ(handler, loop);
  EXPECT_EQ(BackgroundWorkPending(), 0);
  EXPECT_EQ(Desk->TimersHeld(), 0) << "nothing under way: no timer";
}

TEST(BackgroundWithoutLoop, RunsAtOnceWhereItIsCalled) {
  ASSERT_EQ(Application, nullptr);
  const std::thread::id here = std::this_thread::get_id();
  std::thread::id ran, then;
  RunInBackground([&]() -> std::function<void()> {
    ran = std::this_thread::get_id();
    return [&] { then = std::this_thread::get_id(); };
  });
  EXPECT_EQ(ran, here);
  EXPECT_EQ(then, here);
}

}  // namespace
