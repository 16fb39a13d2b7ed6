// Forms: synchronous activation mirrored by the desktop's focus, outer bounds
// against the client area, maximising, closing, and the loop's report of an
// exception that escapes a handler.

#include <gtest/gtest.h>

#include <stdexcept>

#include "gui/widgets/button.h"
#include "gui/widgets/label.h"
#include "gui/controls/menu.h"
#include "gui/dialogs/message_box.h"
#include "gui_fixture.h"
#include "gui_probes.h"

namespace {

using platform::HeadlessPlatform;

class FormTest : public GuiTest {
 protected:
  TForm* MakeForm(const std::string& caption, std::vector<std::string>* log, int left = 100, int top = 100) {
    TForm* f = new TForm(App.get());
    App->RegisterCreatedForm(f);
    f->SetCaption(caption);
    f->SetBounds(left, top, 300, 200);
    if (log) {
      f->OnActivate = [log, caption, f](TObject*) {
        log->push_back(caption + "+");
        // The activation runs nested inside the call that caused it, with the
        // form already active.
        if (App_->ActiveForm() != f) log->push_back(caption + " not yet active");
      };
      f->OnDeactivate = [log, caption](TObject*) { log->push_back(caption + "-"); };
    }
    return f;
  }
  void SetUp() override {
    GuiTest::SetUp();
    App_ = App.get();
  }
  // Every pixel of a form's window, row by row.
  std::vector<TColor> ClientPixels(TForm* f) const {
    auto* w = WindowOf(f);
    std::vector<TColor> px;
    TRect r = w->ClientBounds();
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x) px.push_back(w->Pixel(x, y));
    return px;
  }
  // A 40 x 40 probe filled with one colour.
  TProbeGraphic* AddProbe(TForm* f, const char* tag, int left, int top, TColor fill) {
    auto* p = new TProbeGraphic(f, nullptr, tag);
    p->SetParent(f);
    p->SetBounds(left, top, 40, 40);
    p->Fill = fill;
    return p;
  }
  static inline TApplication* App_ = nullptr;
};

TEST_F(FormTest, ShowActivatesBeforeReturningAndTheDesktopFocusFollows) {
  std::vector<std::string> log;
  TForm* a = MakeForm("A", &log);
  TForm* b = MakeForm("B", &log, 200, 150);

  a->Show();
  EXPECT_EQ(log, std::vector<std::string>{"A+"});
  EXPECT_TRUE(a->Active());
  EXPECT_EQ(App->ActiveForm(), a);
  EXPECT_EQ(Desk->FocusedWindow(), WindowOf(a));

  b->Show();
  EXPECT_EQ(log, (std::vector<std::string>{"A+", "A-", "B+"})) << "the old form hears first";
  EXPECT_FALSE(a->Active());
  EXPECT_TRUE(b->Active());
  EXPECT_EQ(Desk->FocusedWindow(), WindowOf(b));

  Settle();
  EXPECT_EQ(App->ActiveForm(), b) << "the desktop's focus events are no news";
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(FormTest, FocusEchoesDoNotBounceActivationBack) {
  std::vector<std::string> log;
  TForm* a = MakeForm("A", &log);
  TForm* b = MakeForm("B", &log, 200, 150);
  a->Show();
  b->Show();
  a->Activate();
  b->Activate();  // all before the desktop's echoes arrive
  Settle();
  EXPECT_EQ(App->ActiveForm(), b);
  EXPECT_TRUE(b->Active());
  EXPECT_FALSE(a->Active());
  EXPECT_EQ(Desk->FocusedWindow(), WindowOf(b));
  EXPECT_EQ(log, (std::vector<std::string>{"A+", "A-", "B+", "B-", "A+", "A-", "B+"}));
}

TEST_F(FormTest, TheDesktopsFocusChangesActivateForms) {
  std::vector<std::string> log;
  TForm* a = MakeForm("A", &log, 50, 50);
  TForm* b = MakeForm("B", &log, 500, 300);
  a->Show();
  b->Show();
  Settle();
  log.clear();

  // A click on A's client area: the desktop focuses A, the program follows.
  ClickAt(a->Left() + 50, a->Top() + 60);
  EXPECT_EQ(App->ActiveForm(), a);
  EXPECT_EQ(log, (std::vector<std::string>{"B-", "A+"}));
  // And back again, then a hidden active form hands over to the one below.
  ClickAt(b->Left() + 50, b->Top() + 60);
  EXPECT_EQ(App->ActiveForm(), b);
  b->Hide();
  EXPECT_EQ(App->ActiveForm(), a);
  Settle();
  EXPECT_EQ(App->ActiveForm(), a);
  EXPECT_EQ(Desk->FocusedWindow(), WindowOf(a));
}

TEST_F(FormTest, TheDesktopFocusStaysWithAModalBox) {
  TForm* main = MakeForm("Main", nullptr, 50, 50);
  main->Show();
  Settle();
  bool clicked = false;
  platform::HeadlessWindow* boxWindow = nullptr;
  platform::HeadlessWindow* focusAfterClick = nullptr;
  int idle = 0;
  App->OnIdle = [&](TObject*, bool&) {
    if (++idle > 1000) App->Terminate();
    TCustomForm* box = FindBox("Question");
    if (!box || Desk->PendingEvents()) return;
    if (!clicked) {
      clicked = true;
      boxWindow = WindowOf(box);
      // A click on the main window while the box is up only brings the box forward.
      Desk->Click(main->Left() + 40, main->Top() + 60);
      return;
    }
    if (!focusAfterClick) focusAfterClick = Desk->FocusedWindow();
    Desk->PressKey(platform::kEscape);
  };
  int r = ShowMessageBox("Go on?", "Question", MB_OKCANCEL);
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(focusAfterClick, boxWindow) << "the desktop's focus mirrors the active form";
  EXPECT_EQ(App->ActiveForm(), main);
  Settle();
  EXPECT_EQ(App->ActiveForm(), main);
  EXPECT_EQ(Desk->FocusedWindow(), WindowOf(main));
}

TEST_F(FormTest, BoundsAreOuterAndTheClientAreaIsInside) {
  const auto fr = HeadlessPlatform::kNormalFrame;
  TForm* f = MakeForm("F", nullptr, 100, 80);
  f->SetBounds(100, 80, 400, 300);
  EXPECT_EQ(f->ClientWidth(), 400 - fr.left - fr.right);
  EXPECT_EQ(f->ClientHeight(), 300 - fr.top - fr.bottom);
  f->Show();
  auto* w = WindowOf(f);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->OuterBounds(), Bounds(100, 80, 400, 300));
  EXPECT_EQ(f->ClientOrigin(), (TPoint{100 + fr.left, 80 + fr.top}));

  // The menu bar is in the non-client area: the client area shrinks by its
  // height when the window keeps its size.
  auto* menu = new TMainMenu(f);
  auto* file = new TMenuItem(f);
  file->SetCaption("&File");
  menu->Items()->Add(file);
  f->SetMenu(menu);
  int bar = f->MenuBarHeight();
  ASSERT_GT(bar, 0);
  f->SetBounds(100, 80, 400, 300);
  EXPECT_EQ(f->Height(), 300);
  EXPECT_EQ(f->ClientHeight(), 300 - fr.top - fr.bottom - bar);
  EXPECT_EQ(f->ClientOrigin(), (TPoint{100 + fr.left, 80 + fr.top + bar}));
  Settle();
  EXPECT_EQ(w->ClientBounds(), Bounds(100 + fr.left, 80 + fr.top, 400 - fr.left - fr.right, 300 - fr.top - fr.bottom))
      << "the native client area holds the bar and the form's client area";

  // Setting the client size grows the outer bounds by frame and bar.
  f->SetClientWidth(250);
  f->SetClientHeight(150);
  EXPECT_EQ(f->Width(), 250 + fr.left + fr.right);
  EXPECT_EQ(f->Height(), 150 + fr.top + fr.bottom + bar);

  // A dialog's frame is its own.
  TForm* d = MakeForm("D", nullptr);
  d->SetBorderStyle(bsDialog);
  d->SetBounds(10, 10, 200, 100);
  const auto df = HeadlessPlatform::kDialogFrame;
  EXPECT_EQ(d->ClientWidth(), 200 - df.left - df.right);
  EXPECT_EQ(d->ClientHeight(), 100 - df.top - df.bottom);
}

// A desktop that lends each window's own memory gets the very pixels that a
// form paints into a buffer of its own, through partial repaints and resizes
// (which move the lent memory); so does one that lends a band of rows at a
// time (odd bands, cutting through the menu bar, the text and the button),
// and one that lends other memory for every paint, with the last frame in it.
TEST_F(FormTest, PaintingInTheWindowsOwnMemoryShowsWhatABufferOfItsOwnShows) {
  enum Mode { Own, Lent, Bands, Moving };
  auto scenario = [this](Mode mode) {
    Desk->LendPaintMemory(mode == Lent);
    Desk->MovePaintMemory(mode == Moving);
    Desk->PaintInBands(mode == Bands ? 7 : 0);
    TForm* f = MakeForm(mode == Lent ? "Lent" : mode == Bands ? "Bands" : mode == Moving ? "Moving" : "Own", nullptr,
                        100, 100);
    f->SetColor(RGBColor(200, 220, 240));
    auto* menu = new TMainMenu(f);
    auto* file = new TMenuItem(f);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    f->SetMenu(menu);
    auto* label = new TLabel(f);
    label->SetParent(f);
    label->SetBounds(10, 10, 120, 20);
    label->SetCaption("First words");
    auto* button = new TButton(f);
    button->SetParent(f);
    button->SetBounds(20, 60, 90, 25);
    button->SetCaption("&Go");
    f->Show();
    Settle();
    std::vector<std::vector<TColor>> frames;
    auto grab = [&] { frames.push_back(ClientPixels(f)); };
    grab();
    label->SetCaption("Other words");  // a part of the window paints again
    Settle();
    grab();
    f->SetBounds(100, 100, 360, 260);  // the lent memory moves
    Settle();
    grab();
    f->SetBounds(100, 100, 200, 150);
    label->SetCaption("Last");
    Settle();
    grab();
    delete f;
    return frames;
  };
  auto own = scenario(Own);
  auto lent = scenario(Lent);
  auto bands = scenario(Bands);
  auto moving = scenario(Moving);
  Desk->PaintInBands(0);
  Desk->MovePaintMemory(false);
  ASSERT_EQ(own.size(), lent.size());
  ASSERT_EQ(own.size(), bands.size());
  ASSERT_EQ(own.size(), moving.size());
  for (size_t i = 0; i < own.size(); ++i) EXPECT_TRUE(own[i] == lent[i]) << "frame " << i;
  for (size_t i = 0; i < own.size(); ++i) EXPECT_TRUE(own[i] == bands[i]) << "bands, frame " << i;
  for (size_t i = 0; i < own.size(); ++i) EXPECT_TRUE(own[i] == moving[i]) << "moving, frame " << i;
}

// Memory that moves with the last frame in it costs no paint for the move:
// what changed is painted, and nothing else.
TEST_F(FormTest, MemoryThatMovesWithTheLastFrameInItIsNotPaintedAgain) {
  Desk->MovePaintMemory(true);
  TForm* f = MakeForm("Moving", nullptr, 200, 150);
  auto* still = AddProbe(f, "still", 10, 10, clRed);
  auto* changed = AddProbe(f, "changed", 80, 10, clBlue);
  f->Show();
  Settle();
  for (int i = 0; i < 3; ++i) {
    const int stillPaints = still->Paints, changedPaints = changed->Paints;
    changed->Fill = i % 2 ? clBlue : clLime;
    changed->Invalidate();
    Settle();
    EXPECT_EQ(still->Paints, stillPaints) << "paint " << i;
    EXPECT_EQ(changed->Paints, changedPaints + 1) << "paint " << i;
    EXPECT_EQ(f->NativeWindow()->PaintTarget(f->ClientWidth(), f->ClientHeight()).holdsLastFrame, true);
  }
  const auto pixels = ClientPixels(f);
  EXPECT_EQ(pixels[static_cast<std::size_t>(15 * f->ClientWidth() + 15)], clRed);
  delete f;
  Desk->MovePaintMemory(false);
}

// A window painted in bands keeps no pixels: shown again, or exposed in
// part, it is painted again there, and shows what it showed.
TEST_F(FormTest, AWindowPaintedInBandsIsPaintedAgainWhereItIsShownAgain) {
  Desk->PaintInBands(5);
  TForm* f = MakeForm("Bands", nullptr, 200, 150);
  auto* still = AddProbe(f, "still", 10, 10, clRed);
  auto* low = AddProbe(f, "low", 10, 80, clBlue);
  f->Show();
  Settle();
  const auto first = ClientPixels(f);
  const int stillPaints = still->Paints, lowPaints = low->Paints;
  f->NativeExposedArea(Bounds(0, 70, 120, 40));  // over the low probe only
  Settle();
  EXPECT_EQ(still->Paints, stillPaints);
  EXPECT_GT(low->Paints, lowPaints);
  f->Hide();
  Settle();
  f->Show();
  Settle();
  EXPECT_GT(still->Paints, stillPaints);
  EXPECT_TRUE(first == ClientPixels(f));
  EXPECT_EQ(f->Buffer(), nullptr);
  delete f;
  Desk->PaintInBands(0);
}

TEST_F(FormTest, AFormShownAgainPaintsOnlyWhatChangedWhileItWasHidden) {
  for (bool lend : {false, true}) {
    SCOPED_TRACE(lend ? "lent memory" : "own buffer");
    Desk->LendPaintMemory(lend);
    TForm* f = MakeForm("Again", nullptr);
    auto* still = AddProbe(f, "still", 10, 10, clRed);
    auto* changed = AddProbe(f, "changed", 60, 10, clBlue);
    auto* label = new TLabel(f);
    label->SetParent(f);
    label->SetBounds(60, 60, 120, 20);
    label->SetCaption("Before");
    f->Show();
    Settle();
    f->Hide();
    Settle();
    changed->Fill = clLime;
    changed->Invalidate();
    label->SetCaption("After");
    const int stillPaints = still->Paints, changedPaints = changed->Paints;
    f->Show();
    Settle();
    EXPECT_EQ(still->Paints, stillPaints);
    EXPECT_EQ(changed->Paints, changedPaints + 1);
    auto grab = [&] { return ClientPixels(f); };
    auto* w = WindowOf(f);
    EXPECT_EQ(w->Pixel(80, 30), clLime);
    EXPECT_EQ(w->Pixel(30, 30), clRed);
    // What the window shows is what painting it whole shows.
    const auto shown = grab();
    f->InvalidateNonClient();
    Settle();
    EXPECT_TRUE(shown == grab());
    // A size changed while hidden paints the window whole.
    f->Hide();
    f->SetBounds(100, 100, 320, 220);
    f->Show();
    Settle();
    EXPECT_EQ(still->Paints, stillPaints + 2);
    EXPECT_EQ(w->Pixel(30, 30), clRed);
    delete f;
  }
}

TEST_F(FormTest, AChangeOfTheMenuPaintsTheBarAndABarThatAppearsPaintsTheWindow) {
  TForm* f = MakeForm("Menus", nullptr);
  auto* probe = AddProbe(f, "probe", 10, 10, clRed);
  auto* menu = new TMainMenu(f);
  f->SetMenu(menu);
  f->Show();
  Settle();
  auto* w = WindowOf(f);
  EXPECT_EQ(f->MenuBarHeight(), 0);
  EXPECT_EQ(w->Pixel(30, 30), clRed);
  int paints = probe->Paints;
  // The first item brings the bar, and the client area moves down under it.
  auto* file = new TMenuItem(f);
  file->SetCaption("&File");
  menu->Items()->Add(file);
  Settle();
  const int bar = f->MenuBarHeight();
  ASSERT_GT(bar, 0);
  EXPECT_EQ(probe->Paints, paints + 1);
  EXPECT_EQ(w->Pixel(30, 30 + bar), clRed);
  auto barPixels = [&] {
    std::vector<TColor> px;
    for (int y = 0; y < bar; ++y)
      for (int x = 0; x < 150; ++x) px.push_back(w->Pixel(x, y));
    return px;
  };
  const auto before = barPixels();
  paints = probe->Paints;
  auto* help = new TMenuItem(f);
  help->SetCaption("&Help");
  menu->Items()->Add(help);
  auto* item = new TMenuItem(f);
  item->SetCaption("&Open");
  file->Add(item);
  Settle();
  EXPECT_EQ(probe->Paints, paints);
  EXPECT_FALSE(before == barPixels());
  EXPECT_EQ(w->Pixel(30, 30 + bar), clRed);
  delete f;
}

TEST_F(FormTest, TheUserMovingAndResizingTheWindowMovesTheForm) {
  const auto fr = HeadlessPlatform::kNormalFrame;
  TForm* f = MakeForm("F", nullptr, 100, 80);
  f->Show();
  Desk->UserMoveWindow(WindowOf(f)->Id(), 300, 200);
  Desk->UserResizeWindow(WindowOf(f)->Id(), 500, 400);
  Settle();
  EXPECT_EQ(f->BoundsRect(), Bounds(300 - fr.left, 200 - fr.top, 500 + fr.left + fr.right, 400 + fr.top + fr.bottom));
  EXPECT_EQ(f->ClientWidth(), 500);
  EXPECT_EQ(f->ClientHeight(), 400);
}

TEST_F(FormTest, MaximisedMeansTheWorkArea) {
  Desk->SetScreenSize(1280, 1024);
  Desk->SetWorkArea(Rect(60, 0, 1280, 990));  // a task bar on the left and one below
  TForm* f = MakeForm("F", nullptr);
  f->SetWindowState(wsMaximized);
  f->Show();
  Settle();
  EXPECT_EQ(f->BoundsRect(), Rect(60, 0, 1280, 990));
  auto* w = WindowOf(f);
  EXPECT_TRUE(w->IsMaximized());
  EXPECT_EQ(w->OuterBounds(), Rect(60, 0, 1280, 990));
  const auto fr = HeadlessPlatform::kNormalFrame;
  EXPECT_EQ(f->ClientWidth(), 1220 - fr.left - fr.right);
  EXPECT_EQ(f->ClientHeight(), 990 - fr.top - fr.bottom);

  // Maximising a form that is already shown.
  TForm* g = MakeForm("G", nullptr);
  g->Show();
  g->SetWindowState(wsMaximized);
  EXPECT_EQ(g->BoundsRect(), Rect(60, 0, 1280, 990));
}

TEST_F(FormTest, ClosingASecondaryFormHidesItAndClosingTheMainFormEndsTheLoop) {
  std::vector<std::string> log;
  TForm* main = MakeForm("Main", &log);
  TForm* second = MakeForm("Second", &log, 300, 300);
  ASSERT_EQ(App->MainForm(), main);
  main->Show();
  second->Show();
  Settle();
  int forms = Screen->FormCount();

  Desk->RequestClose(WindowOf(second)->Id());  // the close box
  Settle();
  EXPECT_FALSE(second->Visible());
  EXPECT_FALSE(WindowOf(second)->IsShown());
  EXPECT_EQ(Screen->FormCount(), forms) << "a closed secondary form lives on";
  EXPECT_EQ(App->ActiveForm(), main);
  EXPECT_FALSE(App->Terminated());

  second->Show();
  second->Close();
  EXPECT_FALSE(second->Visible());
  EXPECT_FALSE(App->Terminated());

  // A close that OnCloseQuery refuses changes nothing.
  bool allow = false;
  main->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
  main->Close();
  EXPECT_TRUE(main->Visible());
  EXPECT_FALSE(App->Terminated());
  allow = true;
  Desk->RequestClose(WindowOf(main)->Id());
  Settle();
  EXPECT_TRUE(App->Terminated());
}

// What the desktop learns of each window decides how it manages it: a window
// that belongs to another floats above it under a tiling window manager and
// stays out of the task bar. Only the main form stands on its own.
TEST_F(FormTest, EveryFormButTheMainOneBelongsToAWindow) {
  TForm* main = MakeForm("Main", nullptr);
  TForm* tool = MakeForm("Tool", nullptr, 300, 300);
  tool->SetBorderStyle(bsSizeToolWin);
  TForm* help = MakeForm("Help", nullptr, 400, 200);
  main->Show();
  tool->Show();
  help->Show();  // while the tool window is active
  Settle();
  const platform::WindowId mainId = WindowOf(main)->Id();
  EXPECT_EQ(WindowOf(main)->Owner(), 0u);
  EXPECT_EQ(WindowOf(tool)->Owner(), mainId);
  EXPECT_EQ(WindowOf(help)->Owner(), mainId) << "the main form, not the active one";
  EXPECT_FALSE(WindowOf(help)->IsModal());

  // A parent of its own; when that goes, the main form again.
  auto* note = MakeForm("Note", nullptr, 500, 100);
  note->SetPopupParent(tool);
  EXPECT_EQ(note->PopupMode, pmExplicit);
  note->Show();
  EXPECT_EQ(WindowOf(note)->Owner(), WindowOf(tool)->Id());
  note->Hide();
  delete tool;
  note->Show();
  EXPECT_EQ(WindowOf(note)->Owner(), mainId);

  // A message box belongs to the window active when it opens, and blocks it.
  struct Seen {
    platform::WindowId Owner = 0;
    bool Modal = false;
  };
  std::vector<Seen> seen;
  int idle = 0;
  App->OnIdle = [&](TObject*, bool&) {
    if (++idle > 1000) App->Terminate();
    TCustomForm* box = FindBox("Question");
    if (!box || Desk->PendingEvents()) return;
    seen.push_back({WindowOf(box)->Owner(), WindowOf(box)->IsModal()});
    Desk->PressKey(platform::kEscape);
  };
  help->Activate();
  ShowMessageBox("Go on?", "Question", MB_OKCANCEL);
  main->Activate();
  ShowMessageBox("Go on?", "Question", MB_OKCANCEL);
  App->OnIdle = nullptr;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Owner, WindowOf(help)->Id());
  EXPECT_TRUE(seen[0].Modal);
  EXPECT_EQ(seen[1].Owner, mainId);
  EXPECT_TRUE(seen[1].Modal);

  // A form shown modally once and then plainly blocks nothing the second time.
  App->OnIdle = [&](TObject*, bool&) {
    if (help->Visible() && !Desk->PendingEvents()) help->ModalResult = mrOk;
  };
  help->Hide();
  EXPECT_EQ(help->ShowModal(), mrOk);
  App->OnIdle = nullptr;
  help->Show();
  EXPECT_FALSE(WindowOf(help)->IsModal());
}

// Another client on the display may destroy any of our windows (a tool that
// closes windows, a crashing window manager). The form hears it as its close
// box, and a form still on the screen, or shown again, gets a new window.
TEST_F(FormTest, AWindowDestroyedByAnotherClientClosesItsFormAndShowingItAgainMakesANewOne) {
  std::vector<std::string> log;
  TForm* main = MakeForm("Main", &log);
  TForm* tool = MakeForm("Tool", &log, 300, 250);
  tool->SetFormStyle(fsStayOnTop);
  tool->SetColor(clRed);
  TCloseAction answer = caHide;
  tool->OnClose = [&](TObject*, TCloseAction& action) {
    log.push_back("Tool closes");
    action = answer;
  };
  main->Show();
  tool->Show();
  Settle();
  const TRect bounds = tool->BoundsRect();
  const platform::WindowId first = tool->NativeWindow()->Id();

  // An ordinary close: the form hides, and its next Show builds the window anew.
  log.clear();
  Desk->DestroyWindowExternally(first);
  Settle();
  EXPECT_EQ(log, (std::vector<std::string>{"Tool closes", "Tool-", "Main+"}));
  EXPECT_FALSE(tool->Visible());
  EXPECT_EQ(tool->NativeWindow(), nullptr);
  EXPECT_EQ(App->ActiveForm(), main);
  tool->Show();
  Settle();
  platform::HeadlessWindow* again = WindowOf(tool);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->Id(), first);
  EXPECT_TRUE(again->IsShown());
  EXPECT_EQ(again->Title(), "Tool");
  EXPECT_TRUE(again->IsStayOnTop());
  EXPECT_EQ(again->OuterBounds(), bounds);
  EXPECT_EQ(tool->BoundsRect(), bounds);
  EXPECT_EQ(again->Pixel(10, 10), clRed) << "the new window shows the form's contents";
  EXPECT_EQ(Desk->FocusedWindow(), again);

  // A form that refuses to close stays on the screen in a new window.
  answer = caNone;
  Desk->DestroyWindowExternally(again->Id());
  Settle();
  EXPECT_TRUE(tool->Visible());
  ASSERT_NE(WindowOf(tool), nullptr);
  EXPECT_TRUE(WindowOf(tool)->IsShown());
  EXPECT_EQ(WindowOf(tool)->OuterBounds(), bounds);
  EXPECT_EQ(WindowOf(tool)->Pixel(10, 10), clRed);

  // A hidden form's window going away changes nothing until it is shown.
  tool->Hide();
  log.clear();
  Desk->DestroyWindowExternally(WindowOf(tool)->Id());
  Settle();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(tool->NativeWindow(), nullptr);

  // An open pull-down destroyed closes the menu.
  TMainMenu* menu = new TMainMenu(main);
  TMenuItem* file = new TMenuItem(menu);
  file->SetCaption("&File");
  file->Add(new TMenuItem(menu));
  menu->Items()->Add(file);
  main->SetMenu(menu);
  main->MenuBar()->OpenMenu(0);
  Settle();
  ASSERT_TRUE(main->MenuBar()->Tracking());
  auto z = Desk->ZOrder();
  ASSERT_EQ(z.back()->Kind(), platform::WindowKind::PullDown);
  Desk->DestroyWindowExternally(z.back()->Id());
  Settle();
  EXPECT_FALSE(main->MenuBar()->Tracking());

  // The main window going away ends the program as its close box does.
  Desk->DestroyWindowExternally(WindowOf(main)->Id());
  Settle();
  EXPECT_TRUE(App->Terminated());
}

TEST_F(FormTest, RunEndsWhenTheMainFormCloses) {
  TForm* main = MakeForm("Main", nullptr);
  App->OnIdle = [&](TObject*, bool&) {
    if (main->Visible()) Desk->RequestClose(WindowOf(main)->Id());
  };
  App->Run();
  EXPECT_TRUE(App->Terminated());
  EXPECT_FALSE(main->Visible());
}

TEST_F(FormTest, AnExceptionInAHandlerIsReportedAndTheLoopGoesOn) {
  TForm* main = MakeForm("Main", nullptr, 50, 50);
  auto* button = new TButton(main);
  button->SetParent(main);
  button->SetBounds(20, 20, 80, 25);
  auto* menu = new TMainMenu(main);
  auto* file = new TMenuItem(main);
  file->SetCaption("&File");
  auto* fail = new TMenuItem(main);
  fail->SetCaption("&Fail");
  file->Add(fail);
  menu->Items()->Add(file);
  main->SetMenu(menu);
  main->Show();
  Settle();

  int thrown = 0;
  auto thrower = [&](TObject*) {
    ++thrown;
    throw std::runtime_error("Cannot open the card");
  };
  button->OnClick = thrower;
  fail->OnClick = thrower;

  struct Case {
    const char* Name;
    std::function<void()> Do;
  };
  const Case cases[] = {
      {"button click", [&] { ClickAt(ScreenOf(button, 10, 10).X, ScreenOf(button, 10, 10).Y); }},
      {"button space",
       [&] {
         button->SetFocus();
         Press(platform::kSpace);
       }},
      {"menu item by keys",
       [&] {
         Press('F', platform::kModAlt);
         Press('F');
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    std::vector<TBoxSeen> seen;
    int before = thrown;
    AnswerBoxes(App.get(), Desk, App->Title, {platform::kReturn}, &seen);
    k.Do();
    App->OnIdle = nullptr;
    EXPECT_EQ(thrown, before + 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, "Cannot open the card.");
    EXPECT_EQ(FindBox(App->Title), nullptr);
    EXPECT_FALSE(App->Terminated());
    EXPECT_EQ(App->ActiveForm(), main) << "the form is active again after the box";
    EXPECT_FALSE(button->Pressed()) << "the button does not stay down after the report";
  }
  // The loop still works: a second click gets through.
  button->OnClick = [&](TObject*) { ++thrown; };
  ClickAt(ScreenOf(button, 10, 10).X, ScreenOf(button, 10, 10).Y);
  EXPECT_EQ(thrown, 4);
}

}  // namespace

namespace {

TEST_F(FormTest, AFreedActiveFormHearsNothingAfterItsOnDestroy) {
  std::vector<std::string> log;
  TForm* a = MakeForm("A", &log, 50, 50);
  TForm* b = MakeForm("B", &log, 400, 300);
  a->Show();
  b->Show();
  Settle();
  log.clear();
  b->OnDestroy = [&](TObject*) { log.push_back("B destroyed"); };
  delete b;
  EXPECT_EQ(log, std::vector<std::string>{"B destroyed"});
  EXPECT_EQ(App->ActiveForm(), nullptr);
  Settle();  // the desktop focuses the form that is left, and the program follows
  EXPECT_EQ(App->ActiveForm(), a);
  EXPECT_EQ(log, (std::vector<std::string>{"B destroyed", "A+"}));
}

}  // namespace
