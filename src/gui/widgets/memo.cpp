#include "gui/widgets/memo.h"

#include <algorithm>
#include <string_view>

#include "gui/graphics/canvas.h"
#include "gui/kernel/handles.h"
#include "gui/core/utf8.h"

std::string TMemo::Text() const {
  std::string t;
  for (int i = 0; i < FLines.Count(); ++i) {
    if (i > 0) t += '\n';
    t += FLines.Strings(i);
  }
  return t;
}

void TMemo::SetAlignment(TAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  Invalidate();
}

void TMemo::FontChanged() {
  TScrollingText::FontChanged();
  FLineHeight = 0;
  FLayoutValid = false;
}

int TMemo::LineHeight() const {
  if (FLineHeight <= 0) FLineHeight = std::max(1, TFont::TextHeightOf(Font()));
  return FLineHeight;
}

void TMemo::EnsureLayout() {
  int width = TextArea().Width();
  // Unwrapped lines do not depend on the width.
  if (FLayoutValid && (width == FLayoutWidth || !WordWrap())) return;
  FWrapped.clear();
  int start = 0;
  for (const std::string& line : FLines.Lines()) {
    const std::string p = Utf8OrLatin1(line);
    WrapParagraph(p, width, start);
    for (std::size_t k = 0; k < p.size(); ++start) DecodeUtf8(p, k);
    ++start;  // the line feed
  }
  FLayoutValid = true;
  FLayoutWidth = width;
  ++FLayoutPasses;
}

namespace {

// Characters of the scripts written without spaces between words: the CJK
// ideographs, kana, their punctuation and the full-width forms.
bool IsWideCharacter(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Marks a line may not begin with, and marks a line may not end with.
bool ClosesText(char32_t c) {
  static constexpr std::u32string_view marks = U"、。，．・：；？！）」』】〕〉》｝］ー々ぁぃぅぇぉっゃゅょァィゥェォッャュョ…";
  return marks.find(c) != std::u32string_view::npos || c == ')' || c == ',' || c == '.';
}
bool OpensText(char32_t c) {
  static constexpr std::u32string_view marks = U"（「『【〔〈《｛［";
  return marks.find(c) != std::u32string_view::npos || c == '(';
}

}  // namespace

void TMemo::WrapParagraph(const std::string& P, int Width, int Start) {
  const TFont& font = Font();
  auto widthOf = [&font](std::string_view s) { return font.TextExtent(s).X; };
  if (!WordWrap() || Width <= 0 || P.empty()) {
    FWrapped.push_back({P, widthOf(P), Start});
    return;
  }
  // Characters before byte b of the paragraph.
  auto charsBefore = [&P](std::size_t b) {
    int n = 0;
    for (std::size_t k = 0; k < b; ++n) DecodeUtf8(P, k);
    return n;
  };
  // A line may end before any word that follows a space; the spaces stay at
  // the end of the line they follow and take no room there. Japanese and
  // Chinese, written without spaces, may also break between two characters,
  // but not before a closing mark or after an opening one.
  std::vector<std::size_t> breaks;
  char32_t previous = 0;
  for (std::size_t i = 0; i < P.size();) {
    const std::size_t at = i;
    const char32_t c = DecodeUtf8(P, i);
    if (i == at) ++i;
    if (at > 0) {
      const bool afterSpace = P[at] != ' ' && P[at - 1] == ' ';
      const bool betweenWide = (IsWideCharacter(c) || IsWideCharacter(previous)) && !ClosesText(c) &&
                               !OpensText(previous) && c != ' ' && previous != ' ';
      if (afterSpace || betweenWide) breaks.push_back(at);
    }
    previous = c;
  }
  breaks.push_back(P.size());
  auto piece = [&P](std::size_t s, std::size_t e) {
    while (e > s && P[e - 1] == ' ') --e;
    return std::string_view(P).substr(s, e - s);
  };

  std::size_t start = 0;
  while (start < P.size()) {
    auto first = std::upper_bound(breaks.begin(), breaks.end(), start);
    std::size_t lo = static_cast<std::size_t>(first - breaks.begin());
    std::string_view line = piece(start, breaks[lo]);
    int w = widthOf(line);
    std::size_t end = breaks[lo];
    if (w <= Width) {
      // The longest run of whole words that fits (widths grow with the run).
      std::size_t hi = breaks.size() - 1;
      while (lo < hi) {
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
      for (std::size_t i = start; i < line.size() + start;) {
        i += Utf8LeadLength(static_cast<unsigned char>(P[i]));
        cuts.push_back(std::min(i, start + line.size()));
      }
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
    FWrapped.push_back({std::string(line), w, Start + charsBefore(start)});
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

std::vector<int> TMemo::WrappedLineStarts() {
  EnsureLayout();
  std::vector<int> starts;
  starts.reserve(FWrapped.size());
  for (const TWrappedLine& w : FWrapped) starts.push_back(w.Start);
  return starts;
}

int TMemo::VisibleLineCount() const { return TextArea().Height() / LineHeight(); }

int TMemo::MaxTopLine() { return std::max(0, LineCount() - std::max(1, VisibleLineCount())); }

void TMemo::PaintText(TCanvas& c, const TRect& area) {
  int lh = LineHeight();
  int count = LineCount();
  c.SetFont(Font());
  c.Font().SetColor(ShownFontColor());
  if (!Enabled()) c.Font().SetColor(clGrayText);
  c.Brush().SetStyle(bsClear);
  const int caretLine = ReadOnly && Focused() ? CaretLine() : -1;
  for (int i = TopLine(), y = area.Top; i < count && y < area.Bottom; ++i, y += lh) {
    const TWrappedLine& line = FWrapped[static_cast<std::size_t>(i)];
    int x = area.Left;
    if (FAlignment == taCenter) x = area.Left + (area.Width() - line.Width) / 2;
    else if (FAlignment == taRightJustify) x = area.Right - line.Width;
    // The last line may show only in part.
    c.TextRect(Rect(area.Left, y, area.Right, std::min(y + lh, area.Bottom)), x, y, line.Text);
    if (i == caretLine) {
      std::size_t bytes = 0;
      for (int k = line.Start; k < CaretPos() && bytes < line.Text.size(); ++k) DecodeUtf8(line.Text, bytes);
      PaintCaret(c, x + c.TextWidth(line.Text.substr(0, bytes)), y, std::min(lh, area.Bottom - y));
    }
  }
}

void TMemo::KeyDown(int& Key, TShiftState Shift) {
  TScrollingText::KeyDown(Key, Shift);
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
  TScrollingText::KeyPress(Key);
  if (ReadOnly || Key < 0x20 || Key == 0x7F) return;
  TypeText(EncodeUtf8(Key));
}

// Editing happens at the end of the text only: characters are appended, "\n"
// starts a new line and "\b" takes back the last character or line break.
void TMemo::TypeText(const std::string& Utf8) {
  std::vector<std::string> lines = FLines.Lines();
  if (Utf8 == "\n") {
    if (lines.empty()) lines.emplace_back();
    lines.emplace_back();
  } else if (Utf8 == "\b") {
    if (lines.empty()) return;
    std::string& last = lines.back();
    if (last.empty()) {
      lines.pop_back();
    } else {
      last.erase(Utf8LastCharStart(last));
    }
  } else {
    if (lines.empty()) lines.emplace_back();
    lines.back() += Utf8;
  }
  FLines.SetLines(lines);
  // What is typed stays in view.
  SetTopLine(MaxTopLine());
}
