#include "gui/platform/desktop_portal.h"

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <utility>

namespace platform {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
// Portals that do not know the appearance's contrast key still pass on the
// desktop's own accessibility setting.
constexpr const char* kGnomeA11y = "org.gnome.desktop.a11y.interface";

bool SessionBusNamed() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return true;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (!run || !*run) return false;
  return access((std::string(run) + "/bus").c_str(), F_OK) == 0;
}

// Reads a basic value of type Type out of a variant, however many variants
// deep it sits (Read wraps its answer once more than SettingChanged does).
// False when the value is of another type.
bool ReadVariant(sd_bus_message* m, char Type, void* Out) {
  int depth = 0;
  bool ok = false;
  for (;;) {
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m, &type, &contents) <= 0) break;
    if (type == SD_BUS_TYPE_VARIANT) {
      if (sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, contents) <= 0) break;
      ++depth;
      continue;
    }
    ok = type == Type && sd_bus_message_read_basic(m, Type, Out) > 0;
    break;
  }
  while (depth-- > 0) sd_bus_message_exit_container(m);
  return ok;
}

bool NoSuchSetting(const sd_bus_error* e) {
  return sd_bus_error_has_name(e, "org.freedesktop.portal.Error.NotFound");
}

class Watch final : public PortalAppearance {
 public:
  Watch() {
    if (pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(FStop, O_CLOEXEC | O_NONBLOCK) != 0) {
      FFailed = true;
      return;
    }
    FThread = std::thread([this] { Ask(); });
  }
  ~Watch() override {
    if (FThread.joinable()) {
      const char stop = 's';
      (void)!write(FStop[1], &stop, 1);
      FThread.join();
    }
    if (FBus) sd_bus_close_unref(FBus);
    for (int fd : {FWake[0], FWake[1], FStop[0], FStop[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  bool Failed() const { return FFailed; }

  std::optional<Appearance> Answer() override {
    Adopt();
    std::lock_guard lock(FMutex);
    return FAnswer;
  }
  bool Take() override {
    Adopt();
    std::lock_guard lock(FMutex);
    return std::exchange(FChanged, false);
  }

  void Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) override {
    Adopt();
    FWakeAt = Fds.size();
    Fds.push_back(pollfd{FWake[0], POLLIN, 0});
    FBusAt = SIZE_MAX;
    if (!FAdopted || !FBus) return;
    const int events = sd_bus_get_events(FBus);
    if (events < 0) return;
    FBusAt = Fds.size();
    Fds.push_back(pollfd{sd_bus_get_fd(FBus), static_cast<short>(events), 0});
    const int timeout = BusTimeout();
    if (timeout >= 0 && (TimeoutMs < 0 || timeout < TimeoutMs)) TimeoutMs = timeout;
  }
  void Dispatch(const std::vector<pollfd>& Fds) override {
    if (FWakeAt < Fds.size() && Fds[FWakeAt].revents) {
      char drain[64];
      while (read(FWake[0], drain, sizeof drain) > 0) {
      }
      Adopt();
    }
    if (FAdopted && FBus && FBusAt < Fds.size()) Process();
  }

 private:
  // The worker: connects, asks every setting, and ends once the answer is
  // in (or there is none to be had), leaving the connection to the loop.
  void Ask() {
    if (sd_bus_open_user(&FBus) >= 0) {
      sd_bus_match_signal_async(FBus, nullptr, nullptr, kPortalPath, kSettings, "SettingChanged", &Watch::OnChanged,
                                nullptr, this);
      Read(kAppearance, "color-scheme", &Watch::OnScheme);
      while (!FDone && !FAnswered) {
        int r;
        while (!FDone && !FAnswered && (r = sd_bus_process(FBus, nullptr)) > 0) {
        }
        if (FDone || FAnswered || r < 0) break;
        const int events = sd_bus_get_events(FBus);
        if (events < 0) break;
        pollfd fds[2] = {{sd_bus_get_fd(FBus), static_cast<short>(events), 0}, {FStop[0], POLLIN, 0}};
        if (poll(fds, 2, BusTimeout()) < 0 && errno != EINTR) break;
        if (fds[1].revents) break;
      }
    }
    // NOTE: not flushed first: a bus that never answered (one that accepts
    // and stays mute) would hold the flush, and the program's end with it.
    if (FBus && !FAnswered) {
      sd_bus_close_unref(FBus);
      FBus = nullptr;
    }
    FWorkerEnded = true;
    const char word = 'd';
    (void)!write(FWake[1], &word, 1);
  }

  // The loop takes the connection over once the worker has ended.
  void Adopt() {
    if (FAdopted || !FThread.joinable() || !FWorkerEnded) return;
    // NOTE: the worker says it has ended after its last touch of the
    // connection; joining makes all it did visible here.
    FThread.join();
    FAdopted = true;
    // Whatever the worker read ahead of its end waits in the connection.
    if (FBus) Process();
  }

  void Process() {
    int r;
    while ((r = sd_bus_process(FBus, nullptr)) > 0) {
    }
    if (r < 0) {
      // The bus went away: the look stays as it is.
      sd_bus_close_unref(FBus);
      FBus = nullptr;
    }
  }

  // Milliseconds until the connection's next deadline, or -1 for none.
  int BusTimeout() const {
    std::uint64_t until = UINT64_MAX;
    if (sd_bus_get_timeout(FBus, &until) <= 0 || until == UINT64_MAX) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    return until <= nowUs ? 0 : static_cast<int>(std::min<std::uint64_t>((until - nowUs + 999) / 1000, INT_MAX));
  }

  void Read(const char* Namespace, const char* Key, sd_bus_message_handler_t Handler) {
    if (sd_bus_call_method_async(FBus, nullptr, kPortal, kPortalPath, kSettings, "Read", Handler, this, "ss",
                                 Namespace, Key) < 0)
      FDone = true;
  }

  void Publish() {
    FAnswered = true;
    std::lock_guard lock(FMutex);
    if (FAnswer == FSeen) return;
    FAnswer = FSeen;
    FChanged = true;
  }

  static Appearance::Scheme SchemeOf(std::uint32_t v) {
    return v == 1 ? Appearance::Scheme::PreferDark
                  : v == 2 ? Appearance::Scheme::PreferLight : Appearance::Scheme::NoPreference;
  }

  static int OnScheme(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* self = static_cast<Watch*>(data);
    if (const sd_bus_error* e = sd_bus_message_get_error(m)) {
      // No portal, or one that does not know the setting at all: the
      // session's other hints stand.
      if (!NoSuchSetting(e)) {
        self->FDone = true;
        return 0;
      }
    } else {
      std::uint32_t v = 0;
      if (ReadVariant(m, SD_BUS_TYPE_UINT32, &v)) self->FSeen.ColorScheme = SchemeOf(v);
    }
    self->Read(kAppearance, "contrast", &Watch::OnContrast);
    return 0;
  }

  static int OnContrast(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* self = static_cast<Watch*>(data);
    if (const sd_bus_error* e = sd_bus_message_get_error(m)) {
      if (NoSuchSetting(e)) {
        self->Read(kGnomeA11y, "high-contrast", &Watch::OnGnomeContrast);
        return 0;
      }
    } else {
      std::uint32_t v = 0;
      self->FContrastKnown = ReadVariant(m, SD_BUS_TYPE_UINT32, &v);
      self->FSeen.HighContrast = self->FContrastKnown && v == 1;
    }
    self->Publish();
    return 0;
  }

  static int OnGnomeContrast(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* self = static_cast<Watch*>(data);
    if (!sd_bus_message_is_method_error(m, nullptr)) {
      int v = 0;
      if (ReadVariant(m, SD_BUS_TYPE_BOOLEAN, &v)) self->FSeen.HighContrast = v != 0;
    }
    self->Publish();
    return 0;
  }

  static int OnChanged(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* self = static_cast<Watch*>(data);
    const char* ns = nullptr;
    const char* key = nullptr;
    if (sd_bus_message_read(m, "ss", &ns, &key) < 0 || !ns || !key) return 0;
    const std::string_view n(ns), k(key);
    if (n == kAppearance && k == "color-scheme") {
      std::uint32_t v = 0;
      if (ReadVariant(m, SD_BUS_TYPE_UINT32, &v)) self->FSeen.ColorScheme = SchemeOf(v);
    } else if (n == kAppearance && k == "contrast") {
      std::uint32_t v = 0;
      if (ReadVariant(m, SD_BUS_TYPE_UINT32, &v)) {
        self->FContrastKnown = true;
        self->FSeen.HighContrast = v == 1;
      }
    } else if (n == kGnomeA11y && k == "high-contrast" && !self->FContrastKnown) {
      int v = 0;
      if (ReadVariant(m, SD_BUS_TYPE_BOOLEAN, &v)) self->FSeen.HighContrast = v != 0;
    } else {
      return 0;
    }
    // A change before the first answer waits for it: the answer reads every
    // setting anyway.
    if (self->FAnswered) self->Publish();
    return 0;
  }

  int FWake[2] = {-1, -1};
  int FStop[2] = {-1, -1};
  bool FFailed = false;
  std::thread FThread;
  std::mutex FMutex;
  std::optional<Appearance> FAnswer;  // guarded by FMutex
  bool FChanged = false;              // guarded by FMutex
  // The worker's until it ends, then the loop's.
  sd_bus* FBus = nullptr;
  Appearance FSeen;
  bool FContrastKnown = false;
  bool FDone = false;
  bool FAnswered = false;
  std::atomic<bool> FWorkerEnded = false;
  // The loop's.
  bool FAdopted = false;
  std::size_t FWakeAt = SIZE_MAX;
  std::size_t FBusAt = SIZE_MAX;
};

}  // namespace

std::unique_ptr<PortalAppearance> PortalAppearance::Start() {
  if (!SessionBusNamed()) return nullptr;
  auto watch = std::make_unique<Watch>();
  if (watch->Failed()) return nullptr;
  return watch;
}

std::optional<Appearance> GtkThemeAppearance() {
  const char* theme = std::getenv("GTK_THEME");
  if (!theme || !*theme) return std::nullopt;
  std::string t;
  for (const char* c = theme; *c; ++c) t += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  const auto colon = t.find(':');
  const std::string name = t.substr(0, colon);
  const std::string variant = colon == std::string::npos ? "" : t.substr(colon + 1);
  Appearance a;
  if (variant == "dark" || name.ends_with("-dark") || name.find("inverse") != std::string::npos)
    a.ColorScheme = Appearance::Scheme::PreferDark;
  a.HighContrast = name.starts_with("highcontrast");
  return a;
}

Appearance CombinedAppearance(std::optional<Appearance> Portal, const Appearance& Session) {
  if (!Portal) return Session;
  if (Portal->ColorScheme == Appearance::Scheme::NoPreference) Portal->ColorScheme = Session.ColorScheme;
  Portal->HighContrast = Portal->HighContrast || Session.HighContrast;
  return *Portal;
}

bool EnvironmentMayHaveAccessibilityBus(const std::function<bool()>& AnnouncedOnScreen) {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::string_view(off) == "1") return false;
  if (set("AT_SPI_BUS_ADDRESS")) return true;
  if (AnnouncedOnScreen && AnnouncedOnScreen()) return true;
  return set("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace platform
