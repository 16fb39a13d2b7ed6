#pragma once
// The keyboard as the desktop's keymap describes it, for the back-ends that
// get raw key codes from the server or the compositor (X11 and Wayland): one
// place turns a key code, with the modifier and layout state the server
// announces, into the library's key, modifiers and typed text, the way the
// library has always seen keys. It knows neither X11 nor Wayland: a back-end
// hands it a keymap (built from the server's device, or a compositor's text)
// and the state changes it is told about.

#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/platform/platform.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform {

// What one key event means to the library.
struct KeyMeaning {
  int key = kNone;    // a platform::Key value (letters 'A'..'Z', digits '0'..'9', ...), kNone for keys the library does not know
  unsigned mods = 0;  // kModShift | kModCtrl | kModAlt in effect for this key
  std::string text;   // the text a key press types; empty for a release, with Ctrl or Alt in effect, or for a control character
};

class Keyboard {
 public:
  // Its own context; no keymap yet (every key means kNone, no text).
  Keyboard();
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // For the back-end to build a keymap with, or null if none could be made.
  xkb_context* Context() const { return context_; }

  // Takes ownership of both and replaces the old pair. A null keymap or
  // state, or a state made for another keymap: the old pair stays, and both
  // given are released.
  void SetKeymap(xkb_keymap* keymap, xkb_state* state);
  // A compositor's keymap as text (the XKB text format, size bytes, with or
  // without a NUL at the end). False, and the old keymap stays, when it does
  // not compile. The new keymap starts with no modifiers and the first layout.
  bool SetKeymapText(const char* text, std::size_t size);
  bool HasKeymap() const { return keymap_ != nullptr; }

  // The modifier and layout state the server or compositor announces: base
  // (depressed), latched and locked modifiers and layouts. Nothing without a
  // keymap.
  void UpdateState(std::uint32_t depressedMods, std::uint32_t latchedMods, std::uint32_t lockedMods,
                   std::int32_t depressedLayout, std::int32_t latchedLayout, std::int32_t lockedLayout);

  // A key event, by its keymap key code (the X key code; on Wayland the
  // evdev code + 8), in the state announced last.
  KeyMeaning Press(std::uint32_t keycode) const;
  KeyMeaning Release(std::uint32_t keycode) const;
  // The modifiers in effect now.
  unsigned Mods() const;
  // Whether the keymap says the key repeats while held (a Wayland back-end
  // runs its own repeat); false without a keymap.
  bool Repeats(std::uint32_t keycode) const;

 private:
  int KeyOf(std::uint32_t keycode) const;
  void Adopt(xkb_keymap* keymap, xkb_state* state);

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  // The keymap's indices of the modifiers the library knows (an index past
  // the keymap's modifiers when it has no such modifier).
  std::uint32_t shift_ = ~0u, control_ = ~0u, alt_ = ~0u;
};

}  // namespace platform
