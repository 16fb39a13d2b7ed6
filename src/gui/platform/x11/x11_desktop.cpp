/*
 * Opens the X connection named by DISPLAY, interns a fixed set of atoms in one round trip, and
 * wraps property reads and writes, client messages to the root window, error reporting and a stash
 * of held-back events for the rest of the X11 code. Frame sizes are learned from the window
 * manager through unmapped probe windows: AskFrame sends the request, NoteProbeChange records an
 * answer the event loop saw, and RequestFrame collects the answer and destroys the probe. Monitor
 * bounds, work area and window-manager presence are cached after the first lookup. The DPI,
 * XSETTINGS theme hints, accessibility bus and pointer position are read on demand. A lost
 * connection ends the process at once through CheckAlive.
 */
#include "gui/platform/x11/x11_desktop.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/randr.h>

#include <bitset>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "gui/core/translation.h"

namespace platform::x11 {

namespace {

// The order must match the Atom enum, because the constructor fills atoms_[i] from kAtomNames[i];
// the static_assert below checks only the count, not the order.
constexpr const char* kAtomNames[] = {
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "UTF8_STRING",
    "_NET_WM_NAME", "_NET_WM_PID", "_NET_WM_PING", "_NET_WM_ICON",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_MODAL", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FOCUSED",
    "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_WORKAREA", "_NET_CURRENT_DESKTOP",
    "_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW",
    "_NET_STARTUP_ID", "_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO",
    "_GTK_THEME_VARIANT", "_XSETTINGS_SETTINGS", "AT_SPI_BUS",
};
static_assert(std::size(kAtomNames) == static_cast<std::size_t>(Atom::Count));

template <typename T>
struct FreeDeleter {
  void operator()(T* p) const { std::free(p); }
};
// xcb replies are malloc'd and must be released with free; Reply frees them on every return path,
// including the early ones.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// Turns the code from xcb_connection_has_error into text for the open-failure message; any code
// not listed gets the generic text.
const char* ConnectionErrorText(int code) {
  switch (code) {
    case XCB_CONN_ERROR: return "the connection failed or was refused";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "an extension the program needs is missing";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "a request was too long for the server";
    case XCB_CONN_CLOSED_PARSE_ERR: return "the display name cannot be read";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display has no such screen";
    case XCB_CONN_CLOSED_FDPASSING_FAILED: return "passing a descriptor to the server failed";
    default: return "the connection failed";
  }
}

// Core protocol error codes 0 to 17 index the table, so 3 gives "BadWindow"; any higher code, for
// example 150, belongs to an extension and gets the generic name.
const char* ErrorName(std::uint8_t code) {
  static constexpr const char* kNames[] = {"Success", "BadRequest", "BadValue", "BadWindow", "BadPixmap",
                                           "BadAtom", "BadCursor", "BadFont", "BadMatch", "BadDrawable",
                                           "BadAccess", "BadAlloc", "BadColor", "BadGC", "BadIDChoice",
                                           "BadName", "BadLength", "BadImplementation"};
  return code < std::size(kNames) ? kNames[code] : "an extension's error";
}

}  // namespace

// Every failure throws an Exception. When DISPLAY is unset, the message depends on whether
// WAYLAND_DISPLAY is set.
Connection::Connection() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    throw Exception(std::getenv("WAYLAND_DISPLAY")
                        ? Tr("no X display: DISPLAY is not set; on this Wayland desktop the program needs XWayland "
                             "(start it, or enable it in the desktop's settings)")
                        : Tr("no X display: DISPLAY is not set; run the program on an X11 desktop (on a Wayland "
                             "desktop with XWayland), or set DISPLAY to the X server to use"));
  }
  display_ = display;
  // xcb_connect sets screenNumber_ from the display name, so ":0.1" gives screen 1.
  c_ = xcb_connect(display, &screenNumber_);
  // xcb_connect returns a connection object even when it fails, so that object is disconnected
  // before throwing.
  if (int code = xcb_connection_has_error(c_)) {
    xcb_disconnect(c_);
    c_ = nullptr;
    throw Exception(TrFormat("cannot open the X display \"%1$s\": check that its X server runs and lets this user "
                             "connect (%2$s)",
                             {display_, ConnectionErrorText(code)}));
  }
  const xcb_setup_t* setup = xcb_get_setup(c_);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  // The loop steps through the roots up to screenNumber_. If the server has fewer screens, for
  // example screen 2 with only one root, rem reaches 0 and screen_ becomes null.
  for (int i = 0; it.rem && i < screenNumber_; ++i) xcb_screen_next(&it);
  screen_ = it.rem ? it.data : nullptr;
  if (!screen_) {
    xcb_disconnect(c_);
    c_ = nullptr;
    throw Exception(
        TrFormat("cannot open the X display \"%1$s\": it has no screen %2$s", {display_, std::to_string(screenNumber_)}));
  }
  // Every name at once, then every answer: one wait for all of them.
  std::array<xcb_intern_atom_cookie_t, static_cast<unsigned>(Atom::Count)> cookies;
  for (unsigned i = 0; i < cookies.size(); ++i)
    cookies[i] = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
  // A failed intern stores XCB_ATOM_NONE instead of failing. CheckAlive afterwards catches a
  // connection that died during this round trip.
  for (unsigned i = 0; i < cookies.size(); ++i) {
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c_, cookies[i], nullptr));
    atoms_[i] = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  CheckAlive();
}

// Frees events still in the stash and destroys probe windows from AskFrame calls that no
// RequestFrame collected.
Connection::~Connection() {
  for (xcb_generic_event_t* e : stash_) std::free(e);
  for (Ask& a : asks_) {
    if (a.probe) xcb_destroy_window(c_, a.probe);
  }
  if (c_) xcb_disconnect(c_);
}

// With onlyIfExists, a name the server does not know yields XCB_ATOM_NONE instead of creating the
// atom. Each call costs one blocking round trip, unlike the batched interns in the constructor.
xcb_atom_t Connection::Intern(std::string_view name, bool onlyIfExists) {
  Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      c_, xcb_intern_atom(c_, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Returns silently while the connection is healthy. Otherwise it prints the display name, or
// "(unknown)" if that is empty, and exits with status 1.
void Connection::CheckAlive() {
  if (!xcb_connection_has_error(c_)) return;
  const std::string what = TrFormat("lost the connection to the X display %s; the program ends",
                                    {display_.empty() ? std::string("(unknown)") : display_});
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::fflush(stderr);
  // NOTE: every window the program had went with the connection, and
  // nothing may be asked of it again: end at once, without destructors that
  // would.
  _exit(1);
}

void Connection::ReportError(const xcb_generic_error_t& e) {
  // Another client destroyed a window (or the window manager let go of a
  // frame) while a request about it was on its way: nothing is wrong with
  // the program. So is focus given to a window the moment it stopped being
  // viewable.
  if (e.error_code == kBadWindow || e.error_code == kBadDrawable) return;
  if (e.error_code == kBadMatch && e.major_code == kSetInputFocusRequest) return;
  // After the filters above, each remaining error code is printed at most once per process. The
  // set is indexed by the 8-bit code, so 256 entries cover every value.
  static std::bitset<256> reported;
  if (reported.test(e.error_code)) return;
  reported.set(e.error_code);
  std::fprintf(stderr, "%s: X error ignored: %s (error %d, request %d.%d)\n", program_invocation_short_name,
               ErrorName(e.error_code), e.error_code, e.major_code, e.minor_code);
}

// Returns stashed events first, oldest first, and then polls without blocking. A null result means
// nothing is queued. The caller owns the event and must free it.
xcb_generic_event_t* Connection::Next() {
  if (!stash_.empty()) {
    xcb_generic_event_t* e = stash_.front();
    stash_.pop_front();
    return e;
  }
  return xcb_poll_for_event(c_);
}

// Asks for count 32-bit items from offset 0. Returns an empty vector if there is no reply, the
// format is not 32, or the type differs, unless type is XCB_ATOM_ANY. The byte length divided by 4
// gives the item count, capped at count.
std::vector<std::uint32_t> Connection::Read32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                              std::uint32_t count) {
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, type, 0, count), nullptr));
  std::vector<std::uint32_t> out;
  if (!r || r->format != 32 || (type != XCB_ATOM_ANY && r->type != type)) return out;
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  const int n = xcb_get_property_value_length(r.get()) / 4;
  out.assign(v, v + std::min<std::uint32_t>(static_cast<std::uint32_t>(n), count));
  return out;
}

// The length is asked for in 4-byte units rounded up, so maxBytes 10 requests 3 units and may
// return up to 12 bytes. A missing property (type NONE), a format other than 8, or a wrong type
// gives nullopt. An existing empty property gives an empty string.
std::optional<std::string> Connection::Read8(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                             std::uint32_t maxBytes) {
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, type, 0, (maxBytes + 3) / 4), nullptr));
  if (!r || r->type == XCB_ATOM_NONE || r->format != 8) return std::nullopt;
  if (type != XCB_ATOM_ANY && r->type != type) return std::nullopt;
  const char* v = static_cast<const char*>(xcb_get_property_value(r.get()));
  return std::string(v, static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

// Replaces the whole property. n counts 32-bit items, not bytes.
void Connection::Set32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::uint32_t* v, std::size_t n) {
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, property, type, 32, static_cast<std::uint32_t>(n), v);
}

void Connection::Set8(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::string_view bytes) {
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, property, type, 8, static_cast<std::uint32_t>(bytes.size()),
                      bytes.data());
}

void Connection::Delete(xcb_window_t w, xcb_atom_t property) { xcb_delete_property(c_, w, property); }

// The client message is about the window `about` but goes to the root window with the substructure
// redirect and notify masks, which is how EWMH requests reach the window manager.
void Connection::SendToRoot(xcb_window_t about, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = about;
  ev.type = type;
  for (int i = 0; i < 5; ++i) ev.data.data32[i] = data[i];
  xcb_send_event(c_, 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
}

std::optional<FrameExtents> Connection::FrameOf(xcb_window_t w) {
  auto v = Read32(w, (*this)[Atom::_NET_FRAME_EXTENTS], XCB_ATOM_CARDINAL, 4);
  // A missing or short property gives nullopt instead of partial extents.
  if (v.size() != 4) return std::nullopt;
  // The property's order is left, right, top, bottom.
  return FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3])};
}

bool Connection::HasWindowManager() {
  if (hasWm_) return *hasWm_;
  auto v = Read32(Root(), (*this)[Atom::_NET_SUPPORTING_WM_CHECK], XCB_ATOM_WINDOW, 1);
  // The property must hold a nonzero window id.
  const bool has = v.size() == 1 && v[0] != 0;
  // Only a positive answer is kept: a window manager may start after us.
  if (has) hasWm_ = true;
  return has;
}

// Marks any pending ask whose probe window just had _NET_FRAME_EXTENTS change, so a later
// RequestFrame returns without waiting. Other properties are ignored.
void Connection::NoteProbeChange(xcb_window_t w, xcb_atom_t property) {
  if (property != (*this)[Atom::_NET_FRAME_EXTENTS]) return;
  for (Ask& a : asks_) {
    if (a.probe && a.probe == w) a.answered = true;
  }
}

void Connection::AskFrame(WindowKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  // asks_ is indexed by WindowKind. Nothing is sent for pull-downs, while an ask of this kind is
  // still pending, or when no window manager is present.
  if (kind == WindowKind::PullDown || asks_[i].probe != 0 || !HasWindowManager()) return;
  // A never-mapped stand-in of the same kind: the window manager works out
  // its decoration from the type and the size hints, as it will for the real
  // one.
  const xcb_window_t probe = xcb_generate_id(c_);
  // PropertyChange events let the window manager's write of _NET_FRAME_EXTENTS on the probe arrive
  // as a PropertyNotify.
  const std::uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, probe, Root(), 0, 0, 320, 240, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, mask);
  const Atom type = kind == WindowKind::Tool     ? Atom::_NET_WM_WINDOW_TYPE_UTILITY
                    : kind == WindowKind::Dialog ? Atom::_NET_WM_WINDOW_TYPE_DIALOG
                                                 : Atom::_NET_WM_WINDOW_TYPE_NORMAL;
  const std::uint32_t typeAtom = (*this)[type];
  Set32(probe, (*this)[Atom::_NET_WM_WINDOW_TYPE], XCB_ATOM_ATOM, &typeAtom, 1);
  // Setting min and max size both to the probe's 320x240 makes the dialog probe fixed-size.
  if (kind == WindowKind::Dialog) {
    // WM_SIZE_HINTS: flags, then x, y, w, h, min w/h, max w/h, ...
    std::uint32_t hints[18] = {};
    hints[0] = (1u << 4) | (1u << 5);  // PMinSize | PMaxSize
    hints[5] = hints[7] = 320;
    hints[6] = hints[8] = 240;
    Set32(probe, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, hints, 18);
  }
  SendToRoot(probe, (*this)[Atom::_NET_REQUEST_FRAME_EXTENTS], {0, 0, 0, 0, 0});
  // The request is flushed now because its answer is collected later, possibly after other work.
  xcb_flush(c_);
  // NOTE: a window manager that does not know the request never answers, so
  // the wait for it is short; the caller then falls back to what it has seen
  // or guessed.
  asks_[i] = {probe, std::chrono::steady_clock::now() + std::chrono::milliseconds(250)};
}

// Pull-downs get all-zero extents without asking. The result is nullopt when no probe exists, for
// example with no window manager, or when no answer arrives before the deadline. In every other
// case the probe is destroyed and its slot cleared, so the next call asks again.
std::optional<FrameExtents> Connection::RequestFrame(WindowKind kind) {
  if (kind == WindowKind::PullDown) return FrameExtents{};
  AskFrame(kind);
  const auto i = static_cast<std::size_t>(kind);
  // This is a copy, because asks_[i] is reset below while the isAnswer lambda still reads ask by
  // reference.
  const Ask ask = asks_[i];
  if (ask.probe == 0) return std::nullopt;
  const xcb_atom_t extents = (*this)[Atom::_NET_FRAME_EXTENTS];
  auto isAnswer = [&](const xcb_generic_event_t& e) {
    // Masking off bit 0x80, the SendEvent flag, lets synthetic notifications match as well.
    if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
    return p.window == ask.probe && p.atom == extents;
  };
  // An answer that came while the loop read its events has been noted; one
  // read while waiting for something else is among the stashed events.
  bool answered = ask.answered;
  // Only the first matching stashed event is removed. The break leaves the loop right after erase
  // invalidates the iterator.
  for (auto it = stash_.begin(); !answered && it != stash_.end(); ++it) {
    if (isAnswer(**it)) {
      std::free(*it);
      stash_.erase(it);
      answered = true;
      break;
    }
  }
  if (!answered) {
    // WaitFor is given the deadline and the predicate. A non-null result is the matching event,
    // which this method owns and frees.
    if (xcb_generic_event_t* e = WaitFor(ask.deadline, isAnswer)) {
      std::free(e);
      answered = true;
    }
  }
  std::optional<FrameExtents> result;
  // The extents are read from the probe's property only after an answer, so a stale or absent
  // value is never used.
  if (answered) result = FrameOf(ask.probe);
  xcb_destroy_window(c_, ask.probe);
  asks_[i] = Ask{};
  xcb_flush(c_);
  return result;
}

// The first result is cached for the life of the connection. It falls back to the whole
// root-window area when RANDR is missing or gives nothing usable. RANDR presence is also cached,
// in randr_.
TRect Connection::MonitorBounds() {
  if (monitor_) return *monitor_;
  TRect whole = Bounds(0, 0, screen_->width_in_pixels, screen_->height_in_pixels);
  monitor_ = whole;
  if (!randr_) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_randr_id);
    randr_ = ext && ext->present;
  }
  if (!*randr_) return whole;
  // The primary output's monitor, else the first one that shows anything:
  // where a desktop puts its windows.
  auto primaryCookie = xcb_randr_get_output_primary(c_, Root());
  auto resourcesCookie = xcb_randr_get_screen_resources_current(c_, Root());
  Reply<xcb_randr_get_output_primary_reply_t> primary(xcb_randr_get_output_primary_reply(c_, primaryCookie, nullptr));
  Reply<xcb_randr_get_screen_resources_current_reply_t> res(
      xcb_randr_get_screen_resources_current_reply(c_, resourcesCookie, nullptr));
  if (!res) return whole;
  xcb_randr_crtc_t crtc = XCB_NONE;
  if (primary && primary->output != XCB_NONE) {
    Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
        c_, xcb_randr_get_output_info(c_, primary->output, res->config_timestamp), nullptr));
    if (info) crtc = info->crtc;
  }
  const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(res.get());
  const int n = xcb_randr_get_screen_resources_current_crtcs_length(res.get());
  // k == -1 tries the primary output's CRTC first, then every CRTC in order; the first with a
  // nonzero size wins. Example: if the primary output is off, its crtc is NONE and is skipped, and
  // crtcs[0] is tried next; a disabled 0x0 CRTC moves on to crtcs[1].
  for (int k = -1; k < n; ++k) {
    const xcb_randr_crtc_t which = k < 0 ? crtc : crtcs[k];
    if (which == XCB_NONE) continue;
    Reply<xcb_randr_get_crtc_info_reply_t> ci(
        xcb_randr_get_crtc_info_reply(c_, xcb_randr_get_crtc_info(c_, which, res->config_timestamp), nullptr));
    if (ci && ci->width > 0 && ci->height > 0) {
      monitor_ = Bounds(ci->x, ci->y, ci->width, ci->height);
      break;
    }
  }
  return *monitor_;
}

// Cached after the first call, falling back to the monitor bounds. _NET_WORKAREA holds four
// cardinals (x, y, width, height) per desktop. With desktop d = 2, twelve values are read and the
// entry is at indices 8 to 11.
TRect Connection::WorkArea() {
  if (workArea_) return *workArea_;
  const TRect monitor = MonitorBounds();
  workArea_ = monitor;
  auto desktop = Read32(Root(), (*this)[Atom::_NET_CURRENT_DESKTOP], XCB_ATOM_CARDINAL, 1);
  const std::uint32_t d = desktop.empty() ? 0 : desktop[0];
  auto areas = Read32(Root(), (*this)[Atom::_NET_WORKAREA], XCB_ATOM_CARDINAL, 4 * (d + 1));
  if (areas.size() >= 4 * (d + 1)) {
    const std::uint32_t* a = &areas[4 * d];
    // The area is clipped to the monitor. If that leaves nothing, the monitor bounds are kept.
    TRect r = Bounds(static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]), static_cast<int>(a[3]))
                  .Intersect(monitor);
    if (!r.IsEmpty()) workArea_ = r;
  }
  return *workArea_;
}

int Connection::XftDpi() {
  // Reads at most 1 MiB of the root's resource database. Returns 0 when the database or the
  // Xft.dpi line is absent.
  auto db = Read8(Root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 1 << 20);
  return db ? ParseXftDpi(*db) : 0;
}

// Uses the first line that starts exactly with "Xft.dpi:" (leading spaces do not match) and rounds
// to the nearest integer: "Xft.dpi: 96.6" gives 97. strtod skips the spaces after the colon; text
// that is not a number gives 0. Returns 0 when no such line exists.
int ParseXftDpi(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    constexpr std::string_view kKey = "Xft.dpi:";
    if (line.substr(0, kKey.size()) == kKey) {
      const std::string value(line.substr(kKey.size()));
      return static_cast<int>(std::strtod(value.c_str(), nullptr) + 0.5);
    }
    pos = end + 1;
  }
  return 0;
}

// The owner of the _XSETTINGS_S<screen> selection stores the settings in a property whose name and
// type are both _XSETTINGS_SETTINGS. Interning with onlyIfExists avoids creating the selection
// atom. With no owner, the result is nullopt. At most 256 KiB is read.
std::optional<Appearance> Connection::XSettingsAppearance() {
  const std::string selection = "_XSETTINGS_S" + std::to_string(screenNumber_);
  const xcb_atom_t sel = Intern(selection, true);
  if (sel == XCB_ATOM_NONE) return std::nullopt;
  Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, sel), nullptr));
  if (!owner || owner->owner == XCB_NONE) return std::nullopt;
  const xcb_atom_t prop = (*this)[Atom::_XSETTINGS_SETTINGS];
  auto bytes = Read8(owner->owner, prop, prop, 1 << 18);
  if (!bytes) return std::nullopt;
  return ParseXSettings(*bytes);
}

namespace {
// The settings' fields: byte order, serial, count, then each setting's type,
// name, serial and value, every field padded to four bytes.
struct XSettingsReader {
  // The raw settings bytes; at is the read cursor into them.
  std::string_view b;
  std::size_t at = 0;
  // Byte order of the multi-byte fields, set from the header's first byte.
  bool big = false;
  // True when k bytes remain after at. It is written as a subtraction so that at + k cannot
  // overflow.
  bool Has(std::size_t k) const { return k <= b.size() && at <= b.size() - k; }
  std::uint8_t Byte(std::size_t i) const { return static_cast<std::uint8_t>(b[at + i]); }
  std::uint32_t U32() {
    const std::uint32_t v = big ? (std::uint32_t{Byte(0)} << 24 | std::uint32_t{Byte(1)} << 16 |
                                   std::uint32_t{Byte(2)} << 8 | Byte(3))
                                : (std::uint32_t{Byte(3)} << 24 | std::uint32_t{Byte(2)} << 16 |
                                   std::uint32_t{Byte(1)} << 8 | Byte(0));
    at += 4;
    return v;
  }
  std::uint16_t U16() {
    const auto v = static_cast<std::uint16_t>(big ? (Byte(0) << 8 | Byte(1)) : (Byte(1) << 8 | Byte(0)));
    at += 2;
    return v;
  }
  // Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
  static std::size_t Pad(std::size_t k) { return (k + 3) & ~std::size_t{3}; }
};
}  // namespace

// The header is 12 bytes: the byte-order byte and three unused bytes, the serial, and the setting
// count. Parsing stops at the first truncated entry or unknown type, keeping what was already
// found. The loop is bounded both by the stated count and by the bytes left, so a false count
// cannot overrun.
Appearance ParseXSettings(std::string_view bytes) {
  Appearance a;
  if (bytes.size() < 12) return a;
  XSettingsReader r{bytes};
  r.big = bytes[0] != 0;  // MSBFirst
  r.at = 4;
  (void)r.U32();  // serial
  std::uint32_t settings = r.U32();
  std::string theme;
  while (settings-- > 0 && r.Has(4)) {
    // Each entry starts with a type byte, one unused byte and a 16-bit name length. The at += 2
    // skips the first two.
    const unsigned kind = r.Byte(0);
    r.at += 2;
    const std::size_t nameLength = r.U16();
    // The padded name and the 4-byte serial that follows it must both fit.
    if (!r.Has(XSettingsReader::Pad(nameLength) + 4)) break;
    const std::string name(bytes.substr(r.at, nameLength));
    r.at += XSettingsReader::Pad(nameLength);
    (void)r.U32();  // last change
    if (kind == 0) {  // integer
      if (!r.Has(4)) break;
      const std::uint32_t v = r.U32();
      if (name == "Gtk/ApplicationPreferDarkTheme" && v != 0) a.ColorScheme = Appearance::Scheme::PreferDark;
    } else if (kind == 1) {  // string
      if (!r.Has(4)) break;
      const std::size_t length = r.U32();
      if (!r.Has(XSettingsReader::Pad(length))) break;
      // If the name repeats, the last Net/ThemeName wins.
      if (name == "Net/ThemeName") theme.assign(bytes.substr(r.at, length));
      r.at += XSettingsReader::Pad(length);
    } else if (kind == 2) {  // colour
      // A colour value is four 16-bit channels, which is 8 bytes.
      if (!r.Has(8)) break;
      r.at += 8;
    } else {
      break;
    }
  }
  // The theme name is compared in lower case, so "Adwaita-Dark" means dark and
  // "HighContrastInverse" means high contrast and dark. A dark preference set by the integer
  // setting is never cleared by a light theme name.
  std::string lower;
  for (char c : theme) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.ends_with("-dark")) a.ColorScheme = Appearance::Scheme::PreferDark;
  if (lower.starts_with("highcontrast")) {
    a.HighContrast = true;
    // The desktop's inverse high-contrast theme is light on dark.
    if (lower.find("inverse") != std::string::npos) a.ColorScheme = Appearance::Scheme::PreferDark;
  }
  return a;
}

// A zero-length read is enough, since only whether the property exists matters; a type of NONE
// means it is absent.
bool Connection::HasAccessibilityBus() {
  const xcb_atom_t prop = (*this)[Atom::AT_SPI_BUS];
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c_, xcb_get_property(c_, 0, Root(), prop, XCB_ATOM_ANY, 0, 0), nullptr));
  return r && r->type != XCB_ATOM_NONE;
}

// Returns nullopt when the pointer is on a different screen from this root. Otherwise it gives
// root-window coordinates.
std::optional<TPoint> Connection::Pointer() {
  Reply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, Root()), nullptr));
  if (!r || !r->same_screen) return std::nullopt;
  return TPoint{r->root_x, r->root_y};
}

}  // namespace platform::x11
