// The supporter on the real main window: its one-shot start-up at the first
// idle moment, the header line, the help window that opens once by itself at
// the first 100 ms tick, a refused timer, the installed-cards command and
// window (with the stand-in driver libraries in a child process), and the
// timer's life when the handler is assigned and when the supporter goes.

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/setup_ctrls/help_form.h"
#include "app/setup_ctrls/setup_supporter.h"
#include "app/setup_ctrls/tech_form.h"
#include "app_fixture.h"
#include "gui/gui_probes.h"
#include "gui/kernel/handles.h"
#include "gui/widgets/label.h"
#include "gui/widgets/memo.h"

namespace {

namespace fs = std::filesystem;

// The installed-cards listing of a host handler that answers from a list of
// texts, one per card index.
TPCIEvent CardTexts(std::vector<std::string> texts, std::vector<int>* calls = nullptr) {
  return [texts = std::move(texts), calls](TObject*, std::int32_t i) {
    if (calls) calls->push_back(i);
    return i >= 0 && static_cast<std::size_t>(i) < texts.size() ? texts[static_cast<std::size_t>(i)] : std::string();
  };
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += (s.empty() ? "" : ",") + l;
  return s;
}

class SupporterTest : public MainWindowTest {
 protected:
  TSetupSupporter* Sup() const { return MainForm->SetSup; }
  // The main window created, its creation handler run, not yet shown.
  void Create() { App->CreateForm(MainForm); }
  void ShowAndSettle() {
    MainForm->Show();
    Settle();
  }
  TMenuItem* TopItem(const std::string& caption) const {
    TMenuItem* bar = MainForm->MainMenu1->Items();
    for (int i = 0; i < bar->Count(); ++i)
      if (bar->Items(i)->Caption() == caption) return bar->Items(i);
    return nullptr;
  }
};

TEST_F(SupporterTest, StartUpRunsOnceAndTheHelpWindowOpensOnceAtTheFirstTick) {
  Create();
  ASSERT_TRUE(App->OnIdle) << "the creation handler installs the start-up handler";
  EXPECT_EQ(Sup()->FHelpForm, nullptr);
  EXPECT_EQ(Desk->TimersHeld(), 0);
  ShowAndSettle();

  // The first idle moment built everything and removed the handler.
  EXPECT_FALSE(App->OnIdle);
  THelpForm* help = Sup()->FHelpForm;
  ASSERT_NE(help, nullptr);
  ASSERT_NE(Sup()->FTechForm, nullptr);
  EXPECT_EQ(Sup()->FPCIForm, nullptr) << "the layout gives no card-string handler";
  EXPECT_EQ(TopItem("&File")->Count(), 4) << "the sheet's commands, a line and Exit: no installed-cards command";
  EXPECT_TRUE(Sup()->FHelpPending);
  EXPECT_EQ(Desk->TimersHeld(), 1);

  // The header line along the top of the main window.
  TLabel* header = Sup()->FHeaderLabel;
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(MainForm->FindComponent("HeaderLabel"), header);
  EXPECT_EQ(header->Parent(), MainForm);
  EXPECT_EQ(header->Caption(), "RX-5520 Settings Program");
  EXPECT_EQ(header->Align(), alTop);
  EXPECT_EQ(header->Alignment(), taCenter);
  EXPECT_EQ(header->Font().Name(), "Tahoma");
  EXPECT_EQ(header->Font().Size(), 18);
  EXPECT_EQ(header->Font().Style(), TFontStyles({fsBold}));
  EXPECT_EQ(header->Font().Color(), 0);
  EXPECT_EQ(header->Top(), 0);
  EXPECT_EQ(header->Width(), MainForm->ClientWidth());

  // The queue empties many more times: nothing is built again.
  MoveOnto(MainForm->BoardImage1);
  MoveTo(5, 5);
  int helpForms = 0;
  for (int i = 0; i < Screen->FormCount(); ++i) helpForms += Screen->Forms(i)->ClassName() == "THelpForm";
  EXPECT_EQ(helpForms, 1);
  EXPECT_EQ(MainForm->FindComponent("HeaderLabel"), header);

  // The help window opens at the first tick, 100 ms after the idle moment.
  Advance(99);
  EXPECT_FALSE(help->Visible());
  Advance(1);
  EXPECT_TRUE(help->Visible());
  EXPECT_FALSE(Sup()->FHelpPending);
  EXPECT_EQ(Desk->TimersHeld(), 0) << "with no calibration the timer stops";
  EXPECT_EQ(Desk->ZOrder().back(), WindowOf(help)) << "brought to the front";
  EXPECT_FALSE(Sup()->FTechForm->Visible());

  // Never again by itself.
  help->Close();
  Advance(5000);
  EXPECT_FALSE(help->Visible());
  EXPECT_EQ(Desk->TimersHeld(), 0);
}

TEST_F(SupporterTest, ARefusedTimerIsReportedAndOnlyTheHelpMenuShowsTheWindow) {
  Create();
  Desk->SetTimerLimit(0);
  // The start-up handler removes whatever idle handler is set, so the box's
  // answerer is put in place only as the error leaves the start-up handler,
  // before the loop reports it.
  std::vector<TBoxSeen> seen;
  TIdleEvent startup = App->OnIdle;
  App->OnIdle = [&, startup](TObject* s, bool& done) {
    try {
      startup(s, done);
    } catch (...) {
      AnswerBoxes(App.get(), Desk, App->Title, {platform::kReturn}, &seen);
      throw;
    }
  };
  ShowAndSettle();
  App->OnIdle = nullptr;

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_THAT(seen[0].Text, testing::StartsWith("Not enough timers available"));
  EXPECT_EQ(FindBox(App->Title), nullptr) << "answered and gone";
  EXPECT_FALSE(App->Terminated());

  // The build itself was complete; only the timer is missing.
  THelpForm* help = Sup()->FHelpForm;
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(Sup()->FHeaderLabel->Caption(), "RX-5520 Settings Program");
  EXPECT_TRUE(Sup()->FHelpPending) << "the flags keep their values";
  EXPECT_EQ(Desk->TimersHeld(), 0);
  Advance(1000);
  EXPECT_FALSE(help->Visible());

  MainForm->Howtousethisprogram1->Click();
  Settle();
  EXPECT_TRUE(help->Visible());
}

TEST_F(SupporterTest, HeaderCaptionsAndEveryTextFollowTheChosenCardName) {
  struct Case {
    bool Series;
    bool CardHandler;  // with no driver library: no card found
    bool UseB;
    const char* Header;
    const char* Title;  // the help document's first paragraph
  };
  const Case cases[] = {
      {false, false, false, "RX-5520 Settings Program", "Quorvex RX-5520 Settings Program"},
      {true, false, false, "RX-5520 Series Settings Program", "Quorvex RX-5520 Series Settings Program"},
      {false, true, false, "No RX-5520 Found", "Quorvex RX-5520 Settings Program"},
      {true, true, false, "No RX-5520 Series Card Found", "Quorvex RX-5520 Series Settings Program"},
      {false, false, true, "RX-7700 Settings Program", "Quorvex RX-7700 Settings Program"},
      {true, true, true, "No RX-7700 Series Card Found", "Quorvex RX-7700 Series Settings Program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Header);
    Create();
    Sup()->bSeries = c.Series;
    Sup()->UseCardNameB = c.UseB;
    Sup()->CardNameB = "RX-7700";
    std::vector<int> calls;
    if (c.CardHandler) Sup()->OnGetCardString = CardTexts({"A"}, &calls);
    ShowAndSettle();
    EXPECT_EQ(Sup()->FHeaderLabel->Caption(), c.Header);
    ASSERT_NE(Sup()->FHelpForm, nullptr);
    ASSERT_FALSE(Sup()->FHelpForm->HelpRich->Document().Paragraphs.empty());
    EXPECT_EQ(Sup()->FHelpForm->HelpRich->Document().Paragraphs[0].Text(), c.Title);
    EXPECT_TRUE(calls.empty()) << "no driver, no card to ask about";
    if (c.CardHandler) {
      const std::string card = c.UseB ? "RX-7700" : "RX-5520";
      ASSERT_NE(Sup()->FPCIForm, nullptr);
      EXPECT_EQ(Sup()->FPCIForm->Caption(), card + " Cards installed");
      EXPECT_EQ(TopItem("&File")->Items(3)->Caption(), "Display " + card + " Cards Installed");
      EXPECT_THAT(Sup()->FHelpForm->HelpRich->Document().Lines(),
                  testing::Contains("To see a list of " + card + " cards installed, click \"Display " + card +
                                    " Cards Installed\" under the File menu."));
    } else {
      EXPECT_EQ(Sup()->FPCIForm, nullptr);
    }
    delete MainForm;
    MainForm = nullptr;
    Settle();
  }
}

TEST_F(SupporterTest, InstalledCardsCommandHeadsTheDesignsFileItemsAndShowsTheWindow) {
  Create();
  Sup()->OnGetCardString = CardTexts({"A"});
  ShowAndSettle();

  TPCIForm* pci = Sup()->FPCIForm;
  ASSERT_NE(pci, nullptr);
  EXPECT_EQ(MainForm->FindComponent("PCIForm"), pci);
  EXPECT_TRUE(pci->Visible()) << "shown the moment it is built";
  EXPECT_TRUE(WindowOf(pci)->IsStayOnTop());
  EXPECT_EQ(pci->Caption(), "RX-5520 Cards installed");
  // With no driver library there is no count: the no-card path.
  EXPECT_EQ(pci->PCIMemo->Text(), "No Card Found");
  EXPECT_EQ(Sup()->FHeaderLabel->Caption(), "No RX-5520 Found");

  // After the sheet's commands and their line, ahead of the design's Exit.
  TMenuItem* file = TopItem("&File");
  ASSERT_EQ(file->Count(), 5);
  EXPECT_EQ(file->Items(0), MainForm->SaveSheet1);
  EXPECT_EQ(file->Items(1), MainForm->PrintSheet1);
  EXPECT_TRUE(file->Items(2)->IsLine());
  TMenuItem* command = file->Items(3);
  EXPECT_EQ(command->Name(), "DisplayPCI");
  EXPECT_EQ(command->Caption(), "Display RX-5520 Cards Installed");
  EXPECT_EQ(command->Owner(), file);
  EXPECT_EQ(file->Items(4), MainForm->Exit2);

  pci->Close();
  EXPECT_FALSE(pci->Visible());
  command->Click();
  Settle();
  EXPECT_TRUE(pci->Visible());
  EXPECT_FALSE(App->Terminated());
}

// The desktop learns that the help, support and installed-cards windows and
// the popups belong to the main window: a tiling window manager floats them
// at their own sizes, and a task bar lists the main window alone.
TEST_F(SupporterTest, EveryWindowButTheMainOneBelongsToTheMainWindow) {
  Create();
  Sup()->OnGetCardString = CardTexts({"A"});
  ShowAndSettle();
  Advance(100);
  MainForm->TechnicalSupport1->Click();
  MoveOnto(MainForm->USBHighlight);
  Settle();
  ASSERT_NE(MainForm->USBHighlight->Popup(), nullptr);
  const std::pair<const char*, TCustomForm*> windows[] = {
      {"help", Sup()->FHelpForm},
      {"support", Sup()->FTechForm},
      {"installed cards", Sup()->FPCIForm},
      {"popup", MainForm->USBHighlight->Popup()},
  };
  const platform::WindowId main = WindowOf(MainForm)->Id();
  EXPECT_EQ(WindowOf(MainForm)->Owner(), 0u);
  for (const auto& [what, form] : windows) {
    ASSERT_TRUE(form && form->Visible()) << what;
    EXPECT_EQ(WindowOf(form)->Owner(), main) << what;
    EXPECT_FALSE(WindowOf(form)->IsModal()) << what;
    EXPECT_TRUE(WindowOf(form)->IsStayOnTop()) << what;
  }
}

TEST_F(SupporterTest, OnlyATopLevelItemCaptionedExactlyAmpersandFileGetsTheCommand) {
  for (const char* caption : {"File", "&file", "F&ile"}) {
    SCOPED_TRACE(caption);
    Create();
    MainForm->File1->SetCaption(caption);
    Sup()->OnGetCardString = CardTexts({"A"});
    ShowAndSettle();
    EXPECT_EQ(MainForm->File1->Count(), 4);
    EXPECT_EQ(MainForm->FindComponent("DisplayPCI"), nullptr);
    for (int i = 0; i < MainForm->MainMenu1->Items()->Count(); ++i)
      EXPECT_EQ(MainForm->MainMenu1->Items()->Items(i)->Find("Display RX-5520 Cards Installed"), nullptr);
    // The window is built and opens all the same.
    ASSERT_NE(Sup()->FPCIForm, nullptr);
    EXPECT_TRUE(Sup()->FPCIForm->Visible());
    delete MainForm;
    MainForm = nullptr;
    Settle();
  }
}

TEST_F(SupporterTest, AssigningTheBeginHandlerRestartsThePeriodAndSetsNoIdleTimer) {
  Create();
  ShowAndSettle();
  THelpForm* help = Sup()->FHelpForm;
  int begun = 0;
  Advance(60);
  Sup()->SetOnBeginCalib([&](TObject*) { ++begun; });
  EXPECT_EQ(Desk->TimersHeld(), 1);
  Advance(99);
  EXPECT_FALSE(help->Visible()) << "the period began again at the assignment";
  Advance(1);
  EXPECT_TRUE(help->Visible());
  EXPECT_EQ(Desk->TimersHeld(), 0);

  // Both flags false: assigning leaves no timer, and nothing is called.
  Sup()->SetOnBeginCalib([&](TObject*) { begun += 10; });
  EXPECT_EQ(Desk->TimersHeld(), 0);
  Advance(1000);
  EXPECT_EQ(begun, 0);
  EXPECT_TRUE(Sup()->OnBeginCalib()) << "the handler is kept";
}

TEST_F(SupporterTest, DestroyedBeforeTheFirstTickLeavesNoTimerAndNoHiddenWindow) {
  Create();
  ShowAndSettle();
  ASSERT_EQ(Desk->TimersHeld(), 1);
  const HWND timerWindow = Sup()->FTimerWindow;
  ASSERT_TRUE(IsWindow(timerWindow));
  THelpForm* help = Sup()->FHelpForm;
  delete MainForm->SetSup;
  MainForm->SetSup = nullptr;
  EXPECT_FALSE(IsWindow(timerWindow));
  EXPECT_EQ(Desk->TimersHeld(), 0);
  // The windows belong to the main window and stay; nobody shows the help.
  Advance(1000);
  EXPECT_FALSE(help->Visible());
  EXPECT_FALSE(App->Terminated());
}

// ---- The listing against stand-in driver libraries ---------------------------
// The binding loads the library by its bare name, and the library search reads
// LD_LIBRARY_PATH only when a process starts, so each case runs the program in
// a fresh child process whose search path names one folder of stand-ins. The
// child reports the handler's calls, the memo and the header on one line.

const fs::path kFakes = FAKE_QBXWDM_DIR;

struct TListingCase {
  const char* Name;
  const char* Folder;
  std::vector<std::string> Texts;
  std::string Expected;
};

void PrintTo(const TListingCase& c, std::ostream* os) { *os << c.Name; }

class SupporterCardsDeathTest : public SupporterTest, public testing::WithParamInterface<TListingCase> {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SupporterTest::SetUp();
  }
  [[noreturn]] void RunAndReport(const TListingCase& c) {
    std::vector<int> calls;
    Create();
    Sup()->OnGetCardString = CardTexts(c.Texts, &calls);
    ShowAndSettle();
    std::string called;
    for (int i : calls) called += (called.empty() ? "" : ",") + std::to_string(i);
    std::string report = "calls=" + called + "; lines=" + Joined(Sup()->FPCIForm->PCIMemo->Lines().Lines()) +
                         "; header=" + Sup()->FHeaderLabel->Caption() + ";";
    std::fprintf(stderr, "%s\n", report.c_str());
    App.reset();
    std::exit(0);
  }
};

TEST_P(SupporterCardsDeathTest, ListsTheCardsWithText) {
  const TListingCase& c = GetParam();
  const char* old = std::getenv("LD_LIBRARY_PATH");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("LD_LIBRARY_PATH", (kFakes / c.Folder).c_str(), 1);
  EXPECT_EXIT(RunAndReport(c), testing::ExitedWithCode(0), testing::HasSubstr(c.Expected));
  if (saved) setenv("LD_LIBRARY_PATH", saved->c_str(), 1);
  else unsetenv("LD_LIBRARY_PATH");
}

INSTANTIATE_TEST_SUITE_P(
    SupporterDrivers, SupporterCardsDeathTest,
    testing::Values(
        // Three cards: the empty text adds no line, the others one each.
        TListingCase{"ThreeCardsOneWithoutText", "complete", {"A", "", "C"},
                     "calls=0,1,2; lines=A,C; header=RX-5520 Settings Program;"},
        // Two cards without text: the list is cleared, then says no card.
        TListingCase{"TwoCardsNeitherWithText", "without_WDGStop", {"", ""},
                     "calls=0,1; lines=No Card Found; header=No RX-5520 Found;"},
        // A library without the counting entry point gives no count: no card,
        // and the handler is never asked.
        TListingCase{"NoCountingEntryPoint", "without_GetNumCards", {"A"},
                     "calls=; lines=No Card Found; header=No RX-5520 Found;"}),
    [](const testing::TestParamInfo<TListingCase>& info) { return std::string(info.param.Name); });

}  // namespace
