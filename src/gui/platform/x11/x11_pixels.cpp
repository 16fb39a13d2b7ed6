#include "gui/platform/x11/x11_pixels.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gui/platform/memory.h"
#include "gui/platform/x11/x11_desktop.h"

namespace platform::x11 {

namespace {
// The most pixel bytes one request over the connection carries: big enough
// that a band costs little besides its bytes, small enough that the server
// takes other clients' requests between bands.
constexpr std::size_t kRequestBytes = 256 * 1024;
// The memory of one band a window is painted in: a whole window at 96 dpi
// in five bands, at 192 in sixteen.
constexpr std::size_t kBandBytes = 1024 * 1024;
}  // namespace

PixelStore::PixelStore(Connection& c) : c_(c) {
  depth_ = c.Screen()->root_depth;
  // The server shares memory only with clients on its own machine; one that
  // does not offer the extension, or offers it to nobody, gets the pixels
  // over the connection.
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c.Raw(), &xcb_shm_id);
  if (!ext || !ext->present) return;
  std::unique_ptr<xcb_shm_query_version_reply_t, decltype(&std::free)> v(
      xcb_shm_query_version_reply(c.Raw(), xcb_shm_query_version(c.Raw()), nullptr), &std::free);
  if (!v) return;
  shared_ = true;
  fdPassing_ = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2);
}

bool PixelStore::Make(Memory& m, int w, int h) {
  Memory fresh;
  fresh.w = std::max(w, 1);
  fresh.h = std::max(h, 1);
  fresh.bytes = static_cast<std::size_t>(fresh.w) * static_cast<std::size_t>(fresh.h) * 4;
  xcb_connection_t* c = c_.Raw();
  while (shared_ && !fresh.pixels) {
    const std::uint32_t segment = xcb_generate_id(c);
    void* p = MAP_FAILED;
    xcb_void_cookie_t cookie{};
    int sysv = -1;
    if (fdPassing_) {
      const int fd = memfd_create("window pixels", MFD_CLOEXEC);
      if (fd < 0 || ftruncate(fd, static_cast<off_t>(fresh.bytes)) != 0 ||
          (p = mmap(nullptr, fresh.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) == MAP_FAILED) {
        if (fd >= 0) close(fd);
        break;
      }
      cookie = xcb_shm_attach_fd_checked(c, segment, fd, 0);  // xcb closes the descriptor once sent
    } else {
      sysv = shmget(IPC_PRIVATE, fresh.bytes, IPC_CREAT | 0600);
      if (sysv < 0) break;
      p = shmat(sysv, nullptr, 0);
      if (p == reinterpret_cast<void*>(-1)) {
        shmctl(sysv, IPC_RMID, nullptr);
        break;
      }
      cookie = xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(sysv), 0);
    }
    // The first share is seen through (a server on another machine refuses
    // it); later ones are like it. A System V segment is removed once the
    // server holds it, so that nothing is left behind if the program dies.
    if (!checked_ || sysv >= 0) {
      std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c, cookie), &std::free);
      if (sysv >= 0) shmctl(sysv, IPC_RMID, nullptr);
      if (error) {
        if (sysv >= 0) {
          shmdt(p);
        } else {
          munmap(p, fresh.bytes);
        }
        shared_ = false;
        break;
      }
      checked_ = true;
    } else {
      xcb_discard_reply(c, cookie.sequence);
    }
    fresh.pixels = static_cast<std::uint32_t*>(p);
    fresh.segment = segment;
    fdPassing_ = sysv < 0;
  }
  if (!fresh.pixels) {
    void* p = mmap(nullptr, fresh.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    fresh.pixels = static_cast<std::uint32_t*>(p);
  }
  // The library paints all of new memory first: its pages come in one call.
  PrepareForWriting(fresh.pixels, fresh.bytes);
  Free(m);
  if (m.hole) munmap(m.hole, m.holeBytes);
  m = fresh;
  return true;
}

void PixelStore::Free(Memory& m, bool keepAddress) {
  if (!m.pixels) {
    if (!keepAddress && m.hole) {
      munmap(m.hole, m.holeBytes);
      m.hole = nullptr;
    }
    return;
  }
  xcb_connection_t* c = c_.Raw();
  if (m.reading) xcb_discard_reply(c, m.fence.sequence);
  if (m.segment) {
    // The server keeps its own mapping until it has read what it was sent.
    xcb_shm_detach(c, m.segment);
    if (fdPassing_) {
      munmap(m.pixels, m.bytes);
    } else {
      shmdt(m.pixels);
    }
  } else {
    munmap(m.pixels, m.bytes);
  }
  void* hole = nullptr;
  if (keepAddress) {
    hole = mmap(m.pixels, m.bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (hole == MAP_FAILED) hole = nullptr;
  }
  const std::size_t bytes = m.bytes;
  if (m.hole) munmap(m.hole, m.holeBytes);
  m = Memory{};
  m.hole = hole;
  m.holeBytes = hole ? bytes : 0;
}

void PixelStore::Settle(Memory& m) {
  if (!m.reading) return;
  m.reading = false;
  std::free(xcb_get_input_focus_reply(c_.Raw(), m.fence, nullptr));
}

void PixelStore::Put(xcb_window_t window, xcb_gcontext_t gc, Memory& m, const TRect& dirty) {
  if (!m.pixels) return;
  const TRect r{std::max(dirty.Left, 0), std::max(dirty.Top, 0), std::min(dirty.Right, m.w),
                std::min(dirty.Bottom, m.h)};
  if (r.IsEmpty()) return;
  if (!m.segment) {
    PutOver(window, gc, m.pixels + static_cast<std::size_t>(r.Top) * m.w + r.Left, m.Stride(), r);
    return;
  }
  PutShared(window, gc, m, m.w, m.h, r.Left, r.Top, r);
}

void PixelStore::PutShared(xcb_window_t window, xcb_gcontext_t gc, Memory& m, int w, int h, int x, int y,
                           const TRect& to) {
  xcb_connection_t* c = c_.Raw();
  xcb_shm_put_image(c, window, gc, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h),
                    static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                    static_cast<std::uint16_t>(to.Width()), static_cast<std::uint16_t>(to.Height()),
                    static_cast<std::int16_t>(to.Left), static_cast<std::int16_t>(to.Top), depth_,
                    XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m.segment, 0);
  // The server reads the memory when it carries the request out: the next
  // paint waits for that (Settle), not this one.
  if (m.reading) xcb_discard_reply(c, m.fence.sequence);
  m.fence = xcb_get_input_focus(c);
  m.reading = true;
  xcb_flush(c);
}

void PixelStore::PutOver(xcb_window_t window, xcb_gcontext_t gc, const std::uint32_t* pixels, int stride,
                         const TRect& r) {
  if (!pixels || r.IsEmpty()) return;
  const auto* corner = reinterpret_cast<const std::uint8_t*>(pixels);
  xcb_connection_t* c = c_.Raw();
  if (maxRequest_ == 0) {
    // The request's header and the slack the server wants take a little.
    const std::size_t limit = static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4;
    maxRequest_ = std::min(kRequestBytes, limit > 64 ? limit - 64 : limit);
  }
  const int columns = static_cast<int>(std::max<std::size_t>(1, maxRequest_ / 4));
  std::vector<std::uint8_t> band;
  for (int x = r.Left; x < r.Right; x += columns) {
    const int cw = std::min(columns, r.Right - x);
    const std::size_t rowBytes = static_cast<std::size_t>(cw) * 4;
    const int rows = static_cast<int>(std::max<std::size_t>(1, maxRequest_ / rowBytes));
    for (int y = r.Top; y < r.Bottom; y += rows) {
      const int bh = std::min(rows, r.Bottom - y);
      const std::uint8_t* first = corner + static_cast<std::size_t>(y - r.Top) * stride +
                                  static_cast<std::size_t>(x - r.Left) * 4;
      const std::uint8_t* data = first;
      if (static_cast<std::size_t>(stride) != rowBytes) {
        // Rows of a narrower rectangle are packed for the request.
        band.resize(rowBytes * static_cast<std::size_t>(bh));
        for (int row = 0; row < bh; ++row)
          std::memcpy(band.data() + rowBytes * row, first + static_cast<std::size_t>(row) * stride, rowBytes);
        data = band.data();
      }
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<std::uint16_t>(cw),
                    static_cast<std::uint16_t>(bh), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0,
                    depth_, static_cast<std::uint32_t>(rowBytes * bh), data);
    }
  }
  xcb_flush(c);
}

PixelStore::~PixelStore() {
  for (Memory& m : bands_) Free(m);
}

int PixelStore::BandRows(int width) const {
  const std::size_t row = static_cast<std::size_t>(std::max(width, 1)) * 4;
  return static_cast<int>(std::max<std::size_t>(1, kBandBytes / row));
}

std::uint32_t* PixelStore::LendBand(int w, int h) {
  if (w <= 0 || h <= 0) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  lent_ = lent_ == 0 ? 1 : 0;
  Memory& m = bands_[lent_];
  if (!m.pixels || m.bytes < bytes) {
    // A band fits the memory of every band (one row of a very wide window
    // may need more): made once, as a row of kBandBytes.
    const std::size_t want = std::max(bytes, kBandBytes);
    if (!Make(m, static_cast<int>(want / 4), 1)) {
      lent_ = -1;
      return nullptr;
    }
  }
  // Still being read for the band before last: that is waited for.
  Settle(m);
  return m.pixels;
}

void PixelStore::PutBand(xcb_window_t window, xcb_gcontext_t gc, const TRect& r) {
  if (lent_ < 0 || r.IsEmpty()) return;
  Memory& m = bands_[lent_];
  if (!m.pixels || !window) return;
  if (!m.segment) {
    PutOver(window, gc, m.pixels, r.Width() * 4, r);
    return;
  }
  // The band's pixels are the first of the memory, in rows of its width.
  PutShared(window, gc, m, r.Width(), r.Height(), 0, 0, r);
}

}  // namespace platform::x11
