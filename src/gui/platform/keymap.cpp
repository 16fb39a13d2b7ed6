#include "gui/platform/keymap.h"

#include <xkbcommon/xkbcommon.h>

namespace platform {

namespace {

// The library's key for a keysym, kNone for one it does not know. The
// numeric pad counts by position, as the keys were always seen: its digits
// whether NumLock is on or off.
int KeyOfSym(xkb_keysym_t sym) {
  if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return 'A' + static_cast<int>(sym - XKB_KEY_a);
  if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return 'A' + static_cast<int>(sym - XKB_KEY_A);
  if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return '0' + static_cast<int>(sym - XKB_KEY_0);
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) return kF1 + static_cast<int>(sym - XKB_KEY_F1);
  if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) return 96 + static_cast<int>(sym - XKB_KEY_KP_0);
  switch (sym) {
    case XKB_KEY_BackSpace: return kBack;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: return kTab;  // Shift+Tab
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return kReturn;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return kShift;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return kControl;
    // The right Alt key is Alt to the library whatever the layout makes of
    // it; AltGr still types its third-level characters.
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R:
    case XKB_KEY_ISO_Level3_Shift: return kAlt;
    case XKB_KEY_Escape: return kEscape;
    case XKB_KEY_space: return kSpace;
    case XKB_KEY_Prior: return kPageUp;
    case XKB_KEY_Next: return kPageDown;
    case XKB_KEY_End: return kEnd;
    case XKB_KEY_Home: return kHome;
    case XKB_KEY_Left: return kLeft;
    case XKB_KEY_Up: return kUp;
    case XKB_KEY_Right: return kRight;
    case XKB_KEY_Down: return kDown;
    case XKB_KEY_Insert: return 45;
    case XKB_KEY_Delete: return kDelete;
    // The pad's keys with NumLock off, by the digit they carry.
    case XKB_KEY_KP_Insert: return 96;
    case XKB_KEY_KP_End: return 97;
    case XKB_KEY_KP_Down: return 98;
    case XKB_KEY_KP_Next: return 99;
    case XKB_KEY_KP_Left: return 100;
    case XKB_KEY_KP_Begin: return 101;
    case XKB_KEY_KP_Right: return 102;
    case XKB_KEY_KP_Home: return 103;
    case XKB_KEY_KP_Up: return 104;
    case XKB_KEY_KP_Prior: return 105;
    default: return kNone;
  }
}

bool IsLatinLetterOrDigit(xkb_keysym_t sym) {
  return (sym >= XKB_KEY_a && sym <= XKB_KEY_z) || (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) ||
         (sym >= XKB_KEY_0 && sym <= XKB_KEY_9);
}

bool Active(xkb_state* state, xkb_mod_index_t mod) {
  return xkb_state_mod_index_is_active(state, mod, XKB_STATE_MODS_EFFECTIVE) > 0;
}

}  // namespace

Keyboard::Keyboard() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

Keyboard::~Keyboard() {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

void Keyboard::SetKeymap(xkb_keymap* keymap, xkb_state* state) {
  // A state answers for its own keymap's key codes and modifier indices: one
  // paired with another keymap would translate keys by the wrong map.
  if (!keymap || !state || xkb_state_get_keymap(state) != keymap) {
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    return;
  }
  Adopt(keymap, state);
}

bool Keyboard::SetKeymapText(const char* text, std::size_t size) {
  if (!context_ || !text) return false;
  // A compositor's keymap usually comes with its terminating NUL counted in
  // the size; the compiler wants the text alone.
  while (size > 0 && text[size - 1] == '\0') --size;
  if (size == 0) return false;
  xkb_keymap* keymap =
      xkb_keymap_new_from_buffer(context_, text, size, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return false;
  xkb_state* state = xkb_state_new(keymap);
  if (!state) {
    xkb_keymap_unref(keymap);
    return false;
  }
  Adopt(keymap, state);
  return true;
}

void Keyboard::Adopt(xkb_keymap* keymap, xkb_state* state) {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  state_ = state;
  shift_ = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_SHIFT);
  control_ = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_CTRL);
  alt_ = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_ALT);
}

void Keyboard::UpdateState(std::uint32_t depressedMods, std::uint32_t latchedMods, std::uint32_t lockedMods,
                           std::int32_t depressedLayout, std::int32_t latchedLayout, std::int32_t lockedLayout) {
  if (!state_) return;
  // The server's layout numbers may be negative (a relative latch); the
  // state brings their sum into the keymap's range as the server does.
  xkb_state_update_mask(state_, depressedMods, latchedMods, lockedMods,
                        static_cast<xkb_layout_index_t>(depressedLayout), static_cast<xkb_layout_index_t>(latchedLayout),
                        static_cast<xkb_layout_index_t>(lockedLayout));
}

unsigned Keyboard::Mods() const {
  if (!state_) return 0;
  unsigned mods = 0;
  if (Active(state_, shift_)) mods |= kModShift;
  if (Active(state_, control_)) mods |= kModCtrl;
  if (Active(state_, alt_)) mods |= kModAlt;
  return mods;
}

int Keyboard::KeyOf(std::uint32_t keycode) const {
  xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, keycode);
  if (sym == XKB_KEY_NoSymbol) {
    // A level with several keysyms has no single one: its first stands.
    const xkb_keysym_t* syms = nullptr;
    if (xkb_state_key_get_syms(state_, keycode, &syms) > 0) sym = syms[0];
  }
  if (int key = KeyOfSym(sym); key != kNone) return key;
  // A key whose symbol here is no key of the library's (a shifted or AltGr
  // character, a letter of a layout that is not Latin) is the Latin letter
  // or digit its key carries unshifted: in the active layout if it has one
  // there, else in the first layout that does. So Shift+7 is still 7, and
  // with a Russian or Greek layout active Ctrl+S still saves and Alt+F still
  // opens the File menu. With no Latin layout in the keymap the key stays
  // unknown.
  auto latinOn = [&](xkb_layout_index_t layout) -> int {
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, 0, &syms) > 0 && IsLatinLetterOrDigit(syms[0])) {
      return KeyOfSym(syms[0]);
    }
    return kNone;
  };
  const xkb_layout_index_t active = xkb_state_key_get_layout(state_, keycode);
  if (active != XKB_LAYOUT_INVALID) {
    if (int key = latinOn(active); key != kNone) return key;
  }
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_, keycode);
  for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
    if (int key = latinOn(layout); key != kNone) return key;
  }
  return kNone;
}

KeyMeaning Keyboard::Press(std::uint32_t keycode) const {
  KeyMeaning meaning = Release(keycode);
  if (!state_ || (meaning.mods & (kModCtrl | kModAlt))) return meaning;  // a command, not typing
  char buffer[64];
  const int length = xkb_state_key_get_utf8(state_, keycode, buffer, sizeof buffer);
  if (length <= 0) return meaning;
  std::string text;
  if (static_cast<std::size_t>(length) < sizeof buffer) {
    text.assign(buffer, static_cast<std::size_t>(length));
  } else {
    text.resize(static_cast<std::size_t>(length) + 1);
    xkb_state_key_get_utf8(state_, keycode, text.data(), text.size());
    text.resize(static_cast<std::size_t>(length));
  }
  // Return, Tab, Escape and BackSpace type nothing: their keys say it. The
  // bytes below 0x80 are whole characters in UTF-8, so dropping them one by
  // one leaves the rest of the text intact.
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) meaning.text += c;
  }
  return meaning;
}

KeyMeaning Keyboard::Release(std::uint32_t keycode) const {
  KeyMeaning meaning;
  if (!state_) return meaning;
  meaning.key = KeyOf(keycode);
  meaning.mods = Mods();
  return meaning;
}

bool Keyboard::Repeats(std::uint32_t keycode) const {
  return keymap_ && xkb_keymap_key_repeats(keymap_, keycode) != 0;
}

}  // namespace platform
