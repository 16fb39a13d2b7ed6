#include "gui/text/rtf_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>

#include "gui/core/utf8.h"

namespace {

// Deeper groups than this still nest correctly, but share their enclosing
// group's state: a pathological document cannot make the reader hold one
// state per byte.
constexpr int kMaxDepth = 256;
// A control word has at most this many letters; longer ones are read to their
// end and ignored as unknown.
constexpr std::size_t kMaxWordLength = 32;
constexpr int kMaxHalfPoints = 3276;  // 1638 points
constexpr int kMaxTwips = 31680;      // 22 inches
// Face names have at most 31 characters; a longer name is cut here. Every run
// of text carries its font's name, so an uncut name would make the document
// grow with the name's length times the number of runs.
constexpr std::size_t kMaxFontNameBytes = 255;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum TDestination {
  dText,        // the document's text
  dFontTable,   // \fonttbl
  dColorTable,  // \colortbl
  dSkip,        // a destination whose text is not shown
};

struct TParaFormat {
  TRtfAlignment Alignment = raLeft;
  int SpaceBefore = 0, SpaceAfter = 0, LeftIndent = 0, RightIndent = 0, FirstIndent = 0;
};

// What a group carries and restores when it closes.
struct TGroupState {
  TDestination Destination = dText;
  // Character formatting by table index; resolved against the tables when
  // text is added, so the order of tables and text does not matter.
  int Font = -1;   // \f number, -1: none selected
  int Color = -1;  // \cf index, -1: automatic
  int HalfPoints = 24;
  bool Bold = false, Italic = false, Underline = false;
  TParaFormat Para;
  int UnicodeSkip = 1;  // \uc: fallback characters after each \u
};

// The destinations that hold no visible text even without \*.
bool IsHiddenDestination(std::string_view w) {
  static constexpr std::array<std::string_view, 26> kHidden = {
      "info",      "stylesheet", "pict",      "object",     "header",   "headerl",  "headerr",
      "headerf",   "footer",     "footerl",   "footerr",    "footerf",  "footnote", "generator",
      "listtable", "listoverridetable", "revtbl", "rsidtbl", "filetbl", "themedata", "colorschememapping",
      "latentstyles", "datastore", "xmlnstbl", "fldinst", "nonshppict"};
  return std::find(kHidden.begin(), kHidden.end(), w) != kHidden.end();
}

class TRtfParser {
 public:
  explicit TRtfParser(std::string_view src) : S(src) {}

  TRtfDocument Run() {
    while (P < S.size()) Step();
    FlushHighSurrogate();
    FinishFontName();
    // Text after the last \par is a paragraph of its own.
    if (!Current.Runs.empty()) EndParagraph();
    return std::move(Doc);
  }

 private:
  void Step() {
    char c = S[P];
    switch (c) {
      case '{':
        ++P;
        OpenGroup();
        return;
      case '}':
        ++P;
        CloseGroup();
        return;
      case '\\':
        ++P;
        ControlSequence();
        return;
      case '\r':
      case '\n':
        ++P;  // line breaks in the source are not text
        return;
      default:
        break;
    }
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      // NOTE: an 8-bit document is in Windows-1252, but texts that this
      // program assembles are UTF-8; a well-formed UTF-8 sequence is taken as
      // one, anything else byte for byte as Windows-1252.
      std::size_t n = Utf8SequenceAt(S, P);
      if (n > 0) {
        Text(S.substr(P, n));
        P += n;
      } else {
        Text(Cp1252ToUtf8(byte));
        ++P;
      }
      return;
    }
    if (byte < 0x20 && c != '\t') {
      ++P;  // other control bytes show nothing
      return;
    }
    // Plain text goes in as one piece up to the next special byte; a fallback
    // to skip, or a table, takes it a character at a time.
    std::size_t end = P + 1;
    if (State.Destination == dText && SkipFallback == 0) {
      while (end < S.size() && IsPlainText(S[end])) ++end;
    }
    Text(S.substr(P, end - P));
    P = end;
  }

  static bool IsPlainText(char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b < 0x80 && c != '\\' && c != '{' && c != '}';
  }

  void OpenGroup() {
    SkipFallback = 0;
    if (static_cast<int>(Stack.size()) >= kMaxDepth) {
      ++Overflow;
      return;
    }
    Stack.push_back(State);
  }

  void CloseGroup() {
    SkipFallback = 0;
    if (Overflow > 0) {
      --Overflow;
      return;
    }
    // A brace without its opening one closes nothing.
    if (Stack.empty()) return;
    if (State.Destination == dFontTable) FinishFontName();
    State = Stack.back();
    Stack.pop_back();
  }

  void ControlSequence() {
    if (P >= S.size()) return;  // a lone backslash at the end
    char c = S[P];
    if (IsLetter(c)) {
      std::size_t start = P;
      while (P < S.size() && IsLetter(S[P])) ++P;
      std::string_view word = S.substr(start, P - start);
      bool hasParam = false;
      bool negative = false;
      long long value = 0;
      if (P < S.size() && (IsDigit(S[P]) || (S[P] == '-' && P + 1 < S.size() && IsDigit(S[P + 1])))) {
        hasParam = true;
        if (S[P] == '-') {
          negative = true;
          ++P;
        }
        // Digits beyond any sensible parameter saturate instead of overflowing.
        while (P < S.size() && IsDigit(S[P])) {
          value = std::min<long long>(value * 10 + (S[P] - '0'), std::numeric_limits<std::int32_t>::max());
          ++P;
        }
      }
      if (P < S.size() && S[P] == ' ') ++P;  // the delimiter belongs to the word
      int param = static_cast<int>(negative ? -value : value);
      if (word.size() > kMaxWordLength) word = {};
      Word(word, hasParam, param);
      return;
    }
    ++P;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Text(std::string_view(&S[P - 1], 1));
        return;
      case '~':
        Text("\u00A0");
        return;
      case '_':
        Text("\u2011");
        return;
      case '*':
        // An ignorable destination: its text is never shown.
        State.Destination = dSkip;
        return;
      case '\'': {
        int hi = P < S.size() ? HexValue(S[P]) : -1;
        int lo = P + 1 < S.size() ? HexValue(S[P + 1]) : -1;
        // A cut-off \'h shows nothing, its one hex digit included.
        if (hi < 0) return;
        if (lo < 0) {
          ++P;
          return;
        }
        P += 2;
        Text(Cp1252ToUtf8(static_cast<unsigned char>(hi * 16 + lo)));
        return;
      }
      case '\r':
      case '\n':
        // A backslash before a line break is a paragraph mark.
        if (ConsumeFallback()) return;
        if (State.Destination == dText) EndParagraph();
        return;
      default:
        // \- (optional hyphen), \| \: and unknown symbols show nothing, but
        // still count as a fallback character.
        ConsumeFallback();
        return;
    }
  }

  // Returns true when this token was a fallback character of \u and is skipped.
  bool ConsumeFallback() {
    if (SkipFallback <= 0) return false;
    --SkipFallback;
    return true;
  }

  static bool Toggle(bool hasParam, int param) { return !hasParam || param != 0; }

  void Word(std::string_view w, bool hasParam, int param) {
    // \bin's data is raw bytes whatever the destination.
    if (w == "bin") {
      std::size_t n = hasParam && param > 0 ? static_cast<std::size_t>(param) : 0;
      P += std::min(n, S.size() - P);
      return;
    }
    if (w == "u") {
      if (State.Destination == dText || State.Destination == dFontTable) {
        long long v = param;
        if (v < 0) v += 65536;  // a signed 16-bit value
        Unicode(static_cast<char32_t>(std::clamp<long long>(v, 0, 0x10FFFF)));
      }
      SkipFallback = State.UnicodeSkip;
      return;
    }
    if (ConsumeFallback()) return;

    if (w == "fonttbl") {
      State.Destination = dFontTable;
      return;
    }
    if (w == "colortbl") {
      State.Destination = dColorTable;
      PendingColor = {};
      return;
    }
    if (IsHiddenDestination(w)) {
      State.Destination = dSkip;
      return;
    }
    if (w == "uc") {
      State.UnicodeSkip = std::clamp(hasParam ? param : 1, 0, 16);
      return;
    }
    switch (State.Destination) {
      case dSkip: return;
      case dFontTable: FontTableWord(w, hasParam, param); return;
      case dColorTable: ColorTableWord(w, param); return;
      case dText: break;
    }

    if (w == "par") return EndParagraph();
    if (w == "pard") {
      State.Para = {};
      return;
    }
    if (w == "plain") {
      State.Font = DefaultFont;
      State.Color = -1;
      State.HalfPoints = 24;
      State.Bold = State.Italic = State.Underline = false;
      return;
    }
    if (w == "f") {
      State.Font = hasParam ? param : DefaultFont;
      return;
    }
    if (w == "deff") {
      DefaultFont = hasParam ? param : 0;
      // Text that selects no font is in the default font.
      if (State.Font < 0) State.Font = DefaultFont;
      for (TGroupState& s : Stack) {
        if (s.Font < 0) s.Font = DefaultFont;
      }
      return;
    }
    if (w == "fs") {
      State.HalfPoints = hasParam && param > 0 ? std::min(param, kMaxHalfPoints) : 24;
      return;
    }
    if (w == "cf") {
      State.Color = hasParam ? param : -1;
      return;
    }
    if (w == "b") {
      State.Bold = Toggle(hasParam, param);
      return;
    }
    if (w == "i") {
      State.Italic = Toggle(hasParam, param);
      return;
    }
    if (w == "ul" || w == "uld" || w == "uldb" || w == "uldash" || w == "ulth" || w == "ulw" || w == "ulwave") {
      State.Underline = Toggle(hasParam, param);
      return;
    }
    if (w == "ulnone") {
      State.Underline = false;
      return;
    }
    auto twips = [&] { return std::clamp(hasParam ? param : 0, -kMaxTwips, kMaxTwips); };
    if (w == "ql") State.Para.Alignment = raLeft;
    else if (w == "qc") State.Para.Alignment = raCenter;
    else if (w == "qr") State.Para.Alignment = raRight;
    else if (w == "qj") State.Para.Alignment = raJustify;
    else if (w == "sb") State.Para.SpaceBefore = std::max(0, twips());
    else if (w == "sa") State.Para.SpaceAfter = std::max(0, twips());
    else if (w == "li") State.Para.LeftIndent = twips();
    else if (w == "ri") State.Para.RightIndent = twips();
    else if (w == "fi") State.Para.FirstIndent = twips();
    else if (w == "tab") Text("\t");
    else if (w == "line") Text("\n");
    else if (w == "emdash") Text("\u2014");
    else if (w == "endash") Text("\u2013");
    else if (w == "bullet") Text("\u2022");
    else if (w == "lquote") Text("\u2018");
    else if (w == "rquote") Text("\u2019");
    else if (w == "ldblquote") Text("\u201C");
    else if (w == "rdblquote") Text("\u201D");
    else if (w == "emspace") Text("\u2003");
    else if (w == "enspace") Text("\u2002");
    // Everything else (\rtf, \ansi, \ansicpg, \deflang, \viewkind, \lang,
    // \fprq in text, and words this reader does not know) changes nothing.
  }

  void FontTableWord(std::string_view w, bool hasParam, int param) {
    if (w == "f") {
      FinishFontName();
      TRtfFont font;
      font.Number = hasParam ? param : 0;
      AddFont(font);
      return;
    }
    if (Doc.Fonts.empty()) return;
    TRtfFont& font = Doc.Fonts.back();
    static constexpr std::array<std::string_view, 8> kFamilies = {"nil",    "roman", "swiss", "modern",
                                                                  "script", "decor", "tech",  "bidi"};
    if (w.size() > 1 && w[0] == 'f') {
      std::string_view family = w.substr(1);
      if (std::find(kFamilies.begin(), kFamilies.end(), family) != kFamilies.end()) {
        font.Family = std::string(family);
        return;
      }
    }
    if (w == "fcharset") font.Charset = param;
  }

  void ColorTableWord(std::string_view w, int param) {
    int v = std::clamp(param, 0, 255);
    if (w == "red") PendingColor.R = v;
    else if (w == "green") PendingColor.G = v;
    else if (w == "blue") PendingColor.B = v;
    else return;
    PendingColor.Any = true;
  }

  // A later entry of the same number replaces an earlier one.
  void AddFont(const TRtfFont& font) {
    FontIndex[font.Number] = Doc.Fonts.size();
    Doc.Fonts.push_back(font);
    FontNameOpen = true;
    FontNameCut = false;
  }

  void FinishFontName() {
    if (!FontNameOpen || Doc.Fonts.empty()) return;
    FontNameOpen = false;
    std::string& name = Doc.Fonts.back().Name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
  }

  // Text in the current destination.
  void Text(std::string_view utf8) {
    if (ConsumeFallback()) return;
    switch (State.Destination) {
      case dSkip: return;
      case dColorTable:
        if (utf8 == ";") {
          Doc.Colors.push_back(PendingColor.Any ? RGBColor(PendingColor.R, PendingColor.G, PendingColor.B) : clNone);
          PendingColor = {};
        }
        return;
      case dFontTable:
        if (utf8 == ";") {
          FinishFontName();
          return;
        }
        if (!FontNameOpen) {
          // A name without \f: the next number.
          TRtfFont font;
          font.Number = static_cast<int>(Doc.Fonts.size());
          AddFont(font);
        }
        if (Doc.Fonts.back().Name.empty() && utf8 == " ") return;
        AppendFontName(utf8);
        return;
      case dText: break;
    }
    FlushHighSurrogate();
    AddToParagraph(utf8);
  }

  void Unicode(char32_t c) {
    if (c >= 0xD800 && c <= 0xDBFF) {
      FlushHighSurrogate();
      HighSurrogate = c;
      return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
      if (HighSurrogate != 0) {
        char32_t full = 0x10000 + ((HighSurrogate - 0xD800) << 10) + (c - 0xDC00);
        HighSurrogate = 0;
        Emit(EncodeUtf8(full));
      } else {
        Emit(EncodeUtf8(0xFFFD));
      }
      return;
    }
    if (c == 0) return;
    FlushHighSurrogate();
    Emit(EncodeUtf8(c));
  }

  // A font table's text comes a character at a time: the name ends with the
  // last whole character that fits.
  void AppendFontName(std::string_view utf8) {
    std::string& name = Doc.Fonts.back().Name;
    if (FontNameCut || name.size() + utf8.size() > kMaxFontNameBytes) {
      FontNameCut = true;
      return;
    }
    name += utf8;
  }

  // A character of \u, in the text or a font name (no fallback to consume).
  void Emit(const std::string& utf8) {
    if (State.Destination == dFontTable) {
      if (!Doc.Fonts.empty() && FontNameOpen) AppendFontName(utf8);
      return;
    }
    if (State.Destination == dText) AddToParagraph(utf8);
  }

  void FlushHighSurrogate() {
    if (HighSurrogate == 0) return;
    HighSurrogate = 0;
    if (State.Destination == dText) AddToParagraph(EncodeUtf8(0xFFFD));
  }

  TRtfCharFormat Format() const {
    TRtfCharFormat f;
    if (auto it = FontIndex.find(State.Font); it != FontIndex.end()) f.FontName = Doc.Fonts[it->second].Name;
    f.HalfPoints = State.HalfPoints;
    f.Bold = State.Bold;
    f.Italic = State.Italic;
    f.Underline = State.Underline;
    if (State.Color >= 0 && State.Color < static_cast<int>(Doc.Colors.size()))
      f.Color = Doc.Colors[static_cast<std::size_t>(State.Color)];
    return f;
  }

  void AddToParagraph(std::string_view utf8) {
    if (utf8.empty()) return;
    TRtfCharFormat f = Format();
    if (!Current.Runs.empty() && Current.Runs.back().Format == f) {
      Current.Runs.back().Text += utf8;
    } else {
      Current.Runs.push_back({std::string(utf8), std::move(f)});
    }
  }

  void EndParagraph() {
    FlushHighSurrogate();
    Current.EndFormat = Format();
    Current.Alignment = State.Para.Alignment;
    Current.SpaceBefore = State.Para.SpaceBefore;
    Current.SpaceAfter = State.Para.SpaceAfter;
    Current.LeftIndent = State.Para.LeftIndent;
    Current.RightIndent = State.Para.RightIndent;
    Current.FirstIndent = State.Para.FirstIndent;
    Doc.Paragraphs.push_back(std::move(Current));
    Current = {};
  }

  std::string_view S;
  std::size_t P = 0;
  TRtfDocument Doc;
  TRtfParagraph Current;
  TGroupState State;
  std::vector<TGroupState> Stack;
  std::map<int, std::size_t> FontIndex;  // \f number -> entry in Doc.Fonts
  int Overflow = 0;
  int DefaultFont = -1;
  int SkipFallback = 0;
  char32_t HighSurrogate = 0;
  bool FontNameOpen = false;
  bool FontNameCut = false;  // the open font's name is full
  struct {
    int R = 0, G = 0, B = 0;
    bool Any = false;
  } PendingColor;
};

}  // namespace

std::string TRtfParagraph::Text() const {
  std::string t;
  for (const TRtfRun& r : Runs) t += r.Text;
  return t;
}

std::vector<std::string> TRtfDocument::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(Paragraphs.size());
  for (const TRtfParagraph& p : Paragraphs) lines.push_back(p.Text());
  return lines;
}

TRtfDocument ReadRtf(std::string_view Rtf) { return TRtfParser(Rtf).Run(); }
