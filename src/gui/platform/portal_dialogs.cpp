#include "gui/platform/portal_dialogs.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <random>

namespace platform {

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

struct BusDeleter {
  void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
using BusPtr = std::unique_ptr<sd_bus, BusDeleter>;
struct MessageDeleter {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageDeleter>;

// A connection to the user's session bus, or null without one.
BusPtr OpenSessionBus() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  return BusPtr(bus);
}

// Whether the portal on the bus offers Interface (asks for its version; a
// portal without that interface, or no portal at all, answers with an error).
bool HasInterface(sd_bus* Bus, const char* Interface) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int r = sd_bus_call_method(Bus, kService, kPath, "org.freedesktop.DBus.Properties", "Get", &error, &reply,
                                   "ss", Interface, "version");
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return r >= 0;
}

// A token no other request of this process uses.
std::string NewToken() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  return "settings" + std::to_string(rd() % 100000u) + "_" + std::to_string(++counter);
}

// The path the portal gives the request with this token: the caller's unique
// name without ':' and with '.' as '_'.
std::string RequestPath(sd_bus* Bus, const std::string& Token) {
  const char* unique = nullptr;
  if (sd_bus_get_unique_name(Bus, &unique) < 0 || unique == nullptr) return {};
  std::string sender = unique[0] == ':' ? unique + 1 : unique;
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPath) + "/request/" + sender + "/" + Token;
}

// Waits for the Response signal of one request.
struct TResponse {
  bool Arrived = false;
  unsigned Code = 2;
  MessagePtr Message;  // positioned after the code, at the results
};

int OnResponse(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* r = static_cast<TResponse*>(userdata);
  if (r->Arrived) return 0;
  uint32_t code = 2;
  if (sd_bus_message_read(m, "u", &code) < 0) code = 2;
  r->Code = code;
  r->Message.reset(sd_bus_message_ref(m));
  r->Arrived = true;
  return 0;
}

// Calls Method with its arguments appended by Append (the options last,
// handle_token among them, added here), then waits for the request's
// answer. Returns an error text on failure.
std::string CallAndWait(sd_bus* Bus, const char* Interface, const char* Method,
                        const std::function<int(sd_bus_message*)>& AppendLeading,
                        const std::function<int(sd_bus_message*)>& AppendOptions, TResponse& Response) {
  const std::string token = NewToken();
  const std::string path = RequestPath(Bus, token);
  if (path.empty()) return "the session bus gave no name";
  sd_bus_slot* slot = nullptr;
  int r = sd_bus_match_signal(Bus, &slot, kService, path.c_str(), kRequest, "Response", OnResponse, &Response);
  if (r < 0) return std::string("cannot listen for the answer: ") + std::strerror(-r);

  sd_bus_message* call = nullptr;
  r = sd_bus_message_new_method_call(Bus, &call, kService, kPath, Interface, Method);
  MessagePtr callPtr(call);
  if (r >= 0) r = AppendLeading(call);
  if (r >= 0) r = sd_bus_message_open_container(call, 'a', "{sv}");
  if (r >= 0) r = sd_bus_message_append(call, "{sv}", "handle_token", "s", token.c_str());
  if (r >= 0) r = AppendOptions(call);
  if (r >= 0) r = sd_bus_message_close_container(call);
  if (r < 0) {
    sd_bus_slot_unref(slot);
    return std::string("cannot build the request: ") + std::strerror(-r);
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // The dialog comes up later: the call itself returns at once with the
  // request's path. No timeout for what follows: the user takes their time.
  r = sd_bus_call(Bus, call, 0, &error, &reply);
  std::string failure;
  if (r < 0) failure = error.message != nullptr ? error.message : std::strerror(-r);
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  while (failure.empty() && !Response.Arrived) {
    r = sd_bus_process(Bus, nullptr);
    if (r < 0) {
      failure = std::string("the session bus went away: ") + std::strerror(-r);
      break;
    }
    if (r > 0) continue;
    r = sd_bus_wait(Bus, UINT64_MAX);
    if (r < 0 && r != -EINTR) failure = std::string("the session bus went away: ") + std::strerror(-r);
  }
  sd_bus_slot_unref(slot);
  return failure;
}

// Walks the results (a{sv}) of a response, calling On for each key with the
// message positioned at the value's variant; On reads it or returns false to
// have it skipped.
void ReadResults(sd_bus_message* m, const std::function<bool(const std::string&, sd_bus_message*)>& On) {
  if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) return;
    if (!On(key ? key : "", m)) sd_bus_message_skip(m, "v");
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_exit_container(m);
}

// The variant's value when it holds type T's signature; false otherwise (the
// variant is left to skip).
bool ReadVariantString(sd_bus_message* m, const char* Signature, std::function<bool(sd_bus_message*)> Read) {
  char type = 0;
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(m, &type, &contents) <= 0 || type != 'v' || contents == nullptr ||
      std::strcmp(contents, Signature) != 0)
    return false;
  if (sd_bus_message_enter_container(m, 'v', Signature) <= 0) return false;
  const bool ok = Read(m);
  sd_bus_message_exit_container(m);
  return ok;
}

// 0: done; 1: cancelled; 2: "ended some other way", which is what the
// dialog's Esc and its close box give: no choice either.
TPortalOutcome OutcomeOf(unsigned Code) { return Code == 0 ? TPortalOutcome::Done : TPortalOutcome::Cancelled; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PathOfFileUri(const std::string& Uri) {
  constexpr std::string_view scheme = "file://";
  if (Uri.compare(0, scheme.size(), scheme) != 0) return {};
  std::string rest = Uri.substr(scheme.size());
  // file://localhost/path and file:///path name the same file.
  if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
  if (rest.empty() || rest[0] != '/') return {};
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // A name with a NUL in it names no file.
  if (path.find('\0') != std::string::npos) return {};
  return path;
}

TPortalSaveResult PortalSaveFile(const TPortalSaveRequest& Request) {
  TPortalSaveResult result;
  BusPtr bus = OpenSessionBus();
  if (!bus || !HasInterface(bus.get(), "org.freedesktop.portal.FileChooser")) return result;
  TResponse response;
  const std::string failure = CallAndWait(
      bus.get(), "org.freedesktop.portal.FileChooser", "SaveFile",
      [&](sd_bus_message* m) {
        return sd_bus_message_append(m, "ss", Request.ParentWindow.c_str(), Request.Title.c_str());
      },
      [&](sd_bus_message* m) {
        int r = sd_bus_message_append(m, "{sv}", "modal", "b", 1);
        if (r >= 0) r = sd_bus_message_append(m, "{sv}", "current_name", "s", Request.CurrentName.c_str());
        if (r >= 0 && !Request.CurrentFolder.empty()) {
          // A byte string with its terminating NUL.
          r = sd_bus_message_open_container(m, 'e', "sv");
          if (r >= 0) r = sd_bus_message_append(m, "s", "current_folder");
          if (r >= 0) r = sd_bus_message_open_container(m, 'v', "ay");
          if (r >= 0)
            r = sd_bus_message_append_array(m, 'y', Request.CurrentFolder.c_str(), Request.CurrentFolder.size() + 1);
          if (r >= 0) r = sd_bus_message_close_container(m);
          if (r >= 0) r = sd_bus_message_close_container(m);
        }
        if (r >= 0 && !Request.FilterMime.empty()) {
          // filters: a(sa(us)) with one filter of one MIME type (kind 1).
          for (const char* key : {"filters", "current_filter"}) {
            const bool list = std::strcmp(key, "filters") == 0;
            if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sv");
            if (r >= 0) r = sd_bus_message_append(m, "s", key);
            if (r >= 0) r = sd_bus_message_open_container(m, 'v', list ? "a(sa(us))" : "(sa(us))");
            if (r >= 0 && list) r = sd_bus_message_open_container(m, 'a', "(sa(us))");
            if (r >= 0)
              r = sd_bus_message_append(m, "(sa(us))", Request.FilterName.c_str(), 1, 1u,
                                        Request.FilterMime.c_str());
            if (r >= 0 && list) r = sd_bus_message_close_container(m);
            if (r >= 0) r = sd_bus_message_close_container(m);
            if (r >= 0) r = sd_bus_message_close_container(m);
          }
        }
        return r;
      },
      response);
  if (!failure.empty()) {
    result.Outcome = TPortalOutcome::Failed;
    result.Error = failure;
    return result;
  }
  result.Outcome = OutcomeOf(response.Code);
  if (result.Outcome != TPortalOutcome::Done) return result;
  ReadResults(response.Message.get(), [&](const std::string& key, sd_bus_message* m) {
    if (key != "uris") return false;
    return ReadVariantString(m, "as", [&](sd_bus_message* v) {
      char** uris = nullptr;
      if (sd_bus_message_read_strv(v, &uris) < 0) return false;
      if (uris != nullptr && uris[0] != nullptr && result.Path.empty()) result.Path = PathOfFileUri(uris[0]);
      for (char** u = uris; u != nullptr && *u != nullptr; ++u) free(*u);
      free(uris);
      return true;
    });
  });
  if (result.Path.empty()) {
    result.Outcome = TPortalOutcome::Failed;
    result.Error = "the file dialog chose no local file";
  }
  return result;
}

TPortalPrintSetup PortalPreparePrint(const std::string& ParentWindow, const std::string& Title) {
  TPortalPrintSetup setup;
  BusPtr bus = OpenSessionBus();
  if (!bus || !HasInterface(bus.get(), "org.freedesktop.portal.Print")) return setup;
  TResponse response;
  const std::string failure = CallAndWait(
      bus.get(), "org.freedesktop.portal.Print", "PreparePrint",
      [&](sd_bus_message* m) {
        // No settings and no page setup of our own: the dialog's defaults.
        int r = sd_bus_message_append(m, "ss", ParentWindow.c_str(), Title.c_str());
        if (r >= 0) r = sd_bus_message_append(m, "a{sv}", 0);
        if (r >= 0) r = sd_bus_message_append(m, "a{sv}", 0);
        return r;
      },
      [&](sd_bus_message* m) { return sd_bus_message_append(m, "{sv}", "modal", "b", 1); }, response);
  if (!failure.empty()) {
    setup.Outcome = TPortalOutcome::Failed;
    setup.Error = failure;
    return setup;
  }
  setup.Outcome = OutcomeOf(response.Code);
  if (setup.Outcome != TPortalOutcome::Done) return setup;
  ReadResults(response.Message.get(), [&](const std::string& key, sd_bus_message* m) {
    if (key == "token") {
      return ReadVariantString(m, "u", [&](sd_bus_message* v) { return sd_bus_message_read(v, "u", &setup.Token) >= 0; });
    }
    if (key == "page-setup") {
      return ReadVariantString(m, "a{sv}", [&](sd_bus_message* v) {
        ReadResults(v, [&](const std::string& k, sd_bus_message* w) {
          if (k != "Width" && k != "Height") return false;
          return ReadVariantString(w, "d", [&](sd_bus_message* x) {
            double mm = 0;
            if (sd_bus_message_read(x, "d", &mm) < 0) return false;
            (k == "Width" ? setup.PaperWidthMm : setup.PaperHeightMm) = mm;
            return true;
          });
        });
        return true;
      });
    }
    return false;
  });
  return setup;
}

TPortalPrintResult PortalPrint(const std::string& ParentWindow, const std::string& Title, int Fd, unsigned Token) {
  TPortalPrintResult result;
  BusPtr bus = OpenSessionBus();
  if (!bus || !HasInterface(bus.get(), "org.freedesktop.portal.Print")) return result;
  TResponse response;
  const std::string failure = CallAndWait(
      bus.get(), "org.freedesktop.portal.Print", "Print",
      [&](sd_bus_message* m) { return sd_bus_message_append(m, "ssh", ParentWindow.c_str(), Title.c_str(), Fd); },
      [&](sd_bus_message* m) {
        int r = sd_bus_message_append(m, "{sv}", "modal", "b", 1);
        if (r >= 0 && Token != 0) r = sd_bus_message_append(m, "{sv}", "token", "u", Token);
        return r;
      },
      response);
  if (!failure.empty()) {
    result.Outcome = TPortalOutcome::Failed;
    result.Error = failure;
    return result;
  }
  // The job's dialog was settled already: an answer other than done means
  // the job did not go.
  result.Outcome = response.Code == 0 ? TPortalOutcome::Done : TPortalOutcome::Failed;
  if (result.Outcome == TPortalOutcome::Failed) result.Error = "the desktop did not print it";
  return result;
}

}  // namespace platform
