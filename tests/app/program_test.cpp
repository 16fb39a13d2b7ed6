// The program against a hostile or broken desktop: start-up failures are one
// line and exit code 1, and windows that another client destroys close as
// though with their close boxes and come back whole when shown again.

#include <gtest/gtest.h>

#include <sstream>

#include "app/program.h"
#include "app/setup_ctrls/help_form.h"
#include "app/setup_ctrls/setup_supporter.h"
#include "app_fixture.h"
#include "gui/core/resources.h"

namespace {

class ProgramTest : public MainWindowTest {};

TEST(ProgramStartTest, AResourceMissingFromTheBinaryIsOneLineAndExitCodeOne) {
  RegisterAppResources();
  for (const char* name : {"main_form.layout", "settings.ico", "board.jpg"}) {
    SCOPED_TRACE(name);
    const auto kept = FindResource(name);
    ASSERT_FALSE(kept.empty());
    // A resource of no bytes is a resource that is not there.
    RegisterResource(name, nullptr, 0);
    std::ostringstream err;
    const int code = RunProgram("settings", err, std::make_unique<platform::HeadlessPlatform>());
    RegisterResource(name, kept.data(), kept.size());
    EXPECT_EQ(code, 1);
    const std::string text = err.str();
    EXPECT_EQ(text.rfind("settings: ", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("reinstall"), std::string::npos) << "says what to do: " << text;
  }
  // A photograph whose file ends half way: its header reads, its pixels do not.
  const auto photo = FindResource("board.jpg");
  RegisterResource("board.jpg", photo.data(), photo.size() / 2);
  std::ostringstream err;
  const int code = RunProgram("settings", err, std::make_unique<platform::HeadlessPlatform>());
  RegisterResource("board.jpg", photo.data(), photo.size());
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.str().find("reinstall"), std::string::npos) << err.str();
}

TEST_F(ProgramTest, HelpAndPopupWindowsDestroyedByAnotherClientCloseAndComeBackWhole) {
  App->Icon().LoadFromBytes(FindResource("settings.ico"));
  Start();
  Advance(100);  // the help window opens by itself
  THelpForm* help = MainForm->SetSup->FHelpForm;
  ASSERT_TRUE(help && help->Visible());

  struct Case {
    const char* What;
    std::function<TCustomForm*()> Open;
  };
  TBoardHighlight* usb = MainForm->USBHighlight;
  const Case cases[] = {
      {"the help window",
       [&]() -> TCustomForm* {
         help->Show();
         return help;
       }},
      {"a popup",
       [&]() -> TCustomForm* {
         MoveOnto(OnBoard());
         MoveOnto(usb);
         return usb->Popup();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TCustomForm* form = c.Open();
    Settle();
    ASSERT_TRUE(form && form->Visible());
    platform::HeadlessWindow* before = WindowOf(form);
    ASSERT_NE(before, nullptr);
    const std::string title = before->Title();
    const TRect bounds = before->OuterBounds();
    const bool onTop = before->IsStayOnTop();
    const TColor sample = before->Pixel(before->ClientBounds().Width() / 2, 5);

    Desk->DestroyWindowExternally(before->Id());
    Settle();
    EXPECT_FALSE(form->Visible()) << "closed as with its close box";
    EXPECT_FALSE(App->Terminated());
    EXPECT_TRUE(MainForm->Visible());

    form = c.Open();
    Settle();
    ASSERT_TRUE(form && form->Visible());
    platform::HeadlessWindow* after = WindowOf(form);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->IsShown());
    EXPECT_EQ(after->Title(), title);
    EXPECT_EQ(after->OuterBounds(), bounds);
    EXPECT_EQ(after->IsStayOnTop(), onTop);
    EXPECT_TRUE(after->HasIcon());
    EXPECT_EQ(after->Pixel(after->ClientBounds().Width() / 2, 5), sample) << "its contents again";
  }
  MoveOnto(OnBoard());

  // The generated menu item of the popup's group is no longer checked.
  EXPECT_EQ(ShownPopups(), 0);

  // The main window going away ends the program as its close box does.
  Desk->DestroyWindowExternally(WindowOf(MainForm)->Id());
  Settle();
  EXPECT_TRUE(App->Terminated());
}

}  // namespace
