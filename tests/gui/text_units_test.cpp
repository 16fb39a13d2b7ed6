// The pieces a reader walks a text by, as the accessibility adaptor hands
// them out: a character, a word, a sentence, a wrapped line, a paragraph.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/core/text_units.h"

namespace {

TEST(TextUnits, EachUnitAroundAnOffset) {
  //                         0         1         2         3         4
  //                         0123456789012345678901234567890123456789012345
  const std::u32string text = U"Set the jumper. Then close it!\nNext line here";
  // Line starts: 16 follows the space after "jumper.", 31 follows the line feed, and 36 is where
  // "line" begins. The text is 45 characters long.
  const std::vector<int> lines = {0, 16, 31, 36};  // wrapped after "jumper. " and at "line "
  struct Case {
    const char* What;
    int Offset;
    TTextUnit Unit;
    TTextSpan Want;
  };
  // Spans are half-open. At offset 45 the character span is empty, {45, 45}. Offset 99 is read as
  // 45. A word takes in its trailing stop and space ("jumper. " is 8 to 16), but not a line feed,
  // while a paragraph takes in its own line feed.
  const Case cases[] = {
      {"a character", 4, TTextUnit::Char, {4, 5}},
      {"the last character", 45, TTextUnit::Char, {45, 45}},
      {"a word keeps its space", 5, TTextUnit::Word, {4, 8}},
      {"a word keeps its stop and space", 9, TTextUnit::Word, {8, 16}},
      {"a word keeps its space", 23, TTextUnit::Word, {21, 27}},
      {"a word ends before a line feed", 28, TTextUnit::Word, {27, 30}},
      {"the first sentence, with its space", 3, TTextUnit::Sentence, {0, 16}},
      {"the second sentence ends at its paragraph's end", 20, TTextUnit::Sentence, {16, 30}},
      {"a sentence without a stop is its paragraph's rest", 33, TTextUnit::Sentence, {31, 45}},
      {"a wrapped line", 20, TTextUnit::Line, {16, 31}},
      {"the last wrapped line", 40, TTextUnit::Line, {36, 45}},
      {"a paragraph keeps its line feed", 3, TTextUnit::Paragraph, {0, 31}},
      {"the last paragraph", 44, TTextUnit::Paragraph, {31, 45}},
      {"without wrapped lines a line is a paragraph", 40, TTextUnit::Line, {31, 45}},
      {"an offset past the end is the end", 99, TTextUnit::Paragraph, {31, 45}},
  };
  for (const Case& c : cases) {
    // Which line list a case gets is decided by its What text: only cases whose What contains
    // "without" are given no wrapped lines. Renaming a case can therefore change what it tests.
    const bool wrapped = std::string(c.What).find("without") == std::string::npos;
    EXPECT_EQ(TextSpanAt(text, c.Offset, c.Unit, wrapped ? lines : std::vector<int>{}), c.Want) << c.What;
  }
}

}  // namespace
