// The program in each language it has a catalogue for: the catalogue loads
// as the locale asks and stands for its language; every menu and window
// keeps its access keys unique and typeable; every text of the catalogue and
// of the language's help document has its glyphs in the installed fonts;
// the help document is the language's own; option buttons and push buttons
// are wide enough for their words. And the languages without a catalogue
// (or the C locale), which stay English.

#include <gmock/gmock.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "app/language.h"
#include "app/setup_ctrls/help_form.h"
#include "app/setup_ctrls/setup_supporter.h"
#include "app/setup_ctrls/tech_form.h"
#include "app_fixture.h"
#include "gui/core/translation.h"
#include "gui/graphics/font.h"
#include "gui/text/rtf_reader.h"
#include "gui/widgets/button.h"
#include "gui/widgets/radio_button.h"

namespace {

std::vector<std::string> Languages() {
  std::vector<std::string> out;
  std::istringstream list(SETTINGS_LINGUAS);
  for (std::string l; std::getline(list, l, ',');)
    if (!l.empty()) out.push_back(l);
  return out;
}

// The locale as a desktop session in that language sets it. The C.UTF-8
// locale is always there; the language comes from LANGUAGE, which the C
// library reads whenever the messages' locale is not plain "C".
void UseLanguage(const std::string& Language, const char* Locale = "C.UTF-8") {
  setenv("LC_ALL", Locale, 1);
  setenv("LANGUAGE", Language.c_str(), 1);
  UseUserLanguage(SETTINGS_LOCALE_BUILD_DIR);
}

void BackToWritten() {
  unsetenv("LANGUAGE");
  unsetenv("LC_ALL");
  SetTranslator({}, {});
  TFont::SetTextLanguage({});
}

// Every translation in a compiled catalogue (the header's excepted).
std::vector<std::string> CatalogueTexts(const std::string& Language) {
  std::ifstream in(std::string(SETTINGS_LOCALE_BUILD_DIR) + "/" + Language + "/LC_MESSAGES/" + kTextDomain + ".mo",
                   std::ios::binary);
  const std::string mo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto word = [&](std::size_t at) {
    std::uint32_t v = 0;
    if (at + 4 <= mo.size()) std::memcpy(&v, mo.data() + at, 4);
    return v;
  };
  std::vector<std::string> out;
  if (word(0) != 0x950412deu) return out;
  const std::uint32_t count = word(8), table = word(16);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t length = word(table + 8 * i), offset = word(table + 8 * i + 4);
    if (offset + length > mo.size()) break;
    std::string text = mo.substr(offset, length);
    if (text.find("Content-Type:") != std::string::npos) continue;
    // Plural forms and alternatives are NUL-separated: each is a text.
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, '\0');) out.push_back(part);
  }
  return out;
}

// The access key of a caption ("&File" -> 'f'), or 0; "&&" is a plain "&".
char AccessKey(const std::string& Caption) {
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(Caption[i + 1])));
  }
  return 0;
}

// A group of captions shown together must not share a key, and each key
// must be a letter or digit every keyboard has.
void ExpectKeysUsable(const std::vector<std::string>& Captions, const std::string& Where) {
  std::map<char, std::string> seen;
  for (const std::string& c : Captions) {
    const char key = AccessKey(c);
    if (key == 0) continue;
    EXPECT_TRUE((key >= 'a' && key <= 'z') || (key >= '0' && key <= '9'))
        << Where << ": \"" << c << "\" has a key no keyboard layout is sure to have";
    auto [at, fresh] = seen.emplace(key, c);
    EXPECT_TRUE(fresh) << Where << ": \"" << c << "\" and \"" << at->second << "\" share the key " << key;
  }
}

void CollectCaptions(TWinControl* Parent, std::vector<std::string>& Out) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    Out.push_back(c->Caption());
    if (auto* w = dynamic_cast<TWinControl*>(c)) CollectCaptions(w, Out);
  }
}

void CheckMenu(TMenuItem* Menu, const std::string& Where) {
  std::vector<std::string> captions;
  for (int i = 0; i < Menu->Count(); ++i) {
    captions.push_back(Menu->Items(i)->Caption());
    if (Menu->Items(i)->Count() > 0)
      CheckMenu(Menu->Items(i), Where + " > " + Accessible::StripAccelerator(Menu->Items(i)->Caption()));
  }
  ExpectKeysUsable(captions, Where);
}

class LanguageTest : public MainWindowTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    UseLanguage(GetParam());
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    BackToWritten();
  }
  // The main window with everything the supporter adds at the first idle
  // moment (the installed-cards command and window, help and support).
  void StartWhole() {
    App->CreateForm(MainForm);
    MainForm->SetSup->OnGetCardString = [](TObject*, std::int32_t) { return std::string(); };
    MainForm->Show();
    Settle();
  }
  // The popup of a circle, opened by resting the pointer on it.
  TPopupForm* PopupOf(TBoardHighlight* Circle) {
    MoveOnto(Circle);
    return Circle->Popup();
  }
};

TEST_P(LanguageTest, TheCatalogueLoadsForItsLanguageAndTranslatesWhatTheProgramShows) {
  EXPECT_EQ(TranslationLanguage(), GetParam());
  for (const char* text : {"&File", "Setup", "Pulled Up", "%s configuration sheet", "Instructions for Settings utility"})
    EXPECT_NE(Tr(text), text) << text << " has no translation";
  EXPECT_EQ(Tr("a text the catalogue does not hold"), "a text the catalogue does not hold");
  StartWhole();
  EXPECT_EQ(MainForm->Caption(), Tr("Setup"));
  EXPECT_EQ(MainForm->File1->Caption(), Tr("&File"));
  EXPECT_EQ(MainForm->PullUpRadio->Caption(), Tr("Pulled Up"));
  // The card's own markings stay as the board prints them.
  EXPECT_EQ(MainForm->Label1->Caption(), "VEXT");
  // Circles that share a title are linked, and share one menu item, in
  // every language: the program compares the titles it put there itself.
  EXPECT_EQ(MainForm->PowerHighlight->Title(), MainForm->DCINHighlight->Title());
  TMenuItem* settings = nullptr;
  for (int i = 0; i < MainForm->MainMenu1->Items()->Count(); ++i)
    if (MainForm->MainMenu1->Items()->Items(i)->Caption() == Tr("&Settings"))
      settings = MainForm->MainMenu1->Items()->Items(i);
  ASSERT_NE(settings, nullptr) << "the generated Settings menu";
  EXPECT_EQ(settings->Count(), 3);
  // Its items keep the names the titles as written give them.
  EXPECT_NE(MainForm->FindComponent("PullUpConfiguration1"), nullptr);
  // The installed-cards command went into the File menu, found by its caption.
  bool command = false;
  for (int i = 0; i < MainForm->File1->Count(); ++i) command = command || MainForm->File1->Items(i)->Name() == "DisplayPCI";
  EXPECT_TRUE(command);
}

TEST_P(LanguageTest, AccessKeysAreUniqueInEveryMenuAndWindowAndTypeable) {
  StartWhole();
  CheckMenu(MainForm->MainMenu1->Items(), "the menu bar");
  // Every window the program has made, popups included.
  ASSERT_NE(PopupOf(MainForm->PullHighlight), nullptr);
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    std::vector<std::string> captions;
    CollectCaptions(f, captions);
    ExpectKeysUsable(captions, "the window " + f->Name());
  }
  // The message boxes' buttons and the print dialog's, as they are shown together.
  const std::vector<std::vector<const char*>> groups = {{"&Yes", "&No"},         {"&Yes", "&No", "Cancel"},
                                                        {"&Abort", "&Retry", "&Ignore"}, {"&Retry", "Cancel"},
                                                        {"OK", "Cancel"},        {"&Print", "Cancel"}};
  for (const auto& group : groups) {
    std::vector<std::string> captions;
    for (const char* c : group) captions.push_back(Tr(c));
    ExpectKeysUsable(captions, std::string("the buttons of ") + group[0]);
  }
}

TEST_P(LanguageTest, EveryTranslatedTextAndTheHelpDocumentHaveTheirGlyphs) {
  const std::vector<std::string> texts = CatalogueTexts(GetParam());
  ASSERT_GT(texts.size(), 100u) << "the compiled catalogue";
  // The families the program's windows, help and sheet name.
  for (const char* family : {"MS Sans Serif", "Tahoma", "Verdana"}) {
    TFont font;
    font.SetName(family);
    // (A character of the private area has a glyph in no font: the count works.)
    EXPECT_GT(font.UnknownGlyphs("\xee\x80\x80"), 0);
    for (const std::string& t : texts) EXPECT_EQ(font.UnknownGlyphs(t), 0) << family << ": " << t;
  }
  TFont help;
  help.SetName("Verdana");
  const TRtfDocument doc = ReadRtf(HelpDocument("Quorvex", "RX-5520", false, true, true));
  for (const TRtfParagraph& p : doc.Paragraphs)
    for (const TRtfRun& r : p.Runs) EXPECT_EQ(help.UnknownGlyphs(r.Text), 0) << r.Text;
}

// The help document of the language: its own words, the names in, the
// colour words in the circles' colours, the parts that depend on the card.
TEST_P(LanguageTest, TheHelpDocumentIsTheLanguagesOwnAndFollowsTheCard) {
  auto textOf = [](const std::string& rtf) {
    std::string all;
    for (const TRtfParagraph& p : ReadRtf(rtf).Paragraphs) {
      for (const TRtfRun& r : p.Runs) all += r.Text;
      all += "\n";
    }
    return all;
  };
  const std::string whole = HelpDocument("Quorvex", "RX-5520", false, true, true);
  SetTranslator({}, {});
  const std::string english = HelpDocument("Quorvex", "RX-5520", false, true, true);
  UseLanguage(GetParam());
  ASSERT_NE(whole, english);
  const TRtfDocument doc = ReadRtf(whole);
  ASSERT_FALSE(doc.Paragraphs.empty());
  std::string first;
  for (const TRtfRun& r : doc.Paragraphs[0].Runs) first += r.Text;
  EXPECT_THAT(first, ::testing::HasSubstr("Quorvex RX-5520"));
  EXPECT_EQ(whole.find('@'), std::string::npos) << "every mark of the template is replaced";
  // Yellow, blue and red words, as in English.
  std::set<TColor> colours;
  for (const TRtfParagraph& p : doc.Paragraphs)
    for (const TRtfRun& r : p.Runs) colours.insert(r.Format.Color);
  for (TColor c : {TColor(0x40FFFF), TColor(0xFF4040), TColor(0x4040FF)})
    EXPECT_TRUE(colours.count(c)) << "colour " << std::hex << c;

  const std::string text = textOf(whole);
  const std::string command = Accessible::StripAccelerator(TrFormat("Display %s Cards Installed", {"RX-5520"}));
  EXPECT_THAT(text, ::testing::HasSubstr(command)) << "the document names the menu command as the menu does";
  const std::string bare = textOf(HelpDocument("Quorvex", "RX-5520", false, false, false));
  EXPECT_EQ(bare.find(command), std::string::npos);
  EXPECT_LT(bare.size(), text.size()) << "without the note on ports and the card listing";
  EXPECT_NE(textOf(HelpDocument("Quorvex", "RX-5520", true, true, true)), text) << "a card series is named so";
  // Names go in as text, whatever they hold.
  EXPECT_THAT(textOf(HelpDocument("Q{u}\\o", "Ä-1", false, false, false)), ::testing::HasSubstr("Q{u}\\o Ä-1"));
}

TEST_P(LanguageTest, ButtonsAndOptionButtonsAreWideEnoughForTheirWords) {
  StartWhole();
  ASSERT_NE(PopupOf(MainForm->PullHighlight), nullptr);
  for (int i = 0; i < Screen->FormCount(); ++i) {
    std::vector<TControl*> stack;
    TCustomForm* f = Screen->Forms(i);
    for (int k = 0; k < f->ComponentCount(); ++k)
      if (auto* c = dynamic_cast<TControl*>(f->Components(k))) stack.push_back(c);
    for (TControl* c : stack) {
      if (!dynamic_cast<TButton*>(c) && !dynamic_cast<TRadioButton*>(c)) continue;
      EXPECT_LE(c->CaptionWidth(), c->Width()) << f->Name() << "." << c->Name() << " \"" << c->Caption() << "\"";
      if (c->Parent() != nullptr && c->Visible())
        EXPECT_LE(c->Left() + c->Width(), c->Parent()->ClientWidth())
            << f->Name() << "." << c->Name() << " reaches past its window's edge";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, LanguageTest, ::testing::ValuesIn(Languages()),
                         [](const auto& info) { return info.param; });

class WrittenLanguageTest : public MainWindowTest {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    BackToWritten();
  }
};

// A language without a catalogue, and the C locale whatever LANGUAGE says,
// get the texts as written: never another language's.
TEST_F(WrittenLanguageTest, LanguagesWithoutACatalogueAndTheCLocaleStayEnglish) {
  const std::string english = HelpDocument("Quorvex", "RX-5520", false, true, true);
  for (auto [language, locale] : {std::pair{"it", "C.UTF-8"}, std::pair{"pt_BR", "C.UTF-8"}, std::pair{"de", "C"}}) {
    UseLanguage(language, locale);
    EXPECT_EQ(TranslationLanguage(), "") << language << " in " << locale;
    EXPECT_EQ(Tr("&File"), "&File") << language << " in " << locale;
    EXPECT_EQ(HelpDocument("Quorvex", "RX-5520", false, true, true), english);
  }
  Start();
  EXPECT_EQ(MainForm->Caption(), "Setup");
  EXPECT_EQ(MainForm->ExtPowerRadio->Width(), 121) << "the layout's size, untouched";
}

TEST(TextFormat, ArgumentsGoInByPlaceOrByNumber) {
  struct Case {
    const char* Format;
    std::vector<std::string_view> Args;
    const char* Expected;
  } cases[] = {
      {"%s and %s", {"a", "b"}, "a and b"},
      {"%2$s before %1$s", {"a", "b"}, "b before a"},
      {"100%% of %s", {"it"}, "100% of it"},
      {"%s, %s", {"one"}, "one, "},
      {"%3$s", {"a"}, ""},
      {"%d stays, as does a last %", {}, "%d stays, as does a last %"},
      {"no arguments", {"unused"}, "no arguments"},
  };
  for (const Case& c : cases) {
    std::string got;
    switch (c.Args.size()) {
      case 0: got = FormatText(c.Format, {}); break;
      case 1: got = FormatText(c.Format, {c.Args[0]}); break;
      default: got = FormatText(c.Format, {c.Args[0], c.Args[1]}); break;
    }
    EXPECT_EQ(got, c.Expected) << c.Format;
  }
}

TEST(TextFormat, AnAccessKeyWrittenApartLeavesTheCaptionWithItsWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"ファイル(&F)", "ファイル"},
      {"シートを保存(&S)...", "シートを保存..."},
      {"设置 (&S)", "设置"},
      {"&File", "&File"},
      {"Size (&&) and (&)", "Size (&&) and (&)"},
      {"(&ab)", "(&ab)"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(WithoutAccessKeyGroup(in), out) << in;
  EXPECT_EQ(Accessible::StripAccelerator("プルアップ設定(&P)"), "プルアップ設定");
}

}  // namespace
