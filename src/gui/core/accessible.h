#pragma once
// What an assistive technology (a screen reader, a test tool) learns of the
// library's objects: for each window, menu and control a role, a name, a
// description, states, actions, and its text or value where it has one. The
// library answers from the objects' live state; an adaptor, loaded only when
// the desktop's accessibility bus is there, publishes the answers.
//
// Objects are addressed as nodes: a window, a control or a menu item, or a
// part of one that is no object of its own (a window's menu bar, a text
// box's scroll bar). Nothing here knows how the answers travel.

#include <cstdint>
#include <string>
#include <vector>

#include "gui/core/types.h"

class TComponent;

enum class TAccRole : std::uint8_t {
  Unknown,
  Application,
  Frame,   // the main window
  Dialog,  // a dialog window
  Alert,   // a message box: its text is read out when it opens
  Window,  // any other window
  MenuBar,
  Menu,
  MenuItem,
  CheckMenuItem,
  Separator,
  PushButton,
  RadioButton,
  Label,
  Heading,
  Text,  // read-only text: memos and the rich-text box
  StatusBar,
  ScrollBar,
  Panel,
  Image,
  SpinButton,  // a number stepped up and down
};

// States, as bits.
namespace acc {
constexpr std::uint32_t Enabled = 1u << 0;  // also "sensitive"
constexpr std::uint32_t Visible = 1u << 1;
constexpr std::uint32_t Showing = 1u << 2;
constexpr std::uint32_t Focusable = 1u << 3;
constexpr std::uint32_t Focused = 1u << 4;
constexpr std::uint32_t Checkable = 1u << 5;
constexpr std::uint32_t Checked = 1u << 6;
constexpr std::uint32_t Active = 1u << 7;  // the active window
constexpr std::uint32_t Modal = 1u << 8;
constexpr std::uint32_t MultiLine = 1u << 9;
constexpr std::uint32_t ReadOnly = 1u << 10;
constexpr std::uint32_t Resizable = 1u << 11;
constexpr std::uint32_t Vertical = 1u << 12;
constexpr std::uint32_t Selectable = 1u << 13;
constexpr std::uint32_t Selected = 1u << 14;
}  // namespace acc

struct TAccNode {
  // The window, control or menu item; null for the application itself.
  TComponent* Object = nullptr;
  // 0: the object itself; otherwise one of its parts below.
  int Part = 0;
  friend bool operator==(const TAccNode&, const TAccNode&) = default;
};
constexpr int AccPartMenuBar = 1;    // of a window with a menu
constexpr int AccPartScrollBar = 2;  // of a text box that shows one

struct TAccessibleInfo {
  TAccRole Role = TAccRole::Unknown;
  std::string Name;
  std::string Description;
  std::uint32_t States = 0;
  // Action names ("click"); the first is the default action.
  std::vector<std::string> Actions;
  // The first action's keyboard shortcut, as desktop toolkits write it ("<Alt>f").
  std::string KeyBinding;
  // Whether the node has text to read, and the text (paragraphs apart by '\n').
  bool HasText = false;
  std::string Text;
  // Where the caret is in the text (a character offset), -1 for nowhere; and
  // where the lines begin as the box wraps them (empty: a line is a paragraph).
  int Caret = -1;
  std::vector<int> LineStarts;
  // Whether the node has a value (a scroll bar's position), and its range.
  bool HasValue = false;
  double Value = 0, Minimum = 0, Maximum = 0;
  // On the screen; empty when not shown.
  TRect Extents;
};

enum class TAccEvent : std::uint8_t {
  Focus,            // the node got the keyboard focus
  StateChanged,     // checked, enabled or the like
  NameChanged,      // its name (and maybe description) changed
  TextChanged,
  CaretMoved,
  ValueChanged,
  ChildrenChanged,  // children added, removed or reordered
  SelectionChanged, // which child is selected (a menu's highlighted item)
  Shown,            // a window appeared
  Hidden,           // a window went
  Activated,        // a window became the active one
  Deactivated,
  Destroyed,        // the object is going; forget it
};

// The questions an adaptor asks are answered by the library's top
// (gui/accessibility/accessible_tree.h); each control describes itself.
namespace Accessible {
// A caption without its "&" marks ("&&" is one "&").
std::string StripAccelerator(const std::string& Caption);
}  // namespace Accessible

// A key pressed or released in one of the program's windows, as an
// assistive technology hears it: before the program acts on it, so that a
// screen reader knows which key caused what it is then told.
struct TAccKeyEvent {
  bool Press = true;
  int Key = 0;          // the platform's key code (letters as upper-case ASCII)
  unsigned Mods = 0;    // the platform's modifier bits
};

// Told of every change an assistive technology hears of.
class TAccessibleListener {
 public:
  virtual ~TAccessibleListener() = default;
  virtual void Notify(const TAccNode& Node, TAccEvent Event) = 0;
  // True when the listener keeps the key for itself (a screen reader's own
  // command): the program then does not see it.
  virtual bool Key(const TAccKeyEvent& /*Event*/) { return false; }
};
// Set while an adaptor runs; the library's notifications cost nothing otherwise.
extern TAccessibleListener* AccessibleListener;
inline void NotifyAccessible(TComponent* Object, TAccEvent Event, int Part = 0) {
  if (AccessibleListener) AccessibleListener->Notify({Object, Part}, Event);
}
