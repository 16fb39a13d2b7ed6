// The frame the program draws itself on Wayland: what lies under the
// pointer where, at scale 1 and 2, and that drawing it leaves the client
// area alone.

#include "gui/platform/wayland/wl_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::wayland::DrawFrame;
using platform::wayland::FrameExtentsOf;
using platform::wayland::FrameLook;
using platform::wayland::FramePart;
using platform::wayland::FrameStyle;
using platform::wayland::HitFrame;

struct HitCase {
  FrameStyle style;
  int scale;
  bool resizable, maximized;
  int x, y;  // in a 400 x 300 surface at scale 1, twice that at scale 2 (given at scale 1)
  FramePart want;
};

TEST(WaylandFrame, WhatLiesUnderThePointer) {
  const HitCase cases[] = {
      // A main window: caption, its buttons from the right (close, maximise),
      // the sizing edges, and the client area.
      {FrameStyle::Window, 1, true, false, 100, 15, FramePart::Caption},
      {FrameStyle::Window, 1, true, false, 390, 15, FramePart::Close},
      {FrameStyle::Window, 1, true, false, 365, 15, FramePart::Maximize},
      {FrameStyle::Window, 1, true, false, 200, 150, FramePart::Client},
      {FrameStyle::Window, 1, true, false, 1, 150, FramePart::Left},
      {FrameStyle::Window, 1, true, false, 398, 150, FramePart::Right},
      {FrameStyle::Window, 1, true, false, 200, 1, FramePart::Top},
      {FrameStyle::Window, 1, true, false, 200, 298, FramePart::Bottom},
      {FrameStyle::Window, 1, true, false, 1, 1, FramePart::TopLeft},
      {FrameStyle::Window, 1, true, false, 398, 298, FramePart::BottomRight},
      // Maximised or fixed in size: no edges to size by, and no maximise
      // button on a fixed one.
      {FrameStyle::Window, 1, true, true, 1, 150, FramePart::Caption},
      {FrameStyle::Window, 1, true, true, 200, 1, FramePart::Caption},
      {FrameStyle::Window, 1, false, false, 365, 15, FramePart::Caption},
      {FrameStyle::Window, 1, false, false, 1, 1, FramePart::Caption},
      // At scale 2 everything is twice as far in.
      {FrameStyle::Window, 2, true, false, 390, 15, FramePart::Close},
      {FrameStyle::Window, 2, true, false, 200, 150, FramePart::Client},
      {FrameStyle::Window, 2, true, false, 100, 20, FramePart::Caption},
      // A popup's small caption: close only.
      {FrameStyle::Tool, 1, true, false, 392, 10, FramePart::Close},
      {FrameStyle::Tool, 1, true, false, 370, 10, FramePart::Caption},
      {FrameStyle::Tool, 1, true, false, 200, 25, FramePart::Client},
      // No frame: everything is the client's.
      {FrameStyle::None, 1, true, false, 0, 0, FramePart::Client},
  };
  for (const HitCase& c : cases) {
    FrameLook look;
    look.scale = c.scale;
    look.resizable = c.resizable;
    look.maximized = c.maximized;
    const FramePart got = HitFrame(c.style, look, 400 * c.scale, 300 * c.scale, c.x * c.scale, c.y * c.scale);
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.want))
        << "style " << static_cast<int>(c.style) << " scale " << c.scale << " at " << c.x << "," << c.y;
  }
}

TEST(WaylandFrame, DrawingLeavesTheClientAreaAlone) {
  for (FrameStyle style : {FrameStyle::Window, FrameStyle::Tool}) {
    for (int scale : {1, 2}) {
      const int w = 300 * scale, h = 200 * scale;
      std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0x00123456u);
      FrameLook look;
      look.scale = scale;
      DrawFrame(style, look, "Pull-Up Configuration", pixels.data(), w * 4, w, h);
      const auto f = FrameExtentsOf(style, scale);
      int clientChanged = 0, frameKept = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const bool client = x >= f.left && x < w - f.right && y >= f.top && y < h - f.bottom;
          const bool same = pixels[static_cast<std::size_t>(y * w + x)] == 0x00123456u;
          if (client && !same) ++clientChanged;
          if (!client && same) ++frameKept;
        }
      }
      EXPECT_EQ(clientChanged, 0) << "style " << static_cast<int>(style) << " scale " << scale;
      EXPECT_EQ(frameKept, 0) << "style " << static_cast<int>(style) << " scale " << scale;
    }
  }
}

}  // namespace
