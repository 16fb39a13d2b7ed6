// The configuration sheet: what it reads from the main window, that it is
// drawn in the light look whatever the screen shows, and where Save puts it
// without a portal (the documents folder, names never reused, files never
// half written).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/config_sheet.h"
#include "app/sheet_commands.h"
#include "app_fixture.h"
#include "gui/core/color_scheme.h"

namespace {

class ConfigSheetTest : public MainWindowTest {};

TEST_F(ConfigSheetTest, TheSheetReadsTheCirclesInTheMenusOrderAndEachJumperAsItIsSet) {
  Start();
  TSheetContent sheet = ReadSheet(*MainForm);
  EXPECT_EQ(sheet.CardName, "RX-5520");
  EXPECT_EQ(sheet.PhotoResource, "board@2x.jpg");
  struct Row {
    const char* Caption;
    THighlightType Kind;
    std::size_t Circles;
    const char* Setting;  // "" for no jumper
  };
  // Settings first, then the options: linked circles (the power jack and its
  // jumper) are one row.
  const Row want[] = {
      {"Pull-Up Configuration", htSettings, 1, "Pulled Up"},
      {"External Power", htSettings, 2, "USB Bus Powered"},
      {"VCC Level", htSettings, 1, "5 Volt VCC"},
      {"USB Connector", htOptions, 1, ""},
      {"Digital/Counter Connector", htOptions, 1, ""},
      {"LED Light", htOptions, 1, ""},
  };
  ASSERT_EQ(sheet.Rows.size(), std::size(want));
  for (std::size_t i = 0; i < sheet.Rows.size(); ++i) {
    const TSheetRow& r = sheet.Rows[i];
    SCOPED_TRACE(r.Caption);
    EXPECT_EQ(r.Number, static_cast<int>(i + 1));
    EXPECT_EQ(r.Caption, want[i].Caption);
    EXPECT_EQ(r.Kind, want[i].Kind);
    EXPECT_EQ(r.Circles.size(), want[i].Circles);
    EXPECT_EQ(r.IsJumper, *want[i].Setting != '\0');
    EXPECT_EQ(r.Setting, want[i].Setting);
    EXPECT_FALSE(r.Explanation.empty());
    for (const TSheetRow::TArea& a : r.Circles) {
      EXPECT_GE(a.Left, 0.0);
      EXPECT_LT(a.Left, a.Right);
      EXPECT_LE(a.Right, 1.0);
      EXPECT_GE(a.Top, 0.0);
      EXPECT_LT(a.Top, a.Bottom);
      EXPECT_LE(a.Bottom, 1.0);
    }
  }
  // The pull-up circle's place in the photograph (272, 0, 257 x 49 of 600 x 500).
  EXPECT_NEAR(sheet.Rows[0].Circles[0].Left, 272 / 600.0, 1e-9);
  EXPECT_NEAR(sheet.Rows[0].Circles[0].Bottom, 49 / 500.0, 1e-9);
  EXPECT_EQ(sheet.Rows[0].Explanation, MainForm->PullPanel->FirstParagraph());
  // The pull-up drawing as the popup shows it: half a turn, its pin names beside it.
  const TSheetJumper& pull = sheet.Rows[0].Jumper;
  EXPECT_EQ(pull.QuarterTurns, 2);
  EXPECT_EQ(pull.UprightWidth, 43);
  EXPECT_EQ(pull.UprightHeight, 18);
  EXPECT_EQ(pull.Look.State, jsLeft);
  std::vector<std::string> labels;
  for (const TSheetLabel& l : pull.Labels) labels.push_back(l.Text);
  EXPECT_EQ(labels, (std::vector<std::string>{"PU", "PD", "PORT X"}));

  // A circle that lit up comes to the front of the board: the rows keep
  // their order and numbers.
  MainForm->PullHighlight->BringToFront();
  {
    const TSheetContent again = ReadSheet(*MainForm);
    ASSERT_EQ(again.Rows.size(), std::size(want));
    for (std::size_t i = 0; i < again.Rows.size(); ++i) EXPECT_EQ(again.Rows[i].Caption, want[i].Caption);
  }

  // What the user chose since: the sheet follows.
  MainForm->PullDownRadio->SetChecked(true);
  MainForm->VCCJumper->Click();
  sheet = ReadSheet(*MainForm);
  EXPECT_EQ(sheet.Rows[0].Setting, "Pulled Down");
  EXPECT_EQ(sheet.Rows[0].Jumper.Look.State, jsRight);
  EXPECT_EQ(sheet.Rows[2].Setting, "3.3 Volt VCC");
  EXPECT_EQ(sheet.Rows[2].Jumper.Look.State, jsLeft);
}

TEST_F(ConfigSheetTest, TheSheetIsDrawnInTheLightLookWhateverTheScreenShows) {
  Start();
  const TSheetContent sheet = ReadSheet(*MainForm);
  const std::string light = RenderSheet(sheet, TPageFormat::Png, A4Paper());
  for (TColorScheme s : {TColorScheme::Dark, TColorScheme::HighContrastDark}) {
    SetColorScheme(s);
    const std::string shown = RenderSheet(sheet, TPageFormat::Png, A4Paper());
    EXPECT_TRUE(shown == light) << "scheme " << static_cast<int>(s);
    EXPECT_EQ(ColorScheme(), s) << "the screen's scheme comes back";
  }
  SetColorScheme(TColorScheme::Light);
}

// A folder of the test's own, with HOME and XDG_CONFIG_HOME in it.
class SaveFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/sheet-folder-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    Root = name;
    Home = Root + "/home";
    Config = Home + "/.config";
    mkdir(Home.c_str(), 0755);
    mkdir(Config.c_str(), 0755);
    SavedHome = Env("HOME");
    SavedConfig = Env("XDG_CONFIG_HOME");
    setenv("HOME", Home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  }
  void TearDown() override {
    Restore("HOME", SavedHome);
    Restore("XDG_CONFIG_HOME", SavedConfig);
    EXPECT_EQ(std::system(("rm -rf '" + Root + "'").c_str()), 0);
  }
  static std::optional<std::string> Env(const char* n) {
    const char* v = std::getenv(n);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void Restore(const char* n, const std::optional<std::string>& v) {
    if (v) setenv(n, v->c_str(), 1);
    else unsetenv(n);
  }
  void UserDirs(const std::string& text) { std::ofstream(Config + "/user-dirs.dirs") << text; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool IsDir(const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  std::string Root, Home, Config;
  std::optional<std::string> SavedHome, SavedConfig;
};

TEST_F(SaveFolderTest, TheDocumentsFolderIsUserDirsOrHome) {
  const std::string abs = Root + "/elsewhere/papers";
  struct Case {
    std::string File;  // user-dirs.dirs, or "-" for none
    std::string Want;
  };
  const Case cases[] = {
      {"-", Home},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", Home},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", Home + "/Documents"},
      {"# comment\n  XDG_DOCUMENTS_DIR=\"$HOME/My\\\"Papers\\\"/\"\n", Home + "/My\"Papers\""},
      {"XDG_DOCUMENTS_DIR=\"" + abs + "\"\n", abs},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", Home},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n", Home},  // not $HOME: not a path
      {"XDG_DOCUMENTS_DIR=\"Documents\"\n", Home},  // relative: not a path
      {"#XDG_DOCUMENTS_DIR=\"/nowhere\"\n", Home},
      {"XDG_DOCUMENTS_DIR=\"$HOME/notes.txt\"\n", Home},  // a file, not a folder
  };
  std::ofstream(Home + "/notes.txt") << "x";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    unlink((Config + "/user-dirs.dirs").c_str());
    if (c.File != "-") UserDirs(c.File);
    EXPECT_EQ(DocumentsFolder(), c.Want);
    // A folder that is named is made when it is missing.
    EXPECT_TRUE(IsDir(c.Want));
  }
}

TEST_F(SaveFolderTest, ANameIsNeverReusedAndAFileNeverHalfWritten) {
  EXPECT_EQ(FreeFileName(Home, "RX-5520 settings", ".pdf"), Home + "/RX-5520 settings.pdf");
  ASSERT_FALSE(WriteFileSafely(Home + "/RX-5520 settings.pdf", "first", false));
  EXPECT_EQ(FreeFileName(Home, "RX-5520 settings", ".pdf"), Home + "/RX-5520 settings (2).pdf");
  ASSERT_FALSE(WriteFileSafely(Home + "/RX-5520 settings (2).pdf", "second", false));
  EXPECT_EQ(FreeFileName(Home, "RX-5520 settings", ".pdf"), Home + "/RX-5520 settings (3).pdf");

  // Without replacing, a name that is taken stays as it was.
  const auto taken = WriteFileSafely(Home + "/RX-5520 settings.pdf", "other", false);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, std::strerror(EEXIST));
  EXPECT_EQ(Read(Home + "/RX-5520 settings.pdf"), "first");
  // Replacing: the new content, whole.
  EXPECT_FALSE(WriteFileSafely(Home + "/RX-5520 settings.pdf", "replaced", true));
  EXPECT_EQ(Read(Home + "/RX-5520 settings.pdf"), "replaced");
  // A folder that is not there: an error, and nothing anywhere.
  const auto missing = WriteFileSafely(Home + "/none/sheet.pdf", "x", true);
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, std::strerror(ENOENT));
  // No temporary file is left in the folder.
  std::string listing;
  FILE* ls = popen(("ls -A '" + Home + "'").c_str(), "r");
  char line[256];
  while (fgets(line, sizeof line, ls)) listing += line;
  pclose(ls);
  EXPECT_EQ(listing, ".config\nRX-5520 settings (2).pdf\nRX-5520 settings.pdf\n");
}

}  // namespace
