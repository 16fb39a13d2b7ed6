// The supporter's help window and technical-support window: the help
// document, written out here from its pieces, for every combination of the
// options that shape it; the help window's size on screens of several sizes;
// the keys and the Start button that begin the tour; and the support text, the
// geometry after the automatic sizing and the Close buttons of the two small
// windows.

#include <gmock/gmock.h>

#include "app/setup_ctrls/board_image.h"
#include "app/setup_ctrls/help_form.h"
#include "app/setup_ctrls/setup_supporter.h"
#include "app/setup_ctrls/tech_form.h"
#include "app_fixture.h"
#include "gui/gui_probes.h"
#include "gui/widgets/memo.h"
#include "gui/text/rtf_reader.h"

namespace {

// Every piece of the expected document ends its lines with carriage return and line feed, so the
// string comparison with HelpDocument also checks the line endings.
const std::string CRLF = "\r\n";

// ---- The help document ------------------------------------------------------

struct TDocCase {
  // Company and Card go into the title line; Card also goes, twice, into the card-list sentence.
  std::string Company;
  std::string Card;
  // Series puts " Series" after the card name in the title.
  bool Series;
  // MultiPort adds the Note paragraph about setting the jumpers for each option group.
  bool MultiPort;
  // CardList adds the sentence that points at the installed-cards command under the File menu.
  bool CardList;
};

// Builds the RTF the help box must hold. It has one font, four colours indexed cf0 to cf3 (grey,
// yellow, blue, red), the title at fs32 (half-points, so 16 pt) and bold, then the fixed
// paragraphs at fs24, each ending in \par\par. The optional paragraphs follow and the document
// closes with a brace. For example, company "A", card "B" and Series on give the title "A B Series
// Settings Program".
std::string ExpectedDocument(const TDocCase& c) {
  std::string d =
      R"({\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fprq2\fcharset0 Verdana;}})"
      R"({\colortbl\red64\green64\blue64;\red255\green255\blue64;\red64\green64\blue255;\red255\green64\blue64;})"
      R"(\viewkind4\uc1\pard\f0\fs32\cf0)" + CRLF + R"({\b )" + c.Company + " " + c.Card +
      (c.Series ? " Series" : "") + R"( Settings Program}\par\par\fs24)" + CRLF +
      R"(This program will help you configure the option jumpers and settings associated with this product. )"
      R"(You should have the product in-hand when first using this program.\par\par)" + CRLF +
      R"({\cf1\fs24\b Yellow circles} provide information on configuring jumpers and switches.\par\par)" + CRLF +
      R"({\cf2\fs24\b Blue circles} are informational only. They provide information on standard and optional )"
      R"(features of the product family.\par\par)" + CRLF +
      R"({\cf3\fs24\b Red circles} handle calibration and types of configuration that require actually )"
      R"(controlling the hardware device. Run this settings program again once the card is installed. )"
      R"(Repeat the {\cf1 setup circles} (using the same settings) to configure this program, then perform )"
      R"(the {\cf3 calibration circles}.\par\par)" + CRLF +
      R"(Mouse over the highlight circles to see configuration or information popups for {\cf1 setup}, )"
      R"({\cf2 features}, and {\cf3 calibration}. Click a highlight circle to make its popup remain on-screen. )"
      R"(You can have all or as many of these popups onscreen at the same time as you desire.\par\par)" + CRLF;
  // The Note paragraph is appended before the card-list sentence, so when both options are on the
  // expected order is Note first.
  if (c.MultiPort)
    d += R"({\fs32\b Note:} Make sure to set the jumpers for each option group \emdash  the configuration )"
         R"(options for each port are handled identically; this program only shows the setup once, but you )"
         R"(need to perform this setup for each group of options on your device.\par\par)" + CRLF;
  // The card name appears twice: in "a list of B cards" and inside the quoted command "Display B
  // Cards Installed".
  if (c.CardList)
    d += "To see a list of " + c.Card + " cards installed, click \"Display " + c.Card +
         R"( Cards Installed" under the File menu.\par\par)" + CRLF;
  // The final brace closes the group opened by {\rtf1 at the very start of the header.
  return d + "}";
}

// A host window of our own (the application's main window) with a supporter
// on it, built at the first idle moment as the program does it.
class HelpHostTest : public GuiTest {
 protected:
  // The host is registered with the application as a created form and given a fixed 640x400 size.
  // The supporter's names are set here because the windows built at idle read them.
  void MakeHost() {
    Host = new TForm(App.get());
    App->RegisterCreatedForm(Host);
    Host->SetBounds(0, 0, 640, 400);
    Sup = new TSetupSupporter(Host);
    Sup->CompanyName = "Quorvex";
    Sup->CardNameA = "RX-5520";
  }
  // The supporter's StartupIdle runs as the application's idle handler, so its windows exist only
  // after Settle. Any property that shapes them (bSeries, MultiPort, OnGetCardString) must be set
  // between MakeHost and Build.
  void Build() {
    App->OnIdle = [this](TObject* s, bool& done) { Sup->StartupIdle(s, done); };
    Host->Show();
    Settle();
  }
  // The supporter was created with the host as owner, so deleting the host also deletes the
  // supporter. Settle lets the pending messages run, so the next case starts on an empty desktop.
  void DropHost() {
    delete Host;
    Host = nullptr;
    Settle();
  }
  TForm* Host = nullptr;
  TSetupSupporter* Sup = nullptr;
};

// The loop uses three bits: bit 0 is Series, bit 1 is MultiPort and bit 2 is CardList. For
// example, bits 6 means multi-port and card list without Series.
TEST_F(HelpHostTest, DocumentByteForByteForEveryCombination) {
  for (int bits = 0; bits < 8; ++bits) {
    const TDocCase c{"Quorvex", "RX-5520", (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    SCOPED_TRACE("series " + std::to_string(c.Series) + ", multi-port " + std::to_string(c.MultiPort) +
                 ", card list " + std::to_string(c.CardList));
    const std::string want = ExpectedDocument(c);
    // The check is a plain string comparison, so every space, brace and CRLF of the generated
    // document counts.
    EXPECT_EQ(HelpDocument(c.Company, c.Card, c.Series, c.MultiPort, c.CardList), want);

    // The supporter hands its own properties over, and the box shows that document.
    MakeHost();
    Sup->bSeries = c.Series;
    Sup->MultiPort = c.MultiPort;
    // Giving the supporter a card-string handler is the only thing that differs when CardList is
    // on, and it is what brings the card-list sentence into the box. The string the handler
    // returns plays no part in the check.
    if (c.CardList) Sup->OnGetCardString = [](TObject*, std::int32_t) { return std::string("A"); };
    Build();
    ASSERT_NE(Sup->FHelpForm, nullptr);
    // The box holds the parsed document, not the RTF source, so both sides are compared as lines
    // of text read through ReadRtf.
    EXPECT_EQ(Sup->FHelpForm->HelpRich->Document().Lines(), ReadRtf(want).Lines());
    DropHost();
  }
}

TEST_F(HelpHostTest, DocumentTitleLineFromTheNames) {
  struct Case {
    const char* Company;
    const char* Card;
    bool Series;
    const char* Title;
  };
  // The third case shows that an empty card name leaves two spaces before "Settings": the
  // separator after the company and the space that opens " Settings Program" are both kept.
  const Case cases[] = {
      {"", "RX-5520", false, " RX-5520 Settings Program"},  // the single space of an empty company
      {"Quorvex", "RX-5520", true, "Quorvex RX-5520 Series Settings Program"},
      {"Quorvex", "", false, "Quorvex  Settings Program"},
  };
  for (const Case& c : cases) {
    // Only the title is examined here, so Note stays off and the card list stays on for every
    // case.
    const TDocCase d{c.Company, c.Card, c.Series, false, true};
    const std::string doc = HelpDocument(d.Company, d.Card, d.Series, d.MultiPort, d.CardList);
    EXPECT_EQ(doc, ExpectedDocument(d)) << c.Title;
    TRtfDocument read = ReadRtf(doc);
    ASSERT_FALSE(read.Paragraphs.empty());
    // Paragraph 0 is the title as read, with the bold and size control words removed.
    EXPECT_EQ(read.Paragraphs[0].Text(), c.Title);
  }
}

// A run of the document as read: the start of its text, half-points, bold and colour.
struct TRunSeen {
  // Text holds at most the first 20 characters of a run, so long runs can be named briefly in the
  // expectations.
  std::string Text;
  // HalfPoints is the RTF font size in half-points: 32 means 16 pt and 24 means 12 pt.
  int HalfPoints;
  bool Bold;
  // Color is the colour the run resolves to through the document's colour table.
  TColor Color;
  // The defaulted equality compares all four fields; ElementsAre uses it to match runs.
  friend bool operator==(const TRunSeen&, const TRunSeen&) = default;
  // The printer lets gmock show which run failed to match.
  friend std::ostream& operator<<(std::ostream& os, const TRunSeen& r) {
    return os << '"' << r.Text << "\" " << r.HalfPoints << (r.Bold ? " bold " : " ") << r.Color;
  }
};

TEST_F(HelpHostTest, TheBoxShowsTheDocumentsFontColoursAndEmphasis) {
  // MultiPort is switched on so that the Note paragraph exists for the runsOf("Note:") check.
  MakeHost();
  Sup->MultiPort = true;
  Build();
  const TRtfDocument& doc = Sup->FHelpForm->HelpRich->Document();
  ASSERT_EQ(doc.Fonts.size(), 1u);
  EXPECT_EQ(doc.Fonts[0].Name, "Verdana");
  const TColor grey = RGBColor(64, 64, 64), yellow = RGBColor(255, 255, 64), blue = RGBColor(64, 64, 255),
               red = RGBColor(255, 64, 64);
  // The order matters because index 0 is the default \cf0, which is why the plain text runs below
  // report grey.
  EXPECT_THAT(doc.Colors, testing::ElementsAre(grey, yellow, blue, red));
  // The lambda collects the runs of every paragraph whose text starts with the given prefix (rfind
  // at position 0 is a prefix test). It also expects every run it sees to use the document's
  // single font.
  auto runsOf = [&](const std::string& start) {
    std::vector<TRunSeen> runs;
    for (const TRtfParagraph& p : doc.Paragraphs) {
      if (p.Text().rfind(start, 0) != 0) continue;
      for (const TRtfRun& r : p.Runs) {
        EXPECT_EQ(r.Format.FontName, "Verdana");
        // The truncation turns, for example, " provide information on configuring" into " provide
        // information", which is the text the expectations use.
        runs.push_back({r.Text.size() > 20 ? r.Text.substr(0, 20) : r.Text, r.Format.HalfPoints, r.Format.Bold, r.Format.Color});
      }
    }
    return runs;
  };
  // The title is a single run because the {\b ...} group covers all of it, at the fs32 size set
  // before the group.
  EXPECT_THAT(runsOf("Quorvex"), testing::ElementsAre(TRunSeen{"Quorvex RX-5520 Seri", 32, true, grey}));
  EXPECT_THAT(runsOf("Yellow"), testing::ElementsAre(TRunSeen{"Yellow circles", 24, true, yellow},
                                                     TRunSeen{" provide information", 24, false, grey}));
  EXPECT_THAT(runsOf("Blue"), testing::ElementsAre(TRunSeen{"Blue circles", 24, true, blue},
                                                   TRunSeen{" are informational o", 24, false, grey}));
  // Each {\cfN word} group returns to cf0 when it closes, so the Mouse paragraph alternates grey
  // runs with the yellow, blue and red words.
  EXPECT_THAT(runsOf("Mouse"),
              testing::ElementsAre(TRunSeen{"Mouse over the highl", 24, false, grey}, TRunSeen{"setup", 24, false, yellow},
                                   TRunSeen{", ", 24, false, grey}, TRunSeen{"features", 24, false, blue},
                                   TRunSeen{", and ", 24, false, grey}, TRunSeen{"calibration", 24, false, red},
                                   TRunSeen{". Click a highlight ", 24, false, grey}));
  // The Note group sets fs32 and bold only inside its braces; after it closes, the rest of the
  // paragraph falls back to fs24, not bold.
  EXPECT_THAT(runsOf("Note:"), testing::ElementsAre(TRunSeen{"Note:", 32, true, grey}, TRunSeen{" Make sure to set th", 24, false, grey}));
  // Title, an empty line, then the paragraphs.
  ASSERT_GE(doc.Paragraphs.size(), 3u);
  // The title ends with \par\par, which leaves an empty paragraph at index 1 before the body text.
  EXPECT_EQ(doc.Paragraphs[1].Text(), "");
  EXPECT_THAT(doc.Paragraphs[2].Text(), testing::StartsWith("This program will help you"));
}

TEST_F(HelpHostTest, WindowBuiltHiddenWithItsControlsAndScaledToTheScreen) {
  struct Case {
    int ScreenW, ScreenH;
    int ClientW, ClientH;
  };
  // The client size 305x138 is scaled by the ratio of the screen width to 800, never by less than
  // 1.0, and halves are rounded to the even neighbour. For example, at 1024 the ratio is 1.28: 305
  // times 1.28 is 390.4, giving 390, and 138 times 1.28 is 176.64, giving 177.
  const Case cases[] = {
      {800, 600, 305, 138},   // width ratio 1.0
      {640, 480, 305, 138},   // 0.8 raised to 1.0: never shrunk
      {1024, 768, 390, 177},  // width ratio 1.28
      {1200, 675, 458, 207},  // both 1.5: 457.5 goes to the even 458
      {1040, 800, 396, 179},  // width ratio 1.3: 396.5 goes to the even 396, 179.4 to 179
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ScreenW) + "x" + std::to_string(c.ScreenH));
    // The screen size is set before the host is made, so the sizing done at Build sees the new
    // screen.
    Desk->SetScreenSize(c.ScreenW, c.ScreenH);
    MakeHost();
    Build();
    THelpForm* f = Sup->FHelpForm;
    ASSERT_NE(f, nullptr);
    // The help window is owned by the host under the name HelpForm, which is how FindComponent
    // reaches it.
    EXPECT_EQ(Host->FindComponent("HelpForm"), f);
    // Build leaves the window hidden. The tests below see it shown only after the clock has been
    // advanced.
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(f->Caption(), "Instructions for Settings utility");
    EXPECT_EQ(f->FormStyle(), fsStayOnTop);
    EXPECT_EQ(f->Position, poMainFormCenter);
    EXPECT_EQ(f->ClientWidth(), c.ClientW);
    EXPECT_EQ(f->ClientHeight(), c.ClientH);

    TLabel* label = f->HelpLabel;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Caption(), "How to use this program");
    EXPECT_EQ(label->Align(), alTop);
    EXPECT_EQ(label->Alignment(), taCenter);
    EXPECT_EQ(label->Font().Name(), "Verdana");
    EXPECT_EQ(label->Font().Size(), 12);
    EXPECT_EQ(label->Font().Style(), TFontStyles({fsBold}));

    // The document keeps its place and grows with the window; the button keeps
    // its 8 pixels to the bottom edge and stays centred.
    TRichEdit* rich = f->HelpRich;
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->Name(), "HelpRich");
    EXPECT_TRUE(rich->ReadOnly);
    EXPECT_EQ(rich->ScrollBars(), ssVertical);
    EXPECT_EQ(rich->Color(), 14540253);
    EXPECT_EQ(rich->Anchors(), akLeft | akTop | akRight | akBottom);
    // The document sits 24 pixels down, under the label, and leaves 41 pixels at the bottom for
    // the button. With the unscaled height that is 138 minus 24 minus 41, a height of 73.
    EXPECT_EQ(rich->BoundsRect(), Bounds(0, 24, c.ClientW, c.ClientH - 24 - 41));

    TButton* start = f->StartButton;
    ASSERT_NE(start, nullptr);
    // Start is the help window's only button and is both Default and Cancel, so Enter and Esc can
    // both act as a press of it.
    EXPECT_EQ(f->CloseButton, nullptr);
    EXPECT_EQ(start->Caption(), "Start");
    EXPECT_TRUE(start->Default);
    EXPECT_TRUE(start->Cancel);
    EXPECT_EQ(start->TabOrder(), 0);
    EXPECT_EQ(start->Anchors(), akBottom);
    EXPECT_EQ(start->Width(), 173);
    EXPECT_EQ(start->Height(), 25);
    // The button stays 8 pixels above the bottom edge. For example, 138 minus 8 minus 25 puts its
    // top at 105.
    EXPECT_EQ(start->Top(), c.ClientH - 8 - 25);
    if (c.ClientW == 305) {
      // At the unscaled width the button is exactly centred: (305 minus 173) divided by 2 is 66.
      EXPECT_EQ(start->Left(), 66);
    }
    // A scaled width can leave an odd margin, so centring is checked within 2 on twice the left
    // edge plus the width. At 390 this allows a left edge of 108 or 109.
    EXPECT_LE(std::abs(2 * start->Left() + start->Width() - c.ClientW), 2) << "centred";
    EXPECT_EQ(f->ActiveControl(), start);
    DropHost();
  }
}

// With no board image among the main window's own controls, Start only hides
// the window: a board image further down gets no start message.
class TBoardProbe : public TBoardImage {
 public:
  using TBoardImage::TBoardImage;
  void WndProc(TMessage& Message) override {
    // The start message is counted before the base handler runs, so the probe otherwise behaves as
    // a normal board image.
    if (Message.Msg == StartTourMessage) ++Starts;
    TBoardImage::WndProc(Message);
  }
  int Starts = 0;
};

TEST_F(HelpHostTest, StartSendsTheTourMessageOnlyToABoardImageOfTheMainWindowItself) {
  // In the first pass the board is a direct child of the host; in the second it sits inside the
  // probe window, one level further down.
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "board inside a panel" : "board on the window");
    MakeHost();
    auto* holder = new TProbeWindow(Host, nullptr, "holder");
    holder->SetParent(Host);
    holder->SetBounds(0, 40, 300, 200);
    auto* board = new TBoardProbe(Host);
    board->SetParent(nested ? static_cast<TWinControl*>(holder) : Host);
    board->SetBounds(0, 0, 200, 100);
    Build();
    // The help window appears only after this advance of the clock, not during the Settle inside
    // Build.
    Advance(100);
    THelpForm* f = Sup->FHelpForm;
    ASSERT_TRUE(f->Visible());
    // The click is made in screen coordinates, 5 pixels into the Start button, so it goes through
    // the normal mouse path.
    ClickAt(ScreenOf(f->StartButton, 5, 5).X, ScreenOf(f->StartButton, 5, 5).Y);
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(board->Starts, nested ? 0 : 1);
    // Hiding the help window must not end the application.
    EXPECT_FALSE(App->Terminated());
    DropHost();
  }
}

// ---- The help window on the main window: the keys that start the tour ---------

class HelpWindowTest : public MainWindowTest {
 protected:
  THelpForm* StartAndShowHelp() {
    // Start builds and shows the main window, and the advance of the clock brings up the help
    // window. The returned window is expected to be visible.
    Start();
    Advance(100);
    THelpForm* f = MainForm->SetSup->FHelpForm;
    EXPECT_TRUE(f->Visible());
    return f;
  }
  // The popup of the first circle is the one the tour opens. It is null until that circle has
  // created its popup.
  TPopupForm* PullPopup() const { return MainForm->PullHighlight->Popup(); }
};

TEST_F(HelpWindowTest, OpensCentredOnTheMainWindowAboveIt) {
  THelpForm* f = StartAndShowHelp();
  const TRect m = MainForm->BoundsRect(), h = f->BoundsRect();
  // The sums of opposite edges are twice each centre, so no halving is needed. A tolerance of 2 on
  // these sums allows the centres to differ by one pixel.
  EXPECT_LE(std::abs((m.Left + m.Right) - (h.Left + h.Right)), 2);
  EXPECT_LE(std::abs((m.Top + m.Bottom) - (h.Top + h.Bottom)), 2);
  EXPECT_TRUE(WindowOf(f)->IsStayOnTop());
  // The help window also takes the keyboard focus, which the key cases below depend on.
  EXPECT_EQ(Desk->FocusedWindow(), WindowOf(f));
}

TEST_F(HelpWindowTest, EscEnterAndStartBeginTheTourUnlessEnterIsForTheDocument) {
  enum TWay { KeyEsc, KeyEnter, ClickStart };
  struct Case {
    const char* Name;
    bool FocusOnDocument;
    TWay Way;
    bool Tour;
  };
  // Only Enter while the document has the focus leaves the help window up. Esc starts the tour
  // even from the document.
  const Case cases[] = {
      {"Esc", false, KeyEsc, true},
      {"Enter", false, KeyEnter, true},
      {"Start clicked", false, ClickStart, true},
      {"Esc in the document", true, KeyEsc, true},
      {"Enter in the document", true, KeyEnter, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    THelpForm* f = StartAndShowHelp();
    ASSERT_EQ(Desk->FocusedWindow(), WindowOf(f));
    if (c.FocusOnDocument) {
      // Focus is moved to the rich edit before the key is sent, so the key goes to the document
      // rather than to the button.
      f->SetActiveControl(f->HelpRich);
      ASSERT_EQ(f->ActiveControl(), f->HelpRich);
    }
    // No popup exists before the tour starts, so an open popup afterwards can only come from the
    // action in this case.
    EXPECT_EQ(PullPopup(), nullptr);
    switch (c.Way) {
      case KeyEsc: Press(platform::kEscape); break;
      case KeyEnter: Press(platform::kReturn); break;
      case ClickStart: ClickOn(f->StartButton); break;
    }
    EXPECT_EQ(f->Visible(), !c.Tour);
    if (c.Tour) {
      // The tour begins at the first circle: its popup opens pinned.
      ASSERT_NE(PullPopup(), nullptr);
      EXPECT_TRUE(PullPopup()->Visible());
      EXPECT_TRUE(MainForm->PullHighlight->Pinned());
    } else {
      // Without the tour the circle may have no popup at all, or only a hidden one.
      EXPECT_TRUE(PullPopup() == nullptr || !PullPopup()->Visible());
    }
    EXPECT_FALSE(App->Terminated());
    // The main window is deleted at the end of each case, so the next StartAndShowHelp builds a
    // fresh main window and help window.
    delete MainForm;
    MainForm = nullptr;
    Settle();
  }
}

// ---- The technical-support and installed-cards windows --------------------------

TEST_F(HelpWindowTest, SupportTextWithTheLayoutsValues) {
  // Start builds the support window along with the main window, although it stays hidden.
  Start();
  TTechForm* t = MainForm->SetSup->FTechForm;
  ASSERT_NE(t, nullptr);
  // The memo holds three lines: two paragraphs with an empty line between them. The company name
  // and the call details come from the layout's values.
  EXPECT_THAT(t->TechMemo->Lines().Lines(),
              testing::ElementsAre(
                  "There are several ways to get technical support. First and fastest is to skim the relevant "
                  "sections of the manual. However, some questions require personal assistance, and Quorvex stands "
                  "ready to provide that help. You can call us Monday through Friday, 8:00 a.m. to 5:00 p.m. Pacific "
                  "Time, at 1-800-555-0147 for any of your product questions.",
                  "",
                  "In order to provide the best and fastest support possible, we ask that you be at your computer "
                  "when you call, and have the Quorvex product manual and Software Master CD at hand."));
}

TEST_F(HelpHostTest, SupportTextWithAnEmptyCallHowHasTwoSpaces) {
  MakeHost();
  // Only the company name is set here. Nothing fills in how to call, so two spaces stand where the
  // call details would go.
  Sup->CompanyName = "Acme";
  Build();
  const std::vector<std::string> lines = Sup->FTechForm->TechMemo->Lines().Lines();
  // The memo has the same three-line shape as with full values: paragraph, empty line, paragraph.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], testing::HasSubstr("personal assistance, and Acme stands ready to provide that help. "
                                           "You can call us  for any of your product questions."));
  EXPECT_THAT(lines[0], testing::EndsWith("us  for any of your product questions."));
  EXPECT_EQ(lines[1], "");
  EXPECT_THAT(lines[2], testing::EndsWith("and have the Acme product manual and Software Master CD at hand."));
}

TEST_F(HelpWindowTest, BothSmallWindowsAfterTheirAutomaticSizing) {
  App->CreateForm(MainForm);
  // The card-string handler is set before Show, so the installed-cards window is built along with
  // the support window.
  MainForm->SetSup->OnGetCardString = [](TObject*, std::int32_t) { return std::string("A"); };
  MainForm->Show();
  Settle();
  TTechForm* tech = MainForm->SetSup->FTechForm;
  TPCIForm* pci = MainForm->SetSup->FPCIForm;
  ASSERT_NE(tech, nullptr);
  ASSERT_NE(pci, nullptr);
  struct Case {
    TForm* Form;
    const char* Name;
    const char* Caption;
    bool Visible;
    TMemo* Memo;
    const char* MemoName;
    TButton* Close;
    int CloseLeft;
  };
  // Both windows have a 305x122 client area. The memo takes the top 89 pixels, and the 25-pixel
  // Close button sits at top 97, which is 122 minus 25, leaving 8 pixels between them.
  const Case cases[] = {
      {tech, "TechForm", "Technical Support", false, tech->TechMemo, "TechMemo", tech->CloseButton, 116},
      {pci, "PCIForm", "RX-5520 Cards installed", true, pci->PCIMemo, "PCIMemo", pci->CloseButton, 115},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(MainForm->FindComponent(c.Name), c.Form);
    EXPECT_EQ(c.Form->Caption(), c.Caption);
    // After start-up the installed-cards window is already showing, while the support window stays
    // hidden until it is asked for.
    EXPECT_EQ(c.Form->Visible(), c.Visible);
    EXPECT_EQ(c.Form->FormStyle(), fsStayOnTop);
    EXPECT_EQ(c.Form->Position, poDefaultPosOnly);
    EXPECT_EQ(c.Form->ClientWidth(), 305);
    EXPECT_EQ(c.Form->ClientHeight(), 122);
    ASSERT_NE(c.Memo, nullptr);
    EXPECT_EQ(c.Memo->Name(), c.MemoName);
    EXPECT_EQ(c.Memo->Owner(), c.Form);
    EXPECT_EQ(c.Memo->BoundsRect(), Bounds(0, 0, 305, 89));
    EXPECT_EQ(c.Memo->Anchors(), akLeft | akTop | akRight | akBottom);
    EXPECT_TRUE(c.Memo->ReadOnly);
    EXPECT_TRUE(c.Memo->WordWrap());
    EXPECT_EQ(c.Memo->ScrollBars(), ssVertical);
    ASSERT_NE(c.Close, nullptr);
    EXPECT_EQ(c.Close->Name(), "CloseButton");
    EXPECT_EQ(c.Close->Caption(), "Close");
    EXPECT_TRUE(c.Close->Cancel);
    EXPECT_EQ(c.Close->TabOrder(), 0);
    EXPECT_EQ(c.Close->BoundsRect(), Bounds(c.CloseLeft, 97, 73, 25));
    EXPECT_EQ(c.Close->Anchors(), akBottom);
  }
  EXPECT_EQ(pci->PCIMemo->Font().Name(), "Tahoma");
  EXPECT_EQ(pci->PCIMemo->Font().Size(), 10);
  EXPECT_EQ(pci->PCIMemo->Font().Style(), TFontStyles({fsBold}));
}

TEST_F(HelpWindowTest, CloseHidesOnlyItsOwnWindowAndEscHidesEither) {
  App->CreateForm(MainForm);
  MainForm->SetSup->OnGetCardString = [](TObject*, std::int32_t) { return std::string("A"); };
  MainForm->Show();
  Settle();
  TTechForm* tech = MainForm->SetSup->FTechForm;
  TPCIForm* pci = MainForm->SetSup->FPCIForm;
  // The Technical Support menu command shows the support window next to the installed-cards window
  // that is already up.
  MainForm->TechnicalSupport1->Click();
  Settle();
  // Apart, so that a click lands on the window it is meant for.
  tech->SetBounds(20, 20, tech->Width(), tech->Height());
  pci->SetBounds(500, 20, pci->Width(), pci->Height());
  Settle();
  ASSERT_TRUE(tech->Visible());
  ASSERT_TRUE(pci->Visible());

  // Clicking one window's Close button hides only that window; the other one and the main window
  // stay.
  ClickOn(tech->CloseButton);
  EXPECT_FALSE(tech->Visible());
  EXPECT_TRUE(pci->Visible());
  // The support window is reopened so that the installed-cards window's Close button can be
  // checked with the other window still up.
  MainForm->TechnicalSupport1->Click();
  Settle();
  ClickOn(pci->CloseButton);
  EXPECT_FALSE(pci->Visible());
  EXPECT_TRUE(tech->Visible());
  EXPECT_TRUE(MainForm->Visible());

  // Esc in a window presses its Close button.
  // (The installed-cards command follows the sheet's commands and their line.)
  ASSERT_EQ(MainForm->File1->Items(3)->Name(), "DisplayPCI");
  // Reopens the installed-cards window, so both windows are up for the Esc checks.
  MainForm->File1->Items(3)->Click();
  Settle();
  ASSERT_TRUE(pci->Visible());
  for (TForm* f : {static_cast<TForm*>(tech), static_cast<TForm*>(pci)}) {
    SCOPED_TRACE(f->Name());
    // Clicking the memo gives that window the focus, so the following Esc goes to it and presses
    // its Close button.
    ClickOn(f == tech ? tech->TechMemo : pci->PCIMemo);
    ASSERT_EQ(Desk->FocusedWindow(), WindowOf(f));
    Press(platform::kEscape);
    EXPECT_FALSE(f->Visible());
  }
  EXPECT_FALSE(App->Terminated());
}

}  // namespace
