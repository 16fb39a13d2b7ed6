// The floor: bare_window's window on plain libxcb, the least our stack can do
// to put a maximised window with one line of text on screen. cairo draws the
// text with pango into an image surface on the client's side, and the pixels
// go to the window with PutImage, in pieces that each fit in one request; no
// shared memory, no toolkit, no second connection. It waits for the close
// request and ends with code 0.
//
// Usage: bare_xcb_window [TITLE] [--second WxH]   (default "Bare XCB")
//
// The window is bare_window's: 873 x 653 asked for and maximised, no
// background (so that the server shows nothing of its own before our first
// frame, which is how first_frame sees that frame), the same line of text
// drawn the same way. With --second, the same second window as bare_window's
// on pointer motion: in the left half of the window a window of that client
// size ("TITLE popup", a stay-on-top utility window beside the pointer) is
// created and drawn, in the right half it is hidden, and back in the left half
// the hidden window is shown again.

#include <xcb/xcb.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "bare_paint.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum AtomId {
  kWmProtocols,
  kWmDeleteWindow,
  kNetWmName,
  kUtf8String,
  kNetWmState,
  kNetWmStateMaxVert,
  kNetWmStateMaxHorz,
  kNetWmStateAbove,
  kNetWmWindowType,
  kNetWmWindowTypeUtility,
  kAtomCount
};

const char* const kAtomNames[kAtomCount] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_WM_STATE",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_UTILITY",
};

xcb_atom_t atoms[kAtomCount];

// Every atom asked for at once and the answers collected afterwards: one
// round trip, not ten.
bool InternAtoms(xcb_connection_t* c) {
  xcb_intern_atom_cookie_t cookies[kAtomCount];
  for (int i = 0; i < kAtomCount; ++i) {
    cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
  }
  bool ok = true;
  for (int i = 0; i < kAtomCount; ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
    if (reply) {
      atoms[i] = reply->atom;
      std::free(reply);
    } else {
      ok = false;
    }
  }
  return ok;
}

void SetTitle(xcb_connection_t* c, xcb_window_t w, const std::string& title) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(title.size()), title.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atoms[kNetWmName], atoms[kUtf8String], 8,
                      static_cast<uint32_t>(title.size()), title.data());
}

// One window of ours with the pixels drawn for it, kept for its life as
// SDL keeps a window's surface.
struct Window {
  xcb_window_t id = 0;
  int width = 0, height = 0;
  bool popup = false;
  bool mapped = false;
  bool dirty = false;
  cairo_surface_t* pixels = nullptr;
};

// The same paint as bare_window's: a plain background and one line of text.
void Paint(Window& w) {
  if (!w.pixels || cairo_image_surface_get_width(w.pixels) != w.width ||
      cairo_image_surface_get_height(w.pixels) != w.height) {
    if (w.pixels) cairo_surface_destroy(w.pixels);
    w.pixels = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w.width, w.height);
  }
  PaintBareFrame(w.pixels, w.popup);
}

// Puts the drawn pixels into the window, as many rows per PutImage as fit in
// the server's largest request (with BIG-REQUESTS 16 MB, which a whole
// 2560 x 1600 window fits in; without, 256 KB, some 25 rows of it).
void Put(xcb_connection_t* c, xcb_gcontext_t gc, uint8_t depth, const Window& w) {
  const int stride = cairo_image_surface_get_stride(w.pixels);
  const uint8_t* data = cairo_image_surface_get_data(w.pixels);
  const uint64_t maxBytes = static_cast<uint64_t>(xcb_get_maximum_request_length(c)) * 4;
  const uint64_t header = sizeof(xcb_put_image_request_t) + 4;  // + the BIG-REQUESTS length
  int rowsPerRequest = static_cast<int>((maxBytes - header) / static_cast<uint64_t>(stride));
  if (rowsPerRequest < 1) rowsPerRequest = 1;
  for (int y = 0; y < w.height; y += rowsPerRequest) {
    int rows = w.height - y < rowsPerRequest ? w.height - y : rowsPerRequest;
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w.id, gc, static_cast<uint16_t>(w.width),
                  static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, depth,
                  static_cast<uint32_t>(stride) * static_cast<uint32_t>(rows), data + static_cast<size_t>(y) * stride);
  }
}

// A window with no background of its own: until our PutImage the server
// shows what was there, as it does for bare_window's.
xcb_window_t CreateWindow(xcb_connection_t* c, const xcb_screen_t* screen, int x, int y, int w, int h) {
  xcb_window_t id = xcb_generate_id(c);
  const uint32_t values[] = {XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                             XCB_EVENT_MASK_POINTER_MOTION};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_EVENT_MASK, values);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atoms[kWmProtocols], XCB_ATOM_ATOM, 32, 1,
                      &atoms[kWmDeleteWindow]);
  return id;
}

// WM_NORMAL_HINTS of a window placed by us at a fixed size, as SDL gives its
// non-resizable windows: position and size are the program's, and the size
// is the least and the most.
void SetFixedPlacement(xcb_connection_t* c, xcb_window_t w, int x, int y, int width, int height) {
  enum : uint32_t { kUSPosition = 1, kPPosition = 4, kPSize = 8, kPMinSize = 16, kPMaxSize = 32 };
  uint32_t hints[18] = {};
  hints[0] = kUSPosition | kPPosition | kPSize | kPMinSize | kPMaxSize;
  hints[1] = static_cast<uint32_t>(x);
  hints[2] = static_cast<uint32_t>(y);
  hints[3] = hints[5] = hints[7] = static_cast<uint32_t>(width);
  hints[4] = hints[6] = hints[8] = static_cast<uint32_t>(height);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
}

// Withdraws a window as ICCCM asks: unmapped, and the window manager told
// with a synthetic UnmapNotify, so that it forgets the window until it maps
// again.
void Withdraw(xcb_connection_t* c, const xcb_screen_t* screen, xcb_window_t w) {
  xcb_unmap_window(c, w);
  // SendEvent carries 32 bytes whatever the event; this one fills 16.
  union {
    xcb_unmap_notify_event_t unmap;
    char bytes[32];
  } ev{};
  ev.unmap.response_type = XCB_UNMAP_NOTIFY;
  ev.unmap.event = screen->root;
  ev.unmap.window = w;
  ev.unmap.from_configure = 0;
  xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 ev.bytes);
}

}  // namespace

int main(int argc, char** argv) {
  std::string title = "Bare XCB";
  int secondW = 0, secondH = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--second") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &secondW, &secondH) != 2 || secondW < 1 || secondH < 1 ||
          secondW > 32767 || secondH > 32767) {
        std::fprintf(stderr, "bare_xcb_window: --second wants WIDTHxHEIGHT\n");
        return 2;
      }
    } else {
      title = argv[i];
    }
  }

  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "bare_xcb_window: cannot open the display\n");
    xcb_disconnect(c);
    return 1;
  }
  // The largest request is known by the first paint without waiting for it
  // there (BIG-REQUESTS is asked for now, answered meanwhile).
  xcb_prefetch_maximum_request_length(c);
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  const xcb_screen_t* screen = it.data;
  if (!screen) {
    std::fprintf(stderr, "bare_xcb_window: no screen %d\n", screenNumber);
    return 1;
  }

  // cairo's RGB24 is 32 bits a pixel in the machine's byte order, red in bits
  // 16 to 23: it goes to the window unchanged only when the server's pixels
  // are the same. Xvfb's and every desktop's at 24 bits on this machine are.
  const uint8_t depth = screen->root_depth;
  bool formatOk = false;
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == depth) formatOk = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  }
  const xcb_visualtype_t* visual = nullptr;
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d)) {
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == screen->root_visual) {
        visual = v.data;
        break;
      }
    }
  }
  const uint16_t one = 1;
  const bool littleEndian = *reinterpret_cast<const uint8_t*>(&one) == 1;
  formatOk = formatOk && depth == 24 && visual && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
             visual->blue_mask == 0xff &&
             (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == littleEndian;
  if (!formatOk) {
    std::fprintf(stderr, "bare_xcb_window: the screen's pixels are not 24-bit RGB in 32 bits\n");
    return 1;
  }
  if (!InternAtoms(c)) {
    std::fprintf(stderr, "bare_xcb_window: the server did not name its atoms\n");
    return 1;
  }

  Window main;
  main.width = 873;
  main.height = 653;
  main.id = CreateWindow(c, screen, 0, 0, main.width, main.height);
  SetTitle(c, main.id, title);
  // Maximised from the start, as SDL asks for it: the window manager reads
  // the state as it takes the window on.
  const xcb_atom_t maximised[] = {atoms[kNetWmStateMaxVert], atoms[kNetWmStateMaxHorz]};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, main.id, atoms[kNetWmState], XCB_ATOM_ATOM, 32, 2, maximised);
  xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, main.id, 0, nullptr);
  xcb_map_window(c, main.id);
  xcb_flush(c);

  const std::string secondTitle = title + " popup";
  Window second;
  second.popup = true;
  bool secondShown = false;

  auto find = [&](xcb_window_t id) -> Window* {
    if (id == main.id) return &main;
    if (second.id && id == second.id) return &second;
    return nullptr;
  };

  bool running = true;
  while (running) {
    xcb_generic_event_t* ev = xcb_wait_for_event(c);
    if (!ev) {
      std::fprintf(stderr, "bare_xcb_window: the display connection was lost\n");
      return 1;
    }
    // Everything already queued is taken before painting, so that the
    // maximising configure and the exposure after the map paint once.
    do {
      switch (ev->response_type & 0x7f) {
        case XCB_EXPOSE: {
          auto* e = reinterpret_cast<xcb_expose_event_t*>(ev);
          if (Window* w = find(e->window)) w->dirty = true;
          break;
        }
        case XCB_CONFIGURE_NOTIFY: {
          auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
          if (Window* w = find(e->window)) {
            // A window not yet on screen paints at its first exposure.
            if (e->width != w->width || e->height != w->height) {
              w->width = e->width;
              w->height = e->height;
              if (w->mapped) w->dirty = true;
            }
          }
          break;
        }
        case XCB_MAP_NOTIFY: {
          auto* e = reinterpret_cast<xcb_map_notify_event_t*>(ev);
          if (Window* w = find(e->window)) w->mapped = true;
          break;
        }
        case XCB_UNMAP_NOTIFY: {
          auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(ev);
          if (Window* w = find(e->window)) w->mapped = false;
          break;
        }
        case XCB_CLIENT_MESSAGE: {
          auto* e = reinterpret_cast<xcb_client_message_event_t*>(ev);
          if (e->type == atoms[kWmProtocols] && e->format == 32 && e->data.data32[0] == atoms[kWmDeleteWindow] &&
              e->window == main.id) {
            running = false;
          }
          break;
        }
        case XCB_MOTION_NOTIFY: {
          auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(ev);
          if (secondW == 0 || e->event != main.id) break;
          bool wanted = e->event_x < main.width / 2;
          if (wanted && !second.id) {
            int x = e->root_x + 16, y = e->root_y + 16;
            second.width = secondW;
            second.height = secondH;
            second.id = CreateWindow(c, screen, x, y, secondW, secondH);
            SetTitle(c, second.id, secondTitle);
            const xcb_atom_t utility = atoms[kNetWmWindowTypeUtility];
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, second.id, atoms[kNetWmWindowType], XCB_ATOM_ATOM, 32, 1,
                                &utility);
            const xcb_atom_t above = atoms[kNetWmStateAbove];
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, second.id, atoms[kNetWmState], XCB_ATOM_ATOM, 32, 1,
                                &above);
            SetFixedPlacement(c, second.id, x, y, secondW, secondH);
            xcb_map_window(c, second.id);
            secondShown = true;
          } else if (wanted && !secondShown) {
            xcb_map_window(c, second.id);
            secondShown = true;
          } else if (!wanted && secondShown) {
            Withdraw(c, screen, second.id);
            secondShown = false;
          }
          break;
        }
        case 0: {
          auto* e = reinterpret_cast<xcb_generic_error_t*>(ev);
          std::fprintf(stderr, "bare_xcb_window: X error %d on request %d\n", e->error_code, e->major_code);
          break;
        }
        default:
          break;
      }
      std::free(ev);
    } while (running && (ev = xcb_poll_for_event(c)) != nullptr);

    // Only a window on screen keeps what is put into it.
    for (Window* w : {&main, &second}) {
      if (!running || !w->id || !w->dirty || !w->mapped) continue;
      Paint(*w);
      Put(c, gc, depth, *w);
      w->dirty = false;
    }
    xcb_flush(c);
  }
  if (main.pixels) cairo_surface_destroy(main.pixels);
  if (second.pixels) cairo_surface_destroy(second.pixels);
  xcb_disconnect(c);
  return 0;
}
