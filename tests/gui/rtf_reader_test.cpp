// The RTF reader: what each control word does to the text and its format, the
// help window's whole document read into its paragraphs and runs, and input
// that is broken in every way the reader can meet, which must still give what
// could be read and never crash or hang.

#include "gui/text/rtf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "help_document.h"

namespace {

// A run's expected text and format.
struct TProbe {
  // Runs are looked up by exact text, so each probe's text must be one whole run.
  std::string Text;
  TRtfCharFormat Format;
};

// The defaults describe text with no control word applied: 24 half-points, regular, automatic
// colour (clNone) and an empty font name, which the \f7 case expects when a font number is in no
// table.
TRtfCharFormat Fmt(int halfPoints = 24, bool bold = false, TColor color = clNone, std::string font = {},
                   bool italic = false, bool underline = false) {
  TRtfCharFormat f;
  f.FontName = std::move(font);
  f.HalfPoints = halfPoints;
  f.Bold = bold;
  f.Italic = italic;
  f.Underline = underline;
  f.Color = color;
  return f;
}

// Text for failure messages; a clNone colour prints as auto.
std::string Describe(const TRtfCharFormat& f) {
  return "{font '" + f.FontName + "', " + std::to_string(f.HalfPoints) + " half-points" + (f.Bold ? ", bold" : "") +
         (f.Italic ? ", italic" : "") + (f.Underline ? ", underlined" : "") + ", colour " +
         (f.Color == clNone ? std::string("auto") : std::to_string(f.Color)) + "}";
}

// Keeps paragraph order and run order, so find_if below finds the first run with a given text.
std::vector<TRtfRun> AllRuns(const TRtfDocument& d) {
  std::vector<TRtfRun> runs;
  for (const TRtfParagraph& p : d.Paragraphs) runs.insert(runs.end(), p.Runs.begin(), p.Runs.end());
  return runs;
}

// The lead byte gives the sequence length, 1 to 4, and each following byte must match 10xxxxxx.
// Example: C3 A9 has a 110xxxxx lead, so length 2, and A9 continues it, so it passes; a lone 80
// matches no lead pattern and fails, as does C3 at the string's end.
bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// What holds for every document the reader returns, whatever its input.
void ExpectWellFormed(const TRtfDocument& d, const std::string& what) {
  for (const TRtfParagraph& p : d.Paragraphs) {
    for (std::size_t i = 0; i < p.Runs.size(); ++i) {
      EXPECT_FALSE(p.Runs[i].Text.empty()) << what << ": no empty runs";
      EXPECT_TRUE(ValidUtf8(p.Runs[i].Text)) << what << ": run text is UTF-8";
      // Neighbouring runs of equal format must have been merged by the reader, so a run ends only
      // where the format changes.
      if (i > 0) {
        EXPECT_FALSE(p.Runs[i].Format == p.Runs[i - 1].Format) << what << ": neighbours differ in format";
      }
    }
  }
  // Font names are checked too, since \'hh escapes can appear inside them.
  for (const TRtfFont& f : d.Fonts) EXPECT_TRUE(ValidUtf8(f.Name)) << what;
}

// The help document's colour table in its order, with no automatic entry in front.
const TColor kGrey = RGBColor(64, 64, 64);
const TColor kYellow = RGBColor(255, 255, 64);
const TColor kBlue = RGBColor(64, 64, 255);
const TColor kRed = RGBColor(255, 64, 64);

TEST(RtfReader, EachControlWordChangesTheTextOrItsFormat) {
  // Two fonts and a colour table that begins with the automatic entry.
  const std::string head =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fswiss\\fprq2\\fcharset0 Verdana;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
  // Body goes between head and the closing brace, so \f and \cf numbers refer to fonts f0 and f1
  // and colours 1 and 2 defined there, with colour entry 0 empty and thus automatic.
  struct Case {
    const char* What;
    std::string Body;  // between head and the closing brace
    std::vector<std::string> Paragraphs;
    std::vector<TProbe> Runs;  // runs that must be there, by exact text
  };
  // The colour table's entries 1 and 2 as the reader must return them.
  const TColor red = RGBColor(255, 0, 0), blue = RGBColor(0, 0, 255);
  const Case cases[] = {
      {"plain text in the default font", "abc", {"abc"}, {{"abc", Fmt(24, false, clNone, "Arial")}}},
      {"\\b and \\b0", "\\b B\\b0 N", {"BN"}, {{"B", Fmt(24, true, clNone, "Arial")}, {"N", Fmt(24, false, clNone, "Arial")}}},
      {"\\b1 and a nonzero parameter", "\\b1 B", {"B"}, {{"B", Fmt(24, true, clNone, "Arial")}}},
      {"\\i and \\i0", "\\i I\\i0 N", {"IN"},
       {{"I", Fmt(24, false, clNone, "Arial", true)}, {"N", Fmt(24, false, clNone, "Arial")}}},
      {"\\ul and \\ulnone", "\\ul U\\ulnone N", {"UN"},
       {{"U", Fmt(24, false, clNone, "Arial", false, true)}, {"N", Fmt(24, false, clNone, "Arial")}}},
      {"\\ul0 ends underlining", "\\ul U\\ul0 N", {"UN"}, {{"N", Fmt(24, false, clNone, "Arial")}}},
      {"\\fs in half-points", "\\fs32 Big\\fs17 Odd", {"BigOdd"},
       {{"Big", Fmt(32, false, clNone, "Arial")}, {"Odd", Fmt(17, false, clNone, "Arial")}}},
      {"\\fs without a size is 12 points", "\\fs40 a\\fs b", {"ab"}, {{"b", Fmt(24, false, clNone, "Arial")}}},
      {"\\f selects from the font table", "\\f1 V\\f0 A", {"VA"},
       {{"V", Fmt(24, false, clNone, "Verdana")}, {"A", Fmt(24, false, clNone, "Arial")}}},
      {"\\f of no table entry: the box's font", "\\f7 x", {"x"}, {{"x", Fmt()}}},
      {"\\cf selects from the colour table", "\\cf1 R\\cf2 B", {"RB"},
       {{"R", Fmt(24, false, red, "Arial")}, {"B", Fmt(24, false, blue, "Arial")}}},
      {"\\cf0 is the automatic entry here", "\\cf1 R\\cf0 A", {"RA"}, {{"A", Fmt(24, false, clNone, "Arial")}}},
      {"\\cf beyond the table: automatic", "\\cf9 x", {"x"}, {{"x", Fmt(24, false, clNone, "Arial")}}},
      {"a group restores the format", "\\b x{\\i\\cf1 y}z", {"xyz"},
       {{"x", Fmt(24, true, clNone, "Arial")}, {"y", Fmt(24, true, red, "Arial", true)}, {"z", Fmt(24, true, clNone, "Arial")}}},
      {"\\plain resets the character format", "\\b\\i\\ul\\fs40\\cf2\\f1 x\\plain y", {"xy"},
       {{"y", Fmt(24, false, clNone, "Arial")}}},
      {"\\pard keeps the character format", "\\b x\\pard y", {"xy"}, {{"xy", Fmt(24, true, clNone, "Arial")}}},
      {"\\par ends paragraphs; the last needs text", "a\\par\\par b\\par", {"a", "", "b"}, {}},
      {"a backslash before a line break is \\par", "a\\\nb", {"a", "b"}, {}},
      {"line breaks in the source are not text", "a\r\nb\nc\rd", {"abcd"}, {}},
      {"the space after a word is its delimiter", "\\b x \\b0  y", {"x  y"}, {}},
      {"\\emdash and its two spaces", "group \\emdash  the", {"group \u2014 the"}, {}},
      {"named characters", "\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~",
       {"\u2013\u2022\u2018\u2019\u201C\u201D\u00A0"}, {}},
      {"\\tab and \\line", "a\\tab b\\line c", {"a\tb\nc"}, {}},
      {"escaped backslash and braces", "\\\\ \\{x\\}", {"\\ {x}"}, {{"\\ {x}", Fmt(24, false, clNone, "Arial")}}},
      {"\\'hh in Windows-1252", "caf\\'e9 \\'80 \\'97 \\'93q\\'94", {"caf\u00E9 \u20AC \u2014 \u201Cq\u201D"}, {}},
      {"\\'hh unassigned in Windows-1252", "\\'81", {"\uFFFD"}, {}},
      {"\\u skips one fallback character", "\\u8212?x", {"\u2014x"}, {}},
      {"\\u with a negative value", "\\u-3913?", {"\uF0B7"}, {}},
      {"\\uc sets the fallback's length", "\\uc2\\u233 ab c", {"\u00E9 c"}, {}},
      {"\\uc0: no fallback", "\\uc0\\u233 e", {"\u00E9e"}, {}},
      {"a \\'hh fallback counts as one", "\\u233\\'e9x", {"\u00E9x"}, {}},
      {"a surrogate pair is one character", "\\u-10179?\\u-8704?", {"\U0001F600"}, {}},
      {"a lone surrogate shows a replacement", "\\u-10179?x", {"\uFFFDx"}, {}},
      {"a group ends the fallback", "\\uc3\\u233{}x", {"\u00E9x"}, {}},
      {"UTF-8 text passes as it is", "\xC3\xA9t\xC3\xA9 \xE2\x80\x94", {"\u00E9t\u00E9 \u2014"}, {}},
      {"other 8-bit bytes are Windows-1252", "caf\xE9 \x80", {"caf\u00E9 \u20AC"}, {}},
      {"header words change nothing", "\\viewkind4\\uc1\\pard\\lang1033\\deflang1033\\ansicpg1252 t", {"t"}, {}},
      {"unknown words are ignored", "\\foo a\\bar42 b\\baz-7 c", {"abc"}, {}},
      {"ignorable destinations", "a{\\*\\generator Writer 10.0;}b{\\*\\unknown{x}y}c", {"abc"}, {}},
      {"destinations without visible text", "a{\\generator Notes 5.1;}{\\info{\\title T}{\\author W}}{\\stylesheet{\\s0 N;}}b",
       {"ab"}, {}},
      {"\\bin data is skipped", "a\\bin3 {}xb", {"ab"}, {}},
      {"field results show, their instructions not", "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}", {"link"}, {}},
  };
  // An empty Runs list checks only the text; in the \pard case the two letters form one run "xy"
  // because \pard leaves bold on and equal neighbours are merged.
  for (const Case& c : cases) {
    TRtfDocument d = ReadRtf(head + c.Body + "}");
    EXPECT_EQ(d.Lines(), c.Paragraphs) << c.What;
    ExpectWellFormed(d, c.What);
    std::vector<TRtfRun> runs = AllRuns(d);
    for (const TProbe& p : c.Runs) {
      // ASSERT_NE returns from the whole test, so a missing run also skips the remaining cases.
      auto it = std::find_if(runs.begin(), runs.end(), [&](const TRtfRun& r) { return r.Text == p.Text; });
      ASSERT_NE(it, runs.end()) << c.What << ": a run \"" << p.Text << "\"";
      EXPECT_EQ(it->Format, p.Format) << c.What << ": \"" << p.Text << "\" is " << Describe(it->Format) << ", want "
                                      << Describe(p.Format);
    }
  }
}

TEST(RtfReader, ReadsTheFontAndColourTables) {
  // The f3 entry holds an ignorable \*\panose group and a \'ed escape in its name, f4 stands
  // without a group of its own; the second colour has out-of-range components and the last names
  // only green.
  TRtfDocument d = ReadRtf(
      "{\\rtf1{\\fonttbl{\\f0\\froman\\fcharset2 Times New Roman;}{\\f3\\fswiss{\\*\\panose 020b}Ar\\'edal;}"
      "\\f4\\fmodern Courier New;}"
      "{\\colortbl;\\red1\\green2\\blue3;\\red999\\green-5\\blue255;\\green9;}x}");
  ASSERT_EQ(d.Fonts.size(), 3u);
  EXPECT_EQ(d.Fonts[0].Number, 0);
  EXPECT_EQ(d.Fonts[0].Name, "Times New Roman");
  EXPECT_EQ(d.Fonts[0].Family, "roman");
  EXPECT_EQ(d.Fonts[0].Charset, 2);
  EXPECT_EQ(d.Fonts[1].Number, 3);
  EXPECT_EQ(d.Fonts[1].Name, "Ar\u00EDal") << "an ignorable group inside an entry, and \\'hh in a name";
  EXPECT_EQ(d.Fonts[2].Number, 4) << "entries without their own group";
  EXPECT_EQ(d.Fonts[2].Name, "Courier New");
  // Components are held to 0..255: red 999 becomes 255 and green -5 becomes 0.
  EXPECT_EQ(d.Colors, (std::vector<TColor>{clNone, RGBColor(1, 2, 3), RGBColor(255, 0, 255), RGBColor(0, 9, 0)}))
      << "an empty entry is automatic; components are clamped; a missing one is 0";
  EXPECT_EQ(d.Lines(), std::vector<std::string>{"x"});
}

TEST(RtfReader, ParagraphFormattingGoesWithTheParagraphMark) {
  // Paragraph properties stay in force across \par until \pard, and a group restores them when it
  // closes: "inner" is centred inside its group, "after group" is justified again.
  TRtfDocument d = ReadRtf(
      "{\\rtf1\\qc centred\\par\\qr right\\par\\pard plain\\par"
      "\\qj\\sb120\\sa240\\li720\\ri360\\fi-360 spaced\\par"
      "{\\qc inner\\par}after group\\par\\pard\\li99999999 huge\\par}");
  struct Want {
    std::string Text;
    TRtfAlignment Align;
    int SpaceBefore, SpaceAfter, LeftIndent, RightIndent, FirstIndent;
  };
  // "huge" sets a left indent of 99999999 twips and reads back 31680, which is 22 inches at 1440
  // twips per inch.
  const Want want[] = {
      {"centred", raCenter, 0, 0, 0, 0, 0},
      {"right", raRight, 0, 0, 0, 0, 0},
      {"plain", raLeft, 0, 0, 0, 0, 0},
      {"spaced", raJustify, 120, 240, 720, 360, -360},
      {"inner", raCenter, 120, 240, 720, 360, -360},
      {"after group", raJustify, 120, 240, 720, 360, -360},
      {"huge", raLeft, 0, 0, 31680, 0, 0},
  };
  // Seven paragraphs exactly: no empty one follows the last \par.
  ASSERT_EQ(d.Paragraphs.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const TRtfParagraph& p = d.Paragraphs[i];
    const Want& w = want[i];
    EXPECT_EQ(p.Text(), w.Text);
    EXPECT_EQ(p.Alignment, w.Align) << w.Text;
    EXPECT_EQ(p.SpaceBefore, w.SpaceBefore) << w.Text;
    EXPECT_EQ(p.SpaceAfter, w.SpaceAfter) << w.Text;
    EXPECT_EQ(p.LeftIndent, w.LeftIndent) << w.Text;
    EXPECT_EQ(p.RightIndent, w.RightIndent) << w.Text;
    EXPECT_EQ(p.FirstIndent, w.FirstIndent) << w.Text;
  }
}

TEST(RtfReader, ReadsTheHelpDocumentIntoItsParagraphsAndRuns) {
  // Title and note in 16 points; every colour of the code in its paragraph.
  THelpDocumentOptions options;  // Quorvex RX-5520 Series, multi-port, no card list
  // The expected runs below spell out the whole text, so any change in the document's wording
  // fails this test.
  TRtfDocument d = ReadRtf(HelpDocument(options));
  ExpectWellFormed(d, "help document");

  // A single font and four colours, so every run names this font and one of the four colours,
  // never the automatic one.
  ASSERT_EQ(d.Fonts.size(), 1u);
  EXPECT_EQ(d.Fonts[0].Name, "Verdana");
  EXPECT_EQ(d.Fonts[0].Family, "swiss");
  EXPECT_EQ(d.Colors, (std::vector<TColor>{kGrey, kYellow, kBlue, kRed}));

  const std::string V = "Verdana";
  const TRtfCharFormat body = Fmt(24, false, kGrey, V);
  // One inner list per paragraph; an empty list is an empty paragraph with no runs, the blank line
  // between text paragraphs.
  const std::vector<std::vector<TProbe>> want = {
      {{"Quorvex RX-5520 Series Settings Program", Fmt(32, true, kGrey, V)}},
      {},
      {{"This program will help you configure the option jumpers and settings associated with this product. You "
        "should have the product in-hand when first using this program.",
        body}},
      {},
      {{"Yellow circles", Fmt(24, true, kYellow, V)},
       {" provide information on configuring jumpers and switches.", body}},
      {},
      {{"Blue circles", Fmt(24, true, kBlue, V)},
       {" are informational only. They provide information on standard and optional features of the product family.",
        body}},
      {},
      {{"Red circles", Fmt(24, true, kRed, V)},
       {" handle calibration and types of configuration that require actually controlling the hardware device. Run "
        "this settings program again once the card is installed. Repeat the ",
        body},
       {"setup circles", Fmt(24, false, kYellow, V)},
       {" (using the same settings) to configure this program, then perform the ", body},
       {"calibration circles", Fmt(24, false, kRed, V)},
       {".", body}},
      {},
      {{"Mouse over the highlight circles to see configuration or information popups for ", body},
       {"setup", Fmt(24, false, kYellow, V)},
       {", ", body},
       {"features", Fmt(24, false, kBlue, V)},
       {", and ", body},
       {"calibration", Fmt(24, false, kRed, V)},
       {". Click a highlight circle to make its popup remain on-screen. You can have all or as many of these popups "
        "onscreen at the same time as you desire.",
        body}},
      {},
      {{"Note:", Fmt(32, true, kGrey, V)},
       {" Make sure to set the jumpers for each option group \u2014 the configuration options for each port are "
        "handled identically; this program only shows the setup once, but you need to perform this setup for each "
        "group of options on your device.",
        body}},
      {},
  };
  ASSERT_EQ(d.Paragraphs.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const TRtfParagraph& p = d.Paragraphs[i];
    // Asserting the run count keeps the loop below from indexing past a paragraph's runs.
    ASSERT_EQ(p.Runs.size(), want[i].size()) << "paragraph " << i << ": " << p.Text();
    for (std::size_t k = 0; k < want[i].size(); ++k) {
      EXPECT_EQ(p.Runs[k].Text, want[i][k].Text) << "paragraph " << i << " run " << k;
      EXPECT_EQ(p.Runs[k].Format, want[i][k].Format)
          << "paragraph " << i << " run " << k << " is " << Describe(p.Runs[k].Format);
    }
    EXPECT_EQ(p.Alignment, raLeft);
  }
  // An empty paragraph has no run to carry a size, so its height comes from EndFormat, the format
  // at its paragraph mark.
  EXPECT_EQ(d.Paragraphs[1].EndFormat.HalfPoints, 32) << "the empty line after the title is as high as the title";
  EXPECT_EQ(d.Paragraphs[3].EndFormat.HalfPoints, 24);
}

TEST(RtfReader, TheHelpDocumentsOptionsShapeItsTitleAndParagraphs) {
  // As the cases show, the third flag adds " Series" to the title, and the fourth and fifth each
  // add a paragraph and the empty one after it, 12 becoming 14 or 16.
  struct Case {
    THelpDocumentOptions Options;
    std::string Title;
    std::size_t Paragraphs;
    std::string Last;  // the last paragraph with text
  };
  const std::string mouse = "Mouse over the highlight circles";
  // An empty first field leaves the title's leading space, and the raw byte E9 in the last case
  // arrives as é, read as Windows-1252 like other 8-bit bytes in RTF text.
  const Case cases[] = {
      {{"Quorvex", "RX-5520", true, false, false}, "Quorvex RX-5520 Series Settings Program", 12, mouse},
      {{"Quorvex", "RX-5520", false, false, false}, "Quorvex RX-5520 Settings Program", 12, mouse},
      {{"", "RX-5520", false, false, false}, " RX-5520 Settings Program", 12, mouse},
      {{"Quorvex", "RX-5520", true, true, false}, "Quorvex RX-5520 Series Settings Program", 14, "Note:"},
      {{"Quorvex", "RX-5520", false, false, true}, "Quorvex RX-5520 Settings Program", 14,
       "To see a list of RX-5520 cards installed, click \"Display RX-5520 Cards Installed\" under the File menu."},
      {{"Caf\xE9", "RX-5520", false, true, true}, "Caf\u00E9 RX-5520 Settings Program", 16, "To see a list of"},
  };
  for (const Case& c : cases) {
    TRtfDocument d = ReadRtf(HelpDocument(c.Options));
    ASSERT_EQ(d.Paragraphs.size(), c.Paragraphs) << c.Title;
    EXPECT_EQ(d.Paragraphs[0].Text(), c.Title);
    EXPECT_EQ(d.Paragraphs.back().Text(), "") << c.Title;
    // The document ends with an empty paragraph, so the last one with text is second from the end;
    // only its start is compared.
    std::string last = d.Paragraphs[d.Paragraphs.size() - 2].Text();
    EXPECT_EQ(last.substr(0, c.Last.size()), c.Last) << c.Title;
  }
}

TEST(RtfReader, MalformedInputGivesWhatCouldBeRead) {
  struct Case {
    const char* What;
    std::string Rtf;
    std::vector<std::string> Paragraphs;
  };
  // Each case must still return the text before the damage. In "a\'zzb" no hex digit follows, so
  // only \' is dropped; "\bin99999999999" skips all that follows it. The NUL case passes the
  // length 14 so the string keeps its embedded zero byte.
  const Case cases[] = {
      {"empty", "", {}},
      {"group never closed", "{\\rtf1 abc", {"abc"}},
      {"nested groups never closed", "{\\rtf1{\\b abc{\\i def", {"abcdef"}},
      {"closing braces without opening ones", "}}abc}{", {"abc"}},
      {"text after the document", "{\\rtf1 a}b", {"ab"}},
      {"a lone backslash at the end", "{\\rtf1 abc\\", {"abc"}},
      {"a control word at the end", "{\\rtf1 abc\\b", {"abc"}},
      {"\\' cut off", "{\\rtf1 abc\\'4", {"abc"}},
      {"\\' with no hex", "{\\rtf1 a\\'zzb", {"azzb"}},
      {"\\u without a value", "{\\rtf1 a\\u", {"a"}},
      {"\\u at the end, fallback missing", "{\\rtf1 a\\u233", {"a\u00E9"}},
      {"a minus without digits", "{\\rtf1 \\b- x}", {"- x"}},
      {"a number too long for any parameter", "{\\rtf1\\fs99999999999999999999999 x\\b99999999999999999 y}", {"xy"}},
      {"a \\u beyond Unicode", "{\\rtf1 \\u99999999999 ?x}", {"\U0010FFFFx"}},
      {"\\bin longer than the rest", "{\\rtf1 a\\bin99999999999 bcd}", {"a"}},
      {"\\bin negative", "{\\rtf1 a\\bin-5 b}", {"ab"}},
      {"a control word of a thousand letters", "{\\rtf1 " + std::string("\\") + std::string(1000, 'q') + " x}", {"x"}},
      {"NUL and control bytes", std::string("{\\rtf1 a\0b\x01\x1F" "c}", 14), {"abc"}},
      {"a cut UTF-8 sequence", "{\\rtf1 a\xE2\x80}", {"a\u00E2\u20AC"}},
      {"a font table never closed", "{\\rtf1{\\fonttbl{\\f0 Arial", {}},
      {"a colour table without ';'", "{\\rtf1{\\colortbl\\red5}\\cf0 x}", {"x"}},
      {"deeper than the reader keeps states", std::string(100000, '{') + "x" + std::string(100000, '}') + "y", {"xy"}},
      {"very deep, never closed", std::string(1000000, '{') + "\\b x", {"x"}},
  };
  for (const Case& c : cases) {
    TRtfDocument d = ReadRtf(c.Rtf);
    EXPECT_EQ(d.Lines(), c.Paragraphs) << c.What;
    ExpectWellFormed(d, c.What);
  }
  // A huge size parameter stays a size the text engine can draw.
  TRtfDocument big = ReadRtf("{\\rtf1\\fs99999999999999999999999 x}");
  ASSERT_EQ(AllRuns(big).size(), 1u);
  EXPECT_EQ(AllRuns(big)[0].Format.HalfPoints, 3276);
  // Formats survive groups nested past the depth the reader keeps states for.
  TRtfDocument deep = ReadRtf("{\\b" + std::string(1000, '{') + "\\i x" + std::string(1000, '}') + "y}");
  ASSERT_EQ(deep.Lines(), std::vector<std::string>{"xy"});
  EXPECT_TRUE(AllRuns(deep).back().Format.Bold);
  EXPECT_FALSE(AllRuns(deep).back().Format.Italic) << "the group's italic ended with it";
}

TEST(RtfReader, ArbitraryBytesNeverBreakTheReader) {
  // Random documents built from the pieces RTF is made of, and plain noise.
  const std::vector<std::string> pieces = {
      "{", "}", "\\", "\\b", "\\b0", "\\par", "\\pard", "\\'", "\\'e9", "\\u", "\\u-", "\\u8212", "\\uc",
      "\\uc5", "\\*", "\\fonttbl", "\\colortbl", "\\red", "\\f", "\\fs", "\\cf", "\\bin", "\\bin2", "9",
      "-", " ", ";", "a", "\xE9", "\xC3", "\r\n", "\\\\", "\\{", "\\~", "\\emdash", "\\plain", "\\generator"};
  // A fixed seed makes every run build the same 3000 documents, so a failure repeats at the same
  // round number.
  std::uint32_t seed = 12345;
  auto next = [&] {
    // A 32-bit linear congruential step wrapping modulo 2^32; the shift drops the low 8 bits,
    // whose periods in such a generator are short.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string rtf;
    int n = static_cast<int>(next() % 60);
    for (int k = 0; k < n; ++k) {
      // Every third round is raw bytes 0 to 255; the others join pieces of RTF syntax, 0 to 59 per
      // document.
      if (round % 3 == 0) rtf.push_back(static_cast<char>(next() & 0xFF));
      else rtf += pieces[next() % pieces.size()];
    }
    ExpectWellFormed(ReadRtf(rtf), "round " + std::to_string(round));
    // Stops at the first failing round, so a failure is reported once instead of in every later
    // round.
    if (HasFailure()) break;
  }
}

TEST(RtfReader, Windows1252HasAUtf8FormForEveryByte) {
  struct Case {
    unsigned char Byte;
    std::string Utf8;
  };
  // 0x81 and 0x9D have no Windows-1252 character and map to U+FFFD.
  const Case cases[] = {{0x41, "A"},         {0x80, "\u20AC"}, {0x81, "\uFFFD"}, {0x8A, "\u0160"},
                        {0x9F, "\u0178"},    {0xA0, "\u00A0"}, {0xE9, "\u00E9"}, {0xFF, "\u00FF"},
                        {0x97, "\u2014"},    {0x9D, "\uFFFD"}};
  for (const Case& c : cases) EXPECT_EQ(Cp1252ToUtf8(c.Byte), c.Utf8) << int(c.Byte);
  // Every byte's result, replacement characters included, must be valid UTF-8.
  for (int b = 0; b < 256; ++b) EXPECT_TRUE(ValidUtf8(Cp1252ToUtf8(static_cast<unsigned char>(b)))) << b;
}

}  // namespace
