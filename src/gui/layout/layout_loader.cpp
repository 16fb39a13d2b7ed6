/*
 * Builds a tree of components under an existing root window from a line-based layout text. Load
 * reads the text line by line. An unindented line "Name: Class [in Parent]" creates a component
 * through the TClassRegistry factory, with the root as owner. An indented line "Prop = value" or
 * "Prop -> Method" is read by a Lexer into a TLayoutValue and passed to the setter found on the
 * component's class or its nearest registered ancestor. Setters convert values with the
 * TLayoutReader As* methods, which throw ELayoutError carrying the line, column and source text.
 * References are queued as fix-ups and resolved after the last line; then Loaded runs on the root
 * and on each created component.
 */
#include "gui/layout/layout_loader.h"

#include <cctype>

#include "gui/controls/form.h"
#include "gui/core/resources.h"
#include "gui/core/translation.h"

namespace {
// Lower-cases ASCII letters byte by byte; the cast to unsigned char keeps bytes above 127 valid
// for tolower. Property keys are stored and looked up through it, so "font.name" and "Font.Name"
// find the same setter.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Returns at most 40 characters of the line from col on, with "..." appended when cut. A col at or
// past the end gives an empty text, and ELayoutError then leaves out its "(at ...)" part.
std::string Excerpt(std::string_view line, std::size_t col) {
  std::string_view rest = col < line.size() ? line.substr(col) : std::string_view{};
  if (rest.size() > 40) return std::string(rest.substr(0, 40)) + "...";
  return std::string(rest);
}

// Reads one line of the layout with its position for messages.
class Lexer {
 public:
  // Holds only a view of the line, so the text given to Load has to outlive the lexer.
  Lexer(std::string_view line, int lineNo) : FLine(line), FNo(lineNo) {}
  void SkipSpace() {
    while (FPos < FLine.size() && (FLine[FPos] == ' ' || FLine[FPos] == '\t')) ++FPos;
  }
  // A '#' where a token could begin ends the line as a comment; inside a quoted string it is
  // ordinary text, because String consumes it.
  bool AtEnd() {
    SkipSpace();
    return FPos >= FLine.size() || FLine[FPos] == '#';
  }
  int Column() const { return static_cast<int>(FPos) + 1; }
  // The excerpt starts at the current position, so callers move FPos back to a token's start
  // before failing when the column should point at that token.
  [[noreturn]] void Fail(const std::string& msg) const { throw ELayoutError(FNo, Column(), Excerpt(FLine, FPos), msg); }
  // Does not consume anything; substr clamps at the line's end, so a shorter remainder just
  // compares unequal.
  bool Peek(std::string_view s) {
    SkipSpace();
    return FLine.substr(FPos, s.size()) == s;
  }
  void Expect(std::string_view s) {
    if (!Peek(s)) Fail("expected \"" + std::string(s) + "\"");
    FPos += s.size();
  }
  // Reads letters, digits and underscores. With allowDots, a '.' is taken only after at least one
  // character, so "Font.Name" is one name but ".Name" is not.
  std::string Ident(bool allowDots = false) {
    SkipSpace();
    std::size_t start = FPos;
    while (FPos < FLine.size()) {
      auto c = static_cast<unsigned char>(FLine[FPos]);
      if (std::isalnum(c) || c == '_' || (allowDots && c == '.' && FPos > start)) ++FPos;
      else break;
    }
    // A name that starts with a digit is rejected, and FPos goes back so the column points at its
    // start. FLine[start] is read only when at least one character was taken.
    if (FPos == start || std::isdigit(static_cast<unsigned char>(FLine[start]))) {
      FPos = start;
      Fail("expected a name");
    }
    return std::string(FLine.substr(start, FPos - start));
  }
  // Picks the kind of value from its first character: a quote, a minus or digit, an opening
  // bracket or parenthesis, or a letter or underscore. Records the line and column before reading,
  // and the raw text after.
  TLayoutValue Value() {
    SkipSpace();
    TLayoutValue v;
    v.Line = FNo;
    v.Column = Column();
    std::size_t start = FPos;
    if (FPos >= FLine.size()) Fail("expected a value");
    char c = FLine[FPos];
    if (c == '"') {
      v.Kind = TLayoutValue::vkString;
      v.Text = String();
    } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      v.Kind = TLayoutValue::vkInteger;
      bool neg = c == '-';
      if (neg) ++FPos;
      std::size_t ds = FPos;
      int base = 10;
      if (FLine.substr(FPos, 2) == "0x" || FLine.substr(FPos, 2) == "0X") {
        base = 16;
        FPos += 2;
        ds = FPos;
      }
      while (FPos < FLine.size() && std::isxdigit(static_cast<unsigned char>(FLine[FPos])) &&
             (base == 16 || std::isdigit(static_cast<unsigned char>(FLine[FPos]))))
        ++FPos;
      // A lone "-" or "0x" has no digits. At most 18 digits are allowed; 18 decimal digits always
      // fit a long long, while 18 hex digits may not, which stoll reports as out_of_range below.
      if (FPos == ds || FPos - ds > 18) {
        FPos = start;
        Fail("expected a number");
      }
      try {
        v.Int = std::stoll(std::string(FLine.substr(ds, FPos - ds)), nullptr, base);
      } catch (const std::out_of_range&) {
        FPos = start;
        Fail("number out of range");
      }
      if (neg) v.Int = -v.Int;
    } else if (c == '[' || c == '(') {
      // Square brackets give a set and parentheses a list, with comma-separated items that may
      // nest. Empty brackets give no items; a trailing comma fails because the next Value meets
      // the closing bracket.
      char close = c == '[' ? ']' : ')';
      v.Kind = c == '[' ? TLayoutValue::vkSet : TLayoutValue::vkList;
      // A bound on nesting, so that a malformed line cannot exhaust the stack.
      if (FDepth >= kMaxNesting) Fail("sets and lists nested too deeply");
      ++FDepth;
      ++FPos;
      if (!Peek(std::string(1, close))) {
        while (true) {
          v.Items.push_back(Value());
          if (Peek(",")) {
            ++FPos;
            continue;
          }
          break;
        }
      }
      Expect(std::string(1, close));
      --FDepth;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::string id = Ident();
      if (id == "resource") {
        v.Kind = TLayoutValue::vkResource;
        SkipSpace();
        if (FPos >= FLine.size() || FLine[FPos] != '"') Fail("expected the resource's name in quotes");
        v.Text = String();
      } else {
        v.Kind = TLayoutValue::vkIdent;
        v.Text = id;
      }
    } else {
      Fail("expected a value");
    }
    // Source is the raw span that was read, including the quotes of a string; error messages quote
    // it.
    v.Source = std::string(FLine.substr(start, FPos - start));
    return v;
  }

 private:
  std::string String() {
    std::size_t start = FPos;
    ++FPos;  // opening quote
    std::string out;
    while (FPos < FLine.size() && FLine[FPos] != '"') {
      char c = FLine[FPos++];
      if (c == '\\') {
        // A backslash at the very end of the line stops the loop, and the check below then reports
        // the string as not closed.
        if (FPos >= FLine.size()) break;
        char e = FLine[FPos++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          default:
            FPos -= 2;
            Fail("unknown escape in string");
        }
      } else {
        out += c;
      }
    }
    // An unclosed string is reported at the column of its opening quote.
    if (FPos >= FLine.size()) {
      FPos = start;
      Fail("string is not closed");
    }
    ++FPos;
    return out;
  }

  // Sets and lists may nest 16 deep; the check comes before each opening bracket is consumed.
  static constexpr int kMaxNesting = 16;
  std::string_view FLine;
  int FNo;
  std::size_t FPos = 0;
  int FDepth = 0;
};
}  // namespace

ELayoutError::ELayoutError(int Line, int Column, const std::string& Text, const std::string& Message)
    : Exception("Layout error at line " + std::to_string(Line) + ", column " + std::to_string(Column) + ": " +
                Message + (Text.empty() ? std::string() : " (at \"" + Text + "\")")),
      FLine(Line),
      FColumn(Column),
      FText(Text) {}

TClassRegistry& TClassRegistry::Instance() {
  static TClassRegistry r;
  return r;
}

// operator[] creates the entry when needed, so properties registered under a name before its class
// keep their setters. Registering a class again replaces its ancestor and factory but keeps its
// properties.
void TClassRegistry::RegisterClass(const std::string& Name, const std::string& Ancestor, TComponentFactory Factory) {
  auto& e = FClasses[Name];
  e.Ancestor = Ancestor;
  e.Factory = std::move(Factory);
}

// Keys are lower-cased, which makes property names case-insensitive, and a second registration of
// the same name on the same class replaces the first. A class not registered yet gets an entry
// with an empty ancestor.
void TClassRegistry::RegisterProperty(const std::string& ClassName, const std::string& Property, TPropertySetter Setter) {
  FClasses[ClassName].Properties[Lower(Property)] = std::move(Setter);
}

bool TClassRegistry::HasClass(std::string_view Name) const {
  auto it = FClasses.find(Name);
  return it != FClasses.end() && it->second.Factory;
}

// Looks in the class's own table and then in each ancestor's, so the nearest registration wins.
// Example: Font.Name on TButton is not found in TButton or TWinControl and is found in TControl.
// An unregistered class on the way gives null, and the 32-step bound stops a chain that loops.
const TPropertySetter* TClassRegistry::FindProperty(std::string_view ClassName, std::string_view Property) const {
  std::string key = Lower(Property);
  std::string cls(ClassName);
  for (int depth = 0; depth < 32 && !cls.empty(); ++depth) {
    auto it = FClasses.find(cls);
    if (it == FClasses.end()) return nullptr;
    auto p = it->second.Properties.find(key);
    if (p != it->second.Properties.end()) return &p->second;
    cls = it->second.Ancestor;
  }
  return nullptr;
}

// Null for an unknown class or one without a factory; Load checks HasClass before calling, so it
// never gets the null.
TComponent* TClassRegistry::Create(std::string_view ClassName, TComponent* Owner) const {
  auto it = FClasses.find(ClassName);
  if (it == FClasses.end() || !it->second.Factory) return nullptr;
  return it->second.Factory(Owner);
}

void TLayoutReader::Fail(const TLayoutValue& v, const std::string& Message) const {
  throw ELayoutError(v.Line, v.Column, v.Source, Message);
}

// Accepts INT32_MIN to UINT32_MAX so that hex values of up to 32 bits fit. Values above INT32_MAX
// wrap when converted to int, so 0xFFFFFFFF yields -1.
int TLayoutReader::AsInteger(const TLayoutValue& v) const {
  if (v.Kind != TLayoutValue::vkInteger) Fail(v, "expected a whole number");
  if (v.Int < INT32_MIN || v.Int > UINT32_MAX) Fail(v, "number out of range");
  return static_cast<int>(static_cast<std::int64_t>(v.Int));
}

// Only an identifier that SameText matches to True or False is accepted; a quoted "True" or the
// number 1 fails.
bool TLayoutReader::AsBoolean(const TLayoutValue& v) const {
  if (v.Kind == TLayoutValue::vkIdent) {
    if (SameText(v.Text, "True")) return true;
    if (SameText(v.Text, "False")) return false;
  }
  Fail(v, "expected True or False");
}

std::string TLayoutReader::AsString(const TLayoutValue& v) const {
  if (v.Kind != TLayoutValue::vkString) Fail(v, "expected a string in double quotes");
  return v.Text;
}

// Needs a ( ) list whose items are all quoted strings; otherwise AsString fails at that item's
// position.
std::vector<std::string> TLayoutReader::AsStrings(const TLayoutValue& v) const {
  if (v.Kind != TLayoutValue::vkList) Fail(v, "expected a list of strings in ( )");
  std::vector<std::string> r;
  for (const auto& i : v.Items) r.push_back(AsString(i));
  return r;
}

// Same as AsString, then translated with Tr; layout texts meant for the user go through here.
std::string TLayoutReader::AsText(const TLayoutValue& v) const { return Tr(AsString(v)); }

std::vector<std::string> TLayoutReader::AsTexts(const TLayoutValue& v) const {
  std::vector<std::string> r = AsStrings(v);
  for (std::string& s : r) s = Tr(s);
  return r;
}

// Returns the index of the first matching name. On failure the message lists every allowed name,
// as in "expected one of tlTop, tlCenter, tlBottom".
int TLayoutReader::AsEnum(const TLayoutValue& v, const std::vector<std::string>& Names) const {
  if (v.Kind == TLayoutValue::vkIdent) {
    for (std::size_t i = 0; i < Names.size(); ++i) {
      if (SameText(Names[i], v.Text)) return static_cast<int>(i);
    }
  }
  std::string all;
  for (const auto& n : Names) all += (all.empty() ? "" : ", ") + n;
  Fail(v, "expected one of " + all);
}

// Each item must be one of Names and sets the bit at its index: [akTop, akRight] gives 2 | 4 = 6.
// An empty set gives 0, and a repeated name changes nothing.
unsigned TLayoutReader::AsSet(const TLayoutValue& v, const std::vector<std::string>& Names) const {
  if (v.Kind != TLayoutValue::vkSet) Fail(v, "expected a set in [ ]");
  unsigned bits = 0;
  for (const auto& i : v.Items) bits |= 1u << AsEnum(i, Names);
  return bits;
}

// An integer is taken as the colour value as it stands; an identifier has to match one of the
// names in the table.
TColor TLayoutReader::AsColor(const TLayoutValue& v) const {
  static const std::vector<std::pair<std::string, TColor>> names = {
      {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
      {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
      {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
      {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
      {"clBtnFace", clBtnFace}, {"clWindow", clWindow}, {"clWindowText", clWindowText},
      {"clBtnText", clBtnText}, {"clBtnShadow", clBtnShadow}, {"clHighlight", clHighlight},
      {"clHighlightText", clHighlightText}, {"clMenu", clMenu}, {"clMenuText", clMenuText},
      {"clInfoBk", clInfoBk}, {"clInfoText", clInfoText}, {"clGrayText", clGrayText}};
  if (v.Kind == TLayoutValue::vkInteger) return static_cast<TColor>(v.Int);
  if (v.Kind == TLayoutValue::vkIdent) {
    for (auto& [n, c] : names) {
      if (SameText(n, v.Text)) return c;
    }
  }
  Fail(v, "expected a colour");
}

// An empty result from FindResource counts as no resource, so a resource with no bytes cannot be
// loaded.
std::span<const std::uint8_t> TLayoutReader::AsResource(const TLayoutValue& v) const {
  if (v.Kind != TLayoutValue::vkResource) Fail(v, "expected resource \"name\"");
  auto r = FindResource(v.Text);
  if (r.empty()) Fail(v, "no resource named " + v.Text);
  return r;
}

// Only the value's kind is checked here. The name is looked up after Load's last line, so a
// property may name a component whose entry comes later.
void TLayoutReader::AddReference(const TLayoutValue& v, std::function<void(TComponent*)> Assign) {
  if (v.Kind != TLayoutValue::vkIdent) Fail(v, "expected a component name");
  FFixups.emplace_back(v, std::move(Assign));
}

// Methods are looked up on the root, which has to be a TCustomForm; under any other root every
// event property fails.
const std::any* TLayoutReader::FindMethod(const TLayoutValue& v) const {
  if (v.Kind != TLayoutValue::vkMethod) Fail(v, "an event takes a method name after ->");
  auto* form = dynamic_cast<TCustomForm*>(FRoot);
  const std::any* m = form ? form->FindMethod(v.Text) : nullptr;
  if (!m) Fail(v, "no method named " + v.Text);
  return m;
}

// Reads the layout into FRoot, whose class the first entry has to name. Any failure throws
// ELayoutError carrying the place in the text, and components created up to that point have
// already been made with FRoot as owner.
void TLayoutReader::Load(std::string_view Text) {
  auto& reg = TClassRegistry::Instance();
  std::vector<TComponent*> created;
  TComponent* current = nullptr;
  bool rootSeen = false;
  // Everything read is marked as loading until the end, so that setters can
  // tell a layout value from a change at run time.
  FRoot->SetLoading(true);
  // Acts only when Load leaves through an exception, while done is still false: it clears the
  // loading flag on the root and on every component created so far.
  struct Unmark {
    std::vector<TComponent*>& list;
    TComponent* root;
    bool done = false;
    ~Unmark() {
      if (done) return;
      for (TComponent* c : list) c->SetLoading(false);
      root->SetLoading(false);
    }
  } unmark{created, FRoot};

  int lineNo = 0;
  std::size_t pos = 0;
  // pos may equal the size so that a last line without a newline is still read; after a final
  // newline, the empty remainder is stopped by the break below.
  while (pos <= Text.size()) {
    std::size_t end = Text.find('\n', pos);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    ++lineNo;
    Lexer lx(line, lineNo);
    // Blank and comment-only lines are skipped, and reaching the end of the text ends the loop.
    if (lx.AtEnd()) {
      if (end == Text.size()) break;
      continue;
    }
    // Indentation alone tells a property line from a component entry, so an entry has to start in
    // the first column.
    bool indented = line[0] == ' ' || line[0] == '\t';
    if (!indented) {
      // A component entry: Name: Class [in Parent]. Columns point at the
      // names themselves, not at the spaces before them.
      lx.SkipSpace();
      int nameCol = lx.Column();
      std::string name = lx.Ident();
      lx.Expect(":");
      lx.SkipSpace();
      int classCol = lx.Column();
      std::string cls = lx.Ident();
      std::string parent;
      int parentCol = 0;
      if (!lx.AtEnd()) {
        std::string kw = lx.Ident();
        if (kw != "in") lx.Fail("expected \"in\" and the parent's name");
        lx.SkipSpace();
        parentCol = lx.Column();
        parent = lx.Ident();
      }
      if (!lx.AtEnd()) lx.Fail("unexpected text after the entry");
      // The first entry names the root instead of creating a component. Its class has to equal
      // FRoot's class name exactly, and it may not have a parent.
      if (!rootSeen) {
        if (cls != FRoot->ClassName()) throw ELayoutError(lineNo, classCol, cls, "the first entry must be the window itself, of class " + std::string(FRoot->ClassName()));
        if (!parent.empty()) throw ELayoutError(lineNo, parentCol, parent, "the window has no parent");
        FRoot->SetName(name);
        current = FRoot;
        rootSeen = true;
        continue;
      }
      // HasClass is false for classes without a factory, so abstract classes are reported as
      // unknown here.
      if (!reg.HasClass(cls)) throw ELayoutError(lineNo, classCol, cls, "unknown class " + cls);
      // With no parent, or with the root's own name, the parent is the root; any other parent has
      // to be a component from an earlier entry.
      TComponent* parentComp = FRoot;
      if (!parent.empty() && !SameText(parent, FRoot->Name())) {
        parentComp = FRoot->FindComponent(parent);
        if (!parentComp) throw ELayoutError(lineNo, parentCol, parent, "unknown parent " + parent);
      }
      // Checked before anything is created, so a duplicate name creates nothing.
      if (FRoot->FindComponent(name)) throw ELayoutError(lineNo, nameCol, name, "a component named " + name + " already exists");
      // Every component is owned by the root whatever its parent is; the parent is set separately
      // below.
      TComponent* c = reg.Create(cls, FRoot);
      // Marked and listed before SetName, so that if the name is refused, the guard still clears
      // this component's loading flag.
      c->SetLoading(true);
      created.push_back(c);
      try {
        c->SetName(name);
      } catch (const EComponentError& e) {
        throw ELayoutError(lineNo, nameCol, name, e.Message());
      }
      c->SetParentComponent(parentComp);
      current = c;
      continue;
    }
    if (!current) lx.Fail("a property before the first entry");
    int propCol = lx.Column();
    // Property names may be dotted, as in Font.Style.
    std::string prop = lx.Ident(true);
    TLayoutValue value;
    // A "Prop -> Method" line gives a method value built here rather than by Value, with just the
    // method name as its source.
    if (lx.Peek("->")) {
      lx.Expect("->");
      lx.SkipSpace();
      value.Line = lineNo;
      value.Column = lx.Column();
      value.Kind = TLayoutValue::vkMethod;
      value.Text = lx.Ident();
      value.Source = value.Text;
    } else {
      lx.Expect("=");
      value = lx.Value();
    }
    if (!lx.AtEnd()) lx.Fail("unexpected text after the value");
    // The lookup starts at the component's own class name, so a property is found on that class or
    // on any registered ancestor.
    const TPropertySetter* setter = reg.FindProperty(current->ClassName(), prop);
    if (!setter) throw ELayoutError(lineNo, propCol, prop, std::string(current->ClassName()) + " has no property " + prop);
    // An ELayoutError from the reader passes through unchanged; any other std::exception from a
    // setter becomes an ELayoutError at the value's position.
    try {
      (*setter)(current, value, *this);
    } catch (const ELayoutError&) {
      throw;
    } catch (const std::exception& e) {
      throw ELayoutError(value.Line, value.Column, value.Source, e.what());
    }
  }
  if (!rootSeen) throw ELayoutError(1, 1, "", "the layout is empty");
  // References are resolved only now, so they may name components declared later; the root's own
  // name resolves to the root.
  for (auto& [v, assign] : FFixups) {
    TComponent* target = SameText(v.Text, FRoot->Name()) ? FRoot : FRoot->FindComponent(v.Text);
    if (!target) Fail(v, "unknown component " + v.Text);
    assign(target);
  }
  // Cleared so that a later Load on the same reader does not run these again.
  FFixups.clear();
  // From here on, an exception no longer sets off the guard.
  unmark.done = true;
  // Loaded runs once everything has its values, the window first.
  FRoot->Loaded();
  // Components get Loaded in the order their entries appear in the text.
  for (TComponent* c : created) c->Loaded();
}
