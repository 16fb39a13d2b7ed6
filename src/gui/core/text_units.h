#pragma once
// The pieces a reader walks a text by: a character, a word, a sentence, a
// line (as the text box wraps it) or a paragraph. Offsets count characters
// (code points). Header-only, so that the accessibility adaptor, a module
// that links nothing of the program, answers from the same rules.

#include <algorithm>
#include <string>
#include <vector>

enum class TTextUnit { Char, Word, Sentence, Line, Paragraph };

struct TTextSpan {
  int Start = 0, End = 0;
  friend bool operator==(const TTextSpan&, const TTextSpan&) = default;
};

namespace text_units {

inline bool IsWordChar(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0xC0;
}
inline bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0; }
inline bool EndsSentence(char32_t c) { return c == '.' || c == '!' || c == '?'; }

}  // namespace text_units

// The piece of Text of the given unit that holds Offset. A word or a
// sentence keeps the spaces after it, a line or a paragraph its line feed,
// as desktop toolkits hand them to screen readers. LineStarts are where the
// box's wrapped lines begin (ascending, the first 0); without them a line is
// a paragraph.
inline TTextSpan TextSpanAt(const std::u32string& Text, int Offset, TTextUnit Unit,
                            const std::vector<int>& LineStarts = {}) {
  using namespace text_units;
  const int n = static_cast<int>(Text.size());
  Offset = std::clamp(Offset, 0, n);
  auto at = [&](int i) { return Text[static_cast<std::size_t>(i)]; };
  TTextSpan s{Offset, Offset};
  switch (Unit) {
    case TTextUnit::Char:
      s.End = std::min(n, Offset + 1);
      break;
    case TTextUnit::Word:
      while (s.Start > 0 && IsWordChar(at(s.Start - 1))) --s.Start;
      while (s.End < n && IsWordChar(at(s.End))) ++s.End;
      while (s.End < n && !IsWordChar(at(s.End)) && at(s.End) != '\n') ++s.End;
      break;
    case TTextUnit::Sentence: {
      // A sentence ends after its stop and the spaces that follow, or at the
      // end of its paragraph.
      auto endFrom = [&](int i) {
        while (i < n && at(i) != '\n') {
          if (EndsSentence(at(i)) && (i + 1 == n || IsSpace(at(i + 1)) || at(i + 1) == '\n')) {
            ++i;
            while (i < n && IsSpace(at(i))) ++i;
            return i;
          }
          ++i;
        }
        return i < n ? i + 1 : n;
      };
      int start = Offset;
      while (start > 0 && at(start - 1) != '\n') --start;
      for (int e = endFrom(start); e <= Offset && e < n; e = endFrom(start)) start = e;
      s.Start = start;
      s.End = endFrom(start);
      break;
    }
    case TTextUnit::Line:
      if (!LineStarts.empty()) {
        auto next = std::upper_bound(LineStarts.begin(), LineStarts.end(), Offset);
        s.Start = next == LineStarts.begin() ? 0 : std::min(*(next - 1), n);
        s.End = next == LineStarts.end() ? n : std::min(*next, n);
        if (s.Start == s.End && s.End < n) ++s.End;
        break;
      }
      [[fallthrough]];
    case TTextUnit::Paragraph:
      while (s.Start > 0 && at(s.Start - 1) != '\n') --s.Start;
      while (s.End < n && at(s.End) != '\n') ++s.End;
      if (s.End < n) ++s.End;
      break;
  }
  return s;
}
