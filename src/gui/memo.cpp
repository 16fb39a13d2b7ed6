/*
 * Implements a multi-line text box that converts its stored lines to valid UTF-8 and word-wraps
 * them into a cached list of display lines, rebuilt only when the text, font or wrap setting
 * changes, or when wrapping is on and the text area's width changes. LineCount, WrappedLine and
 * Paint each call EnsureLayout before reading FWrapped, so the cache is current whenever it is
 * used. TopLine is clamped against MaxTopLine on every read, because the line count can shrink
 * after a rewrap. Mouse, wheel, timer and key input goes to the embedded scroll bar first; typed
 * characters, Enter and Backspace edit the end of the text through TypeText.
 */
#include "gui/memo.h"

#include <algorithm>
#include <string_view>

#include "gui/canvas.h"
#include "gui/handles.h"

namespace {

constexpr int kBorder = 2;          // the sunken edge of a single border
constexpr int kTextMargin = 2;      // between the edge (or the bar) and the text

// Byte count of a UTF-8 sequence from its lead byte, for example 0xC3 gives 2; a continuation byte
// (10xxxxxx) or any lead from 0xF8 up gives 0.
int Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Checks only the lead and continuation bit patterns and that no sequence runs past the end; an
// empty string passes.
bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    int n = Utf8Length(static_cast<unsigned char>(s[i]));
    if (n == 0 || i + static_cast<std::size_t>(n) > s.size()) return false;
    for (int k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return false;
    }
    i += static_cast<std::size_t>(n);
  }
  return true;
}

// NOTE: the text engine shows invalid UTF-8 as Latin-1; the memo converts such
// a line first so that it breaks lines between characters, never inside one.
std::string AsUtf8(const std::string& s) {
  // Otherwise every byte is taken as Latin-1, and each byte of 0x80 or above becomes two bytes,
  // for example 0xE9 becomes 0xC3 0xA9; the reserve covers that worst case of doubling.
  if (ValidUtf8(s)) return s;
  std::string out;
  out.reserve(s.size() * 2);
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Standard 1- to 4-byte encoding chosen by range, for example U+00E9 gives 0xC3 0xA9.
std::string EncodeUtf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return s;
}

}  // namespace

// The handler runs on any change to the list, so edits made through Lines() also mark the layout
// stale and repaint.
TMemo::TMemo(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 89);
  TabStop = true;
  SetColor(clWindow);
  FLines.OnChange = [this](TObject*) { LinesChanged(); };
}

// The handler captures this, so it is cleared before the memo's members are torn down.
TMemo::~TMemo() { FLines.OnChange = nullptr; }

std::string TMemo::Text() const {
  std::string t;
  for (int i = 0; i < FLines.Count(); ++i) {
    if (i > 0) t += '\n';
    t += FLines.Strings(i);
  }
  return t;
}

// A "\r\n" pair counts as one break because the index skips its '\n', and a trailing break yields
// an empty last line: "a\r\nb\n" gives {"a", "b", ""}. An empty Value gives no lines at all, not
// one empty line.
void TMemo::SetText(const std::string& Value) {
  std::vector<std::string> lines;
  if (!Value.empty()) {
    std::string cur;
    for (std::size_t i = 0; i < Value.size(); ++i) {
      char ch = Value[i];
      if (ch == '\r' || ch == '\n') {
        if (ch == '\r' && i + 1 < Value.size() && Value[i + 1] == '\n') ++i;
        lines.push_back(std::move(cur));
        cur.clear();
      } else {
        cur.push_back(ch);
      }
    }
    lines.push_back(std::move(cur));
  }
  // Reset before SetLines, whose change handler repaints, so the new text is drawn from the top.
  FTopLine = 0;
  FLines.SetLines(lines);
}

// Only wrapping changes the layout. A scroll-bar change alters TextArea's width, which
// EnsureLayout notices by comparing widths.
void TMemo::SetWordWrap(bool v) {
  if (v == FWordWrap) return;
  FWordWrap = v;
  FLayoutValid = false;
  Invalidate();
}

void TMemo::SetScrollBars(TScrollStyle v) {
  if (v == FScrollBars) return;
  FScrollBars = v;
  Invalidate();
}

void TMemo::SetAlignment(TAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  Invalidate();
}

void TMemo::SetBorderStyle(TFormBorderStyle v) {
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  Invalidate();
}

void TMemo::LinesChanged() {
  FLayoutValid = false;
  Invalidate();
}

// Zero makes LineHeight measure the new font on its next call.
void TMemo::FontChanged() {
  TCustomControl::FontChanged();
  FLineHeight = 0;
  FLayoutValid = false;
}

int TMemo::LineHeight() const {
  // At least 1, so VisibleLineCount never divides by zero.
  if (FLineHeight <= 0) FLineHeight = std::max(1, TFont::TextHeightOf(Font()));
  return FLineHeight;
}

TRect TMemo::ScrollBarRect() const {
  if (!HasVerticalBar()) return {};
  TRect r = ClientRect();
  if (FBorderStyle == bsSingle) r = Rect(r.Left + kBorder, r.Top + kBorder, r.Right - kBorder, r.Bottom - kBorder);
  if (r.IsEmpty()) return {};
  // The bar is ScrollBarWidth wide at the right, inside the border, and never starts left of the
  // area.
  return Rect(std::max(r.Left, r.Right - ScrollBarWidth), r.Top, r.Right, r.Bottom);
}

TRect TMemo::TextArea() const {
  TRect r = ClientRect();
  if (FBorderStyle == bsSingle) r = Rect(r.Left + kBorder, r.Top + kBorder, r.Right - kBorder, r.Bottom - kBorder);
  if (HasVerticalBar()) r.Right -= ScrollBarWidth;
  r.Left += kTextMargin;
  r.Right -= kTextMargin;
  // Clamped so that Width() and Height() are never negative on a tiny control.
  r.Right = std::max(r.Right, r.Left);
  r.Bottom = std::max(r.Bottom, r.Top);
  return r;
}

void TMemo::EnsureLayout() {
  int width = TextArea().Width();
  // Unwrapped lines do not depend on the width.
  if (FLayoutValid && (width == FLayoutWidth || !FWordWrap)) return;
  FWrapped.clear();
  // Each stored line is one paragraph; converting it first keeps character breaks between
  // characters.
  for (const std::string& line : FLines.Lines()) WrapParagraph(AsUtf8(line), width);
  FLayoutValid = true;
  FLayoutWidth = width;
  ++FLayoutPasses;
}

void TMemo::WrapParagraph(const std::string& P, int Width) {
  const TFont& font = Font();
  auto widthOf = [&font](std::string_view s) { return font.TextExtent(s).X; };
  // No wrapping, a non-positive width or an empty paragraph gives exactly one display line.
  if (!FWordWrap || Width <= 0 || P.empty()) {
    FWrapped.push_back({P, widthOf(P)});
    return;
  }
  // A line may end before any word that follows a space; the spaces stay at
  // the end of the line they follow and take no room there.
  std::vector<std::size_t> breaks;
  // Break positions are the starts of words that follow a space: "ab  cd" gives {4}, and the end,
  // 6, is appended below.
  for (std::size_t i = 1; i < P.size(); ++i) {
    if (P[i] != ' ' && P[i - 1] == ' ') breaks.push_back(i);
  }
  breaks.push_back(P.size());
  // Trailing spaces are cut both for measuring and for the stored text.
  auto piece = [&P](std::size_t s, std::size_t e) {
    while (e > s && P[e - 1] == ' ') --e;
    return std::string_view(P).substr(s, e - s);
  };

  std::size_t start = 0;
  while (start < P.size()) {
    // The first break after start, so a line always holds at least one word.
    auto first = std::upper_bound(breaks.begin(), breaks.end(), start);
    std::size_t lo = static_cast<std::size_t>(first - breaks.begin());
    std::string_view line = piece(start, breaks[lo]);
    int w = widthOf(line);
    std::size_t end = breaks[lo];
    if (w <= Width) {
      // The longest run of whole words that fits (widths grow with the run).
      std::size_t hi = breaks.size() - 1;
      while (lo < hi) {
        // Rounding up makes lo advance; with lo=2 and hi=3, mid is 3, not 2, so the loop cannot
        // stall.
        std::size_t mid = (lo + hi + 1) / 2;
        std::string_view cand = piece(start, breaks[mid]);
        int cw = widthOf(cand);
        if (cw <= Width) {
          lo = mid;
          line = cand;
          w = cw;
        } else {
          hi = mid - 1;
        }
      }
      end = breaks[lo];
    } else {
      // A word wider than the line is broken between characters, at least one
      // character a line.
      std::vector<std::size_t> cuts;
      // Cuts are the ends of successive characters; min keeps a truncated final sequence from
      // reaching past the word.
      for (std::size_t i = start; i < line.size() + start;) {
        i += static_cast<std::size_t>(std::max(1, Utf8Length(static_cast<unsigned char>(P[i]))));
        cuts.push_back(std::min(i, start + line.size()));
      }
      // a starts at the first cut, so a line gets one character even when that character alone is
      // wider than Width.
      std::size_t a = 0, b = cuts.size() - 1;
      while (a < b) {
        std::size_t mid = (a + b + 1) / 2;
        if (widthOf(std::string_view(P).substr(start, cuts[mid] - start)) <= Width) a = mid;
        else b = mid - 1;
      }
      end = cuts[a];
      line = std::string_view(P).substr(start, end - start);
      w = widthOf(line);
    }
    FWrapped.push_back({std::string(line), w});
    // After a whole-word line, end is a break, so the next line starts at a word rather than at
    // spaces.
    start = end;
  }
}

int TMemo::LineCount() {
  EnsureLayout();
  return static_cast<int>(FWrapped.size());
}

const std::string& TMemo::WrappedLine(int Index) {
  EnsureLayout();
  return FWrapped.at(static_cast<std::size_t>(Index)).Text;
}

// Only whole lines count: an 85-pixel area with 13-pixel lines gives 6.
int TMemo::VisibleLineCount() const { return TextArea().Height() / LineHeight(); }

// With 20 wrapped lines and 6 visible, this gives 14; an area shorter than one line is treated as
// showing one, so the last line can still reach the top.
int TMemo::MaxTopLine() { return std::max(0, LineCount() - std::max(1, VisibleLineCount())); }

int TMemo::TopLine() {
  // Clamped on each read because a change of text, size or font may have lowered the maximum since
  // FTopLine was set.
  FTopLine = std::clamp(FTopLine, 0, MaxTopLine());
  return FTopLine;
}

void TMemo::SetTopLine(int Value) {
  Value = std::clamp(Value, 0, MaxTopLine());
  if (Value == FTopLine) return;
  FTopLine = Value;
  Invalidate();
}

void TMemo::ScrollBy(int Lines) { SetTopLine(TopLine() + Lines); }

TScrollBarLayout TMemo::ScrollBarLayout() { return FBar.Layout(); }

void TMemo::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  if (FBorderStyle == bsSingle) {
    Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
    Frame3D(c, r, cl3DDkShadow, cl3DLight, 1);
  }
  TRect area = TextArea();
  int lh = LineHeight();
  // LineCount runs EnsureLayout, so FWrapped is current before the loop indexes it.
  int count = LineCount();
  c.SetFont(Font());
  if (!Enabled()) c.Font().SetColor(clGrayText);
  c.Brush().SetStyle(bsClear);
  for (int i = TopLine(), y = area.Top; i < count && y < area.Bottom; ++i, y += lh) {
    const TWrappedLine& line = FWrapped[static_cast<std::size_t>(i)];
    int x = area.Left;
    // Uses the width cached at wrap time; an unwrapped line wider than the area gets an x left of
    // it and is clipped by TextRect.
    if (FAlignment == taCenter) x = area.Left + (area.Width() - line.Width) / 2;
    else if (FAlignment == taRightJustify) x = area.Right - line.Width;
    // The last line may show only in part.
    c.TextRect(Rect(area.Left, y, area.Right, std::min(y + lh, area.Bottom)), x, y, line.Text);
  }
  FBar.Paint(c);
}

void TMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Only the left button drives the bar; every event still reaches the base class.
  if (Button == mbLeft) FBar.MouseDown(X, Y);
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TMemo::MouseMove(TShiftState Shift, int X, int Y) {
  FBar.MouseMove(X, Y);
  TCustomControl::MouseMove(Shift, X, Y);
}

void TMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) FBar.MouseUp();
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TMemo::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEWHEEL:
      // The delta sits in the high word, in multiples of a notch.
      FBar.Wheel(static_cast<std::int16_t>((Message.WParam >> 16) & 0xFFFF));
      // Handled here and not passed to the base class.
      Message.Result = 1;
      return;
    case WM_TIMER:
      // A timer the bar does not claim goes on to the base class.
      if (FBar.Timer(Message.WParam)) return;
      break;
    default:
      break;
  }
  TCustomControl::WndProc(Message);
}

void TMemo::KeyDown(int& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Scroll keys reach the bar first; setting Key to 0 marks a key as handled.
  if (FBar.KeyDown(Key)) {
    Key = 0;
    return;
  }
  switch (Key) {
    case platform::kReturn:
      // A read-only memo leaves Enter to the form (its default button).
      if (ReadOnly) return;
      TypeText("\n");
      break;
    case platform::kBack:
      if (ReadOnly) return;
      TypeText("\b");
      break;
    default:
      return;
  }
  Key = 0;
}

void TMemo::KeyPress(char32_t& Key) {
  TCustomControl::KeyPress(Key);
  // Control characters and DEL are dropped here; Enter and Backspace arrive through KeyDown
  // instead.
  if (ReadOnly || Key < 0x20 || Key == 0x7F) return;
  TypeText(EncodeUtf8(Key));
}

// Editing happens at the end of the text only: characters are appended, "\n"
// starts a new line and "\b" takes back the last character or line break.
void TMemo::TypeText(const std::string& Utf8) {
  // Edits go to a copy that is set back once, so the change handler runs once.
  std::vector<std::string> lines = FLines.Lines();
  if (Utf8 == "\n") {
    // Enter on empty text gives two lines: the empty first one and the new one.
    if (lines.empty()) lines.emplace_back();
    lines.emplace_back();
  } else if (Utf8 == "\b") {
    if (lines.empty()) return;
    std::string& last = lines.back();
    // An empty last line means the last input was a break, so the line is removed; otherwise the
    // loop steps back over continuation bytes and removes a whole character, so "é" (0xC3 0xA9)
    // erases both bytes.
    if (last.empty()) {
      lines.pop_back();
    } else {
      std::size_t i = last.size() - 1;
      while (i > 0 && (static_cast<unsigned char>(last[i]) & 0xC0) == 0x80) --i;
      last.erase(i);
    }
  } else {
    if (lines.empty()) lines.emplace_back();
    lines.back() += Utf8;
  }
  // The change handler has already marked the layout stale, so MaxTopLine below rewraps before
  // scrolling to the end.
  FLines.SetLines(lines);
  // What is typed stays in view.
  SetTopLine(MaxTopLine());
}
