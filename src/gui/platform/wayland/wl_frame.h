#pragma once
// The frame a window gets from the program itself on a Wayland desktop where
// nobody else draws one: around a main window or dialog when the compositor
// draws no decorations (it offers no server-side ones), and always around a
// small tool window (the popups), which lives inside its owner's surface and
// which no compositor frames. A caption with the title and the buttons, a
// border to size the window by; drawn into the window's own pixels, around
// the client area the library paints.

#include <cstdint>
#include <string>

#include "gui/core/types.h"
#include "gui/platform/platform.h"

namespace platform::wayland {

enum class FrameStyle {
  None,     // no frame of ours: the compositor draws one, or none belongs there (menus)
  Window,   // caption with close, maximise; sizing border
  Tool,     // small caption with close only
};

// What a part of the frame does under the pointer.
enum class FramePart {
  Client,    // not the frame: the library's area
  Caption,   // drags the window
  Close,
  Maximize,
  Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight,  // sizing edges
};

struct FrameLook {
  int scale = 1;
  bool dark = false;
  bool active = true;
  bool resizable = true;
  bool maximized = false;
  FramePart hot = FramePart::Client;     // the button under the pointer
  FramePart pressed = FramePart::Client; // the button held down
  friend bool operator==(const FrameLook&, const FrameLook&) = default;
};

// The frame's thickness at this scale (library pixels).
FrameExtents FrameExtentsOf(FrameStyle style, int scale);

// What lies at x, y of a window whose whole surface (frame and client) is
// w x h pixels.
FramePart HitFrame(FrameStyle style, const FrameLook& look, int w, int h, int x, int y);

// Draws the frame into the w x h pixels (rows stride bytes apart, 32 bits,
// blue first) around the client area, which it leaves alone.
void DrawFrame(FrameStyle style, const FrameLook& look, const std::string& title, std::uint32_t* pixels, int stride,
               int w, int h);

}  // namespace platform::wayland
