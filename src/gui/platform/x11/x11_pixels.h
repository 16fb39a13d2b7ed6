#pragma once
// A window's pixels on their way to the X server: memory the library paints
// into, and the requests that carry a rectangle of it to the window. Where
// the server shares memory with us (MIT-SHM), it reads the pixels straight
// out of that memory; where it cannot (a display on another machine), they
// go over the connection in bands. Either way the memory is the only copy of
// a window's pixels on our side, and a window holds none until it is first
// painted.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>

#include "gui/core/types.h"

namespace platform::x11 {

class Connection;

class PixelStore {
 public:
  explicit PixelStore(Connection& c);

  // One window's memory: w x h pixels of 32 bits (blue, green, red, a fourth
  // byte), rows w * 4 bytes apart.
  struct Memory {
    std::uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    std::size_t bytes = 0;
    std::uint32_t segment = 0;  // the server's name for it, when shared
    // A request that reads it is on its way; the answer to `fence` says it
    // has been carried out.
    bool reading = false;
    xcb_get_input_focus_cookie_t fence{};
    // Where memory given back lay: the library may still hold its address,
    // and new memory must not come back there looking like the old frame.
    // Address space alone, no memory behind it, until new memory is made.
    void* hole = nullptr;
    std::size_t holeBytes = 0;
    int Stride() const { return w * 4; }
  };

  // New memory of that size in place of the old (which is given back), or
  // false when none can be had.
  bool Make(Memory& m, int w, int h);
  // Gives the memory back; the server forgets its share of it. Kept, its
  // address stays taken until new memory is made (a hidden window's).
  void Free(Memory& m, bool keepAddress = false);
  // Waits until the server has read what was last sent out of the memory,
  // before it is written again.
  void Settle(Memory& m);
  // Puts rectangle r of the memory at the same place in the window.
  void Put(xcb_window_t window, xcb_gcontext_t gc, Memory& m, const TRect& r);
  // Puts pixels (rows `stride` bytes apart, the first one r's top-left) at r
  // in the window, over the connection.
  void PutOver(xcb_window_t window, xcb_gcontext_t gc, const std::uint32_t* first, int stride, const TRect& r);

  // Bands: a window painted a band of rows at a time borrows the memory of
  // one band, and puts it on the screen before the next. Two bands' memory
  // is kept for all windows and lent in turn, so that one is painted while
  // the server reads the other.
  // The rows of a band this wide.
  int BandRows(int width) const;
  // Memory for a band of w x h pixels (rows w * 4 bytes apart); null when
  // none can be had.
  std::uint32_t* LendBand(int w, int h);
  // Puts the band lent last at r (its size) in the window; nothing goes out
  // for a null window (one that would not show it).
  void PutBand(xcb_window_t window, xcb_gcontext_t gc, const TRect& r);

  bool Shared() const { return shared_; }
  ~PixelStore();

 private:
  // Puts the part of shared memory m seen as a w x h picture that starts at
  // (x, y) at `to` in the window.
  void PutShared(xcb_window_t window, xcb_gcontext_t gc, Memory& m, int w, int h, int x, int y, const TRect& to);

  Connection& c_;
  std::uint8_t depth_ = 24;
  bool shared_ = false;      // the server takes shared memory
  bool checked_ = false;     // a first share has been seen to work
  bool fdPassing_ = false;   // it takes a descriptor (MIT-SHM 1.2)
  std::size_t maxRequest_ = 0;  // bytes of pixels in one request over the connection
  Memory bands_[2];
  int lent_ = -1;  // the band lent last
};

}  // namespace platform::x11
