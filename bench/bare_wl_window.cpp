// The floor on Wayland: the least our stack does to put the main window's
// first frame on a compositor. Plain libwayland-client and xdg-shell, one
// maximised toplevel, one wl_shm buffer drawn by cairo and pango in place (no
// copy), no toolkit, no second connection. It idles after its frame and ends
// with code 0 when the compositor asks it to close.
//
// Usage: bare_wl_window [TITLE] [--assets DIR]   (default "Bare wl_shm")
//   --assets DIR  the folder of board.jpg and board@2x.jpg (default: the
//                 source tree's assets/).
//
// What it draws is the main window's first frame in essence, so that the
// program's figures are set against the same pixels: white, the menu bar's
// strip with its four titles, the bold header line centred above the
// board's photograph, and the photograph decoded from its JPEG file (the
// sharp copy at a scale of 2 and more) and drawn by cairo at its size in the
// window: 600 x 500 at scale 1, 25/13 of that at scale 2, as the program
// shows it at 192 dpi.
//
// Scale: the buffer scale is the output's (wl_output.scale), set before the
// first commit, and the buffer has the configured size times that scale.
// A configure without a size (a tiling compositor's first, before the window
// is placed) is answered at 873 x 653, the size the main window asks for, as
// a window manager's maximise answers it on X11; the frame of the maximised
// size follows its configure.

#include <cairo.h>
#include <pango/pangocairo.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// After <cstdio>: the decoder's header uses FILE and size_t.
#include <jpeglib.h>

#include "xdg-shell-client-protocol.h"

#ifndef BENCH_ASSETS_DIR
#define BENCH_ASSETS_DIR "assets"
#endif

namespace {

struct Buffer {
  wl_buffer* buffer = nullptr;
  void* data = nullptr;
  size_t size = 0;
  int width = 0, height = 0;
  bool busy = false;
};

struct App {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_output* output = nullptr;
  int scale = 1;
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  int pendingW = 0, pendingH = 0;  // logical, from the last toplevel configure
  int shownW = 0, shownH = 0;      // logical size of the frame committed last
  std::vector<Buffer*> buffers;
  cairo_surface_t* photo = nullptr;
  bool running = true;
  bool failed = false;
};

// --- The photograph ---------------------------------------------------------

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Decodes a JPEG file into a cairo RGB24 surface, or returns nullptr.
cairo_surface_t* DecodeJpeg(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegFail;
  cairo_surface_t* volatile out = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    if (out) cairo_surface_destroy(out);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  uint8_t* data = cairo_image_surface_get_data(out);
  const int stride = cairo_image_surface_get_stride(out);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW rows[] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    auto* px = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      px[x] = 0xff000000u | (uint32_t{row[x * 3]} << 16) | (uint32_t{row[x * 3 + 1]} << 8) | row[x * 3 + 2];
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  cairo_surface_mark_dirty(out);
  return out;
}

// --- Buffers ----------------------------------------------------------------

void BufferRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {BufferRelease};

// A free buffer of the size, made in shared memory of its own when none is.
Buffer* TakeBuffer(App& app, int width, int height) {
  for (Buffer* b : app.buffers) {
    if (!b->busy && b->width == width && b->height == height) return b;
  }
  const int stride = width * 4;
  const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
  int fd = memfd_create("bare-wl-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
    if (fd >= 0) close(fd);
    return nullptr;
  }
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(app.shm, fd, static_cast<int32_t>(size));
  auto* b = new Buffer;
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  b->data = data;
  b->size = size;
  b->width = width;
  b->height = height;
  wl_buffer_add_listener(b->buffer, &kBufferListener, b);
  app.buffers.push_back(b);
  return b;
}

void DropBuffer(Buffer* b) {
  wl_buffer_destroy(b->buffer);
  munmap(b->data, b->size);
  delete b;
}

// --- The frame --------------------------------------------------------------

void Text(cairo_t* cr, const char* font, const char* text, double x, double y, bool centred, double width) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, text, -1);
  if (centred) {
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    x = (width - tw) / 2;
  }
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(desc);
  g_object_unref(layout);
}

// Draws the frame straight into the buffer's memory: width x height device
// pixels, at the output's scale.
void Paint(App& app, Buffer& b) {
  cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(b.data), CAIRO_FORMAT_RGB24,
                                                                b.width, b.height, b.width * 4);
  cairo_t* cr = cairo_create(target);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // Menu bar and header, in logical pixels.
  const double s = app.scale;
  const double menuH = 20, headerH = 32;
  cairo_save(cr);
  cairo_scale(cr, s, s);
  cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
  cairo_rectangle(cr, 0, 0, b.width / s, menuH);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const char* const titles[] = {"File", "Settings", "Options", "Help"};
  const double left[] = {8, 40, 96, 150};
  for (int i = 0; i < 4; ++i) Text(cr, "Sans 8", titles[i], left[i], 3, false, 0);
  Text(cr, "Sans Bold 18", "RX-5520 Settings Program", 0, menuH + 2, true, b.width / s);
  cairo_restore(cr);

  // The photograph at its size in device pixels, centred across the window
  // and in the height below the header.
  if (app.photo) {
    const double k = app.scale == 1 ? 1.0 : app.scale == 2 ? 25.0 / 13.0 : app.scale;
    const double pw = 600 * k, ph = 500 * k;
    const double top = (menuH + headerH) * s;
    const double x = std::max(0.0, static_cast<double>(static_cast<int>((b.width - pw) / 2)));
    const double y = top + std::max(0.0, static_cast<double>(static_cast<int>((b.height - top - ph) / 2)));
    const double fx = pw / cairo_image_surface_get_width(app.photo);
    const double fy = ph / cairo_image_surface_get_height(app.photo);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, fx, fy);
    cairo_set_source_surface(cr, app.photo, 0, 0);
    if (fx == 1 && fy == 1) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(target);
}

// Draws and commits a frame of the logical size.
bool Show(App& app, int w, int h) {
  Buffer* b = TakeBuffer(app, w * app.scale, h * app.scale);
  if (!b) {
    std::fprintf(stderr, "bare_wl_window: no shared memory for a %dx%d buffer\n", w * app.scale, h * app.scale);
    return false;
  }
  Paint(app, *b);
  wl_surface_attach(app.surface, b->buffer, 0, 0);
  wl_surface_damage_buffer(app.surface, 0, 0, b->width, b->height);
  b->busy = true;
  wl_surface_commit(app.surface);
  app.shownW = w;
  app.shownH = h;
  // Buffers of an older size are of no more use once released.
  for (auto it = app.buffers.begin(); it != app.buffers.end();) {
    if (*it != b && !(*it)->busy && ((*it)->width != b->width || (*it)->height != b->height)) {
      DropBuffer(*it);
      it = app.buffers.erase(it);
    } else {
      ++it;
    }
  }
  return true;
}

// --- Listeners --------------------------------------------------------------

void WmBasePing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {WmBasePing};

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void*, wl_output*) {}
void OutputScale(void* data, wl_output*, int32_t factor) {
  if (factor >= 1) static_cast<App*>(data)->scale = factor;
}
void OutputName(void*, wl_output*, const char*) {}
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode,      OutputDone,
                                            OutputScale,    OutputName, OutputDescription};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  App& app = *static_cast<App*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
    app.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    app.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    app.wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(app.wmBase, &kWmBaseListener, &app);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2 && !app.output) {
    app.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(app.output, &kOutputListener, &app);
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  App& app = *static_cast<App*>(data);
  app.pendingW = width;
  app.pendingH = height;
}
void ToplevelClose(void* data, xdg_toplevel*) { static_cast<App*>(data)->running = false; }
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                 ToplevelCapabilities};

void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  App& app = *static_cast<App*>(data);
  xdg_surface_ack_configure(surface, serial);
  int w = app.pendingW > 0 ? app.pendingW : (app.shownW > 0 ? app.shownW : 873);
  int h = app.pendingH > 0 ? app.pendingH : (app.shownH > 0 ? app.shownH : 653);
  if (w == app.shownW && h == app.shownH) {
    // Only the state changed (activated, say): the frame stays.
    wl_surface_commit(app.surface);
  } else if (!Show(app, w, h)) {
    app.running = false;
    app.failed = true;
  }
}
const xdg_surface_listener kSurfaceListener = {SurfaceConfigure};

}  // namespace

int main(int argc, char** argv) {
  std::string title = "Bare wl_shm";
  std::string assets = BENCH_ASSETS_DIR;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
      assets = argv[++i];
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: bare_wl_window [TITLE] [--assets DIR]\n");
      return 2;
    } else {
      title = argv[i];
    }
  }

  App app;
  app.display = wl_display_connect(nullptr);
  if (!app.display) {
    std::fprintf(stderr, "bare_wl_window: cannot reach the Wayland compositor\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(app.display);
  wl_registry_add_listener(registry, &kRegistryListener, &app);
  // The globals, then the output's own events (its scale).
  wl_display_roundtrip(app.display);
  if (!app.compositor || !app.shm || !app.wmBase) {
    std::fprintf(stderr, "bare_wl_window: the compositor lacks wl_compositor 4, wl_shm or xdg_wm_base\n");
    return 1;
  }
  if (app.output) wl_display_roundtrip(app.display);

  app.surface = wl_compositor_create_surface(app.compositor);
  wl_surface_set_buffer_scale(app.surface, app.scale);
  app.xdgSurface = xdg_wm_base_get_xdg_surface(app.wmBase, app.surface);
  xdg_surface_add_listener(app.xdgSurface, &kSurfaceListener, &app);
  app.toplevel = xdg_surface_get_toplevel(app.xdgSurface);
  xdg_toplevel_add_listener(app.toplevel, &kToplevelListener, &app);
  xdg_toplevel_set_title(app.toplevel, title.c_str());
  xdg_toplevel_set_app_id(app.toplevel, "bench.bare-wl-window");
  xdg_toplevel_set_maximized(app.toplevel);
  wl_surface_commit(app.surface);
  wl_display_flush(app.display);

  // The photograph is decoded while the compositor answers the commit.
  const std::string photoPath = assets + (app.scale >= 2 ? "/board@2x.jpg" : "/board.jpg");
  app.photo = DecodeJpeg(photoPath);
  if (!app.photo) {
    std::fprintf(stderr, "bare_wl_window: cannot decode %s\n", photoPath.c_str());
    return 1;
  }

  int code = 0;
  while (app.running) {
    if (wl_display_dispatch(app.display) < 0) {
      std::fprintf(stderr, "bare_wl_window: the compositor connection was lost\n");
      code = 1;
      break;
    }
  }
  if (app.failed) code = 1;
  for (Buffer* b : app.buffers) DropBuffer(b);
  cairo_surface_destroy(app.photo);
  xdg_toplevel_destroy(app.toplevel);
  xdg_surface_destroy(app.xdgSurface);
  wl_surface_destroy(app.surface);
  wl_display_disconnect(app.display);
  return code;
}
