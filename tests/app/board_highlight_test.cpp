// The highlight circle: the ring blend pixel by pixel, the title's derived
// strings, the type's colour and strengths, the panel check between sibling
// highlights, and the paint step (one snapshot at the first paint, then a copy
// of the image the hot and popup-active state picks).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/setup_ctrls/board_highlight.h"
#include "app/setup_ctrls/board_image.h"
#include "app/setup_ctrls/radio_panel.h"
#include "app/setup_ctrls/ring_blend.h"
#include "gui/graphics/bitmap.h"
#include "gui/graphics/canvas.h"
#include "gui/controls/custom_panel.h"
#include "gui/gui_fixture.h"
#include "gui/controls/menu.h"

namespace {

using Bgra = std::array<std::uint8_t, 4>;

constexpr TColor kYellow = 0x00FFFF;

std::unique_ptr<TBitmap> Filled(int w, int h, Bgra px) {
  auto b = std::make_unique<TBitmap>(w, h);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = b->ScanLine(y);
    for (int x = 0; x < w; ++x)
      for (int i = 0; i < 4; ++i) row[x * 4 + i] = px[static_cast<std::size_t>(i)];
  }
  b->Modified();
  return b;
}

Bgra At(TBitmap& b, int x, int y) {
  const std::uint8_t* p = b.ScanLine(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// ---- The ring blend -------------------------------------------------------

TEST(RingBlend, WorkedPixelsOfA65By65SettingsHighlight) {
  // The three images of a yellow highlight: strength, white core.
  struct Image {
    const char* name;
    float strength;
    bool whiteCore;
  };
  const Image normal{"normal", 0.5f, false}, hotOrActive{"hot or active", 0.75f, false},
      hotActive{"hot and active", 1.0f, true};
  const Bgra black{0, 0, 0, 0x5A}, photo{10, 20, 30, 0x5A};
  struct Case {
    Image image;
    Bgra under;
    int col, row;
    Bgra expected;
  } cases[] = {
      // Inner disc: l = single(0.16 x 0.5), over black.
      {normal, black, 32, 32, {0, 20, 20, 0x5A}},
      // Centre line of the ring (x = -0.875, y = 0): 2.5 rounds to 2, 137.5
      // and 142.5 to the even neighbours; the white core takes the fourth byte.
      {normal, photo, 4, 32, {5, 138, 142, 0x5A}},
      {hotOrActive, photo, 4, 32, {2, 196, 199, 0x5A}},
      {hotActive, photo, 4, 32, {255, 255, 255, 0}},
      // Corners and the ellipse's own boundary (d = 1) stay as they were.
      {normal, photo, 0, 0, photo},
      {hotOrActive, photo, 64, 64, photo},
      {hotActive, photo, 0, 64, photo},
      {normal, photo, 0, 32, photo},
      {hotOrActive, photo, 64, 32, photo},
      {hotActive, photo, 32, 0, photo},
      {hotActive, photo, 32, 64, photo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.image.name) + " at " + std::to_string(c.col) + "," + std::to_string(c.row));
    auto b = Filled(65, 65, c.under);
    BlendRing(*b, 64, 64, c.image.strength, kYellow, c.image.whiteCore);
    EXPECT_EQ(At(*b, c.col, c.row), c.expected);
  }
}

TEST(RingBlend, EllipseFillsAWideRectangle) {
  // 257 x 49: the ellipse is inscribed in the whole rectangle, each axis
  // scaled on its own.
  auto image = Filled(257, 49, {0, 0, 0, 0});
  TBitmap& b = *image;
  BlendRing(b, 256, 48, 0.75f, kYellow, false);
  int left = 257, right = -1, top = 49, bottom = -1;
  for (int y = 0; y < 49; ++y)
    for (int x = 0; x < 257; ++x) {
      if (At(b, x, y) == Bgra{0, 0, 0, 0}) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  // Only the outermost rows and columns lie on or outside the ellipse.
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 255);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 47);
  // The ring's centre line (r = 0.875) crosses the middle row 16 columns in
  // from either side (0.125 x 128) and the middle column 3 rows in (0.125 x 24).
  auto brightest = [&](bool alongRow) {
    std::vector<int> at;
    int best = -1;
    for (int i = 0; i < (alongRow ? 257 : 49); ++i) {
      int g = At(b, alongRow ? i : 128, alongRow ? 24 : i)[1];
      if (g > best) at.clear(), best = g;
      if (g == best) at.push_back(i);
    }
    return at;
  };
  EXPECT_EQ(brightest(true), (std::vector<int>{16, 240}));
  EXPECT_EQ(brightest(false), (std::vector<int>{3, 45}));
  EXPECT_EQ(At(b, 16, 24), (Bgra{0, 191, 191, 0}));  // 255 x 0.75 = 191.25
}

TEST(RingBlend, AreasBelowTwoPixelsKeepThePhotograph) {
  // The blend divides by width - 1 and height - 1: an area without two pixels
  // either way has no ellipse and shows the photograph unchanged.
  const Bgra photo{10, 20, 30, 0};
  struct Case {
    int w, h, changed;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {1, 65, 0}, {65, 1, 0}, {0, 40, 0}, {2, 2, 0}, {3, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    auto image = Filled(c.w, c.h, photo);
    TBitmap& b = *image;
    BlendRing(b, c.w - 1, c.h - 1, 1.0f, kYellow, true);
    int changed = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) changed += At(b, x, y) != photo;
    EXPECT_EQ(changed, c.changed);
  }
  // An area larger than the image is refused, not written past the rows.
  auto small = Filled(10, 10, photo);
  EXPECT_THROW(BlendRing(*small, 10, 9, 1.0f, kYellow, false), EInvalidGraphic);
  EXPECT_THROW(BlendRing(*small, 9, 10, 1.0f, kYellow, false), EInvalidGraphic);
}

TEST(RingBlend, SameBitsInEveryBuild) {
  // A digest over many sizes, strengths, colours and both core modes on a
  // varied background. Every build type runs this against the same value, so
  // a build whose arithmetic differs (fused multiply-add, excess precision,
  // fast-math) fails here.
  std::uint64_t h = 1469598103934665603ull;
  const int sizes[][2] = {{65, 65}, {257, 49}, {53, 425}, {57, 33}, {105, 89}, {4, 7}};
  const float strengths[] = {0.25f, 0.5f, 0.75f, 1.0f};
  const TColor colours[] = {0x00FFFF, 0xFF0000, 0x0000FF, 0x3C7A19};
  for (auto& s : sizes) {
    for (float strength : strengths) {
      for (TColor colour : colours) {
        for (bool core : {false, true}) {
          TBitmap b(s[0], s[1]);
          for (int y = 0; y < s[1]; ++y) {
            std::uint8_t* row = b.ScanLine(y);
            for (int x = 0; x < s[0]; ++x) {
              row[x * 4 + 0] = static_cast<std::uint8_t>(x * 7 + y * 3);
              row[x * 4 + 1] = static_cast<std::uint8_t>(x * 13 ^ y * 5);
              row[x * 4 + 2] = static_cast<std::uint8_t>(255 - x - y);
              row[x * 4 + 3] = static_cast<std::uint8_t>(x + y * 11);
            }
          }
          b.Modified();
          BlendRing(b, s[0] - 1, s[1] - 1, strength, colour, core);
          for (int y = 0; y < s[1]; ++y) {
            const std::uint8_t* row = b.ScanLine(y);
            for (int i = 0; i < s[0] * 4; ++i) h = (h ^ row[i]) * 1099511628211ull;
          }
        }
      }
    }
  }
  EXPECT_EQ(h, 15852004375533794949ull);
}

// The three images of a circle blended in one pass come out as three
// separate blends do, whatever each one's strength and white core.
TEST(RingBlend, SeveralImagesInOnePassMatchOneAtATime) {
  const int sizes[][2] = {{65, 65}, {105, 89}, {2, 9}, {1, 5}};
  for (auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
    auto background = [&] {
      auto b = std::make_unique<TBitmap>(s[0], s[1]);
      for (int y = 0; y < s[1]; ++y) {
        std::uint8_t* row = b->ScanLine(y);
        for (int x = 0; x < s[0] * 4; ++x) row[x] = static_cast<std::uint8_t>(x * 31 + y * 17);
      }
      b->Modified();
      return b;
    };
    const TRingPass settings[] = {{nullptr, 0.25f, false}, {nullptr, 1.0f, true}, {nullptr, 0.5f, false}};
    std::vector<std::unique_ptr<TBitmap>> together, apart;
    std::vector<TRingPass> passes;
    for (const TRingPass& p : settings) {
      together.push_back(background());
      apart.push_back(background());
      passes.push_back({together.back().get(), p.Strength, p.WhiteCore});
      BlendRing(*apart.back(), s[0] - 1, s[1] - 1, p.Strength, 0x3C7A19, p.WhiteCore);
    }
    BlendRings(passes, s[0] - 1, s[1] - 1, 0x3C7A19);
    for (std::size_t i = 0; i < passes.size(); ++i) {
      for (int y = 0; y < s[1]; ++y) {
        EXPECT_EQ(0, std::memcmp(together[i]->ScanLine(y), apart[i]->ScanLine(y), static_cast<std::size_t>(s[0]) * 4))
            << "image " << i << ", row " << y;
      }
    }
  }
}

// ---- Title, popup caption and menu-item name ------------------------------

TEST(HighlightTitle, CaptionAndIdentifier) {
  struct Case {
    std::string title, caption, identifier;
  } cases[] = {
      {"&Pull-Up Configuration", "Pull-Up Configuration", "PullUpConfiguration"},
      {"&External Power", "External Power", "ExternalPower"},
      {"&USB Connector", "USB Connector", "USBConnector"},
      {"&Digital/Counter Connector", "Digital/Counter Connector", "DigitalCounterConnector"},
      {"LED Light", "LED Light", "LEDLight"},
      {"&VCC Level", "VCC Level", "VCCLevel"},
      // Digits and spaces only: nothing of an identifier is left.
      {"12 34", "12 34", ""},
      // An accented letter (two UTF-8 bytes) leaves the identifier only.
      {"Caf\xC3\xA9 R\xC3\xA9glage", "Caf\xC3\xA9 R\xC3\xA9glage", "CafRglage"},
      {"\xC3\x89tat", "\xC3\x89tat", "tat"},
      // Both ampersands of a doubled one go.
      {"Save && &Load", "Save  Load", "SaveLoad"},
      {"&&", "", ""},
      // Leading digits go; later digits and underscores stay; an identifier
      // is kept as it is.
      {"3D _View 2", "3D _View 2", "D_View2"},
      {"_Jumper1", "_Jumper1", "_Jumper1"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(StripAmpersands(c.title), c.caption);
    EXPECT_EQ(MakeIdentifier(c.title), c.identifier);
  }
}

// ---- The control -----------------------------------------------------------

// Opens the protected state to the tests and counts paints.
class TProbe : public TBoardHighlight {
 public:
  using TBoardHighlight::TBoardHighlight;
  using TBoardHighlight::FMouseInside;
  using TBoardHighlight::FPopupActive;
  using TBoardHighlight::FPopupCaption;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    TBoardHighlight::Paint();
  }
};

class BoardHighlightTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    Form = new TForm(App.get());
    Form->SetBounds(0, 0, 400, 300);
    Board = new TBoardImage(Form);
    Board->SetParent(Form);
    Board->SetAutoSize(false);
    Board->SetCenterOnForm(false);
    Board->SetStretch(true);
    Board->SetBounds(10, 10, 200, 150);
    SetPhotograph(RGBColor(30, 20, 10));
  }
  void SetPhotograph(TColor c) {
    TBitmap photo(200, 150);
    photo.Canvas().Brush().SetColor(c);
    photo.Canvas().FillRect(Rect(0, 0, 200, 150));
    Board->Picture().SetGraphic(&photo);
  }
  TProbe* NewHighlight(TWinControl* parent, int left, int top, int w = 65, int h = 65) {
    auto* hl = new TProbe(Form);
    hl->SetParent(parent);
    hl->SetBounds(left, top, w, h);
    return hl;
  }
  // The window's pixel at (x, y) of a control.
  TColor ScreenPixel(const TControl* c, int x, int y) {
    auto* w = WindowOf(Form);
    TPoint o = c->ClientToScreen({x, y});
    TRect cb = w->ClientBounds();
    return w->Pixel(o.X - cb.Left, o.Y - cb.Top);
  }
  TForm* Form = nullptr;
  TBoardImage* Board = nullptr;
};

TEST_F(BoardHighlightTest, NewHighlightIsAYellowSettingsRing) {
  TBoardHighlight h(nullptr);
  EXPECT_EQ(h.ClassName(), "TBoardHighlight");
  EXPECT_EQ(h.Width(), 65);
  EXPECT_EQ(h.Height(), 65);
  EXPECT_TRUE(h.ControlStyle() & csReplicatable);
  EXPECT_EQ(h.HighlightType(), htSettings);
  EXPECT_EQ(h.RingColor(), 0x00FFFF);
  EXPECT_EQ(h.NormalStrength(), 0.5f);
  EXPECT_EQ(h.HotOrActiveStrength(), 0.75f);
  EXPECT_EQ(h.HotActiveStrength(), 1.0f);
  EXPECT_TRUE(h.CreatePopup());
  EXPECT_TRUE(h.Title().empty());
  EXPECT_EQ(h.RadioPanel(), nullptr);
  EXPECT_EQ(h.MainMenu(), nullptr);
  EXPECT_FALSE(h.Rendered());
  for (const TBitmap* b : {&h.NormalBitmap(), &h.HotActiveBitmap(), &h.HotOrActiveBitmap()}) {
    EXPECT_EQ(b->PixelFormat(), pf32bit);
    EXPECT_TRUE(b->Empty());
  }

  struct Case {
    THighlightType type;
    TColor colour;
    float normal, hotOrActive, hotActive;
  } cases[] = {
      {htOptions, 0xFF0000, 0.25f, 0.5f, 1.0f},
      {htCalibration, 0x0000FF, 0.5f, 0.75f, 1.0f},
      {htSettings, 0x00FFFF, 0.5f, 0.75f, 1.0f},
  };
  for (const Case& c : cases) {
    h.SetHighlightType(c.type);
    EXPECT_EQ(h.RingColor(), c.colour) << c.type;
    EXPECT_EQ(h.NormalStrength(), c.normal) << c.type;
    EXPECT_EQ(h.HotOrActiveStrength(), c.hotOrActive) << c.type;
    EXPECT_EQ(h.HotActiveStrength(), c.hotActive) << c.type;
  }
}

TEST_F(BoardHighlightTest, SettersActOnlyOnAChange) {
  TProbe* h = NewHighlight(Board, 20, 10);
  h->SetTitle("&VCC Level");
  EXPECT_EQ(h->PopupCaption(), "VCC Level");
  EXPECT_EQ(h->MenuItemName(), "VCCLevel");
  Form->Show();
  Settle();
  const int paints = h->Paints;
  ASSERT_GE(paints, 1);

  // The same type: no repaint. Another: one.
  h->SetHighlightType(htSettings);
  Settle();
  EXPECT_EQ(h->Paints, paints);
  h->SetHighlightType(htCalibration);
  Settle();
  EXPECT_EQ(h->Paints, paints + 1);

  // The same title leaves the derived strings alone; a new one derives them
  // again. Neither repaints.
  h->FPopupCaption = "untouched";
  h->SetTitle("&VCC Level");
  EXPECT_EQ(h->PopupCaption(), "untouched");
  h->SetTitle("LED Light");
  EXPECT_EQ(h->PopupCaption(), "LED Light");
  EXPECT_EQ(h->MenuItemName(), "LEDLight");
  Settle();
  EXPECT_EQ(h->Paints, paints + 1);
}

TEST_F(BoardHighlightTest, RadioPanelIsSharedOnlyBetweenLinkedHighlights) {
  auto* pa = new TRadioPanel(Form);
  auto* pb = new TRadioPanel(Form);
  pa->SetName("PanelA");
  pb->SetName("PanelB");
  TProbe* power = NewHighlight(Board, 0, 0);
  TProbe* vcc = NewHighlight(Board, 70, 0);
  TProbe* jack = NewHighlight(Board, 0, 70);   // linked to power
  TProbe* other = NewHighlight(Board, 70, 70);  // same title, another type
  power->SetTitle("&External Power");
  jack->SetTitle("&External Power");
  other->SetTitle("&External Power");
  other->SetHighlightType(htOptions);
  vcc->SetTitle("&VCC Level");
  Form->Show();
  Settle();
  const auto windows = Desk->Windows().size();

  struct Step {
    TBoardHighlight* h;
    TRadioPanel* panel;
    TRadioPanel* expected;
  } steps[] = {
      {power, pa, pa},
      {vcc, pb, pb},
      {vcc, pa, pb},         // held by a highlight of another title: kept
      {other, pa, nullptr},  // same title, other type: not linked either
      {jack, pa, pa},        // linked: shares the panel
      {power, nullptr, nullptr},
      {vcc, pa, pb},  // still held by jack
      {vcc, pb, pb},  // its own panel again: nothing happens
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.h->Title() + " -> " + (s.panel ? s.panel->Name() : "none"));
    s.h->SetRadioPanel(s.panel);
    EXPECT_EQ(s.h->RadioPanel(), s.expected);
  }
  // Refusals at run time say nothing.
  Settle();
  EXPECT_EQ(Desk->Windows().size(), windows);

  // A freed panel leaves no dangling reference.
  delete pb;
  EXPECT_EQ(vcc->RadioPanel(), nullptr);
  EXPECT_EQ(jack->RadioPanel(), pa);
}

TEST_F(BoardHighlightTest, PaintCopiesTheImageTheStatePicks) {
  auto* menu = new TMainMenu(Form);
  Board->SetMenu(menu);
  TProbe* h = NewHighlight(Board, 20, 10);
  // A highlight outside a board image renders too, but takes no menu.
  auto* panel = new TPanel(Form);
  panel->SetParent(Form);
  panel->SetBounds(250, 10, 100, 100);
  TProbe* loose = NewHighlight(panel, 5, 5, 30, 20);
  // One pixel wide: no ellipse fits, the photograph shows unchanged.
  TProbe* thin = NewHighlight(Board, 150, 10, 1, 30);
  Form->Show();
  Settle();
  EXPECT_TRUE(thin->Rendered());
  EXPECT_EQ(ScreenPixel(thin, 0, 15), RGBColor(30, 20, 10));
  EXPECT_TRUE(h->Rendered());
  EXPECT_EQ(h->MainMenu(), menu);
  EXPECT_TRUE(loose->Rendered());
  EXPECT_EQ(loose->MainMenu(), nullptr);
  EXPECT_EQ(loose->NormalBitmap().Width(), 30);

  // The ring's centre line at (4, 32) over the photograph (blue 10, green 20, red 30).
  struct Row {
    bool hot, active;
    TColor expected;
  } rows[] = {
      {false, false, RGBColor(142, 138, 5)},
      {true, false, RGBColor(199, 196, 2)},
      {false, true, RGBColor(199, 196, 2)},
      {true, true, clWhite},
      {false, false, RGBColor(142, 138, 5)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.hot) + std::to_string(r.active));
    h->FMouseInside = r.hot;
    h->FPopupActive = r.active;
    h->Invalidate();
    Settle();
    EXPECT_EQ(ScreenPixel(h, 4, 32), r.expected);
    EXPECT_EQ(ScreenPixel(h, 0, 0), RGBColor(30, 20, 10));  // outside the ring
  }
}

TEST_F(BoardHighlightTest, ImagesAreRenderedOnceAtRunTime) {
  TProbe* h = NewHighlight(Board, 20, 10);
  Form->Show();
  Settle();
  ASSERT_EQ(ScreenPixel(h, 4, 32), RGBColor(142, 138, 5));

  // A new photograph shows around the highlight; the highlight keeps the
  // snapshot of its first paint, even outside its ring.
  SetPhotograph(clBlack);
  Settle();
  EXPECT_EQ(ScreenPixel(Board, 5, 5), clBlack);
  EXPECT_EQ(ScreenPixel(h, 0, 0), RGBColor(30, 20, 10));
  EXPECT_EQ(ScreenPixel(h, 4, 32), RGBColor(142, 138, 5));

  // So does a change of type: the colour of the first paint stays.
  h->SetHighlightType(htOptions);
  Settle();
  EXPECT_EQ(ScreenPixel(h, 4, 32), RGBColor(142, 138, 5));
  // Shown hot for the first time since, it still has the first paint's
  // photograph and ring.
  h->FMouseInside = true;
  h->Invalidate();
  Settle();
  EXPECT_EQ(ScreenPixel(h, 4, 32), RGBColor(199, 196, 2));
  EXPECT_EQ(ScreenPixel(h, 0, 0), RGBColor(30, 20, 10));
  h->FMouseInside = false;
  h->Invalidate();
  Settle();

  // A larger control copies what it has; the photograph shows beyond it.
  h->SetBounds(20, 10, 100, 80);
  Settle();
  EXPECT_EQ(h->NormalBitmap().Width(), 65);
  EXPECT_EQ(ScreenPixel(h, 4, 32), RGBColor(142, 138, 5));
  EXPECT_EQ(ScreenPixel(h, 90, 70), clBlack);
}

}  // namespace
