// The keyboard module the X11 and Wayland back-ends share: key codes, with
// the modifier and layout state a server announces, turned into the
// library's keys, modifiers and typed text. Real keymaps, compiled from the
// desktop's keyboard data as a server would; the state comes from a second
// xkb state that plays the server, pressing the modifier keys for real.

#include "gui/platform/keymap.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using platform::Keyboard;
using platform::KeyMeaning;

// On an evdev keymap a key's code is its evdev code + 8.
constexpr std::uint32_t Code(int evdev) { return static_cast<std::uint32_t>(evdev) + 8; }

struct KeymapFree {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapFree>;

KeymapPtr Compile(xkb_context* context, const char* layouts) {
  xkb_rule_names names{};
  names.rules = "evdev";
  names.model = "pc105";
  names.layout = layouts;
  names.variant = "";
  names.options = "";
  return KeymapPtr(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

// Gives the keyboard a keymap of these layouts, as an X back-end would.
void Load(Keyboard& keyboard, const char* layouts) {
  KeymapPtr keymap = Compile(keyboard.Context(), layouts);
  ASSERT_NE(keymap, nullptr) << layouts;
  xkb_state* state = xkb_state_new(keymap.get());
  ASSERT_NE(state, nullptr);
  keyboard.SetKeymap(keymap.release(), state);
  ASSERT_TRUE(keyboard.HasKeymap());
}

// The server's side: it holds `held` down, has pressed and released each of
// `toggled` (lock keys), and shows layout `layout`; then it announces its
// state the way an XKB StateNotify or a Wayland modifiers event does.
void Announce(Keyboard& keyboard, const char* layouts, std::initializer_list<int> held,
              std::initializer_list<int> toggled, std::int32_t layout) {
  KeymapPtr keymap = Compile(keyboard.Context(), layouts);
  ASSERT_NE(keymap, nullptr);
  xkb_state* server = xkb_state_new(keymap.get());
  xkb_state_update_mask(server, 0, 0, 0, 0, 0, static_cast<xkb_layout_index_t>(layout));
  for (int key : toggled) {
    xkb_state_update_key(server, Code(key), XKB_KEY_DOWN);
    xkb_state_update_key(server, Code(key), XKB_KEY_UP);
  }
  for (int key : held) xkb_state_update_key(server, Code(key), XKB_KEY_DOWN);
  keyboard.UpdateState(xkb_state_serialize_mods(server, XKB_STATE_MODS_DEPRESSED),
                       xkb_state_serialize_mods(server, XKB_STATE_MODS_LATCHED),
                       xkb_state_serialize_mods(server, XKB_STATE_MODS_LOCKED),
                       static_cast<std::int32_t>(xkb_state_serialize_layout(server, XKB_STATE_LAYOUT_DEPRESSED)),
                       static_cast<std::int32_t>(xkb_state_serialize_layout(server, XKB_STATE_LAYOUT_LATCHED)),
                       static_cast<std::int32_t>(xkb_state_serialize_layout(server, XKB_STATE_LAYOUT_LOCKED)));
  xkb_state_unref(server);
}

constexpr unsigned kShift = platform::kModShift;
constexpr unsigned kCtrl = platform::kModCtrl;
constexpr unsigned kAlt = platform::kModAlt;

struct KeyCase {
  const char* what;
  const char* layouts;
  std::initializer_list<int> held;     // modifier keys down (evdev codes)
  std::initializer_list<int> toggled;  // lock keys turned on
  std::int32_t layout;                 // the active layout
  int evdev;                           // the key pressed and released
  int key;
  unsigned mods;
  std::string text;
};

TEST(KeyboardTest, TranslatesKeysLikeTheLibraryAlwaysSawThem) {
  const KeyCase cases[] = {
      // Letters, digits and their text, by the layout's letter.
      {"a", "us", {}, {}, 0, KEY_A, 'A', 0, "a"},
      {"Shift+a", "us", {KEY_LEFTSHIFT}, {}, 0, KEY_A, 'A', kShift, "A"},
      {"CapsLock a", "us", {}, {KEY_CAPSLOCK}, 0, KEY_A, 'A', 0, "A"},
      {"7", "us", {}, {}, 0, KEY_7, '7', 0, "7"},
      {"Shift+7", "us", {KEY_RIGHTSHIFT}, {}, 0, KEY_7, '7', kShift, "&"},
      {"a punctuation key", "us", {}, {}, 0, KEY_COMMA, platform::kNone, 0, ","},
      {"German z is on the Y position", "de", {}, {}, 0, KEY_Y, 'Z', 0, "z"},
      {"space", "us", {}, {}, 0, KEY_SPACE, platform::kSpace, 0, " "},
      // Keys that type no control character.
      {"Tab", "us", {}, {}, 0, KEY_TAB, platform::kTab, 0, ""},
      {"Shift+Tab", "us", {KEY_LEFTSHIFT}, {}, 0, KEY_TAB, platform::kTab, kShift, ""},
      {"Return", "us", {}, {}, 0, KEY_ENTER, platform::kReturn, 0, ""},
      {"pad Enter", "us", {}, {}, 0, KEY_KPENTER, platform::kReturn, 0, ""},
      {"Escape", "us", {}, {}, 0, KEY_ESC, platform::kEscape, 0, ""},
      {"BackSpace", "us", {}, {}, 0, KEY_BACKSPACE, platform::kBack, 0, ""},
      {"Delete", "us", {}, {}, 0, KEY_DELETE, platform::kDelete, 0, ""},
      // Commands: Ctrl and Alt type nothing.
      {"Ctrl+S", "us", {KEY_LEFTCTRL}, {}, 0, KEY_S, 'S', kCtrl, ""},
      {"Alt+F", "us", {KEY_LEFTALT}, {}, 0, KEY_F, 'F', kAlt, ""},
      {"Ctrl+Shift+Z", "us", {KEY_RIGHTCTRL, KEY_LEFTSHIFT}, {}, 0, KEY_Z, 'Z', kShift | kCtrl, ""},
      // AltGr is no Alt: it types the third level.
      {"AltGr+Q on German", "de", {KEY_RIGHTALT}, {}, 0, KEY_Q, 'Q', 0, "@"},
      // A character that is no key of the library's is the key's own letter
      // in the active layout, not the first layout's (Y there).
      {"AltGr+Z on German after US", "us,de", {KEY_RIGHTALT}, {}, 1, KEY_Y, 'Z', 0, "\u2190"},
      {"the AltGr key", "de", {}, {}, 0, KEY_RIGHTALT, platform::kAlt, 0, ""},
      {"right Alt on US", "us", {}, {}, 0, KEY_RIGHTALT, platform::kAlt, 0, ""},
      {"left Alt", "us", {}, {}, 0, KEY_LEFTALT, platform::kAlt, 0, ""},
      {"left Shift", "us", {}, {}, 0, KEY_LEFTSHIFT, platform::kShift, 0, ""},
      {"right Ctrl", "us", {}, {}, 0, KEY_RIGHTCTRL, platform::kControl, 0, ""},
      // Function and movement keys.
      {"F1", "us", {}, {}, 0, KEY_F1, platform::kF1, 0, ""},
      {"F10", "us", {}, {}, 0, KEY_F10, platform::kF10, 0, ""},
      {"F12", "us", {}, {}, 0, KEY_F12, platform::kF1 + 11, 0, ""},
      {"Page Up", "us", {}, {}, 0, KEY_PAGEUP, platform::kPageUp, 0, ""},
      {"Page Down", "us", {}, {}, 0, KEY_PAGEDOWN, platform::kPageDown, 0, ""},
      {"Home", "us", {}, {}, 0, KEY_HOME, platform::kHome, 0, ""},
      {"End", "us", {}, {}, 0, KEY_END, platform::kEnd, 0, ""},
      {"Left", "us", {}, {}, 0, KEY_LEFT, platform::kLeft, 0, ""},
      {"Up", "us", {}, {}, 0, KEY_UP, platform::kUp, 0, ""},
      {"Right", "us", {}, {}, 0, KEY_RIGHT, platform::kRight, 0, ""},
      {"Down", "us", {}, {}, 0, KEY_DOWN, platform::kDown, 0, ""},
      {"Insert", "us", {}, {}, 0, KEY_INSERT, 45, 0, ""},
      // The numeric pad by position, NumLock on (digits typed) or off.
      {"pad 0, NumLock", "us", {}, {KEY_NUMLOCK}, 0, KEY_KP0, 96, 0, "0"},
      {"pad 1, NumLock", "us", {}, {KEY_NUMLOCK}, 0, KEY_KP1, 97, 0, "1"},
      {"pad 9, NumLock", "us", {}, {KEY_NUMLOCK}, 0, KEY_KP9, 105, 0, "9"},
      {"pad 0 (Insert)", "us", {}, {}, 0, KEY_KP0, 96, 0, ""},
      {"pad 1 (End)", "us", {}, {}, 0, KEY_KP1, 97, 0, ""},
      {"pad 2 (Down)", "us", {}, {}, 0, KEY_KP2, 98, 0, ""},
      {"pad 5 (Begin)", "us", {}, {}, 0, KEY_KP5, 101, 0, ""},
      {"pad 8 (Up)", "us", {}, {}, 0, KEY_KP8, 104, 0, ""},
      {"pad 9 (Prior)", "us", {}, {}, 0, KEY_KP9, 105, 0, ""},
      {"pad point, NumLock", "us", {}, {KEY_NUMLOCK}, 0, KEY_KPDOT, platform::kNone, 0, "."},
      {"pad point (Delete)", "us", {}, {}, 0, KEY_KPDOT, platform::kNone, 0, ""},
      // A layout that is not Latin: the key of the first Latin layout, the
      // text of the active one.
      {"Russian F", "us,ru", {}, {}, 1, KEY_F, 'F', 0, "\u0430"},
      {"Russian Shift+F", "us,ru", {KEY_LEFTSHIFT}, {}, 1, KEY_F, 'F', kShift, "\u0410"},
      {"Russian Ctrl+S", "us,ru", {KEY_LEFTCTRL}, {}, 1, KEY_S, 'S', kCtrl, ""},
      {"Russian Alt+F", "us,ru", {KEY_LEFTALT}, {}, 1, KEY_F, 'F', kAlt, ""},
      {"Russian digit", "us,ru", {}, {}, 1, KEY_1, '1', 0, "1"},
      {"Russian first, US second", "ru,us", {}, {}, 0, KEY_F, 'F', 0, "\u0430"},
      {"Greek F", "us,gr", {}, {}, 1, KEY_F, 'F', 0, "\u03c6"},
      {"Greek Ctrl+S", "us,gr", {KEY_LEFTCTRL}, {}, 1, KEY_S, 'S', kCtrl, ""},
      // With no Latin layout at all the letter stays unknown; it still types.
      {"Russian alone", "ru", {}, {}, 0, KEY_F, platform::kNone, 0, "\u0430"},
      {"Russian alone, Ctrl", "ru", {KEY_LEFTCTRL}, {}, 0, KEY_F, platform::kNone, kCtrl, ""},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    Keyboard keyboard;
    Load(keyboard, c.layouts);
    Announce(keyboard, c.layouts, c.held, c.toggled, c.layout);
    EXPECT_EQ(keyboard.Mods(), c.mods);
    const KeyMeaning press = keyboard.Press(Code(c.evdev));
    EXPECT_EQ(press.key, c.key);
    EXPECT_EQ(press.mods, c.mods);
    EXPECT_EQ(press.text, c.text);
    // A release means the same key and types nothing.
    const KeyMeaning release = keyboard.Release(Code(c.evdev));
    EXPECT_EQ(release.key, c.key);
    EXPECT_EQ(release.mods, c.mods);
    EXPECT_EQ(release.text, "");
  }
}

TEST(KeyboardTest, FollowsTheLayoutTheServerSwitchesTo) {
  Keyboard keyboard;
  Load(keyboard, "us,ru");
  const std::uint32_t f = Code(KEY_F);
  EXPECT_EQ(keyboard.Press(f).text, "f");
  keyboard.UpdateState(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(keyboard.Press(f).text, "\u0430");
  // A relative latch in the base group, as an X server may announce it,
  // comes round to the layout before the first.
  keyboard.UpdateState(0, 0, 0, -1, 0, 0);
  EXPECT_EQ(keyboard.Press(f).text, "\u0430");
  keyboard.UpdateState(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(keyboard.Press(f).text, "f");
  EXPECT_EQ(keyboard.Press(f).key, 'F');
}

TEST(KeyboardTest, WithoutAKeymapEveryKeyIsUnknown) {
  Keyboard keyboard;
  EXPECT_NE(keyboard.Context(), nullptr);
  EXPECT_FALSE(keyboard.HasKeymap());
  keyboard.UpdateState(1, 0, 0, 0, 0, 1);
  for (std::uint32_t code : {0u, Code(KEY_A), Code(KEY_ENTER), Code(KEY_LEFTSHIFT), 0xFFFFFFFFu}) {
    SCOPED_TRACE(code);
    const KeyMeaning press = keyboard.Press(code);
    EXPECT_EQ(press.key, platform::kNone);
    EXPECT_EQ(press.mods, 0u);
    EXPECT_EQ(press.text, "");
    EXPECT_EQ(keyboard.Release(code).key, platform::kNone);
    EXPECT_FALSE(keyboard.Repeats(code));
  }
  EXPECT_EQ(keyboard.Mods(), 0u);
}

TEST(KeyboardTest, KeyCodesOutsideTheKeymapAreUnknown) {
  Keyboard keyboard;
  Load(keyboard, "us,ru");
  keyboard.UpdateState(0, 0, 0, 0, 0, 1);
  for (std::uint32_t code : {0u, 7u, 0x10000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(code);
    const KeyMeaning press = keyboard.Press(code);
    EXPECT_EQ(press.key, platform::kNone);
    EXPECT_EQ(press.text, "");
    EXPECT_FALSE(keyboard.Repeats(code));
  }
}

TEST(KeyboardTest, ModifierKeysDoNotRepeatLettersDo) {
  Keyboard keyboard;
  Load(keyboard, "us");
  EXPECT_TRUE(keyboard.Repeats(Code(KEY_A)));
  EXPECT_TRUE(keyboard.Repeats(Code(KEY_BACKSPACE)));
  EXPECT_FALSE(keyboard.Repeats(Code(KEY_LEFTSHIFT)));
  EXPECT_FALSE(keyboard.Repeats(Code(KEY_LEFTCTRL)));
  EXPECT_FALSE(keyboard.Repeats(Code(KEY_CAPSLOCK)));
}

// A compositor's keymap is the text of a compiled one.
std::string KeymapText(xkb_context* context, const char* layouts) {
  KeymapPtr keymap = Compile(context, layouts);
  if (!keymap) return {};
  char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
  std::string copy = text ? text : "";
  free(text);
  return copy;
}

TEST(KeyboardTest, TakesACompositorsKeymapWithOrWithoutItsNul) {
  Keyboard keyboard;
  const std::string text = KeymapText(keyboard.Context(), "us,ru");
  ASSERT_FALSE(text.empty());
  // Wayland counts the terminating NUL in the keymap's size; a copy may not,
  // and shared memory may hold more NULs after it.
  const std::string padded = text + std::string(8, '\0');
  for (std::size_t size : {text.size() + 1, text.size(), padded.size()}) {
    SCOPED_TRACE(size);
    Keyboard fresh;
    ASSERT_TRUE(fresh.SetKeymapText(padded.data(), size));
    ASSERT_TRUE(fresh.HasKeymap());
    fresh.UpdateState(0, 0, 0, 0, 0, 1);
    const KeyMeaning press = fresh.Press(Code(KEY_F));
    EXPECT_EQ(press.key, 'F');
    EXPECT_EQ(press.text, "\u0430");
  }
}

TEST(KeyboardTest, AKeymapThatDoesNotCompileLeavesTheOldOne) {
  Keyboard keyboard;
  const std::string text = KeymapText(keyboard.Context(), "de");
  ASSERT_FALSE(text.empty());
  ASSERT_TRUE(keyboard.SetKeymapText(text.data(), text.size()));
  const std::string garbage = "xkb_keymap { this is no keymap at all";
  const std::string half = text.substr(0, text.size() / 2);
  const char nuls[4] = {};
  struct Bad {
    const char* what;
    const char* data;
    std::size_t size;
  };
  const Bad bad[] = {
      {"garbage", garbage.data(), garbage.size()},
      {"the first half of a keymap", half.data(), half.size()},
      {"nothing", text.data(), 0},
      {"NULs only", nuls, sizeof nuls},
      {"no text", nullptr, 10},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    EXPECT_FALSE(keyboard.SetKeymapText(b.data, b.size));
    ASSERT_TRUE(keyboard.HasKeymap());
    // Still the German keymap: Z where US has Y.
    EXPECT_EQ(keyboard.Press(Code(KEY_Y)).key, 'Z');
  }
}

TEST(KeyboardTest, AnIncompletePairLeavesTheOldKeymap) {
  Keyboard keyboard;
  Load(keyboard, "de");
  auto stillGerman = [&] { EXPECT_EQ(keyboard.Press(Code(KEY_Y)).key, 'Z'); };

  keyboard.SetKeymap(Compile(keyboard.Context(), "us").release(), nullptr);
  stillGerman();
  KeymapPtr us = Compile(keyboard.Context(), "us");
  keyboard.SetKeymap(nullptr, xkb_state_new(us.get()));
  stillGerman();
  // A state made for another keymap than the one it comes with.
  KeymapPtr other = Compile(keyboard.Context(), "us");
  keyboard.SetKeymap(Compile(keyboard.Context(), "us").release(), xkb_state_new(other.get()));
  stillGerman();

  // A proper pair replaces it.
  KeymapPtr fresh = Compile(keyboard.Context(), "us");
  xkb_state* state = xkb_state_new(fresh.get());
  keyboard.SetKeymap(fresh.release(), state);
  EXPECT_EQ(keyboard.Press(Code(KEY_Y)).key, 'Y');
}

TEST(KeyboardTest, ANewKeymapStartsFromItsOwnState) {
  // The old keymap's announced state does not carry over: the compositor
  // announces the new one's.
  Keyboard keyboard;
  Load(keyboard, "us,ru");
  Announce(keyboard, "us,ru", {KEY_LEFTCTRL}, {}, 1);
  ASSERT_EQ(keyboard.Mods(), kCtrl);
  const std::string text = KeymapText(keyboard.Context(), "us,ru");
  ASSERT_TRUE(keyboard.SetKeymapText(text.data(), text.size()));
  EXPECT_EQ(keyboard.Mods(), 0u);
  const KeyMeaning press = keyboard.Press(Code(KEY_F));
  EXPECT_EQ(press.mods, 0u);
  EXPECT_EQ(press.text, "f");
}

}  // namespace
