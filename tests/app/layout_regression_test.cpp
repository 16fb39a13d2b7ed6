// Layouts that once broke the layout reader, or were made to try to (deep
// nesting, numbers past their range, names and references to nothing,
// pictures that are no pictures): each is a file under
// tests/data/regress/layout/, read with the program's classes and pictures as
// the main window reads its own layout. A file named *.refused.* must give an
// ELayoutError; *.reads.* must load. The layout fuzz target starts from the
// same files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/main_form.h"
#include "gui/layout/layout_loader.h"
#include "gui/gui_fixture.h"
#include "layout_root.h"

namespace fs = std::filesystem;

namespace {

class LayoutRegression : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterAppResources();
    RegisterAppClasses();
  }
};

}  // namespace

TEST_F(LayoutRegression, EachInputLoadsOrGivesALayoutError) {
  const fs::path folder = fs::path(__FILE__).parent_path().parent_path() / "data" / "regress" / "layout";
  int seen = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    SCOPED_TRACE("layout/" + name);
    ++seen;
    const bool refused = name.find(".refused.") != std::string::npos;
    EXPECT_TRUE(refused || name.find(".reads.") != std::string::npos) << "says neither .reads. nor .refused.";
    std::ifstream in(e.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto* root = new TLayoutRoot(App.get());
    try {
      TLayoutReader(root).Load(text);
      EXPECT_FALSE(refused) << "loaded, but should be refused";
    } catch (const ELayoutError& err) {
      EXPECT_TRUE(refused) << "refused: " << err.what();
      EXPECT_GE(err.Line(), 1);
      EXPECT_GE(err.Column(), 1);
    }
    delete root;
    Settle();
  }
  EXPECT_GT(seen, 0) << "no inputs in " << folder;
}
