// The rich text box: the help document laid out in paragraphs of mixed sizes
// and wrapped at the text area's width, once per change; scrolling by wheel,
// bar, thumb and keys with both ends held; runs drawn in their colours and
// weights; typing only where allowed; loading RTF or plain text.

#include "gui/widgets/rich_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/widgets/button.h"
#include "gui/layout/layout_loader.h"
#include "scrolling_fixture.h"
#include "help_document.h"

namespace {

using platform::kModCtrl;

// Ink counts every pixel that differs from this exact value, so antialiased edges where text
// blends into the background are ink too.
const TColor kHelpGrey = 14540253;  // red, green and blue 221

// Paragraphs "Line 1" .. "Line n", all in 12 points.
std::string NumberedRtf(int n) {
  std::string d = "{\\rtf1\\fs24 ";
  for (int i = 1; i <= n; ++i) d += "Line " + std::to_string(i) + "\\par ";
  return d + "}";
}

// Fixture for one rich edit on a 420 × 300 form; Target points the scrolling fixture at the box,
// and LineBand and Ink turn a laid-out line into the pixels painted for it, which the drawing
// tests inspect.
class RichEditTest : public ScrollingControlTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    MakeForm(420, 300);
    // The help window's box: read-only, vertical bar, light grey, 305 × 73.
    rich = new TRichEdit(form);
    Target = rich;
    rich->SetParent(form);
    rich->SetBounds(0, 24, 305, 73);
    rich->ReadOnly = true;
    rich->SetScrollBars(ssVertical);
    rich->SetColor(kHelpGrey);
  }
  // The rows of line k in the text area (client coordinates) as painted now.
  TRect LineBand(int k) {
    // The line's top in the document minus the top line's top is its offset below the text area's
    // top. The band is clipped to the area, so a half-scrolled line yields only its visible rows
    // and a line out of view yields none. Example: area top 2, top line at 40, line top 56, height
    // 16 give rows 18 to 34.
    TRect a = rich->TextArea();
    int scroll = rich->LineInfo(rich->TopLine()).Top;
    auto info = rich->LineInfo(k);
    int top = a.Top + info.Top - scroll;
    return Rect(a.Left, std::max(a.Top, top), a.Right, std::min(a.Bottom, top + info.Height));
  }
  // Every pixel of r that is not the box's background.
  std::vector<std::pair<TPoint, TColor>> Ink(const TRect& r) const {
    // Scans row by row, left to right, so ink comes out in reading order; nothing is scanned when
    // r's bottom is not below its top.
    std::vector<std::pair<TPoint, TColor>> ink;
    for (int y = r.Top; y < r.Bottom; ++y) {
      for (int x = r.Left; x < r.Right; ++x) {
        TColor c = Pixel(x, y);
        if (c != kHelpGrey) ink.push_back({{x, y}, c});
      }
    }
    return ink;
  }

  TRichEdit* rich = nullptr;
};

TEST_F(RichEditTest, ShowsTheHelpDocumentWrappedAtTheTextAreaWidth) {
  rich->LoadFromString(HelpDocument({}));
  const TRtfDocument& doc = rich->Document();
  const int paragraphs = static_cast<int>(doc.Paragraphs.size());
  ASSERT_EQ(paragraphs, 14);
  EXPECT_EQ(rich->Lines().Lines(), doc.Lines()) << "Lines are the paragraphs' texts";
  EXPECT_EQ(rich->Lines().Strings(0), "Quorvex RX-5520 Series Settings Program");

  int previous = 1 << 30;
  for (int width : {200, 305, 600}) {
    rich->SetWidth(width);
    int n = rich->LineCount();
    EXPECT_LT(n, previous) << "a wider box needs fewer lines, width " << width;
    EXPECT_GT(n, paragraphs) << "long paragraphs wrap, width " << width;
    previous = n;
    // Each paragraph's wrapped lines, in order, are its text.
    std::vector<std::string> joined(doc.Paragraphs.size());
    int lastTop = -1;
    for (int i = 0; i < n; ++i) {
      auto info = rich->LineInfo(i);
      joined[static_cast<std::size_t>(info.Paragraph)] += info.Text;
      EXPECT_GT(info.Top, lastTop) << "lines go down, line " << i;
      EXPECT_GT(info.Height, 0) << "line " << i;
      lastTop = info.Top;
    }
    for (int p = 0; p < paragraphs; ++p) EXPECT_EQ(joined[static_cast<std::size_t>(p)], doc.Paragraphs[p].Text());
  }
  rich->SetWidth(305);
  // With wrapping off each paragraph is one line, so the line numbers below are paragraph numbers.
  rich->SetWordWrap(false);
  EXPECT_EQ(rich->LineCount(), paragraphs) << "without wrapping a paragraph is a line";

  // The title and the note are in 16 points, the rest in 12.
  EXPECT_EQ(rich->PixelSizeOf(doc.Paragraphs[0].Runs[0].Format), 21);
  EXPECT_EQ(rich->PixelSizeOf(doc.Paragraphs[2].Runs[0].Format), 16);
  auto title = rich->LineInfo(0), emptyAfterTitle = rich->LineInfo(1), body = rich->LineInfo(2);
  EXPECT_GT(title.Height, body.Height) << "the title line is taller";
  // Paragraph 1 has no runs, so its height comes from the format at its paragraph mark, which the
  // title set.
  EXPECT_EQ(emptyAfterTitle.Height, title.Height) << "the empty line after the title keeps the title's size";
}

TEST_F(RichEditTest, LaysTheDocumentOutOncePerChangeNotPerPaint) {
  rich->LoadFromString(HelpDocument({}));
  ShowForm();
  const int n = static_cast<int>(rich->Document().Paragraphs.size());
  // NewPasses is the count of paragraph layouts the step must cause: none for changes that leave
  // each line's width and font alone, one per paragraph when either changes.
  struct Step {
    const char* What;
    std::function<void()> Do;
    int NewPasses;
  };
  // The last rows build on each other: the new 7-paragraph document is laid out on load and again
  // when wrapping goes off, and an unwrapped box needs no layout when only its width changes.
  const Step steps[] = {
      {"a repaint", [&] { rich->Invalidate(); }, 0},
      {"scrolling", [&] { rich->SetTopLine(5); }, 0},
      {"a taller box", [&] { rich->SetHeight(120); }, 0},
      {"a narrower box", [&] { rich->SetWidth(250); }, n},
      {"another font", [&] { rich->Font().SetHeight(-14); }, n},
      {"another document", [&] { rich->LoadFromString(NumberedRtf(7)); }, 7},
      {"wrapping off", [&] { rich->SetWordWrap(false); }, 7},
      {"a wider box without wrapping", [&] { rich->SetWidth(300); }, 0},
  };
  for (const Step& s : steps) {
    int before = rich->LayoutPasses();
    s.Do();
    // Settle lets deferred work, painting included, run before counting, so a layout done during
    // paint would show up as extra passes.
    Settle();
    EXPECT_EQ(rich->LayoutPasses() - before, s.NewPasses) << s.What;
  }
}

TEST_F(RichEditTest, WheelBarThumbAndKeysMoveTheTopLineAndStopAtBothEnds) {
  // An editable box: its keys scroll (a read-only one moves its caret).
  rich->ReadOnly = false;
  // Thirty one-line paragraphs give thirty lines, so top line numbers are paragraph numbers.
  rich->LoadFromString(NumberedRtf(30));
  ShowForm();
  ASSERT_EQ(rich->LineCount(), 30);
  const int page = rich->VisibleLineCount();
  ASSERT_GE(page, 2) << "12-point lines in a 73-pixel box";
  const int last = 30 - page;
  ASSERT_EQ(rich->MaxTopLine(), last);
  ClickIn(Middle(rich->TextArea()));
  ASSERT_TRUE(rich->Focused()) << "a read-only box takes the focus when clicked";

  auto bar = [&] { return rich->ScrollBarLayout(); };
  auto upArrow = [&] { ClickIn(Middle(bar().UpArrow)); };
  auto downArrow = [&] { ClickIn(Middle(bar().DownArrow)); };
  // Aims half way between the thumb's bottom and the track's bottom, so the click hits the track
  // and not the thumb whatever the thumb's size.
  auto trackBelow = [&] {
    auto L = bar();
    ClickIn({Middle(L.Track).X, (L.Thumb.Bottom + L.Track.Bottom) / 2});
  };
  auto trackAbove = [&] {
    auto L = bar();
    ClickIn({Middle(L.Track).X, (L.Track.Top + L.Thumb.Top) / 2});
  };
  // y is where the thumb's top should end up; the grip keeps its offset inside the thumb. Example:
  // thumb top 40, grip at 50 and y 60 end the drag at 70.
  auto dragThumbTo = [&](int y) {
    auto L = bar();
    TPoint grip = Middle(L.Thumb);
    Drag(grip, {grip.X, y + (grip.Y - L.Thumb.Top)});
  };
  auto key = [&](int k, unsigned mods = 0) { return [=, this] { Press(k, mods); }; };

  struct Step {
    const char* What;
    std::function<void()> Do;
    int Want;
  };
  // Want is the absolute top line after the step, and each step starts where the one before
  // stopped: a wheel notch of 120 moves three lines, two half notches of 60 add up to one, and
  // every move stops at 0 or at last.
  const Step steps[] = {
      {"wheel down a notch: three lines", [&] { Wheel(-120); }, 3},
      {"wheel down two notches", [&] { Wheel(-240); }, 9},
      {"wheel up a notch", [&] { Wheel(120); }, 6},
      {"half a notch does nothing yet", [&] { Wheel(-60); }, 6},
      {"the other half completes it", [&] { Wheel(-60); }, 9},
      {"wheel up a notch again", [&] { Wheel(120); }, 6},
      {"down arrow: a line", downArrow, 7},
      {"up arrow: a line", upArrow, 6},
      {"track below the thumb: a page", trackBelow, 6 + page},
      {"track above the thumb: a page", trackAbove, 6},
      {"Down key", key(platform::kDown), 7},
      {"Up key", key(platform::kUp), 6},
      {"PageDown", key(platform::kPageDown), 6 + page},
      {"PageUp", key(platform::kPageUp), 6},
      {"Ctrl+End", key(platform::kEnd, kModCtrl), last},
      {"Down at the end", key(platform::kDown), last},
      {"PageDown at the end", key(platform::kPageDown), last},
      {"wheel down at the end", [&] { Wheel(-120); }, last},
      {"down arrow at the end", downArrow, last},
      {"track above at the end", trackAbove, last - page},
      {"Home", key(platform::kHome), 0},
      {"Up at the top", key(platform::kUp), 0},
      {"PageUp at the top", key(platform::kPageUp), 0},
      {"wheel up at the top", [&] { Wheel(120); }, 0},
      {"up arrow at the top", upArrow, 0},
      {"End", key(platform::kEnd), last},
      {"Ctrl+Home", key(platform::kHome, kModCtrl), 0},
      {"thumb dragged to the track's bottom", [&] { dragThumbTo(bar().Track.Bottom - bar().Thumb.Height()); }, last},
      {"thumb dragged far above the bar", [&] { dragThumbTo(-200); }, 0},
      {"thumb dragged far below the bar", [&] { dragThumbTo(500); }, last},
  };
  for (const Step& s : steps) {
    s.Do();
    EXPECT_EQ(rich->TopLine(), s.Want) << s.What;
  }
  // Puts the thumb's top half way along its travel, the track's height less the thumb's; the
  // tolerance of one allows for rounding between pixels and lines.
  dragThumbTo(bar().Track.Top + (bar().Track.Height() - bar().Thumb.Height()) / 2);
  EXPECT_NEAR(rich->TopLine(), last / 2, 1) << "thumb dragged half way";
}

TEST_F(RichEditTest, ScrollsLinesOfMixedHeightsToTheLastLineAndBack) {
  rich->ReadOnly = false;
  rich->LoadFromString(HelpDocument({}));
  ShowForm();
  // The title and note lines are taller than body lines, so where the last page starts depends on
  // the heights of the lines in it.
  const int room = rich->TextArea().Height();
  const int n = rich->LineCount();
  auto bottomOf = [&](int k) { return rich->LineInfo(k).Top + rich->LineInfo(k).Height; };
  rich->SetFocus();
  Press(platform::kEnd);
  const int top = rich->TopLine();
  ASSERT_EQ(top, rich->MaxTopLine());
  // Together these two checks pin MaxTopLine down as the lowest top line that still shows the last
  // line whole.
  EXPECT_LE(bottomOf(n - 1) - rich->LineInfo(top).Top, room) << "at the end the last line shows whole";
  EXPECT_GT(bottomOf(n - 1) - rich->LineInfo(top - 1).Top, room) << "and one line less would not show it";
  EXPECT_EQ(rich->TopLine() + rich->VisibleLineCount(), n);

  // Page by page back to the top and down again: every line is shown on the way.
  std::vector<bool> seen(static_cast<std::size_t>(n), false);
  // Marks the lines the current page shows; the loops below step a page at a time and expect every
  // line marked at least once.
  auto mark = [&] {
    for (int k = rich->TopLine(); k < rich->TopLine() + rich->VisibleLineCount(); ++k) seen[static_cast<std::size_t>(k)] = true;
  };
  mark();
  // guard ends the loop after n presses, should a press leave the top line where it was.
  for (int guard = 0; rich->TopLine() > 0 && guard < n; ++guard) {
    Press(platform::kPageUp);
    mark();
  }
  EXPECT_EQ(rich->TopLine(), 0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "paging up skips no line";
  std::fill(seen.begin(), seen.end(), false);
  mark();
  for (int guard = 0; rich->TopLine() < rich->MaxTopLine() && guard < n; ++guard) {
    Press(platform::kPageDown);
    mark();
  }
  EXPECT_EQ(rich->TopLine(), rich->MaxTopLine());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "paging down skips no line";
}

TEST_F(RichEditTest, DrawsEachRunInItsColourAndWeight) {
  // Line 0: a red run, then a blue one. Line 1: no colour of its own (the
  // box's font colour). Line 2 bold and line 3 regular, the same letters.
  rich->SetScrollBars(ssNone);
  rich->SetHeight(150);
  rich->Font().SetColor(clGreen);
  rich->LoadFromString(
      "{\\rtf1{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue200;}\\fs40\\b\\cf1 MMMM\\cf2 MMMM\\par"
      "\\cf0 MMMM\\par\\fs24 HHHHHH\\par\\b0 HHHHHH\\par}");
  ShowForm();
  ASSERT_EQ(rich->LineCount(), 4);

  // Each test asks for two equal channels and a larger third; blending such a colour with the grey
  // background, whose channels are all equal, keeps that pattern, so edge pixels are classed with
  // their run.
  auto reddish = [](TColor c) { return GetGValue(c) == GetBValue(c) && GetRValue(c) > GetGValue(c); };
  auto bluish = [](TColor c) { return GetRValue(c) == GetGValue(c) && GetBValue(c) > GetRValue(c); };
  auto greenish = [](TColor c) { return GetRValue(c) == GetBValue(c) && GetGValue(c) > GetRValue(c); };

  auto line0 = Ink(LineBand(0));
  ASSERT_FALSE(line0.empty());
  int redRight = -1, blueLeft = 1 << 30;
  bool solidRed = false, solidBlue = false;
  for (auto [p, c] : line0) {
    ASSERT_TRUE(reddish(c) || bluish(c)) << "pixel " << p.X << "," << p.Y << " is " << std::hex << c;
    if (reddish(c)) redRight = std::max(redRight, p.X);
    if (bluish(c)) blueLeft = std::min(blueLeft, p.X);
    solidRed |= c == RGBColor(200, 0, 0);
    solidBlue |= c == RGBColor(0, 0, 200);
  }
  EXPECT_TRUE(solidRed) << "the red run's strokes are red";
  EXPECT_TRUE(solidBlue) << "the blue run's strokes are blue";
  // Allows the last red column to lie one pixel right of the first blue one, where the two
  // letters' edges meet.
  EXPECT_LE(redRight, blueLeft + 1) << "red first, then blue";

  auto line1 = Ink(LineBand(1));
  ASSERT_FALSE(line1.empty());
  bool solidGreen = false;
  for (auto [p, c] : line1) {
    ASSERT_TRUE(greenish(c)) << "automatic colour: the font's; pixel " << p.X << "," << p.Y << " is " << std::hex << c;
    solidGreen |= c == ColorToRGB(clGreen);
  }
  EXPECT_TRUE(solidGreen);

  // Ink as coverage: how far each pixel's red has gone from the background's.
  auto coverage = [&](int k) {
    long sum = 0;
    for (auto [p, c] : Ink(LineBand(k))) sum += GetRValue(kHelpGrey) - GetRValue(c);
    return sum;
  };
  long bold = coverage(2), regular = coverage(3);
  // bold × 100 > regular × 125 means bold carries over a quarter more ink, in whole numbers
  // without dividing.
  EXPECT_GT(bold * 100, regular * 125) << "bold letters carry more ink: " << bold << " against " << regular;

  // Outside the text: the box's own colour.
  TRect a = rich->TextArea();
  // The bottom right corner of the text area lies below the fourth line, so it shows only the
  // box's colour.
  EXPECT_EQ(Pixel(a.Right - 1, a.Bottom - 1), kHelpGrey);
  // (0, 0) is on the box's outer edge, in the same coordinates Pixel uses for the text area.
  EXPECT_EQ(Pixel(0, 0), ColorToRGB(clBtnShadow)) << "sunken border";
}

TEST_F(RichEditTest, PaintsFromTheTopLineWithABarThatFollows) {
  // Odd paragraphs are empty, so each band shows which line is at the top.
  std::string d = "{\\rtf1\\fs24 ";
  for (int i = 0; i < 20; ++i) d += i % 2 ? "\\par " : "WWWWWWWW\\par ";
  rich->LoadFromString(d + "}");
  ShowForm();
  auto hasInk = [&](int k) { return !Ink(LineBand(k)).empty(); };
  struct Step {
    int Top;
    bool InkAtTop;
  };
  // The last step follows the parity of MaxTopLine: even top lines hold text, odd ones are empty.
  const Step steps[] = {{0, true}, {1, false}, {2, true}, {rich->MaxTopLine(), rich->MaxTopLine() % 2 == 0}};
  int lastThumb = -1;
  for (const Step& s : steps) {
    rich->SetTopLine(s.Top);
    Settle();
    EXPECT_EQ(hasInk(s.Top), s.InkAtTop) << "top line " << s.Top;
    // The line below the top has the opposite ink, showing that painting starts at the top line
    // and not one off.
    EXPECT_NE(hasInk(s.Top + 1), s.InkAtTop) << "top line " << s.Top;
    TScrollBarLayout L = rich->ScrollBarLayout();
    ASSERT_FALSE(L.Thumb.IsEmpty());
    int x = Middle(L.Track).X;
    EXPECT_NE(Pixel(x, L.Thumb.Top + 1), ColorToRGB(clScrollBar)) << "the thumb is drawn where it lies";
    EXPECT_GE(L.Thumb.Top, lastThumb) << "and moves down with the text";
    lastThumb = L.Thumb.Top;
  }
  EXPECT_EQ(rich->ScrollBarLayout().Thumb.Bottom, rich->ScrollBarLayout().Track.Bottom);
}

TEST_F(RichEditTest, TypingChangesOnlyAnEditableBoxAndEnterStaysInIt) {
  // start is both the default and the cancel button, so Enter or Esc reaching the form would click
  // it.
  int defaultClicks = 0, otherClicks = 0;
  auto* start = new TButton(form);
  start->SetParent(form);
  start->SetBounds(320, 10, 75, 25);
  start->Default = true;
  start->Cancel = true;
  start->OnClick = [&](TObject*) { ++defaultClicks; };
  auto* other = new TButton(form);
  other->SetParent(form);
  other->SetBounds(320, 40, 75, 25);
  other->OnClick = [&](TObject*) { ++otherClicks; };
  ShowForm();

  struct Case {
    bool ReadOnly;
    std::vector<std::string> WantLines;
  };
  const Case cases[] = {
      {true, {"first"}},
      {false, {"firstabd"}},
  };
  // For the editable box the keys give "firstab", a new paragraph, "c", two Backspaces that remove
  // "c" and then the paragraph break, and "d": one line "firstabd". The read-only box keeps
  // "first".
  for (const Case& c : cases) {
    rich->ReadOnly = c.ReadOnly;
    rich->LoadFromString("{\\rtf1\\b first}");
    defaultClicks = 0;
    rich->SetFocus();
    Desk->Type("ab");
    Settle();
    Press(platform::kReturn);
    Desk->Type("c");
    Settle();
    Press(platform::kBack);
    Press(platform::kBack);
    Desk->Type("d");
    Settle();
    EXPECT_EQ(rich->Lines().Lines(), c.WantLines) << "read-only " << c.ReadOnly;
    EXPECT_EQ(defaultClicks, 0) << "Enter in the box is the box's; read-only " << c.ReadOnly;
    // One run only, so the typed characters joined the bold run instead of starting one of their
    // own.
    const auto& runs = rich->Document().Paragraphs.back().Runs;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].Format.Bold) << "typed text takes the format it follows";
    Press(platform::kEscape);
    EXPECT_EQ(defaultClicks, 1) << "Esc presses the cancel button; read-only " << c.ReadOnly;
    other->SetFocus();
    Press(platform::kReturn);
    EXPECT_EQ(otherClicks, 1) << "Enter on another button presses that one";
    // otherClicks is reset here and defaultClicks at the top of the loop, so each case counts from
    // zero.
    otherClicks = 0;
  }
}

TEST_F(RichEditTest, LoadsRtfOrPlainTextFromStringsStreamsAndLines) {
  // Bold is expected only where RTF is parsed; plain loads and directly set lines carry no
  // character format of their own.
  struct Case {
    const char* What;
    bool PlainText;
    std::function<void()> Load;
    std::vector<std::string> Lines;
    bool Bold;  // of the first run
  };
  const std::string rtf = "{\\rtf1\\b a\\par b}";
  const Case cases[] = {
      {"RTF from a string", false, [&] { rich->LoadFromString(rtf); }, {"a", "b"}, true},
      {"RTF from a stream", false,
       [&] {
         std::istringstream in(rtf);
         rich->LoadFromStream(in);
       },
       {"a", "b"}, true},
      {"plain text shows RTF as it stands", true, [&] { rich->LoadFromString(rtf); }, {rtf}, false},
      {"plain text is split at line ends", true, [&] { rich->LoadFromString("x\r\ny\nz"); }, {"x", "y", "z"}, false},
      {"plain text from a stream", true,
       [&] {
         std::istringstream in("p\nq");
         rich->LoadFromStream(in);
       },
       {"p", "q"}, false},
      {"lines set directly are plain paragraphs", false, [&] { rich->Lines().SetLines({"one", "two"}); }, {"one", "two"},
       false},
  };
  for (const Case& c : cases) {
    // Each case starts from a 30-line RTF document scrolled down, so the TopLine check shows that
    // every kind of load returns to the top.
    rich->LoadFromString(NumberedRtf(30));
    rich->SetTopLine(10);
    // PlainText is set before loading; with it on, the RTF string loads as one line of its raw
    // characters.
    rich->PlainText = c.PlainText;
    c.Load();
    EXPECT_EQ(rich->Lines().Lines(), c.Lines) << c.What;
    EXPECT_EQ(rich->Document().Lines(), c.Lines) << c.What;
    EXPECT_EQ(rich->TopLine(), 0) << c.What;
    ASSERT_FALSE(rich->Document().Paragraphs.empty());
    ASSERT_FALSE(rich->Document().Paragraphs[0].Runs.empty()) << c.What;
    EXPECT_EQ(rich->Document().Paragraphs[0].Runs[0].Format.Bold, c.Bold) << c.What;
  }
  // A plain document is in the box's own font: bigger font, taller lines.
  rich->Lines().SetLines({"one"});
  int small = rich->LineInfo(0).Height;
  // Only the box's font changes here, so a taller line shows that the plain paragraph takes its
  // size from that font.
  rich->Font().SetHeight(-30);
  EXPECT_GT(rich->LineInfo(0).Height, small);
}

TEST_F(RichEditTest, ALayoutSetsTheBoxsProperties) {
  RegisterGuiClasses();
  // Color is written as the number held in kHelpGrey, so reading it back compares against that
  // constant.
  TLayoutReader(form).Load(R"(Main: TForm
Help: TRichEdit in Main
  Left = 4
  Width = 150
  Color = 14540253
  Lines = ("one", "two")
  ReadOnly = True
  PlainText = True
  WordWrap = False
  ScrollBars = ssVertical
  BorderStyle = bsNone
)");
  auto* box = dynamic_cast<TRichEdit*>(form->FindComponent("Help"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->ClassName(), "TRichEdit");
  EXPECT_EQ(box->Lines().Lines(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(box->Color(), kHelpGrey);
  EXPECT_TRUE(box->ReadOnly);
  EXPECT_TRUE(box->PlainText);
  EXPECT_FALSE(box->WordWrap());
  EXPECT_EQ(box->ScrollBars(), ssVertical);
  EXPECT_EQ(box->BorderStyle(), bsNone);
  // ssDiagonal is no value of the scroll bar property, so loading must throw instead of creating
  // the box.
  EXPECT_THROW(TLayoutReader(form).Load("Main: TForm\nBad: TRichEdit in Main\n  ScrollBars = ssDiagonal\n"), ELayoutError);
}

}  // namespace
