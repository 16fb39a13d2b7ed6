// The multi-line text box: wrapping at the text area's width, one layout per
// change, scrolling by wheel, scroll bar, thumb and keys with both ends held,
// typing only where allowed, its own copy of the lines, and what it paints.

#include "gui/widgets/memo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/widgets/button.h"
#include "gui/layout/layout_loader.h"
#include "scrolling_fixture.h"

namespace {

using platform::kModCtrl;

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back("Line " + std::to_string(i));
  return v;
}

class MemoTest : public ScrollingControlTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    MakeForm(320, 240);
    // The explanation box of a popup: read-only, wrapped, vertical bar, 58 high.
    memo = new TMemo(form);
    Target = memo;
    memo->SetParent(form);
    memo->SetBounds(10, 10, 200, 58);
    memo->ReadOnly = true;
    memo->SetScrollBars(ssVertical);
  }
  // Rows of the bar's middle column, within the track, that are not track.
  std::vector<int> ThumbRows() {
    TScrollBarLayout L = memo->ScrollBarLayout();
    int x = (L.Track.Left + L.Track.Right) / 2;
    std::vector<int> rows;
    for (int y = L.Track.Top; y < L.Track.Bottom; ++y) {
      if (Pixel(x, y) != ColorToRGB(clScrollBar)) rows.push_back(y);
    }
    return rows;
  }
  // Whether any pixel of the text area's k-th line band is darker than grey.
  bool BandHasInk(int k) {
    TRect a = memo->TextArea();
    int lh = TFont::TextHeightOf(memo->Font());
    for (int y = a.Top + k * lh; y < std::min(a.Top + (k + 1) * lh, a.Bottom); ++y) {
      for (int x = a.Left; x < a.Right; ++x) {
        if (GetGValue(Pixel(x, y)) < 0x80) return true;
      }
    }
    return false;
  }

  TMemo* memo = nullptr;
};

TEST_F(MemoTest, WrapsAtTheTextAreaWidthWithoutLosingText) {
  const std::string para =
      "The card reads its inputs every millisecond and reports a change at once, so a slow "
      "program never misses a short pulse on any of its sixteen lines.";
  const std::string longWord(60, 'W');
  memo->Lines().SetLines({para, "", longWord});

  int previous = 1 << 30;
  for (int width : {120, 200, 400}) {
    memo->SetWidth(width);
    int area = memo->TextArea().Width();
    int n = memo->LineCount();
    EXPECT_LT(n, previous) << "a wider memo needs fewer lines, width " << width;
    previous = n;
    std::string words, letters;
    bool inPara = true;
    for (int i = 0; i < n; ++i) {
      const std::string& l = memo->WrappedLine(i);
      EXPECT_LE(memo->Font().TextExtent(l).X, area) << "line " << i << " at width " << width;
      if (l.empty()) {
        inPara = false;
        continue;
      }
      if (inPara) words += (words.empty() ? "" : " ") + l;
      else letters += l;
    }
    EXPECT_EQ(words, para) << "words kept, in order, at width " << width;
    EXPECT_EQ(letters, longWord) << "a word wider than the line is cut between letters, width " << width;
  }

  memo->SetWordWrap(false);
  EXPECT_EQ(memo->LineCount(), 3) << "without wrapping a line is a line";
}

// Japanese and Chinese have no spaces between words: a line may break
// between any two of their characters, but never puts a closing mark at the
// start of a line or leaves an opening one at the end, and a space still
// breaks as in English.
TEST_F(MemoTest, WrapsTextWithoutSpacesBetweenItsCharacters) {
  const std::string para =
      "各ポートのデジタル ビットは、入力モードまたはトライステートのとき、プルアップ、プルダウン、"
      "またはフローティングにできます。「PU」の位置に取り付けます。";
  memo->Lines().SetLines({para});
  memo->SetWidth(300);
  const int area = memo->TextArea().Width();
  std::string joined;
  const int n = memo->LineCount();
  ASSERT_GT(n, 2);
  for (int i = 0; i < n; ++i) {
    const std::string& l = memo->WrappedLine(i);
    EXPECT_LE(memo->Font().TextExtent(l).X, area) << "line " << i;
    // Lines fill up: none but the last is shorter than half the width.
    if (i + 1 < n) EXPECT_GT(memo->Font().TextExtent(l).X, area / 2) << "line " << i << ": " << l;
    for (const char* closing : {"、", "。", "」"}) EXPECT_NE(l.rfind(closing, 0), 0u) << "line " << i << ": " << l;
    EXPECT_FALSE(l.size() >= 3 && l.compare(l.size() - 3, 3, "「") == 0) << "line " << i << ": " << l;
    joined += (i > 0 && para[joined.size()] == ' ' ? " " : "") + l;
  }
  EXPECT_EQ(joined, para) << "every character kept, in order";
}

TEST_F(MemoTest, LaysTheTextOutOncePerChangeNotPerPaint) {
  memo->Lines().SetLines(Numbered(30));
  ShowForm();
  struct Step {
    const char* What;
    std::function<void()> Do;
    int NewPasses;
  };
  const Step steps[] = {
      {"a repaint", [&] { memo->Invalidate(); }, 0},
      {"scrolling", [&] { memo->SetTopLine(5); }, 0},
      {"a taller memo", [&] { memo->SetHeight(90); }, 0},
      {"a narrower memo", [&] { memo->SetWidth(150); }, 1},
      {"another font", [&] { memo->Font().SetHeight(-14); }, 1},
      {"new lines", [&] { memo->Lines().Add("one more"); }, 1},
      {"wrapping off", [&] { memo->SetWordWrap(false); }, 1},
  };
  for (const Step& s : steps) {
    int before = memo->LayoutPasses();
    s.Do();
    Settle();
    EXPECT_EQ(memo->LayoutPasses() - before, s.NewPasses) << s.What;
  }
}

TEST_F(MemoTest, WheelBarThumbAndKeysMoveTheTopLineAndStopAtBothEnds) {
  // An editable box: its keys scroll (a read-only one moves its caret).
  memo->ReadOnly = false;
  memo->Lines().SetLines(Numbered(30));
  ShowForm();
  ASSERT_EQ(memo->VisibleLineCount(), 4);
  ASSERT_EQ(memo->LineCount(), 30);
  const int last = 26;
  // A read-only memo takes the focus when clicked, and the keys scroll it.
  ClickIn(Middle(memo->TextArea()));
  ASSERT_TRUE(memo->Focused());

  auto bar = [&] { return memo->ScrollBarLayout(); };
  auto upArrow = [&] { ClickIn(Middle(bar().UpArrow)); };
  auto downArrow = [&] { ClickIn(Middle(bar().DownArrow)); };
  auto trackBelow = [&] {
    auto L = bar();
    ClickIn({Middle(L.Track).X, (L.Thumb.Bottom + L.Track.Bottom) / 2});
  };
  auto trackAbove = [&] {
    auto L = bar();
    ClickIn({Middle(L.Track).X, (L.Track.Top + L.Thumb.Top) / 2});
  };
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
  const Step steps[] = {
      {"wheel down a notch: three lines", [&] { Wheel(-120); }, 3},
      {"wheel down two notches", [&] { Wheel(-240); }, 9},
      {"wheel up a notch", [&] { Wheel(120); }, 6},
      {"down arrow: a line", downArrow, 7},
      {"up arrow: a line", upArrow, 6},
      {"track below the thumb: a page", trackBelow, 10},
      {"track above the thumb: a page", trackAbove, 6},
      {"Down key", key(platform::kDown), 7},
      {"Up key", key(platform::kUp), 6},
      {"PageDown", key(platform::kPageDown), 10},
      {"PageUp", key(platform::kPageUp), 6},
      {"Ctrl+End", key(platform::kEnd, kModCtrl), last},
      {"Down at the end", key(platform::kDown), last},
      {"PageDown at the end", key(platform::kPageDown), last},
      {"wheel down at the end", [&] { Wheel(-120); }, last},
      {"down arrow at the end", downArrow, last},
      {"track above at the end", trackAbove, last - 4},
      {"Home", key(platform::kHome), 0},
      {"Up at the top", key(platform::kUp), 0},
      {"PageUp at the top", key(platform::kPageUp), 0},
      {"wheel up at the top", [&] { Wheel(120); }, 0},
      {"up arrow at the top", upArrow, 0},
      {"End", key(platform::kEnd), last},
      {"Ctrl+Home", key(platform::kHome, kModCtrl), 0},
      {"thumb dragged to the track's bottom", [&] { dragThumbTo(bar().Track.Bottom - bar().Thumb.Height()); }, last},
      {"thumb dragged far above the bar", [&] { dragThumbTo(-200); }, 0},
      {"thumb dragged half way",
       [&] { dragThumbTo(bar().Track.Top + (bar().Track.Height() - bar().Thumb.Height()) / 2); },
       last / 2},
      {"thumb dragged far below the bar", [&] { dragThumbTo(500); }, last},
  };
  for (const Step& s : steps) {
    s.Do();
    EXPECT_EQ(memo->TopLine(), s.Want) << s.What;
  }
}

TEST_F(MemoTest, AHeldArrowOrTrackRepeatsAfterADelay) {
  memo->Lines().SetLines(Numbered(30));
  ShowForm();
  auto L = memo->ScrollBarLayout();
  TPoint arrow = At(Middle(L.DownArrow).X, Middle(L.DownArrow).Y);
  MoveTo(arrow.X, arrow.Y);
  Desk->PressButton();
  Settle();
  struct Step {
    const char* What;
    int Ms;
    int Want;
  };
  const Step held[] = {
      {"pressed", 0, 1}, {"just before the delay", 399, 1}, {"the delay", 1, 2}, {"one repeat", 50, 3}, {"another", 50, 4},
  };
  for (const Step& s : held) {
    Advance(s.Ms);
    EXPECT_EQ(memo->TopLine(), s.Want) << s.What;
  }
  Desk->ReleaseButton();
  Settle();
  Advance(500);
  EXPECT_EQ(memo->TopLine(), 4) << "released: no more steps";

  // Held on the track near its bottom, pages go on only until the thumb
  // reaches the pointer, then stop.
  memo->SetTopLine(0);
  Settle();
  L = memo->ScrollBarLayout();
  TPoint track = At(Middle(L.Track).X, L.Track.Bottom - 1);
  MoveTo(track.X, track.Y);
  Desk->PressButton();
  Settle();
  EXPECT_EQ(memo->TopLine(), 4);
  Advance(400);
  for (int i = 0; i < 10; ++i) Advance(50);
  EXPECT_EQ(memo->TopLine(), 26) << "the thumb reached the bottom";
  Desk->ReleaseButton();
  Settle();
}

// A popup that closes as the pointer leaves it can go while its text box's
// arrow is held: the release then falls on another window or on the bare
// desktop, and the box must neither go on scrolling nor keep the pointer.
TEST_F(MemoTest, AHeldArrowLetsGoWhenItsWindowHides) {
  memo->Lines().SetLines(Numbered(30));
  auto* other = new TForm(App.get());
  other->SetBounds(500, 100, 200, 120);
  auto* button = new TButton(other);
  button->SetParent(other);
  button->SetBounds(10, 10, 80, 25);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  other->Show();
  ShowForm();
  auto L = memo->ScrollBarLayout();
  TPoint arrow = At(Middle(L.DownArrow).X, Middle(L.DownArrow).Y);
  MoveTo(arrow.X, arrow.Y);
  Desk->PressButton();
  Settle();
  ASSERT_EQ(memo->TopLine(), 1);
  form->Hide();
  Settle();
  Desk->ReleaseButton();
  Settle();
  Advance(1000);
  EXPECT_EQ(memo->TopLine(), 1) << "no more steps once its window has gone";
  EXPECT_EQ(Desk->TimersHeld(), 0);
  TPoint b = ScreenOf(button, 40, 12);
  ClickAt(b.X, b.Y);
  EXPECT_EQ(clicks, 1) << "the next click reaches the window under the pointer";
}

TEST_F(MemoTest, TypingChangesOnlyAnEditableMemo) {
  int defaultClicks = 0;
  auto* ok = new TButton(form);
  ok->SetParent(form);
  ok->SetBounds(220, 10, 75, 25);
  ok->Default = true;
  ok->OnClick = [&](TObject*) { ++defaultClicks; };
  ShowForm();

  struct Case {
    bool ReadOnly;
    std::string WantText;
    int WantDefaultClicks;
  };
  const Case cases[] = {
      // Read-only: nothing typed lands, and Enter stays the form's.
      {true, "first", 1},
      {false, "firstabd", 0},
  };
  for (const Case& c : cases) {
    memo->ReadOnly = c.ReadOnly;
    memo->SetText("first");
    defaultClicks = 0;
    memo->SetFocus();
    Desk->Type("ab");
    Settle();
    Press(platform::kReturn);
    Desk->Type("c");
    Settle();
    Press(platform::kBack);
    Press(platform::kBack);
    Desk->Type("d");
    Settle();
    EXPECT_EQ(memo->Text(), c.WantText) << "read-only " << c.ReadOnly;
    EXPECT_EQ(defaultClicks, c.WantDefaultClicks) << "read-only " << c.ReadOnly;
  }
}

TEST_F(MemoTest, LinesAreTheMemosOwnAndTextJoinsThem) {
  TStringList source;
  source.SetLines({"a", "b"});
  memo->Lines().Assign(source);
  source.Add("c");
  source.Clear();
  EXPECT_EQ(memo->Lines().Lines(), (std::vector<std::string>{"a", "b"}));

  struct Case {
    std::string Text;
    std::vector<std::string> Lines;
    std::string Joined;
  };
  const Case cases[] = {
      {"", {}, ""},
      {"one", {"one"}, "one"},
      {"a\nb", {"a", "b"}, "a\nb"},
      {"a\r\nb\rc", {"a", "b", "c"}, "a\nb\nc"},
      {"a\n", {"a", ""}, "a\n"},
      {"\n\n", {"", "", ""}, "\n\n"},
  };
  for (const Case& c : cases) {
    memo->SetText(c.Text);
    EXPECT_EQ(memo->Lines().Lines(), c.Lines) << c.Text;
    EXPECT_EQ(memo->Text(), c.Joined) << c.Text;
  }
}

TEST_F(MemoTest, PaintsTheLinesFromTheTopLineAndAThumbThatFollows) {
  // Odd lines are blank, so each band of the text area shows which line is there.
  std::vector<std::string> lines;
  for (int i = 0; i < 30; ++i) lines.push_back(i % 2 ? "" : "WWWWWWWWWW");
  memo->SetWordWrap(false);
  memo->Lines().SetLines({"WWWW"});
  ShowForm();
  TScrollBarLayout L = memo->ScrollBarLayout();
  EXPECT_TRUE(BandHasInk(0));
  EXPECT_TRUE(ThumbRows().empty()) << "everything fits: no thumb";
  TPoint apex{L.UpArrow.Left + (L.UpArrow.Width() - 1) / 2, L.UpArrow.Top + (L.UpArrow.Height() - 4) / 2};
  EXPECT_EQ(Pixel(apex.X, apex.Y), ColorToRGB(clBtnShadow)) << "a disabled bar has grey arrows";
  EXPECT_EQ(Pixel(0, 0), ColorToRGB(clBtnShadow)) << "sunken border";
  EXPECT_EQ(Pixel(memo->Width() - 1, memo->Height() - 1), ColorToRGB(clBtnHighlight)) << "sunken border";

  memo->Lines().SetLines(lines);
  Settle();
  L = memo->ScrollBarLayout();
  EXPECT_EQ(Pixel(apex.X, apex.Y), ColorToRGB(clBtnText)) << "an enabled bar has black arrows";
  struct Step {
    int Top;
    bool InkInBand0, InkInBand1;
  };
  const Step steps[] = {{0, true, false}, {1, false, true}, {26, true, false}, {13, false, true}};
  for (const Step& s : steps) {
    memo->SetTopLine(s.Top);
    Settle();
    EXPECT_EQ(BandHasInk(0), s.InkInBand0) << "top line " << s.Top;
    EXPECT_EQ(BandHasInk(1), s.InkInBand1) << "top line " << s.Top;
    std::vector<int> rows = ThumbRows();
    TRect thumb = memo->ScrollBarLayout().Thumb;
    ASSERT_FALSE(rows.empty()) << "top line " << s.Top;
    EXPECT_EQ(rows.front(), thumb.Top) << "top line " << s.Top;
    EXPECT_EQ(rows.back(), thumb.Bottom - 1) << "top line " << s.Top;
    EXPECT_EQ(static_cast<int>(rows.size()), thumb.Height()) << "one solid thumb, top line " << s.Top;
    if (s.Top == 0) {
      EXPECT_EQ(thumb.Top, L.Track.Top);
    } else if (s.Top == 26) {
      EXPECT_EQ(thumb.Bottom, L.Track.Bottom);
    }
  }
}

TEST_F(MemoTest, ALayoutSetsTheMemosProperties) {
  RegisterGuiClasses();
  TLayoutReader(form).Load(R"(Main: TForm
Box: TMemo in Main
  Left = 4
  Width = 150
  Lines = ("one", "two")
  ReadOnly = True
  WordWrap = False
  ScrollBars = ssBoth
  Alignment = taCenter
)");
  auto* box = dynamic_cast<TMemo*>(form->FindComponent("Box"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->ClassName(), "TMemo");
  EXPECT_EQ(box->Text(), "one\ntwo");
  EXPECT_TRUE(box->ReadOnly);
  EXPECT_FALSE(box->WordWrap());
  EXPECT_EQ(box->ScrollBars(), ssBoth);
  EXPECT_EQ(box->Alignment(), taCenter);
  EXPECT_THROW(TLayoutReader(form).Load("Main: TForm\nBad: TMemo in Main\n  ScrollBars = ssDiagonal\n"), ELayoutError);
}

}  // namespace

// A read-only box has a caret for the keyboard, so that a reader can go
// through the text line by line: the arrows go by character and by wrapped
// line (keeping the column where the line is long enough), Home and End to
// the ends of the line (with Ctrl, of the text), and the text scrolls to
// keep the caret's line in view. It is drawn only while the box has the focus.
TEST_F(MemoTest, AReadOnlyBoxMovesItsCaretByCharacterAndWrappedLine) {
  // Four paragraphs: a long one that wraps, an empty one, two short ones.
  const std::string para =
      "The card reads its inputs every millisecond and reports a change at once, so a slow "
      "program never misses a short pulse on any of its sixteen lines.";
  memo->Lines().SetLines({para, "", "Second", "Third"});
  memo->TabStop = true;
  ShowForm();
  memo->SetFocus();
  Settle();
  const std::vector<int> starts = memo->WrappedLineStarts();
  ASSERT_GE(starts.size(), 5u) << "the long paragraph wraps";
  const int wrapped = static_cast<int>(starts.size()) - 3;  // lines of the long paragraph
  ASSERT_EQ(starts.front(), 0);
  const int paraLen = static_cast<int>(para.size());
  EXPECT_EQ(starts[static_cast<std::size_t>(wrapped)], paraLen + 1) << "the empty paragraph after the line feed";
  EXPECT_EQ(starts.back(), paraLen + 1 + 1 + 7) << "\"Third\" after \"Second\" and its line feed";
  for (std::size_t i = 1; i < static_cast<std::size_t>(wrapped); ++i)
    EXPECT_EQ(para[static_cast<std::size_t>(starts[i] - 1)], ' ') << "a wrapped line starts after a space";

  const int end = paraLen + 1 + 1 + 7 + 5;
  struct Step {
    const char* What;
    int Key;
    unsigned Mods;
    int Caret;
  };
  const Step steps[] = {
      {"Right: a character on", platform::kRight, 0, 1},
      {"Down: the next wrapped line, same column", platform::kDown, 0, starts[1] + 1},
      {"End: the end of that line, before its space", platform::kEnd, 0, starts[2] - 1},
      {"Home: its start", platform::kHome, 0, starts[1]},
      {"Left at a line's start: the end of the line before", platform::kLeft, 0, starts[1] - 1},
      {"Ctrl+End: the end of the text", platform::kEnd, platform::kModCtrl, end},
      {"Right at the end: stays", platform::kRight, 0, end},
      {"Up: the line before, same column", platform::kUp, 0, starts[starts.size() - 2] + 5},
      {"Up onto the empty paragraph: its start", platform::kUp, 0, starts[static_cast<std::size_t>(wrapped)]},
      {"Ctrl+Home: the start", platform::kHome, platform::kModCtrl, 0},
      {"Left at the start: stays", platform::kLeft, 0, 0},
  };
  for (const Step& s : steps) {
    Press(s.Key, s.Mods);
    EXPECT_EQ(memo->CaretPos(), s.Caret) << s.What;
    const int line = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), memo->CaretPos()) - starts.begin()) - 1;
    EXPECT_GE(line, memo->TopLine()) << s.What << ": the caret's line is in view";
    EXPECT_LT(line, memo->TopLine() + memo->VisibleLineCount()) << s.What << ": the caret's line is in view";
  }
  EXPECT_EQ(memo->TopLine(), 0);

  // Drawn only with the focus: the focused box differs from the same box
  // without it by a thin column at the caret.
  Press(platform::kDown);
  auto ink = [&] {
    std::vector<TColor> v;
    const TRect a = memo->TextArea();
    for (int y = a.Top; y < a.Bottom; ++y)
      for (int x = a.Left; x < a.Right; ++x) v.push_back(Pixel(x, y));
    return v;
  };
  const auto focused = ink();
  form->FocusControl(nullptr);
  Settle();
  const auto unfocused = ink();
  int differ = 0;
  for (std::size_t i = 0; i < focused.size(); ++i) differ += focused[i] != unfocused[i];
  EXPECT_GT(differ, 5) << "the caret shows while the box has the focus";
  EXPECT_LT(differ, 40) << "and is a thin line";
}
