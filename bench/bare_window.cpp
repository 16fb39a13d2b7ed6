// The start-up baseline: the least a program on our stack does to put a window
// with one line of text on screen. SDL2 with its plain shared-memory
// framebuffer (the same hint the sdl back-end sets), cairo drawing straight
// into SDL's window surface and pango for the text. It waits for the close
// request and ends with code 0.
//
// Usage: bare_window [TITLE] [--second WxH]   (default "Bare"); the window
// opens maximised, like the program's main window, so both carry the same
// framebuffer.
//
// With --second, the baseline of a popup: when the pointer moves into the left
// half of the window, a second window of that client size ("TITLE popup", a
// stay-on-top utility window beside the pointer) is created, drawn with one
// line of text and shown; in the right half it hides; back in the left half
// the hidden window shows again.

#include <cstdio>
#include <cstring>
#include <string>

#include <SDL.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "bare_paint.h"

namespace {

void Draw(SDL_Window* window, bool popup = false) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  Uint32 format = surface->format->format;
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
    std::fprintf(stderr, "bare_window: unexpected surface format %s\n", SDL_GetPixelFormatName(format));
    return;
  }
  SDL_LockSurface(surface);
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(surface->pixels), CAIRO_FORMAT_RGB24, surface->w, surface->h, surface->pitch);
  PaintBareFrame(target, popup);
  cairo_surface_destroy(target);
  SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window);
}

}  // namespace

int main(int argc, char** argv) {
  const char* title = "Bare";
  int secondW = 0, secondH = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--second") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &secondW, &secondH) != 2 || secondW < 1 || secondH < 1) {
        std::fprintf(stderr, "bare_window: --second wants WIDTHxHEIGHT\n");
        return 2;
      }
    } else {
      title = argv[i];
    }
  }
  const std::string secondTitle = std::string(title) + " popup";
  SDL_Window* second = nullptr;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 873, 653,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED);
  if (!window) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  Draw(window);
  SDL_Event ev;
  bool running = true;
  while (running && SDL_WaitEvent(&ev)) {
    if (ev.type == SDL_QUIT) running = false;
    if (ev.type == SDL_WINDOWEVENT) {
      SDL_Window* which = SDL_GetWindowFromID(ev.window.windowID);
      if (ev.window.event == SDL_WINDOWEVENT_CLOSE && which == window) running = false;
      if ((ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_EXPOSED) && which) {
        Draw(which, which == second);
      }
    }
    if (ev.type == SDL_MOUSEMOTION && secondW > 0 && SDL_GetWindowFromID(ev.motion.windowID) == window) {
      int w = 0, h = 0;
      SDL_GetWindowSize(window, &w, &h);
      bool wanted = ev.motion.x < w / 2;
      bool shown = second && (SDL_GetWindowFlags(second) & SDL_WINDOW_SHOWN);
      if (wanted && !second) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        second = SDL_CreateWindow(secondTitle.c_str(), wx + ev.motion.x + 16, wy + ev.motion.y + 16, secondW, secondH,
                                  SDL_WINDOW_UTILITY | SDL_WINDOW_ALWAYS_ON_TOP);
        if (second) Draw(second, true);
      } else if (wanted && !shown) {
        SDL_ShowWindow(second);
        Draw(second, true);
      } else if (!wanted && shown) {
        SDL_HideWindow(second);
      }
    }
  }
  // NOTE: SDL 2.26 wakes its own wait by sending an event to the window over a
  // second connection; when the close request that ended the wait was such a
  // wake-up's cause, closing that connection in SDL_Quit reports the window
  // just destroyed as a fatal X error (exit code 1). The process ends here:
  // the server frees the window and the connections.
  return 0;
}
