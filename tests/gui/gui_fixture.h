#pragma once
// A small fixture for tests on the headless desktop: set the screen, move the
// pointer, click, press keys, advance the clock and let the loop settle. On a
// failure every window is written out as a PNG under build/test-artifacts.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "gui/application.h"
#include "gui/controls/form.h"
#include "gui/platform/headless/headless_platform.h"
#include "gui/kernel/screen.h"

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto p = std::make_unique<platform::HeadlessPlatform>();
    Desk = p.get();
    App = std::make_unique<TApplication>(std::move(p));
    // A modal window waiting for an answer that the test does not give would
    // wait for ever: fail the test and close the window instead.
    Desk->OnWouldBlock = [this] {
      if (++FBlocked < 100) return;
      FBlocked = 0;
      auto z = Desk->ZOrder();
      if (z.empty()) return;
      ADD_FAILURE() << "a window waits for an answer: \"" << z.back()->Title() << "\"";
      Desk->RequestClose(z.back()->Id());
    };
  }

  void TearDown() override {
    if (HasFailure()) DumpWindows();
    App.reset();
  }

  // Draws in Scheme from now on, as the program's choice and the desktop's
  // preference would make it (the loop looks at both before a first frame).
  void UseScheme(TColorScheme Scheme) {
    const bool dark = Scheme == TColorScheme::HighContrastDark;
    Desk->SetDesktopAppearance({dark ? platform::Appearance::Scheme::PreferDark
                                     : platform::Appearance::Scheme::NoPreference,
                                false});
    App->SetColorSchemeChoice(Scheme == TColorScheme::Light  ? TColorSchemeChoice::Light
                              : Scheme == TColorScheme::Dark ? TColorSchemeChoice::Dark
                                                             : TColorSchemeChoice::HighContrast);
  }

  // Runs the loop until it would wait; the clock does not move.
  int Settle(int maxSteps = 10000) {
    int n = 0;
    while (n < maxSteps && App->Step()) ++n;
    return n;
  }
  void MoveTo(int x, int y) {
    Desk->MovePointer(x, y);
    Settle();
  }
  void ClickAt(int x, int y) {
    Desk->Click(x, y);
    Settle();
  }
  void Press(int key, unsigned mods = 0) {
    Desk->PressKey(key, mods);
    Settle();
  }
  void Advance(std::uint64_t ms) {
    Desk->AdvanceClock(ms);
    Settle();
  }
  TPoint ScreenOf(const TControl* c, int x = 0, int y = 0) const { return c->ClientToScreen({x, y}); }
  platform::HeadlessWindow* WindowOf(const TCustomForm* f) const {
    return f->NativeWindow() ? Desk->FindWindow(f->NativeWindow()->Id()) : nullptr;
  }

  void DumpWindows() const {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path("test-artifacts");
    std::error_code ec;
    fs::create_directories(dir, ec);
    int i = 0;
    for (auto* w : Desk->Windows()) {
      std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(i++) + ".png";
      for (char& c : name) {
        if (c == '/') c = '_';
      }
      w->SavePNG((dir / name).string());
    }
  }

  platform::HeadlessPlatform* Desk = nullptr;
  int FBlocked = 0;
  std::unique_ptr<TApplication> App;
};
