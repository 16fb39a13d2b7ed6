// Measures one start-up of a Wayland client under sway: from exec to its
// main window being mapped, from exec to its first frame of the maximised
// size, its peak memory; then closes it through sway, as a person closing
// its windows would.
//
// Usage: wl_first_frame --name TITLE [--swaysock PATH] [--no-trace]
//                       [--settle MS] [--timeout MS] -- PROGRAM [ARGS...]
// The client inherits WAYLAND_DISPLAY and XDG_RUNTIME_DIR.
// Prints one line: map_ms=... first_frame_ms=... peak_kb=... threads=...
//                  idle_wakeups=... exit=...
//
// How the first frame is seen. A compositor shows nothing of another
// client's surface to a third one, so the client is asked for its own
// protocol trace (WAYLAND_DEBUG=client, read here from a pipe on its standard
// error as it is written). The trace stamps every request with the time it
// is sent on the wall clock, in microseconds modulo 2^32, which is also
// taken here just before the fork. The main window is the toplevel titled
// TITLE; its configured size is that of its last xdg_toplevel.configure with
// a size; the first frame is its wl_surface's first commit with a buffer
// attached whose wl_shm size is that size times the surface's buffer scale.
// A frame at a size guessed before the compositor gave one (a tiling
// compositor first configures without a size) does not count: what counts is
// the window's maximised frame. The trace's printing costs the client time;
// --no-trace runs it without, and then first_frame_ms is -1: the difference
// in map_ms between the two is that cost.
//
// The map is sway's: with --swaysock, sway's window events are subscribed to
// before the fork, and map_ms is when the first "new" window of the client's
// process arrives (sway maps a toplevel at its first commit with a buffer).
//
// Peak memory is VmHWM of the process --settle milliseconds (default 1000)
// after its first frame (after its map with --no-trace). Then the process is
// left alone for a second: threads is its thread count and idle_wakeups how
// often it was scheduled in that second. It is then asked to close
// ([pid=N] kill, through sway), and killed when it has not ended 3 s later;
// exit is its exit code (128 + the signal when it was killed).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

uint32_t WallMicros() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u);
}

double MonoMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// --- sway's IPC ---------------------------------------------------------------

const char kMagic[] = "i3-ipc";
enum : uint32_t { kRunCommand = 0, kSubscribe = 2, kWindowEvent = 0x80000003u };

bool SendIpc(int fd, uint32_t type, const std::string& payload) {
  std::string msg(kMagic, 6);
  uint32_t len = static_cast<uint32_t>(payload.size());
  msg.append(reinterpret_cast<const char*>(&len), 4);
  msg.append(reinterpret_cast<const char*>(&type), 4);
  msg += payload;
  return write(fd, msg.data(), msg.size()) == static_cast<ssize_t>(msg.size());
}

int ConnectIpc(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    close(fd);
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Takes whole messages off the front of the buffer: (type, payload).
bool NextIpcMessage(std::string& in, uint32_t& type, std::string& payload) {
  if (in.size() < 14) return false;
  uint32_t len = 0;
  std::memcpy(&len, in.data() + 6, 4);
  std::memcpy(&type, in.data() + 10, 4);
  if (in.size() < 14 + static_cast<size_t>(len)) return false;
  payload = in.substr(14, len);
  in.erase(0, 14 + static_cast<size_t>(len));
  return true;
}

// Whether a window event's JSON is a new window of the process: "change" is
// "new" and the container's "pid" is it.
bool IsNewWindowOf(const std::string& json, pid_t pid) {
  auto value = [&](const char* key) -> std::string {
    size_t at = json.find(std::string("\"") + key + "\"");
    if (at == std::string::npos) return "";
    at = json.find(':', at);
    if (at == std::string::npos) return "";
    ++at;
    while (at < json.size() && (json[at] == ' ' || json[at] == '"')) ++at;
    size_t end = at;
    while (end < json.size() && json[end] != '"' && json[end] != ',' && json[end] != '}') ++end;
    return json.substr(at, end - at);
  };
  return value("change") == "new" && value("pid") == std::to_string(pid);
}

// --- The client's protocol trace -------------------------------------------------

// What the trace has told about the main window so far.
struct Trace {
  std::string name;
  std::map<uint32_t, uint32_t> xdgSurfaceOf;       // xdg_surface id -> wl_surface id
  std::map<uint32_t, uint32_t> toplevelSurface;    // xdg_toplevel id -> wl_surface id
  std::map<uint32_t, std::pair<int, int>> bufferSize;
  std::map<uint32_t, int> bufferScale;             // wl_surface id -> scale
  std::map<uint32_t, uint32_t> pendingBuffer;      // wl_surface id -> buffer id (0: none)
  uint32_t mainToplevel = 0, mainSurface = 0;
  int configuredW = 0, configuredH = 0;
  bool seen = false;
  uint32_t frameStamp = 0;  // wall-clock microseconds modulo 2^32
};

// The number after "iface@" in text at or after pos, or 0.
uint32_t IdAfter(const std::string& text, const char* iface, size_t pos = 0) {
  size_t at = text.find(std::string(iface) + "@", pos);
  if (at == std::string::npos) return 0;
  return static_cast<uint32_t>(std::strtoul(text.c_str() + at + std::strlen(iface) + 1, nullptr, 10));
}

// The integers among a call's arguments, "(a, b, ...)".
std::vector<long> Numbers(const std::string& args) {
  std::vector<long> out;
  size_t start = 0;
  while (start <= args.size()) {
    size_t end = args.find(',', start);
    if (end == std::string::npos) end = args.size();
    std::string field = args.substr(start, end - start);
    size_t b = field.find_first_not_of(' ');
    if (b != std::string::npos) {
      char* rest = nullptr;
      long v = std::strtol(field.c_str() + b, &rest, 10);
      out.push_back(rest && rest != field.c_str() + b ? v : 0);
    }
    start = end + 1;
  }
  return out;
}

// One line of the trace: "[ms.us]  -> iface@id.request(args)" for a request,
// without the arrow for an event.
void TraceLine(Trace& t, const std::string& line) {
  if (t.seen || line.size() < 4 || line[0] != '[') return;
  size_t close = line.find(']');
  if (close == std::string::npos) return;
  unsigned ms = 0, us = 0;
  if (std::sscanf(line.c_str() + 1, "%u.%u", &ms, &us) != 2) return;
  const uint32_t stamp = static_cast<uint32_t>(static_cast<uint64_t>(ms) * 1000u + us);
  std::string call = line.substr(close + 1);
  const bool request = call.find(" -> ") != std::string::npos;
  size_t nameAt = call.find_first_not_of(" ->");
  if (nameAt == std::string::npos) return;
  call = call.substr(nameAt);
  size_t at = call.find('@'), dot = call.find('.', at), paren = call.find('(', dot);
  if (at == std::string::npos || dot == std::string::npos || paren == std::string::npos) return;
  const std::string iface = call.substr(0, at);
  const uint32_t id = static_cast<uint32_t>(std::strtoul(call.c_str() + at + 1, nullptr, 10));
  const std::string msg = call.substr(dot + 1, paren - dot - 1);
  const std::string args = call.substr(paren + 1, call.rfind(')') == std::string::npos ? std::string::npos
                                                                                       : call.rfind(')') - paren - 1);
  if (request) {
    if (iface == "xdg_wm_base" && msg == "get_xdg_surface") {
      t.xdgSurfaceOf[IdAfter(args, "xdg_surface")] = IdAfter(args, "wl_surface");
    } else if (iface == "xdg_surface" && msg == "get_toplevel") {
      t.toplevelSurface[IdAfter(args, "xdg_toplevel")] = t.xdgSurfaceOf[id];
    } else if (iface == "xdg_toplevel" && msg == "set_title") {
      if (args == "\"" + t.name + "\"" && t.mainToplevel == 0) {
        t.mainToplevel = id;
        t.mainSurface = t.toplevelSurface[id];
      }
    } else if (iface == "wl_shm_pool" && msg == "create_buffer") {
      // (new id wl_buffer@B, offset, width, height, stride, format)
      std::vector<long> n = Numbers(args.substr(args.find(',') == std::string::npos ? 0 : args.find(',') + 1));
      if (n.size() >= 3) t.bufferSize[IdAfter(args, "wl_buffer")] = {static_cast<int>(n[1]), static_cast<int>(n[2])};
    } else if (iface == "wl_surface" && msg == "set_buffer_scale") {
      std::vector<long> n = Numbers(args);
      if (!n.empty()) t.bufferScale[id] = static_cast<int>(n[0]);
    } else if (iface == "wl_surface" && msg == "attach") {
      t.pendingBuffer[id] = IdAfter(args, "wl_buffer");
    } else if (iface == "wl_surface" && msg == "commit") {
      uint32_t buffer = t.pendingBuffer[id];
      t.pendingBuffer[id] = 0;
      if (id == t.mainSurface && buffer && t.configuredW > 0) {
        const int scale = t.bufferScale.count(id) ? t.bufferScale[id] : 1;
        auto size = t.bufferSize.find(buffer);
        if (size != t.bufferSize.end() && size->second.first == t.configuredW * scale &&
            size->second.second == t.configuredH * scale) {
          t.seen = true;
          t.frameStamp = stamp;
        }
      }
    }
  } else if (iface == "xdg_toplevel" && msg == "configure" && id == t.mainToplevel) {
    std::vector<long> n = Numbers(args);
    if (n.size() >= 2 && n[0] > 0 && n[1] > 0) {
      t.configuredW = static_cast<int>(n[0]);
      t.configuredH = static_cast<int>(n[1]);
    }
  }
}

long StatusValue(pid_t pid, const char* key) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return -1;
  char line[256];
  long v = -1;
  const size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, n) == 0) {
      v = std::strtol(line + n, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return v;
}

long ContextSwitches(pid_t pid) {
  long v = StatusValue(pid, "voluntary_ctxt_switches:");
  long n = StatusValue(pid, "nonvoluntary_ctxt_switches:");
  return v < 0 || n < 0 ? -1 : v + n;
}

int Usage() {
  std::fprintf(stderr,
               "usage: wl_first_frame --name TITLE [--swaysock PATH] [--no-trace] [--settle MS] [--timeout MS] "
               "-- PROGRAM [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name, swaysock;
  bool trace = true;
  int settleMs = 1000, timeoutMs = 20000;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    } else if (a == "--name" && i + 1 < argc) {
      name = argv[++i];
    } else if (a == "--swaysock" && i + 1 < argc) {
      swaysock = argv[++i];
    } else if (a == "--no-trace") {
      trace = false;
    } else if (a == "--settle" && i + 1 < argc) {
      settleMs = std::atoi(argv[++i]);
    } else if (a == "--timeout" && i + 1 < argc) {
      timeoutMs = std::atoi(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (i >= argc || name.empty()) return Usage();
  if (!trace && swaysock.empty()) {
    std::fprintf(stderr, "wl_first_frame: without the trace only sway's map is seen: give --swaysock\n");
    return 2;
  }

  int ipc = -1;
  std::string ipcIn;
  if (!swaysock.empty()) {
    ipc = ConnectIpc(swaysock);
    if (ipc < 0 || !SendIpc(ipc, kSubscribe, "[\"window\"]")) {
      std::fprintf(stderr, "wl_first_frame: cannot reach sway at %s\n", swaysock.c_str());
      return 1;
    }
  }
  int pipeFds[2] = {-1, -1};
  if (trace && pipe2(pipeFds, O_CLOEXEC) != 0) {
    std::perror("wl_first_frame: pipe");
    return 1;
  }

  const uint32_t wall0 = WallMicros();
  const double mono0 = MonoMs();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("wl_first_frame: fork");
    return 1;
  }
  if (pid == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
    if (trace) {
      dup2(pipeFds[1], STDERR_FILENO);
      setenv("WAYLAND_DEBUG", "client", 1);
    } else {
      unsetenv("WAYLAND_DEBUG");
    }
    execvp(argv[i], argv + i);
    std::perror("wl_first_frame: exec");
    _exit(127);
  }
  if (trace) close(pipeFds[1]);

  Trace t;
  t.name = name;
  std::string traceIn, lastError;
  double mapMs = -1, frameMs = -1, settledAt = -1;
  int status = 0;
  bool ended = false;
  // Reads what is there of the trace and of sway's events, for up to ms.
  auto pump = [&](int ms) {
    pollfd fds[2];
    int n = 0;
    if (trace && pipeFds[0] >= 0) fds[n++] = {pipeFds[0], POLLIN, 0};
    const int ipcAt = n;
    if (ipc >= 0) fds[n++] = {ipc, POLLIN, 0};
    if (n == 0) {
      usleep(static_cast<useconds_t>(ms) * 1000);
      return;
    }
    if (poll(fds, static_cast<nfds_t>(n), ms) <= 0) return;
    char buf[65536];
    if (trace && pipeFds[0] >= 0 && fds[0].revents) {
      ssize_t got = read(pipeFds[0], buf, sizeof buf);
      if (got <= 0) {
        close(pipeFds[0]);
        pipeFds[0] = -1;
      } else {
        traceIn.append(buf, static_cast<size_t>(got));
        size_t nl;
        while ((nl = traceIn.find('\n')) != std::string::npos) {
          std::string line = traceIn.substr(0, nl);
          traceIn.erase(0, nl + 1);
          if (!line.empty() && line[0] != '[') lastError = line;
          bool before = t.seen;
          TraceLine(t, line);
          if (t.seen && !before) {
            frameMs = static_cast<double>(static_cast<uint32_t>(t.frameStamp - wall0)) / 1000.0;
          }
        }
      }
    }
    if (ipc >= 0 && fds[ipcAt].revents) {
      ssize_t got = read(ipc, buf, sizeof buf);
      if (got <= 0) {
        close(ipc);
        ipc = -1;
      } else {
        ipcIn.append(buf, static_cast<size_t>(got));
        uint32_t type = 0;
        std::string payload;
        while (NextIpcMessage(ipcIn, type, payload)) {
          if (type == kWindowEvent && mapMs < 0 && IsNewWindowOf(payload, pid)) mapMs = MonoMs() - mono0;
        }
      }
    }
  };
  auto reap = [&]() {
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
    return ended;
  };

  // Up to the first frame (the map without the trace) and the map.
  while (MonoMs() - mono0 < timeoutMs) {
    pump(5);
    if (reap()) break;
    const bool frameDone = trace ? t.seen : mapMs >= 0;
    if (frameDone && (mapMs >= 0 || swaysock.empty())) break;
  }
  const bool shown = trace ? t.seen : mapMs >= 0;
  if (!shown || ended) {
    std::printf("error: %s%s%s\n", ended ? "the client ended before its first frame" : "no first frame in time",
                lastError.empty() ? "" : ": ", lastError.c_str());
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    return 1;
  }
  if (frameMs > 60000) {
    std::printf("error: the trace's clock is not the wall clock (frame at %.0f ms)\n", frameMs);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return 1;
  }

  // Settle, with the trace read all along (a full pipe would stop the client).
  settledAt = MonoMs();
  while (MonoMs() - settledAt < settleMs && !reap()) pump(10);
  long peak = StatusValue(pid, "VmHWM:");
  long threads = StatusValue(pid, "Threads:");
  long switches = ContextSwitches(pid);
  const double idleFrom = MonoMs();
  while (MonoMs() - idleFrom < 1000 && !reap()) pump(10);
  long wakeups = ContextSwitches(pid);
  wakeups = wakeups < 0 || switches < 0 ? -1 : wakeups - switches;
  if (reap()) {
    std::printf("error: the client ended after its first frame\n");
    return 1;
  }

  // Closed as a person closes it; killed if it does not go.
  if (!swaysock.empty()) {
    int cmd = ConnectIpc(swaysock);
    if (cmd >= 0) {
      // Its answer is waited for: sway drops a command whose sender has gone.
      if (SendIpc(cmd, kRunCommand, "[pid=" + std::to_string(pid) + "] kill")) {
        pollfd answer = {cmd, POLLIN, 0};
        char buf[512];
        if (poll(&answer, 1, 2000) > 0) (void)!read(cmd, buf, sizeof buf);
      }
      close(cmd);
    }
  } else {
    kill(pid, SIGTERM);
  }
  const double closeFrom = MonoMs();
  while (MonoMs() - closeFrom < 3000 && !reap()) pump(10);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("map_ms=%.1f first_frame_ms=%.1f peak_kb=%ld threads=%ld idle_wakeups=%ld exit=%d\n", mapMs,
              trace ? frameMs : -1.0, peak, threads, wakeups, code);
  return 0;
}
