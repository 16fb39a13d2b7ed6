// The accessibility adaptor: publishes the library's description of its
// windows, menus and controls (accessible.h) as ATK objects, which the ATK
// bridge serves on the desktop's accessibility bus (AT-SPI 2). Built as a
// module of its own and loaded only when a bus is there, so that a program
// without one carries none of this.
//
// Threads: everything runs on the program's one thread, from its message
// loop, except the first look for the bus, which may meet a bus that does
// not answer and so runs aside; its answer comes back through a pipe that
// the loop waits on with everything else.

// The library's headers first: Xlib's macros (None, Window) would spoil them.
#include "gui/accessibility/adaptor.h"
#include "gui/core/text_units.h"
#include "gui/platform/platform.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <unistd.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

TAccessibleHost* gHost = nullptr;
bool gRunning = false;

// ---- The objects ---------------------------------------------------------------

// What the adaptor remembers of a node between questions: enough to tell what
// changed when the library says something did.
struct TSeen {
  TAccNode Node;
  bool Defunct = false;
  std::uint32_t States = 0;
  std::string Name, Description, Text;
  bool ChildrenKnown = false;
  std::vector<TAccNode> Children;
};

struct SettingsAcc {
  AtkObject parent;
  TSeen* seen;
};
struct SettingsAccClass {
  AtkObjectClass parent_class;
};

#define SETTINGS_ACC(o) (reinterpret_cast<SettingsAcc*>(o))

using TKey = std::pair<TComponent*, int>;
std::map<TKey, AtkObject*> gObjects;  // each holds one reference
AtkObject* gRoot = nullptr;
AtkObject* gFocused = nullptr;  // not referenced; cleared when it goes
// A window was activated since the focus was last told: the focus inside it
// is told again, after the window, even when it did not move.
bool gActivatedSinceFocus = false;

TSeen& Seen(AtkObject* o) { return *SETTINGS_ACC(o)->seen; }

TAccessibleInfo Describe(AtkObject* o) {
  TSeen& s = Seen(o);
  if (s.Defunct || !gHost) return {};
  return gHost->Describe(s.Node);
}

AtkObject* Wrap(const TAccNode& Node);

AtkRole RoleOf(TAccRole r) {
  switch (r) {
    case TAccRole::Application: return ATK_ROLE_APPLICATION;
    case TAccRole::Frame: return ATK_ROLE_FRAME;
    case TAccRole::Dialog: return ATK_ROLE_DIALOG;
    case TAccRole::Alert: return ATK_ROLE_ALERT;
    case TAccRole::Window: return ATK_ROLE_WINDOW;
    case TAccRole::MenuBar: return ATK_ROLE_MENU_BAR;
    case TAccRole::Menu: return ATK_ROLE_MENU;
    case TAccRole::MenuItem: return ATK_ROLE_MENU_ITEM;
    case TAccRole::CheckMenuItem: return ATK_ROLE_CHECK_MENU_ITEM;
    case TAccRole::Separator: return ATK_ROLE_SEPARATOR;
    case TAccRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
    case TAccRole::RadioButton: return ATK_ROLE_RADIO_BUTTON;
    case TAccRole::Label: return ATK_ROLE_LABEL;
    case TAccRole::Heading: return ATK_ROLE_HEADING;
    case TAccRole::Text: return ATK_ROLE_TEXT;
    case TAccRole::StatusBar: return ATK_ROLE_STATUSBAR;
    case TAccRole::ScrollBar: return ATK_ROLE_SCROLL_BAR;
    case TAccRole::SpinButton: return ATK_ROLE_SPIN_BUTTON;
    case TAccRole::Panel: return ATK_ROLE_PANEL;
    case TAccRole::Image: return ATK_ROLE_IMAGE;
    case TAccRole::Unknown: break;
  }
  return ATK_ROLE_FILLER;
}

const std::pair<std::uint32_t, AtkStateType> kStates[] = {
    {acc::Enabled, ATK_STATE_ENABLED},     {acc::Enabled, ATK_STATE_SENSITIVE},
    {acc::Visible, ATK_STATE_VISIBLE},     {acc::Showing, ATK_STATE_SHOWING},
    {acc::Focusable, ATK_STATE_FOCUSABLE}, {acc::Focused, ATK_STATE_FOCUSED},
    {acc::Checkable, ATK_STATE_CHECKABLE}, {acc::Checked, ATK_STATE_CHECKED},
    {acc::Active, ATK_STATE_ACTIVE},       {acc::Modal, ATK_STATE_MODAL},
    {acc::MultiLine, ATK_STATE_MULTI_LINE}, {acc::ReadOnly, ATK_STATE_READ_ONLY},
    {acc::Resizable, ATK_STATE_RESIZABLE}, {acc::Vertical, ATK_STATE_VERTICAL},
    {acc::Selectable, ATK_STATE_SELECTABLE}, {acc::Selected, ATK_STATE_SELECTED},
};

// AtkObject ------------------------------------------------------------------

const gchar* GetName(AtkObject* o) {
  TSeen& s = Seen(o);
  s.Name = o == gRoot ? (gHost ? gHost->ToolkitName() : "") : Describe(o).Name;
  return s.Name.c_str();
}

const gchar* GetDescription(AtkObject* o) {
  TSeen& s = Seen(o);
  s.Description = o == gRoot ? "" : Describe(o).Description;
  return s.Description.c_str();
}

AtkRole GetRole(AtkObject* o) {
  if (o == gRoot) return ATK_ROLE_APPLICATION;
  if (Seen(o).Defunct) return ATK_ROLE_INVALID;
  return RoleOf(Describe(o).Role);
}

const std::vector<TAccNode>& ChildrenOf(AtkObject* o) {
  TSeen& s = Seen(o);
  if (s.Defunct || !gHost) {
    s.Children.clear();
  } else {
    s.Children = gHost->Children(s.Node);
  }
  s.ChildrenKnown = true;
  return s.Children;
}

gint GetNChildren(AtkObject* o) { return static_cast<gint>(ChildrenOf(o).size()); }

AtkObject* RefChild(AtkObject* o, gint i) {
  const auto& kids = ChildrenOf(o);
  if (i < 0 || static_cast<std::size_t>(i) >= kids.size()) return nullptr;
  AtkObject* c = Wrap(kids[static_cast<std::size_t>(i)]);
  return c ? ATK_OBJECT(g_object_ref(c)) : nullptr;
}

AtkObject* GetParent(AtkObject* o) {
  if (o == gRoot) return nullptr;
  TSeen& s = Seen(o);
  if (s.Defunct || !gHost) return nullptr;
  return Wrap(gHost->Parent(s.Node));
}

gint GetIndexInParent(AtkObject* o) {
  if (o == gRoot || Seen(o).Defunct || !gHost) return -1;
  const TAccNode parent = gHost->Parent(Seen(o).Node);
  const auto kids = gHost->Children(parent);
  const auto at = std::find(kids.begin(), kids.end(), Seen(o).Node);
  return at == kids.end() ? -1 : static_cast<gint>(at - kids.begin());
}

AtkStateSet* RefStateSet(AtkObject* o) {
  AtkStateSet* set = atk_state_set_new();
  if (o == gRoot) return set;
  TSeen& s = Seen(o);
  if (s.Defunct) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  // NOTE: s.States is what the events have told, and only they change it: a
  // question answered between a change and its event must not swallow it.
  const TAccessibleInfo info = Describe(o);
  for (const auto& [bit, state] : kStates) {
    if (info.States & bit) atk_state_set_add_state(set, state);
  }
  return set;
}

AtkAttributeSet* GetAttributes(AtkObject*) {
  auto* a = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  a->name = g_strdup("toolkit");
  a->value = g_strdup(gHost ? gHost->ToolkitName().c_str() : "");
  return g_slist_append(nullptr, a);
}

// AtkComponent ---------------------------------------------------------------

void GetExtents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType) {
  AtkObject* o = ATK_OBJECT(c);
  const TRect r = o == gRoot ? TRect{} : Describe(o).Extents;
  if (x) *x = r.Left;
  if (y) *y = r.Top;
  if (w) *w = r.Width();
  if (h) *h = r.Height();
}

void ComponentInit(gpointer iface, gpointer) { static_cast<AtkComponentIface*>(iface)->get_extents = GetExtents; }

void SettingsAccInit(GTypeInstance* self, gpointer) { reinterpret_cast<SettingsAcc*>(self)->seen = new TSeen; }

void SettingsAccFinalize(GObject* o);

void SettingsAccClassInit(gpointer klass, gpointer) {
  AtkObjectClass* a = ATK_OBJECT_CLASS(klass);
  a->get_name = GetName;
  a->get_description = GetDescription;
  a->get_role = GetRole;
  a->get_n_children = GetNChildren;
  a->ref_child = RefChild;
  a->get_parent = GetParent;
  a->get_index_in_parent = GetIndexInParent;
  a->ref_state_set = RefStateSet;
  a->get_attributes = GetAttributes;
  G_OBJECT_CLASS(klass)->finalize = SettingsAccFinalize;
}

GType gBaseType = 0, gWindowType = 0, gActionType = 0, gTextType = 0, gValueType = 0;

void SettingsAccFinalize(GObject* o) {
  delete SETTINGS_ACC(o)->seen;
  SETTINGS_ACC(o)->seen = nullptr;
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(o)))->finalize(o);
}

// AtkAction ------------------------------------------------------------------

gboolean DoAction(AtkAction* a, gint i) {
  AtkObject* o = ATK_OBJECT(a);
  if (Seen(o).Defunct || !gHost) return FALSE;
  return gHost->DoAction(Seen(o).Node, i) ? TRUE : FALSE;
}

gint GetNActions(AtkAction* a) { return static_cast<gint>(Describe(ATK_OBJECT(a)).Actions.size()); }

const gchar* ActionName(AtkAction* a, gint i) {
  // The action names are the few literals the library uses; keep one copy each.
  static std::set<std::string> names;
  const auto actions = Describe(ATK_OBJECT(a)).Actions;
  if (i < 0 || static_cast<std::size_t>(i) >= actions.size()) return nullptr;
  return names.insert(actions[static_cast<std::size_t>(i)]).first->c_str();
}

const gchar* ActionKeyBinding(AtkAction* a, gint i) {
  static std::string kept;
  const TAccessibleInfo info = Describe(ATK_OBJECT(a));
  if (i != 0 || info.KeyBinding.empty()) return nullptr;
  kept = info.KeyBinding;
  return kept.c_str();
}

void ActionInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkActionIface*>(iface);
  i->do_action = DoAction;
  i->get_n_actions = GetNActions;
  i->get_name = ActionName;
  i->get_keybinding = ActionKeyBinding;
}

// AtkText --------------------------------------------------------------------

std::string TextOf(AtkText* t) {
  TSeen& s = Seen(ATK_OBJECT(t));
  s.Text = Describe(ATK_OBJECT(t)).Text;
  if (!g_utf8_validate(s.Text.data(), static_cast<gssize>(s.Text.size()), nullptr)) {
    gchar* fixed = g_utf8_make_valid(s.Text.data(), static_cast<gssize>(s.Text.size()));
    s.Text = fixed;
    g_free(fixed);
  }
  return s.Text;
}

gchar* GetText(AtkText* t, gint start, gint end) {
  const std::string text = TextOf(t);
  const glong n = g_utf8_strlen(text.c_str(), -1);
  if (end < 0 || end > n) end = static_cast<gint>(n);
  start = std::clamp<gint>(start, 0, end);
  return g_utf8_substring(text.c_str(), start, end);
}

gint GetCharacterCount(AtkText* t) { return static_cast<gint>(g_utf8_strlen(TextOf(t).c_str(), -1)); }

gunichar GetCharacterAtOffset(AtkText* t, gint offset) {
  const std::string text = TextOf(t);
  if (offset < 0 || offset >= g_utf8_strlen(text.c_str(), -1)) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), offset));
}

gint GetCaretOffset(AtkText* t) { return std::max(0, Describe(ATK_OBJECT(t)).Caret); }

// The piece of the text around Offset: a character, a word, a sentence, a
// line as the box wraps it, or a paragraph (gui/core/text_units.h).
gchar* TextPiece(AtkText* t, gint offset, TTextUnit unit, gint* startOut, gint* endOut) {
  const std::string text = TextOf(t);
  std::u32string chars;
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) chars.push_back(g_utf8_get_char(p));
  const TTextSpan span = TextSpanAt(chars, offset, unit, Describe(ATK_OBJECT(t)).LineStarts);
  if (startOut) *startOut = span.Start;
  if (endOut) *endOut = span.End;
  return g_utf8_substring(text.c_str(), span.Start, span.End);
}

gchar* GetStringAtOffset(AtkText* t, gint offset, AtkTextGranularity g, gint* start, gint* end) {
  const TTextUnit unit = g == ATK_TEXT_GRANULARITY_CHAR       ? TTextUnit::Char
                         : g == ATK_TEXT_GRANULARITY_WORD     ? TTextUnit::Word
                         : g == ATK_TEXT_GRANULARITY_SENTENCE ? TTextUnit::Sentence
                         : g == ATK_TEXT_GRANULARITY_LINE     ? TTextUnit::Line
                                                              : TTextUnit::Paragraph;
  return TextPiece(t, offset, unit, start, end);
}

gchar* GetTextAtOffset(AtkText* t, gint offset, AtkTextBoundary b, gint* start, gint* end) {
  const TTextUnit unit = b == ATK_TEXT_BOUNDARY_CHAR                                              ? TTextUnit::Char
                         : b == ATK_TEXT_BOUNDARY_WORD_START || b == ATK_TEXT_BOUNDARY_WORD_END     ? TTextUnit::Word
                         : b == ATK_TEXT_BOUNDARY_SENTENCE_START || b == ATK_TEXT_BOUNDARY_SENTENCE_END ? TTextUnit::Sentence
                                                                                                    : TTextUnit::Line;
  return TextPiece(t, offset, unit, start, end);
}

gint GetNSelections(AtkText*) { return 0; }

// The text has one run of attributes, none of them told: readers ask for
// the run around an offset to split the text by language, and a run of no
// length would leave them nothing to read.
AtkAttributeSet* GetRunAttributes(AtkText* t, gint, gint* start, gint* end) {
  if (start) *start = 0;
  if (end) *end = GetCharacterCount(t);
  return nullptr;
}

void TextInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkTextIface*>(iface);
  i->get_text = GetText;
  i->get_character_count = GetCharacterCount;
  i->get_character_at_offset = GetCharacterAtOffset;
  i->get_caret_offset = GetCaretOffset;
  i->get_string_at_offset = GetStringAtOffset;
  i->get_text_at_offset = GetTextAtOffset;
  i->get_n_selections = GetNSelections;
  i->get_run_attributes = GetRunAttributes;
}

// AtkValue -------------------------------------------------------------------

void SetDouble(GValue* v, double d) {
  g_value_init(v, G_TYPE_DOUBLE);
  g_value_set_double(v, d);
}
void GetCurrentValue(AtkValue* v, GValue* out) { SetDouble(out, Describe(ATK_OBJECT(v)).Value); }
void GetMinimumValue(AtkValue* v, GValue* out) { SetDouble(out, Describe(ATK_OBJECT(v)).Minimum); }
void GetMaximumValue(AtkValue* v, GValue* out) { SetDouble(out, Describe(ATK_OBJECT(v)).Maximum); }
void GetValueAndText(AtkValue* v, gdouble* value, gchar** text) {
  if (value) *value = Describe(ATK_OBJECT(v)).Value;
  if (text) *text = nullptr;
}
AtkRange* GetRange(AtkValue* v) {
  const TAccessibleInfo info = Describe(ATK_OBJECT(v));
  return atk_range_new(info.Minimum, info.Maximum, nullptr);
}

void ValueInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkValueIface*>(iface);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  i->get_current_value = GetCurrentValue;
  i->get_minimum_value = GetMinimumValue;
  i->get_maximum_value = GetMaximumValue;
  G_GNUC_END_IGNORE_DEPRECATIONS
  i->get_value_and_text = GetValueAndText;
  i->get_range = GetRange;
}

void WindowInit(gpointer, gpointer) {}

// The types: one base, and one beside it for each interface a node may add.
void RegisterTypes() {
  if (gBaseType) return;
  const GTypeInfo base = {sizeof(SettingsAccClass), nullptr, nullptr, SettingsAccClassInit, nullptr, nullptr,
                          sizeof(SettingsAcc), 0, SettingsAccInit, nullptr};
  gBaseType = g_type_register_static(ATK_TYPE_OBJECT, "SettingsAccessible", &base, GTypeFlags(0));
  const GInterfaceInfo component = {ComponentInit, nullptr, nullptr};
  g_type_add_interface_static(gBaseType, ATK_TYPE_COMPONENT, &component);
  const GTypeInfo derived = {sizeof(SettingsAccClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                             sizeof(SettingsAcc), 0, nullptr, nullptr};
  auto add = [&](const char* name, GType iface, GInterfaceInitFunc init) {
    GType t = g_type_register_static(gBaseType, name, &derived, GTypeFlags(0));
    const GInterfaceInfo info = {init, nullptr, nullptr};
    g_type_add_interface_static(t, iface, &info);
    return t;
  };
  gWindowType = add("SettingsAccessibleWindow", ATK_TYPE_WINDOW, WindowInit);
  gActionType = add("SettingsAccessibleAction", ATK_TYPE_ACTION, ActionInit);
  gTextType = add("SettingsAccessibleText", ATK_TYPE_TEXT, TextInit);
  gValueType = add("SettingsAccessibleValue", ATK_TYPE_VALUE, ValueInit);
}

AtkObject* NewObject(GType type, const TAccNode& Node) {
  AtkObject* o = ATK_OBJECT(g_object_new(type, nullptr));
  Seen(o).Node = Node;
  atk_object_initialize(o, nullptr);
  return o;
}

AtkObject* Wrap(const TAccNode& Node) {
  if (!Node.Object) return gRoot;
  const TKey key{Node.Object, Node.Part};
  if (auto it = gObjects.find(key); it != gObjects.end()) return it->second;
  const TAccessibleInfo info = gHost->Describe(Node);
  GType type = gBaseType;
  if (info.Role == TAccRole::Frame || info.Role == TAccRole::Dialog || info.Role == TAccRole::Alert ||
      info.Role == TAccRole::Window)
    type = gWindowType;
  else if (info.HasText) type = gTextType;
  else if (info.HasValue) type = gValueType;
  else if (!info.Actions.empty()) type = gActionType;
  AtkObject* o = NewObject(type, Node);
  TSeen& s = Seen(o);
  s.States = info.States;
  s.Name = info.Name;
  s.Description = info.Description;
  s.Text = info.Text;
  gObjects[key] = o;
  return o;
}

AtkObject* Known(const TAccNode& Node) {
  if (!Node.Object) return gRoot;
  auto it = gObjects.find({Node.Object, Node.Part});
  return it == gObjects.end() ? nullptr : it->second;
}

// ---- Telling the bus what changed ------------------------------------------------

std::deque<std::pair<TAccNode, TAccEvent>> gPending;
std::vector<AtkObject*> gGone;  // defunct objects, unreferenced at the next flush

void NotifyStates(AtkObject* o, std::uint32_t Now) {
  TSeen& s = Seen(o);
  const std::uint32_t was = s.States;
  s.States = Now;
  // An object that neither was nor is on the screen says nothing: a reader
  // would speak it out of place.
  if (!((was | Now) & acc::Showing)) return;
  for (const auto& [bit, state] : kStates) {
    // The focus is told by the focus event alone, in its place after the window's.
    if (state == ATK_STATE_SENSITIVE || state == ATK_STATE_FOCUSED) continue;
    if ((was ^ Now) & bit) atk_object_notify_state_change(o, state, (Now & bit) != 0);
  }
}

bool Showing(const TAccNode& Node) { return (gHost->Describe(Node).States & acc::Showing) != 0; }

void ChildrenChanged(AtkObject* o) {
  TSeen& s = Seen(o);
  if (!s.ChildrenKnown || s.Defunct) return;
  const std::vector<TAccNode> before = s.Children;
  const std::vector<TAccNode> now = gHost->Children(s.Node);
  s.Children = now;
  for (std::size_t i = before.size(); i-- > 0;) {
    if (std::find(now.begin(), now.end(), before[i]) != now.end()) continue;
    AtkObject* child = Known(before[i]);
    g_signal_emit_by_name(o, "children-changed::remove", static_cast<gint>(i), child);
  }
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (std::find(before.begin(), before.end(), now[i]) != before.end()) continue;
    g_signal_emit_by_name(o, "children-changed::add", static_cast<gint>(i), Wrap(now[i]));
  }
}

void Focus(AtkObject* o) {
  // A container that passes the keyboard on (the board to its circles) is
  // not where the focus is: its focused child is. A menu is heard itself,
  // before its highlighted item.
  if (Describe(o).Role != TAccRole::Menu) for (const TAccNode& c : gHost->Children(Seen(o).Node)) {
    if (gHost->Describe(c).States & acc::Focused) {
      o = Wrap(c);
      break;
    }
  }
  if (o == gFocused && !gActivatedSinceFocus) return;
  gActivatedSinceFocus = false;
  if (gFocused && gFocused != o) {
    Seen(gFocused).States &= ~acc::Focused;
    atk_object_notify_state_change(gFocused, ATK_STATE_FOCUSED, FALSE);
  }
  gFocused = o;
  Seen(o).States |= acc::Focused;
  atk_object_notify_state_change(o, ATK_STATE_FOCUSED, TRUE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  atk_focus_tracker_notify(o);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void Deliver(const TAccNode& Node, TAccEvent Event) {
  AtkObject* o = Event == TAccEvent::ChildrenChanged ? Known(Node) : Wrap(Node);
  if (!o || (o != gRoot && Seen(o).Defunct)) return;
  switch (Event) {
    case TAccEvent::Focus: Focus(o); break;
    case TAccEvent::StateChanged: NotifyStates(o, gHost->Describe(Node).States); break;
    case TAccEvent::NameChanged: {
      const TAccessibleInfo info = gHost->Describe(Node);
      const bool showing = (info.States & acc::Showing) != 0;
      if (info.Name != Seen(o).Name) {
        Seen(o).Name = info.Name;
        if (showing) g_object_notify(G_OBJECT(o), "accessible-name");
      }
      if (info.Description != Seen(o).Description) {
        Seen(o).Description = info.Description;
        if (showing) g_object_notify(G_OBJECT(o), "accessible-description");
      }
      break;
    }
    case TAccEvent::TextChanged: {
      if (!ATK_IS_TEXT(o)) break;
      const std::string before = Seen(o).Text;
      const TAccessibleInfo info = gHost->Describe(Node);
      const std::string& now = info.Text;
      if (now == before) break;
      Seen(o).Text = now;
      if (!(info.States & acc::Showing)) break;
      g_signal_emit_by_name(o, "text-remove", 0, static_cast<gint>(g_utf8_strlen(before.c_str(), -1)), before.c_str());
      g_signal_emit_by_name(o, "text-insert", 0, static_cast<gint>(g_utf8_strlen(now.c_str(), -1)), now.c_str());
      break;
    }
    case TAccEvent::CaretMoved:
      if (ATK_IS_TEXT(o) && Showing(Node)) {
        g_signal_emit_by_name(o, "text-caret-moved", std::max(0, gHost->Describe(Node).Caret));
      }
      break;
    case TAccEvent::ValueChanged:
      if (ATK_IS_VALUE(o) && Showing(Node)) g_signal_emit_by_name(o, "value-changed", gHost->Describe(Node).Value, nullptr);
      break;
    case TAccEvent::ChildrenChanged: ChildrenChanged(o); break;
    case TAccEvent::SelectionChanged:
      if (Showing(Node)) g_signal_emit_by_name(o, "selection-changed");
      break;
    case TAccEvent::Shown:
    case TAccEvent::Hidden:
      ChildrenChanged(gRoot);
      NotifyStates(o, gHost->Describe(Node).States);
      if (ATK_IS_WINDOW(o)) g_signal_emit_by_name(o, Event == TAccEvent::Shown ? "create" : "destroy");
      break;
    case TAccEvent::Activated:
    case TAccEvent::Deactivated:
      NotifyStates(o, gHost->Describe(Node).States);
      if (ATK_IS_WINDOW(o)) g_signal_emit_by_name(o, Event == TAccEvent::Activated ? "activate" : "deactivate");
      if (Event == TAccEvent::Activated) gActivatedSinceFocus = true;
      break;
    case TAccEvent::Destroyed: break;
  }
}

void Flush() {
  for (AtkObject* o : gGone) g_object_unref(o);
  gGone.clear();
  // What one step changed, told the way readers expect it:
  // - the windows first (shown, activated), then what changed inside them;
  // - each change once, in the place of its last notification, so that a
  //   name asked for after the change that follows it in the same step (a
  //   jumper turns, then its option button is checked) is read when both
  //   are done;
  // - the focus last, and only where it ended up (with the menu it is in
  //   just before it, when the same step opened that menu), as toolkits
  //   report the focus once the step is over.
  std::deque<std::pair<TAccNode, TAccEvent>> pending;
  pending.swap(gPending);
  auto isWindowEvent = [](TAccEvent e) {
    return e == TAccEvent::Shown || e == TAccEvent::Hidden || e == TAccEvent::Activated || e == TAccEvent::Deactivated;
  };
  std::vector<TAccNode> focus;
  for (const auto& [node, event] : pending) {
    if (isWindowEvent(event)) Deliver(node, event);
  }
  for (const auto& [node, event] : pending) {
    if (event == TAccEvent::Focus) focus.push_back(node);
    else if (!isWindowEvent(event)) Deliver(node, event);
  }
  if (focus.empty()) return;
  const TAccNode last = focus.back();
  const TAccNode parent = gHost->Parent(last);
  if (parent.Object && std::find(focus.begin(), focus.end() - 1, parent) != focus.end() - 1) {
    Deliver(parent, TAccEvent::Focus);
  }
  Deliver(last, TAccEvent::Focus);
}

// ---- Keys -------------------------------------------------------------------------

// Screen readers hear the keys through the toolkit: each key goes to the
// listeners that the bridge adds here before the program acts on it.
struct TKeyListener {
  AtkKeySnoopFunc Func;
  gpointer Data;
};
std::map<guint, TKeyListener> gKeyListeners;
guint gNextKeyListener = 1;

guint AddKeyEventListener(AtkKeySnoopFunc Func, gpointer Data) {
  const guint id = gNextKeyListener++;
  gKeyListeners[id] = {Func, Data};
  return id;
}

void RemoveKeyEventListener(guint Id) { gKeyListeners.erase(Id); }

// The X key symbol of a platform key code.
guint KeySym(int Key, unsigned Mods) {
  if (Key >= 'A' && Key <= 'Z') return static_cast<guint>((Mods & platform::kModShift) ? Key : Key - 'A' + 'a');
  if (Key >= '0' && Key <= '9') return static_cast<guint>(Key);
  if (Key >= platform::kF1 && Key < platform::kF1 + 24) return static_cast<guint>(0xffbe + (Key - platform::kF1));
  switch (Key) {
    case platform::kBack: return 0xff08;
    case platform::kTab: return 0xff09;
    case platform::kReturn: return 0xff0d;
    case platform::kShift: return 0xffe1;
    case platform::kControl: return 0xffe3;
    case platform::kAlt: return 0xffe9;
    case platform::kEscape: return 0xff1b;
    case platform::kSpace: return 0x20;
    case platform::kPageUp: return 0xff55;
    case platform::kPageDown: return 0xff56;
    case platform::kEnd: return 0xff57;
    case platform::kHome: return 0xff50;
    case platform::kLeft: return 0xff51;
    case platform::kUp: return 0xff52;
    case platform::kRight: return 0xff53;
    case platform::kDown: return 0xff54;
    case platform::kDelete: return 0xffff;
    default: return static_cast<guint>(Key > 0 && Key < 0x7f ? Key : 0);
  }
}

bool SnoopKey(const TAccKeyEvent& E) {
  if (gKeyListeners.empty()) return false;
  AtkKeyEventStruct k{};
  k.type = E.Press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  k.state = ((E.Mods & platform::kModShift) ? ShiftMask : 0u) | ((E.Mods & platform::kModCtrl) ? ControlMask : 0u) |
            ((E.Mods & platform::kModAlt) ? Mod1Mask : 0u);
  k.keyval = KeySym(E.Key, E.Mods);
  // Printable keys carry their character, the others their name ("Down").
  std::string text;
  if (k.keyval >= 0x20 && k.keyval < 0x7f) {
    text.assign(1, static_cast<char>(k.keyval));
    if (k.keyval == ' ') text = "space";
  } else if (const char* name = XKeysymToString(k.keyval)) {
    text = name;
  }
  k.string = text.data();
  k.length = static_cast<gint>(text.size());
  k.timestamp = static_cast<guint32>(g_get_monotonic_time() / 1000);
  bool kept = false;
  const auto listeners = gKeyListeners;  // a listener may remove itself
  for (const auto& [id, l] : listeners) kept = l.Func(&k, l.Data) != 0 || kept;
  return kept;
}

class TListener final : public TAccessibleListener {
 public:
  bool Key(const TAccKeyEvent& E) override { return gRunning && SnoopKey(E); }
  void Notify(const TAccNode& Node, TAccEvent Event) override {
    if (Event == TAccEvent::Destroyed) {
      // Forget the object at once: nothing may ask about it any more.
      for (auto it = gObjects.begin(); it != gObjects.end();) {
        if (it->first.first != Node.Object) {
          ++it;
          continue;
        }
        AtkObject* o = it->second;
        Seen(o).Defunct = true;
        Seen(o).Node = {};
        if (o == gFocused) gFocused = nullptr;
        gGone.push_back(o);
        it = gObjects.erase(it);
      }
      std::erase_if(gPending, [&](const auto& p) { return p.first.Object == Node.Object; });
      return;
    }
    const std::pair<TAccNode, TAccEvent> e{Node, Event};
    std::erase(gPending, e);
    gPending.push_back(e);
  }
};
TListener gListener;

// ---- The loop ---------------------------------------------------------------------

void TurnOff(const std::string& Why);

// Serves the default GLib main context, where the bridge does its D-Bus work,
// from the program's own wait; and the pipe on which the first look for the
// bus reports.
class TGlibWait final : public platform::WaitSource {
 public:
  int ProbePipe = -1;
  std::uint64_t ProbeDeadline = 0;  // CLOCK_MONOTONIC milliseconds
  void (*OnProbeDone)() = nullptr;

  static std::uint64_t Now() { return static_cast<std::uint64_t>(g_get_monotonic_time() / 1000); }

  void Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) override {
    if (gRunning) Flush();
    FFirst = Fds.size();
    if (ProbePipe >= 0) {
      Fds.push_back(pollfd{ProbePipe, POLLIN, 0});
      const std::uint64_t now = Now();
      const int left = now >= ProbeDeadline ? 0 : static_cast<int>(ProbeDeadline - now);
      if (TimeoutMs < 0 || left < TimeoutMs) TimeoutMs = left;
    }
    FGlibFirst = Fds.size();
    FCount = 0;
    FPrepared = false;
    if (!gRunning) return;
    GMainContext* c = g_main_context_default();
    const gboolean ready = g_main_context_prepare(c, &FPriority);
    FPrepared = true;
    gint timeout = -1;
    for (;;) {
      FCount = g_main_context_query(c, FPriority, &timeout, FGlib.data(), static_cast<gint>(FGlib.size()));
      if (static_cast<std::size_t>(FCount) <= FGlib.size()) break;
      FGlib.resize(static_cast<std::size_t>(FCount));
    }
    for (gint i = 0; i < FCount; ++i) {
      Fds.push_back(pollfd{FGlib[static_cast<std::size_t>(i)].fd, static_cast<short>(FGlib[static_cast<std::size_t>(i)].events), 0});
    }
    if (ready) timeout = 0;
    if (timeout >= 0 && (TimeoutMs < 0 || timeout < TimeoutMs)) TimeoutMs = timeout;
  }

  void Dispatch(const std::vector<pollfd>& Fds) override {
    if (ProbePipe >= 0 && FFirst < Fds.size() && Fds[FFirst].revents) {
      close(ProbePipe);
      ProbePipe = -1;
      if (OnProbeDone) OnProbeDone();
    } else if (ProbePipe >= 0 && Now() >= ProbeDeadline) {
      // The look still waits on a bus that does not answer. Its pipe stays
      // open, so that its late word goes nowhere instead of ending the program.
      ProbePipe = -1;
      TurnOff("the accessibility bus does not answer");
      return;
    }
    // Only a context prepared before this wait is checked (the bridge may
    // have started during it).
    if (!gRunning || !FPrepared) return;
    // What the wait found on GLib's descriptors (nothing, should they be missing).
    const bool complete = FGlibFirst + static_cast<std::size_t>(FCount) <= Fds.size();
    for (gint i = 0; i < FCount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      FGlib[k].revents = complete ? static_cast<gushort>(Fds[FGlibFirst + k].revents) : 0;
    }
    GMainContext* c = g_main_context_default();
    if (g_main_context_check(c, FPriority, FGlib.data(), FCount)) g_main_context_dispatch(c);
    if (gRunning) Flush();
  }

 private:
  std::size_t FFirst = 0, FGlibFirst = 0;
  std::vector<GPollFD> FGlib = std::vector<GPollFD>(8);
  gint FCount = 0;
  gint FPriority = 0;
  bool FPrepared = false;
};
TGlibWait gWait;

// ---- Finding the bus ----------------------------------------------------------------

// The answer of the first look: the bus's address, or why there is none.
struct TProbe {
  std::string Address;
  std::string Error;   // empty with an address, or when there simply is no bus
};
std::shared_ptr<TProbe> gProbe;

std::string AddressFromScreen() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return {};
  Display* d = XOpenDisplay(nullptr);
  if (!d) return {};
  std::string address;
  const Atom prop = XInternAtom(d, "AT_SPI_BUS", True);
  if (prop != None) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), prop, 0, 4096, False, XA_STRING, &type, &format, &n, &after,
                           &data) == Success &&
        data && format == 8)
      address.assign(reinterpret_cast<const char*>(data), n);
    if (data) XFree(data);
  }
  XCloseDisplay(d);
  return address;
}

// A private connection, closed after its questions, that never ends the
// program when its bus goes (libdbus keeps no thread of its own behind it).
DBusConnection* Connect(const char* Address, DBusBusType Type, DBusError* Error) {
  DBusConnection* c = Address ? dbus_connection_open_private(Address, Error) : dbus_bus_get_private(Type, Error);
  if (!c) return nullptr;
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  if (Address && !dbus_bus_register(c, Error)) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
    return nullptr;
  }
  return c;
}

void Disconnect(DBusConnection* c) {
  dbus_connection_close(c);
  dbus_connection_unref(c);
}

// Runs aside: every step may wait on a bus that never answers.
void Probe(std::shared_ptr<TProbe> Out) {
  constexpr int kTimeoutMs = 1500;
  std::string address;
  if (const char* a = std::getenv("AT_SPI_BUS_ADDRESS"); a && *a) address = a;
  if (address.empty()) address = AddressFromScreen();
  DBusError error;
  dbus_error_init(&error);
  if (address.empty()) {
    DBusConnection* session = Connect(nullptr, DBUS_BUS_SESSION, &error);
    if (!session) {
      dbus_error_free(&error);
      return;  // no session bus: no accessibility bus either, nothing to say
    }
    DBusMessage* ask = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    dbus_message_set_auto_start(ask, FALSE);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(session, ask, kTimeoutMs, &error);
    dbus_message_unref(ask);
    if (!reply) {
      // No launcher on the session bus is the usual desktop without one.
      const bool absent = dbus_error_has_name(&error, DBUS_ERROR_SERVICE_UNKNOWN) ||
                          dbus_error_has_name(&error, DBUS_ERROR_NAME_HAS_NO_OWNER);
      if (!absent) Out->Error = std::string("the session bus does not say where it is (") + error.message + ")";
      dbus_error_free(&error);
      Disconnect(session);
      return;
    }
    const char* a = nullptr;
    if (dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &a, DBUS_TYPE_INVALID) && a) address = a;
    dbus_error_free(&error);
    dbus_message_unref(reply);
    Disconnect(session);
    if (address.empty()) return;
  }
  DBusConnection* bus = Connect(address.c_str(), DBUS_BUS_SESSION, &error);
  if (!bus) {
    Out->Error = std::string("the accessibility bus does not answer (") +
                 (dbus_error_is_set(&error) ? error.message : "no connection") + ")";
    dbus_error_free(&error);
    return;
  }
  DBusMessage* ask = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetId");
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, ask, kTimeoutMs, &error);
  dbus_message_unref(ask);
  if (!reply) {
    Out->Error = std::string("the accessibility bus does not answer (") + error.message + ")";
    dbus_error_free(&error);
  } else {
    dbus_message_unref(reply);
    Out->Address = address;
  }
  Disconnect(bus);
}

DBusHandlerResult WatchBus(DBusConnection*, DBusMessage* m, void*) {
  if (dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected")) TurnOff("the accessibility bus went away");
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void TurnOff(const std::string& Why) {
  if (!gHost) return;
  gRunning = false;
  gHost->Listen(nullptr);
  gHost->SetWaitSource(nullptr);
  gHost->Report("accessibility is off: " + Why);
  gPending.clear();
}

AtkObject* GetRoot() { return gRoot; }
const gchar* GetToolkitName() {
  static std::string name;
  name = gHost ? gHost->ToolkitName() : "Settings";
  return name.c_str();
}
const gchar* GetToolkitVersion() {
  static std::string version;
  version = gHost ? gHost->ToolkitVersion() : "";
  return version.c_str();
}

// On the loop's thread, once the look has found a bus that answers.
void StartBridge() {
  const std::shared_ptr<TProbe> probe = gProbe;
  if (!probe->Error.empty()) {
    TurnOff(probe->Error);
    return;
  }
  if (probe->Address.empty()) {
    gHost->SetWaitSource(nullptr);
    return;
  }
  // The bridge finds the bus where the look found it, without asking again.
  setenv("AT_SPI_BUS_ADDRESS", probe->Address.c_str(), 1);
  RegisterTypes();
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = GetRoot;
  util->get_toolkit_name = GetToolkitName;
  util->get_toolkit_version = GetToolkitVersion;
  util->add_key_event_listener = AddKeyEventListener;
  util->remove_key_event_listener = RemoveKeyEventListener;
  g_type_class_unref(util);
  gRoot = NewObject(gBaseType, {});
  g_main_context_acquire(g_main_context_default());
  gHost->Listen(&gListener);
  gRunning = true;
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    TurnOff("the accessibility bridge did not start");
    return;
  }
  if (DBusConnection* bus = atspi_get_a11y_bus()) {
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    dbus_connection_add_filter(bus, WatchBus, nullptr, nullptr);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool settings_accessibility_start(TAccessibleHost* Host) {
  if (gHost) return false;
  gHost = Host;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  gProbe = std::make_shared<TProbe>();
  gWait.ProbePipe = fds[0];
  gWait.ProbeDeadline = TGlibWait::Now() + 5000;
  gWait.OnProbeDone = StartBridge;
  Host->SetWaitSource(&gWait);
  try {
    std::thread([probe = gProbe, done = fds[1]] {
      Probe(probe);
      const char byte = 1;
      (void)!write(done, &byte, 1);
      close(done);
    }).detach();
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    gWait.ProbePipe = -1;
    Host->SetWaitSource(nullptr);
    return false;
  }
  return true;
}
