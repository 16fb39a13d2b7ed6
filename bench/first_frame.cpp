// Measures one start-up of a windowed program on the current X display:
// from exec to its window being mapped, from exec to its first frame on
// screen, and its peak memory; then closes it the way a window manager does.
//
// Usage: first_frame [--name TITLE] [--settle MS] [--timeout MS]
//                    [--close TITLE] [--hover X,Y --away X,Y --popup TITLE [--repeats N]]
//                    [--server PID] -- PROGRAM [ARGS...]
// Prints one line: map_ms=... first_frame_ms=... peak_kb=... [hover_ms=... rehover_ms=...]
//                  threads=... idle_wakeups=... [server_kb=...] exit=...
//
// How "first frame on screen" is seen: the window is looked for in the window
// manager's client list every millisecond; once it is viewable, a one-pixel
// strip across the middle of its client area is read back from the server
// every millisecond, and its last row with it. A freshly mapped window shows
// the black root behind it (the windows are created without a background), so
// the first frame is the first read in which most of both is no longer black:
// the program has put its pixels on screen, down to the last band of a frame
// put in bands from the top. Reading the server's copy is exact about what is
// on screen and needs nothing from the program. The 1 ms polling costs the
// server a little; it is the same for every program measured.
//
// Peak memory is VmHWM of the process, read after --settle milliseconds (so
// that start-up work after the first frame counts). Then the process is left
// alone for a second: threads is its thread count and idle_wakeups how often
// it was scheduled in that second.
//
// With --server, the X server's process: server_kb is how much its resident
// memory (VmRSS: its heap, its pixmaps and the shared memory it reads from)
// grew from before the exec to that same moment, the windows up.
//
// Then, with --hover: the window titled --close (if any) is closed as a window
// manager closes it, the pointer rests on --away, and an XTest motion puts it
// on --hover. hover_ms is the time from that motion to the first frame of the
// window titled --popup on screen; the pointer goes back to --away, the popup
// hides, and the hover is repeated --repeats times (rehover_ms, their median:
// the hidden window shown again). A new window shows what lay beneath it until
// its owner's pixels arrive, so "first frame" here is the first read-back of
// the popup (three rows across it) that equals what it shows once it has
// settled.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

std::string WindowName(Display* d, Window w) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) == Success &&
      data && type == utf8) {
    name.assign(reinterpret_cast<char*>(data), items);
  } else {
    char* legacy = nullptr;
    if (XFetchName(d, w, &legacy) && legacy) {
      name = legacy;
      XFree(legacy);
    }
  }
  if (data) XFree(data);
  return name;
}

std::vector<Window> ClientList(Display* d) {
  Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Window> out;
  if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 4096, False, XA_WINDOW, &type, &format, &items, &after,
                         &data) == Success &&
      data && format == 32) {
    const long* ids = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < items; ++i) out.push_back(static_cast<Window>(ids[i]));
  }
  if (data) XFree(data);
  return out;
}

// True when most of a strip across the window at row y is not black.
bool StripPainted(Display* d, Window w, int width, int y) {
  XImage* img = XGetImage(d, w, 0, y, width, 1, AllPlanes, ZPixmap);
  if (!img) return false;
  int lit = 0;
  for (int x = 0; x < width; ++x) {
    if ((XGetPixel(img, x, 0) & 0xFFFFFF) != 0) ++lit;
  }
  XDestroyImage(img);
  return lit * 2 > width;
}

// True when most of a strip across the middle of the window and most of its
// last row are not black: a program that puts its frame on the screen in
// bands from the top has put all of it there.
bool Painted(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.width < 4 || a.height < 4) return false;
  return StripPainted(d, w, a.width, a.height - 1) && StripPainted(d, w, a.width, a.height / 2);
}

std::optional<Window> FindByTitle(Display* d, const std::string& title) {
  for (Window w : ClientList(d)) {
    if (WindowName(d, w) == title) return w;
  }
  return std::nullopt;
}

bool Viewable(Display* d, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// The client window with that title, once it is viewable.
std::optional<Window> FindViewable(Display* d, const std::string& title) {
  for (Window w : ClientList(d)) {
    if (Viewable(d, w) && WindowName(d, w) == title) return w;
  }
  return std::nullopt;
}

// Three rows across the window (a quarter, half and three quarters down),
// as read back from the server; empty when the window cannot be read.
std::vector<unsigned long> Rows(Display* d, Window w) {
  XWindowAttributes a;
  std::vector<unsigned long> out;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 4 || a.height < 4) return out;
  for (int k = 1; k <= 3; ++k) {
    XImage* img = XGetImage(d, w, 0, a.height * k / 4, a.width, 1, AllPlanes, ZPixmap);
    if (!img) return {};
    for (int x = 0; x < a.width; ++x) out.push_back(XGetPixel(img, x, 0) & 0xFFFFFF);
    XDestroyImage(img);
  }
  return out;
}

void MovePointer(Display* d, int x, int y) {
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XFlush(d);
}

bool ParsePoint(const char* text, int& x, int& y) { return std::sscanf(text, "%d,%d", &x, &y) == 2; }

// One hover: moves the pointer onto the target and returns the milliseconds
// until the popup's settled pixels are on screen, or -1. popup is found by
// its title on the first hover and kept.
double HoverOnce(Display* d, int x, int y, const std::string& title, std::optional<Window>& popup) {
  constexpr double kSettledMs = 400;  // the popup is still this long: settled
  constexpr double kLimitMs = 3000;
  struct Read {
    double ms;
    std::vector<unsigned long> rows;
  };
  std::vector<Read> reads;
  auto t0 = Clock::now();
  MovePointer(d, x, y);
  double seenMs = -1;
  while (MsSince(t0) < kLimitMs) {
    if (!popup) popup = FindByTitle(d, title);
    if (popup) {
      auto rows = Rows(d, *popup);
      double now = MsSince(t0);
      if (!rows.empty()) {
        if (seenMs < 0) seenMs = now;
        if (reads.empty() || reads.back().rows != rows) reads.push_back({now, std::move(rows)});
        if (now - reads.back().ms >= kSettledMs) break;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  if (reads.empty()) return -1;
  // The first read that already shows the settled pixels.
  const auto& settled = reads.back().rows;
  for (const Read& r : reads) {
    if (r.rows == settled) return r.ms;
  }
  return -1;
}

// Moves the pointer away and waits until the popup is hidden.
bool Leave(Display* d, int x, int y, std::optional<Window> popup) {
  MovePointer(d, x, y);
  auto t0 = Clock::now();
  while (MsSince(t0) < 3000) {
    if (!popup || !Viewable(d, *popup)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One figure from /proc/PID/status ("VmHWM:", "Threads:", ...), or -1.
long StatusValue(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

long PeakKb(pid_t pid) { return StatusValue(pid, "VmHWM:"); }

// Every time any thread of the process was scheduled off the processor.
long ContextSwitches(pid_t pid) {
  long v = StatusValue(pid, "voluntary_ctxt_switches:");
  long n = StatusValue(pid, "nonvoluntary_ctxt_switches:");
  return v < 0 || n < 0 ? -1 : v + n;
}

void SendClose(Display* d, Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XFlush(d);
}

// Waits for the child to end; kills it after the limit. Returns its exit
// status, or -1 when it had to be killed or ended by a signal.
int Reap(pid_t pid, int limitMs) {
  auto t0 = Clock::now();
  int status = 0;
  while (MsSince(t0) < limitMs) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: first_frame [--name TITLE] [--settle MS] [--timeout MS] [--close TITLE]\n"
               "                   [--hover X,Y --away X,Y --popup TITLE [--repeats N]] [--server PID]\n"
               "                   -- PROGRAM [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string title = "Setup";
  int settleMs = 1500;
  int timeoutMs = 20000;
  std::string closeTitle, popupTitle;
  int hoverX = 0, hoverY = 0, awayX = 0, awayY = 0, repeats = 5;
  pid_t server = 0;
  bool hover = false, away = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return Usage();
    if (a == "--name") {
      title = argv[++i];
    } else if (a == "--settle") {
      settleMs = std::atoi(argv[++i]);
    } else if (a == "--timeout") {
      timeoutMs = std::atoi(argv[++i]);
    } else if (a == "--close") {
      closeTitle = argv[++i];
    } else if (a == "--popup") {
      popupTitle = argv[++i];
    } else if (a == "--server") {
      server = static_cast<pid_t>(std::atol(argv[++i]));
      if (server <= 0) return Usage();
    } else if (a == "--repeats") {
      repeats = std::atoi(argv[++i]);
    } else if (a == "--hover") {
      if (!ParsePoint(argv[++i], hoverX, hoverY)) return Usage();
      hover = true;
    } else if (a == "--away") {
      if (!ParsePoint(argv[++i], awayX, awayY)) return Usage();
      away = true;
    } else {
      return Usage();
    }
  }
  if (i >= argc || hover != away || (hover && popupTitle.empty())) return Usage();

  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "first_frame: cannot open the display\n");
    return 1;
  }
  // The window may vanish between finding and reading it.
  XSetErrorHandler(IgnoreErrors);

  // The server's own figure before the program, once everything asked of it
  // so far is done.
  long serverBefore = -1;
  if (server) {
    XSync(d, False);
    serverBefore = StatusValue(server, "VmRSS:");
    if (serverBefore < 0) {
      std::fprintf(stderr, "first_frame: no process %ld to read the server's memory from\n", static_cast<long>(server));
      return 1;
    }
  }

  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execvp(argv[i], argv + i);
    std::perror("first_frame: exec");
    _exit(127);
  }
  if (pid < 0) {
    std::perror("first_frame: fork");
    return 1;
  }

  double mapMs = -1, frameMs = -1;
  std::optional<Window> window;
  while (MsSince(t0) < timeoutMs) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      std::fprintf(stderr, "first_frame: %s ended before showing a frame\n", argv[i]);
      return 1;
    }
    if (!window) {
      window = FindViewable(d, title);
      if (window) mapMs = MsSince(t0);
    }
    if (window && Painted(d, *window)) {
      frameMs = MsSince(t0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (frameMs < 0) {
    std::fprintf(stderr, "first_frame: no frame of \"%s\" within %d ms\n", title.c_str(), timeoutMs);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 1;
  }

  std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  long peak = PeakKb(pid);
  std::string serverText;
  if (server) {
    XSync(d, False);
    long serverNow = StatusValue(server, "VmRSS:");
    if (serverNow < 0) {
      std::fprintf(stderr, "first_frame: the server's process %ld went away\n", static_cast<long>(server));
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return 1;
    }
    serverText = " server_kb=" + std::to_string(serverNow - serverBefore);
  }
  // Idle: nothing happens on the display for a second; the program should not
  // wake at all, and run on one thread.
  long threads = StatusValue(pid, "Threads:");
  long switches = ContextSwitches(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  long wakeups = ContextSwitches(pid) - switches;

  std::string hoverText;
  if (hover) {
    if (!closeTitle.empty()) {
      if (auto w = FindByTitle(d, closeTitle)) {
        SendClose(d, *w);
        auto t1 = Clock::now();
        while (MsSince(t1) < 3000 && Viewable(d, *w)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    std::optional<Window> popup;
    Leave(d, awayX, awayY, popup);
    double first = HoverOnce(d, hoverX, hoverY, popupTitle, popup);
    std::vector<double> again;
    for (int k = 0; k < repeats && first >= 0; ++k) {
      if (!Leave(d, awayX, awayY, popup)) break;
      double ms = HoverOnce(d, hoverX, hoverY, popupTitle, popup);
      if (ms < 0) break;
      again.push_back(ms);
    }
    if (first < 0 || static_cast<int>(again.size()) < repeats) {
      std::fprintf(stderr, "first_frame: no popup \"%s\" on the hover\n", popupTitle.c_str());
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return 1;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, " hover_ms=%.2f rehover_ms=%.2f", first, Median(again));
    hoverText = buf;
    MovePointer(d, awayX, awayY);
  }

  SendClose(d, *window);
  int code = Reap(pid, 5000);
  std::printf("map_ms=%.1f first_frame_ms=%.1f peak_kb=%ld%s threads=%ld idle_wakeups=%ld%s exit=%d\n", mapMs,
              frameMs, peak, hoverText.c_str(), threads, wakeups, serverText.c_str(), code);
  XCloseDisplay(d);
  return code == 0 ? 0 : 1;
}
