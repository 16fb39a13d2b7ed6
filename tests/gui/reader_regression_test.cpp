// The inputs that once broke a reader, or were made to try to (truncated
// files, huge declared sizes, deep nesting, counts past the data): each is a
// file under tests/data/regress/<reader>/, read here by its reader. A file
// named *.refused.* must give the library's clean error and leave the object
// as it was; *.reads.* must read, and what it gives must be whole. The fuzz
// targets under fuzz/ start from the same files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gui/graphics/bitmap.h"
#include "gui/graphics/icon.h"
#include "gui/graphics/jpeg_image.h"
#include "gui/text/rtf_reader.h"

namespace fs = std::filesystem;

namespace {

fs::path RegressFolder(const std::string& reader) {
  return fs::path(__FILE__).parent_path().parent_path() / "data" / "regress" / reader;
}

std::vector<std::uint8_t> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TInput {
  std::string Name;
  std::vector<std::uint8_t> Bytes;
  bool Refused;  // by its name
};

std::vector<TInput> Inputs(const std::string& reader) {
  std::vector<TInput> r;
  for (const auto& e : fs::directory_iterator(RegressFolder(reader))) {
    const std::string name = e.path().filename().string();
    const bool refused = name.find(".refused.") != std::string::npos;
    EXPECT_TRUE(refused || name.find(".reads.") != std::string::npos) << name << " says neither .reads. nor .refused.";
    r.push_back({name, ReadFile(e.path()), refused});
  }
  EXPECT_FALSE(r.empty()) << "no inputs in " << RegressFolder(reader);
  return r;
}

// Loads each input into a fresh graphic that already holds a picture (Before),
// so that a refusal can be seen to leave it as it was.
template <class TGraphicKind>
void CheckPictureReader(const std::string& reader, const std::function<void(TGraphicKind&)>& Before) {
  for (const TInput& in : Inputs(reader)) {
    SCOPED_TRACE(reader + "/" + in.Name);
    TGraphicKind g;
    Before(g);
    const int w = g.Width(), h = g.Height();
    try {
      g.LoadFromBytes(in.Bytes);
      EXPECT_FALSE(in.Refused) << "read, but should be refused";
      EXPECT_GT(g.Width(), 0);
      EXPECT_GT(g.Height(), 0);
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(in.Refused) << "refused: " << e.what();
      EXPECT_EQ(g.Width(), w);
      EXPECT_EQ(g.Height(), h);
    } catch (const EOutOfResources& e) {
      EXPECT_TRUE(in.Refused) << "refused: " << e.what();
    }
  }
}

std::vector<std::uint8_t> AssetBytes(const char* name) {
  return ReadFile(fs::path(__FILE__).parent_path().parent_path().parent_path() / "assets" / name);
}

}  // namespace

TEST(ReaderRegression, JpegInputs) {
  const auto photo = AssetBytes("board.jpg");
  CheckPictureReader<TJPEGImage>("jpeg", [&](TJPEGImage& g) { g.LoadFromBytes(photo); });
}

TEST(ReaderRegression, DibInputs) {
  CheckPictureReader<TBitmap>("dib", [](TBitmap& g) { g.SetSize(3, 2); });
}

TEST(ReaderRegression, IcoInputs) {
  const auto icon = AssetBytes("settings.ico");
  CheckPictureReader<TIcon>("ico", [&](TIcon& g) { g.LoadFromBytes(icon); });
}

// The rich-text reader never refuses; what it gives keeps the promises of its
// header, and a font's name stays short however long the document spells it.
TEST(ReaderRegression, RtfInputs) {
  for (const TInput& in : Inputs("rtf")) {
    SCOPED_TRACE("rtf/" + in.Name);
    EXPECT_FALSE(in.Refused) << "the rich-text reader refuses nothing";
    const TRtfDocument doc = ReadRtf(std::string_view(reinterpret_cast<const char*>(in.Bytes.data()), in.Bytes.size()));
    for (const TRtfFont& f : doc.Fonts) EXPECT_LE(f.Name.size(), 255u);
    for (const TRtfParagraph& p : doc.Paragraphs) {
      for (std::size_t i = 0; i < p.Runs.size(); ++i) {
        EXPECT_FALSE(p.Runs[i].Text.empty());
        if (i > 0) {
          EXPECT_FALSE(p.Runs[i].Format == p.Runs[i - 1].Format);
        }
        EXPECT_LE(p.Runs[i].Format.FontName.size(), 255u);
      }
    }
  }
}

// A colour mask as wide as the pixel: white stays white instead of wrapping
// round to black.
TEST(ReaderRegression, ADibMaskOf32BitsScalesItsFullValueToWhite) {
  TBitmap b;
  b.LoadFromBytes(ReadFile(RegressFolder("dib") / "masks-of-32-bits.reads.bmp"));
  ASSERT_EQ(b.Width(), 1);
  const std::uint8_t* p = b.ScanLine(0);
  EXPECT_EQ(p[0], 0xFF);
  EXPECT_EQ(p[1], 0xFF);
  EXPECT_EQ(p[2], 0xFF);
}

// A long font name is cut at a character's end, never inside one.
TEST(ReaderRegression, ACutFontNameEndsWithAWholeCharacter) {
  const TRtfDocument doc = ReadRtf("{\\rtf1{\\fonttbl{\\f0 " + std::string(254, 'N') + "\\u8364?N;}}\\f0 x}");
  ASSERT_EQ(doc.Fonts.size(), 1u);
  EXPECT_EQ(doc.Fonts[0].Name, std::string(254, 'N'));
  ASSERT_EQ(doc.Paragraphs.size(), 1u);
  EXPECT_EQ(doc.Paragraphs[0].Runs.at(0).Format.FontName, doc.Fonts[0].Name);
}
