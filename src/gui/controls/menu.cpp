/*
 * Keeps a tree of menu items and draws its top level as a bar in a form's non-client strip. Each
 * item owns its children, and the root item links back to its TMainMenu, so a change anywhere in
 * the tree reaches the menu's change listeners. TMenuBar is one such listener: it repaints, and it
 * closes any open menu when the tree changes under it. When a top item opens, the bar starts
 * tracking, holding the application grab, and shows a pull-down in a native window of its own.
 * Pointer and key events then move the highlight until an item is chosen; the menus close first
 * and the item's Click runs after. Shortcuts convert between key codes and text, and the bar tells
 * an accessibility listener when items show, hide or take the focus.
 */
#include "gui/controls/menu.h"

#include <algorithm>
#include <cctype>

#include <cairo.h>

#include "gui/core/accessible.h"
#include "gui/core/translation.h"
#include "gui/kernel/application.h"
#include "gui/graphics/bitmap.h"
#include "gui/graphics/canvas.h"
#include "gui/controls/control.h"
#include "gui/controls/form.h"
#include "gui/kernel/screen.h"

// ---- TMenuItem --------------------------------------------------------------

namespace {
// The items of a menu whose pull-down opened or closed: they come onto the
// screen or leave it.
void NotifyItemsShowing(TMenuItem* Menu) {
  // Without a listener nothing is sent. Otherwise every child of Menu gets StateChanged, hidden
  // ones included, since the loop walks Count and not the visible list.
  if (!AccessibleListener || !Menu) return;
  for (int i = 0; i < Menu->Count(); ++i) NotifyAccessible(Menu->Items(i), TAccEvent::StateChanged);
}

// The items under Parent changed: its menu, or for the top level the menu
// bar of the window that shows it.
void NotifyMenuChildren(TMenuItem* Parent) {
  if (!AccessibleListener || !Parent) return;
  // A nested item reports on its own node. Only the root item has no parent, and it carries FMenu,
  // so its change goes to each form showing that menu, at the menu-bar part.
  if (Parent->Parent()) {
    NotifyAccessible(Parent, TAccEvent::ChildrenChanged);
    return;
  }
  if (!Screen || !Parent->FMenu) return;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    if (Screen->Forms(i)->Menu() == Parent->FMenu)
      NotifyAccessible(Screen->Forms(i), TAccEvent::ChildrenChanged, AccPartMenuBar);
  }
}
}  // namespace

namespace {
// Pairs a platform key code with the name used in shortcut text, both when writing it and when
// reading it back.
struct TKeyName {
  int Key;
  const char* Name;
};
constexpr TKeyName kKeyNames[] = {
    {platform::kBack, "Backspace"}, {platform::kTab, "Tab"},     {platform::kReturn, "Enter"},
    {platform::kEscape, "Esc"},     {platform::kSpace, "Space"}, {platform::kPageUp, "PgUp"},
    {platform::kPageDown, "PgDn"},  {platform::kEnd, "End"},     {platform::kHome, "Home"},
    {platform::kLeft, "Left"},      {platform::kUp, "Up"},       {platform::kRight, "Right"},
    {platform::kDown, "Down"},      {platform::kDelete, "Del"},
};

// Letters and digits stand for themselves, and F1 to F12 come from the offset from kF1 (kF1 + 4
// gives "F5"). Anything else is looked up in the table, and an unknown key gives an empty string,
// which callers treat as having no text.
std::string KeyName(int Key) {
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return std::string(1, static_cast<char>(Key));
  if (Key >= platform::kF1 && Key < platform::kF1 + 12) return "F" + std::to_string(Key - platform::kF1 + 1);
  for (const TKeyName& k : kKeyNames) {
    if (k.Key == Key) return k.Name;
  }
  return {};
}

// ASCII comparison that ignores case, checking lengths first. The cast to unsigned char keeps
// tolower defined for bytes above 127.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}
}  // namespace

namespace {
// The shortcut's text with the modifiers' names given, each with its "+".
std::string ShortCutWith(TShortCut ShortCut, std::string_view Shift, std::string_view Ctrl, std::string_view Alt) {
  // The low byte is the key and the modifiers are bits above it. The names always come in the
  // order Shift, Ctrl, Alt, so scCtrl|scShift|'S' reads "Shift+Ctrl+S". A key without a name gives
  // empty text whatever the modifiers are.
  const std::string key = KeyName(ShortCut & 0xFF);
  if (key.empty()) return {};
  std::string text;
  if (ShortCut & scShift) text += Shift;
  if (ShortCut & scCtrl) text += Ctrl;
  if (ShortCut & scAlt) text += Alt;
  return text + key;
}

// A shortcut as the menu shows it: the modifiers' names as the user's
// keyboard prints them ("Strg+S" on a German one).
std::string ShownShortCut(TShortCut ShortCut) {
  // TRANSLATORS: the modifier keys' names as the keyboard prints them, each with its "+".
  return ShortCutWith(ShortCut, Tr("Shift+"), Tr("Ctrl+"), Tr("Alt+"));
}
}  // namespace

// Uses untranslated names, so the text reads back through TextToShortCut.
std::string ShortCutToText(TShortCut ShortCut) { return ShortCutWith(ShortCut, "Shift+", "Ctrl+", "Alt+"); }

// Each word before a '+' must name a modifier, or the result is scNone. Tracing "ctrl+shift+f5":
// ctrl sets scCtrl, shift sets scShift, and "f5" matches kF1 + 4.
TShortCut TextToShortCut(std::string_view Text) {
  TShortCut mods = 0;
  while (true) {
    const std::size_t plus = Text.find('+', 1);  // "Ctrl++" would be the plus key: none here
    if (plus == std::string_view::npos) break;
    const std::string_view word = Text.substr(0, plus);
    if (SameWord(word, "Shift")) mods |= scShift;
    else if (SameWord(word, "Ctrl") || SameWord(word, "Control")) mods |= scCtrl;
    else if (SameWord(word, "Alt")) mods |= scAlt;
    else return scNone;
    Text.remove_prefix(plus + 1);
  }
  // A trailing '+' ("Ctrl+") leaves nothing, so there is no shortcut. A single character is
  // upper-cased, so "ctrl+s" equals "Ctrl+S".
  if (Text.empty()) return scNone;
  if (Text.size() == 1) {
    const int c = std::toupper(static_cast<unsigned char>(Text[0]));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<TShortCut>(mods | c);
    return scNone;
  }
  // Function keys and table names are matched without regard to case, so "f12" and "pgup" are
  // read.
  for (int f = 1; f <= 12; ++f) {
    if (SameWord(Text, "F" + std::to_string(f))) return static_cast<TShortCut>(mods | (platform::kF1 + f - 1));
  }
  for (const TKeyName& k : kKeyNames) {
    if (SameWord(Text, k.Name)) return static_cast<TShortCut>(mods | k.Key);
  }
  return scNone;
}

// Writes the angle-bracket binding form. Single letters are lower-cased and longer names keep
// theirs, so Ctrl+Shift+S gives "<Shift><Control>s" and Alt+F5 gives "<Alt>F5".
std::string ShortCutToKeyBinding(TShortCut ShortCut) {
  std::string key = KeyName(ShortCut & 0xFF);
  if (key.empty()) return {};
  if (key.size() == 1) key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  std::string text;
  if (ShortCut & scShift) text += "<Shift>";
  if (ShortCut & scCtrl) text += "<Control>";
  if (ShortCut & scAlt) text += "<Alt>";
  return text + key;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Each setter returns early when the value is unchanged, so neither the menu's listeners nor the
// accessibility listener hear of repeats.
void TMenuItem::SetShortCut(TShortCut v) {
  if (v == FShortCut) return;
  FShortCut = v;
  Changed();
  NotifyAccessible(this, TAccEvent::NameChanged);
}

// Children are deleted from the last one back. Clearing each child's FParent first keeps its
// destructor from calling Remove on this item while the loop runs.
TMenuItem::~TMenuItem() {
  while (!FItems.empty()) {
    TMenuItem* c = FItems.back();
    FItems.pop_back();
    c->FParent = nullptr;
    delete c;
  }
  if (FParent) FParent->Remove(this);
}

void TMenuItem::SetCaption(const std::string& v) {
  if (v == FCaption) return;
  FCaption = v;
  Changed();
  NotifyAccessible(this, TAccEvent::NameChanged);
}

void TMenuItem::SetChecked(bool v) {
  if (v == FChecked) return;
  FChecked = v;
  Changed();
  NotifyAccessible(this, TAccEvent::StateChanged);
}

void TMenuItem::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  Changed();
  NotifyAccessible(this, TAccEvent::StateChanged);
}

// Showing or hiding an item changes which items the bar and pull-downs list, so its parent's
// children are reported as changed.
void TMenuItem::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  Changed();
  NotifyMenuChildren(FParent);
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// A null item is ignored. An item already in a tree throws rather than having two parents, and
// Index may equal Count to append. From then on this item deletes the child in its destructor.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EInvalidOperation("Menu inserted twice");
  if (Index < 0 || Index > Count()) throw EInvalidOperation("Menu index out of range");
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  Changed();
  NotifyMenuChildren(this);
}

// Unlinks without deleting, and an item that is not a child is ignored. The caller owns the
// removed item afterwards.
void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
  Changed();
  NotifyMenuChildren(this);
}

// Compares raw captions, ampersands included, among the direct children only, and returns the
// first match.
TMenuItem* TMenuItem::Find(std::string_view ACaption) const {
  for (TMenuItem* i : FItems) {
    if (i->FCaption == ACaption) return i;
  }
  return nullptr;
}

// Returns the character after the first lone '&', upper-cased. A "&&" is a literal ampersand and
// is stepped over, so "Save && &Quit" gives 'Q'. A '&' at the very end is never read, and no
// marker returns 0.
char TMenuItem::Accelerator() const {
  for (std::size_t i = 0; i + 1 < FCaption.size(); ++i) {
    if (FCaption[i] == '&') {
      if (FCaption[i + 1] == '&') {
        ++i;
        continue;
      }
      return static_cast<char>(std::toupper(static_cast<unsigned char>(FCaption[i + 1])));
    }
  }
  return 0;
}

void TMenuItem::Click() {
  // A copy runs: the handler may replace OnClick, which would free it mid-call.
  if (TNotifyEvent handler = OnClick; FEnabled && handler) handler(this);
}

// A TMainMenu parent adds the item to its root item and a TMenuItem parent adds it as a child. Any
// other parent is ignored.
void TMenuItem::SetParentComponent(TComponent* Value) {
  if (auto* m = dynamic_cast<TMainMenu*>(Value)) m->Items()->Add(this);
  else if (auto* i = dynamic_cast<TMenuItem*>(Value)) i->Add(this);
}

// Climbs to the topmost item. Only the root made by a TMainMenu has FMenu set, so a detached
// subtree gives null.
TMainMenu* TMenuItem::RootMenu() const {
  const TMenuItem* i = this;
  while (i->FParent) i = i->FParent;
  return i->FMenu;
}

// An item being destroyed reports nothing, and neither does one with no root menu.
void TMenuItem::Changed() {
  if (IsDestroying()) return;
  if (TMainMenu* m = RootMenu()) m->Changed();
}

// ---- TMainMenu --------------------------------------------------------------

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {
  // The link back lets a change anywhere in the tree reach this menu's listeners.
  FItems->FMenu = this;
}

// Listeners are copied and cleared before they are told true (menu gone), so none is called twice
// and one removing itself cannot disturb the loop. The root's link is cleared before FItems
// deletes the tree, so items dying afterwards find no menu.
TMainMenu::~TMainMenu() {
  auto listeners = FListeners;
  FListeners.clear();
  for (auto& l : listeners) l.second(true);
  FItems->FMenu = nullptr;
}

// Keeps one listener per key: adding again with the same key replaces the old one.
void TMainMenu::AddChangeListener(void* Key, std::function<void(bool)> F) {
  RemoveChangeListener(Key);
  FListeners.emplace_back(Key, std::move(F));
}

void TMainMenu::RemoveChangeListener(void* Key) {
  FListeners.erase(std::remove_if(FListeners.begin(), FListeners.end(), [Key](auto& p) { return p.first == Key; }),
                   FListeners.end());
}

// Works on a copy because a listener may add or remove listeners while it is called.
void TMainMenu::Changed() {
  auto listeners = FListeners;
  for (auto& l : listeners) l.second(false);
}

// ---- TMenuBar ---------------------------------------------------------------

// Sizes at 96 dots per inch; every use scales them to the screen.
namespace {
constexpr int kBarPad = 7;
constexpr int kPullItemHeight = 20;
constexpr int kPullLineHeight = 8;
constexpr int kPullCheckColumn = 22;
constexpr int kPullRightPad = 24;
constexpr int kPullKeyGap = 20;  // between the longest caption and the shortcuts
}  // namespace

// An 11-pixel Tahoma in the menu text colour, scaled through Screen when there is one.
TFont TMenuBar::ItemFont() {
  TFont f;
  f.SetName("Tahoma");
  f.SetHeight(Screen ? Screen->ScaleFont(-11) : -11);
  f.SetColor(clMenuText);
  return f;
}

TMenuBar::TMenuBar(TCustomForm* Form) : FForm(Form) {}

// Releases the grab so the application stops sending events here. The pull-down closes before the
// bar stops listening to the menu.
TMenuBar::~TMenuBar() {
  if (Application) Application->ReleaseGrab(this);
  FPull.reset();
  if (FListening) FListening->RemoveChangeListener(this);
}

// Lists only the visible children of the root, in order. FOpenIndex, ItemRect and the hit tests
// all count in this list, not in the menu's own.
std::vector<TMenuItem*> TMenuBar::TopItems() const {
  std::vector<TMenuItem*> v;
  if (!FListening) return v;
  TMenuItem* root = FListening->Items();
  for (int i = 0; i < root->Count(); ++i) {
    if (root->Items(i)->Visible()) v.push_back(root->Items(i));
  }
  return v;
}

std::vector<TMenuItem*> TMenuBar::OpenItems() const {
  std::vector<TMenuItem*> v;
  auto top = TopItems();
  if (FOpenIndex < 0 || FOpenIndex >= static_cast<int>(top.size())) return v;
  TMenuItem* m = top[static_cast<std::size_t>(FOpenIndex)];
  for (int i = 0; i < m->Count(); ++i) {
    if (m->Items(i)->Visible()) v.push_back(m->Items(i));
  }
  return v;
}

// Zero without a menu or a visible top item, so the form then has no bar strip. Otherwise the
// height is the 96-dpi text height plus 7, scaled.
int TMenuBar::Height() const {
  if (!FListening || TopItems().empty()) return 0;
  // The menu font at 96 dots per inch never changes: measure it once. Every
  // client-area question of a form with a menu comes through here.
  static const int barHeight = [] {
    TFont f;
    f.SetName("Tahoma");
    f.SetHeight(-11);
    return TFont::TextHeightOf(f) + 7;
  }();
  return Scaled(barHeight);
}

// When the form's menu has been swapped, open menus close and the listener moves. A "gone" call
// drops every reference without touching the dying menu; any other change closes menus that are
// open, since their indexes may be stale, and repaints.
void TMenuBar::MenuChanged() {
  TMainMenu* m = FForm->Menu();
  if (m != FListening) {
    CloseMenus();
    if (FListening) FListening->RemoveChangeListener(this);
    FListening = m;
    if (m) {
      m->AddChangeListener(this, [this](bool gone) {
        if (gone) {
          FListening = nullptr;
          SetTracking(false);
          FOpenIndex = -1;
          FPull.reset();
        } else {
          if (FTracking) CloseMenus();
          Invalidate();
        }
      });
    }
  }
  Invalidate();
}

void TMenuBar::Invalidate() {
  // A bar that appears, goes or changes height moves the client area, so all
  // of the window paints again; otherwise only the bar's strip shows the change.
  const int h = Height();
  if (h != FPaintedHeight) {
    // FPaintedHeight is the height last handed to the form, so a changed height is noticed only
    // once.
    FPaintedHeight = h;
    FForm->InvalidateNonClient();
  } else if (h > 0) {
    FForm->InvalidateMenuBar();
  }
}

// Items sit left to right, each as wide as its caption (with '&' prefix handling) plus padding on
// both sides. With captions of 30 and 40 pixels at 96 dpi, item 1 starts at x=44 and is 54 wide.
// An index out of range gives an empty rect.
TRect TMenuBar::ItemRect(int Index) const {
  TFont f = ItemFont();
  int x = 0;
  auto top = TopItems();
  for (int i = 0; i < static_cast<int>(top.size()); ++i) {
    TTextFormat fmt;
    fmt.Prefix = true;
    fmt.SingleLine = true;
    int w = f.TextExtent(top[static_cast<std::size_t>(i)]->Caption(), fmt).X + 2 * Scaled(kBarPad);
    if (i == Index) return Bounds(x, 0, w, Height());
    x += w;
  }
  return {};
}

void TMenuBar::Paint(TBitmap& Buffer, const TRect& Area, TPoint Origin) {
  // The canvas takes bar coordinates, offset by Origin into the buffer and clipped to Area.
  TCanvas c(Buffer.Surface(), Origin, Area.Offset(Origin.X, Origin.Y));
  c.Brush().SetColor(clMenu);
  c.Brush().SetStyle(bsSolid);
  c.FillRect(Area);
  c.SetFont(ItemFont());
  auto top = TopItems();
  for (int i = 0; i < static_cast<int>(top.size()); ++i) {
    TRect r = ItemRect(i);
    // Only the open item is highlighted, and only while tracking.
    bool hot = FTracking && i == FOpenIndex;
    if (hot) {
      c.Brush().SetColor(clHighlight);
      c.FillRect(r);
      c.Font().SetColor(clHighlightText);
    } else {
      c.Font().SetColor(top[static_cast<std::size_t>(i)]->Enabled() ? clMenuText : clGrayText);
    }
    // Text is drawn without filling its background, and the brush goes back to solid for the next
    // item's highlight.
    c.Brush().SetStyle(bsClear);
    TRect tr = r;
    c.DrawText(tr, top[static_cast<std::size_t>(i)]->Caption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    c.Brush().SetStyle(bsSolid);
  }
}

TMenuItem* TMenuBar::OpenItem() const {
  auto top = TopItems();
  // Null when not tracking, so a stale FOpenIndex counts for nothing.
  if (!FTracking || FOpenIndex < 0 || FOpenIndex >= static_cast<int>(top.size())) return nullptr;
  return top[static_cast<std::size_t>(FOpenIndex)];
}

TMenuItem* TMenuBar::HotMenuItem() const {
  // FHot indexes OpenItems and means something only while a pull-down exists.
  if (!FPull || FHot < 0) return nullptr;
  auto items = OpenItems();
  return FHot < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(FHot)] : nullptr;
}

// The focus goes to the hot pull-down item, else to the open bar item, else back to the form's
// focused control, or to the form itself.
void TMenuBar::AnnounceFocus() {
  if (!AccessibleListener) return;
  if (TMenuItem* hot = HotMenuItem()) {
    NotifyAccessible(hot, TAccEvent::Focus);
  } else if (TMenuItem* open = OpenItem()) {
    NotifyAccessible(open, TAccEvent::Focus);
  } else if (FForm->Visible() && FForm->Active()) {
    TWinControl* c = FForm->ActiveControl() ? FForm->ActiveControl() : FForm;
    NotifyAccessible(c, TAccEvent::Focus);
  }
}

void TMenuBar::OpenMenu(int Index, bool FromKeyboard) {
  auto top = TopItems();
  if (Index < 0 || Index >= static_cast<int>(top.size())) return;
  TMenuItem* before = OpenItem();
  TMenuItem* item = top[static_cast<std::size_t>(Index)];
  // Any earlier pull-down is dropped before the new one is laid out. Tracking starts here, which
  // also takes the grab.
  FPull.reset();
  FPullRect = {};
  SetTracking(true);
  FOpenIndex = Index;
  FHot = -1;
  Invalidate();
  // The menu is heard first, then its highlighted item (once its pull-down
  // is on the screen), as desktop toolkits tell it.
  struct TAnnounce {
    TMenuBar* Bar;
    TMenuItem *Before, *Item;
    // The destructor runs on every return, including the early ones, so the announcements always
    // follow the final state and FHot.
    ~TAnnounce() {
      if (!AccessibleListener) return;
      if (Before && Before != Item) {
        NotifyAccessible(Before, TAccEvent::StateChanged);
        NotifyItemsShowing(Before);
      }
      NotifyAccessible(Item, TAccEvent::StateChanged);
      NotifyItemsShowing(Item);
      NotifyAccessible(Item, TAccEvent::Focus);
      if (TMenuItem* hot = Bar->HotMenuItem()) {
        NotifyAccessible(hot, TAccEvent::StateChanged);
        NotifyAccessible(Item, TAccEvent::SelectionChanged);
        NotifyAccessible(hot, TAccEvent::Focus);
      }
    }
  } announce{this, before, item};
  auto items = OpenItems();
  // With no visible items, or no application, the item stays highlighted with tracking on and no
  // pull-down, the same state as after Esc.
  if (items.empty() || !Application) return;
  // Opened from the keyboard, the first enabled item that is not a line becomes hot. Opened by the
  // pointer, nothing is hot.
  if (FromKeyboard) {
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      if (!items[static_cast<std::size_t>(i)]->IsLine() && items[static_cast<std::size_t>(i)]->Enabled()) {
        FHot = i;
        break;
      }
    }
  }
  TFont f = ItemFont();
  const int edge = Scaled(2);
  // FPullTops holds each item's top plus one final bottom entry, so item i spans tops[i] to
  // tops[i+1]; PullItemAt relies on this. At 96 dpi, an item, a line and an item give tops 2, 22,
  // 30, 50 and a height of 52.
  int w = 0, h = edge, keys = 0;
  FPullTops.clear();
  for (TMenuItem* it : items) {
    FPullTops.push_back(h);
    if (it->IsLine()) {
      h += Scaled(kPullLineHeight);
      continue;
    }
    TTextFormat fmt;
    fmt.Prefix = true;
    fmt.SingleLine = true;
    w = std::max(w, f.TextExtent(it->Caption(), fmt).X);
    if (it->ShortCut() != scNone) keys = std::max(keys, f.TextExtent(ShownShortCut(it->ShortCut())).X);
    h += Scaled(kPullItemHeight);
  }
  FPullTops.push_back(h);
  h += edge;
  // The width is the widest caption plus the check column, the right padding and 4.
  w += Scaled(kPullCheckColumn + kPullRightPad + 4);
  // The shortcuts in a column of their own at the right.
  if (keys > 0) w += Scaled(kPullKeyGap) + keys;
  TRect ir = ItemRect(Index);
  TPoint origin = FForm->ClientOrigin();
  // The pull-down lines up with its bar item. ClientOrigin is the screen position of the client
  // area, which lies just below the bar.
  int x = origin.X + ir.Left;
  int y = origin.Y;  // just below the bar
  TPoint scr = Application->Platform().ScreenSize();
  // A pull-down too wide for the screen moves left, but never past 0. One too tall flips above the
  // bar, since origin.Y - MenuBarHeight is the bar's top.
  if (x + w > scr.X) x = std::max(0, scr.X - w);
  if (y + h > scr.Y) y = std::max(0, origin.Y - FForm->MenuBarHeight() - h);
  FPullRect = Bounds(x, y, w, h);
  platform::WindowParams p;
  p.kind = platform::WindowKind::PullDown;
  p.stayOnTop = true;
  p.resizable = false;
  p.x = x;
  p.y = y;
  p.w = w;
  p.h = h;
  FPull = Application->Platform().CreateWindow(p);
  // The buffer always matches the window's size, and PaintPullDown presents all of it.
  FPullBuffer = std::make_unique<TBitmap>();
  FPullBuffer->SetSize(w, h);
  // Mapped first: pixels presented to a window that is not on screen yet are lost.
  FPull->Show();
  FPull->Raise();
  PaintPullDown();
}

void TMenuBar::SetTracking(bool On) {
  // Tracking and the application grab go together, so the pull-down's events come to
  // GrabbedWindowEvent only while the bar tracks.
  FTracking = On;
  if (!Application) return;
  if (On) Application->SetGrab(this);
  else Application->ReleaseGrab(this);
}

bool TMenuBar::GrabbedWindowEvent(const platform::Event& e) {
  // Every event of the pull-down window is claimed. Exposed repaints it, Destroyed (by another
  // client) closes all menus, and the rest are dropped.
  if (!FPull || FPull->Id() != e.window) return false;
  if (e.type == platform::EventType::Exposed) PaintPullDown();
  else if (e.type == platform::EventType::Destroyed) CloseMenus();
  return true;
}

bool TMenuBar::Exposed(platform::WindowId Id) {
  if (!FPull || FPull->Id() != Id) return false;
  PaintPullDown();
  return true;
}

void TMenuBar::PaintPullDown() {
  // Redraws the whole pull-down from FHot and FPullTops and presents every pixel each time.
  if (!FPull) return;
  auto items = OpenItems();
  int w = FPullRect.Width(), h = FPullRect.Height();
  TCanvas c(FPullBuffer->Surface(), {0, 0}, Bounds(0, 0, w, h));
  c.Brush().SetColor(clMenu);
  c.Brush().SetStyle(bsSolid);
  c.Pen().SetColor(clBtnShadow);
  c.Rectangle(0, 0, w, h);
  const int line = Scaled(1);
  c.Brush().SetStyle(bsClear);
  // The frame thickens with the scale: at scale 2, one extra rectangle is drawn one pixel inside
  // the first.
  for (int k = 1; k < line; ++k) c.Rectangle(k, k, w - k, h - k);
  const int itemHeight = Scaled(kPullItemHeight), checkColumn = Scaled(kPullCheckColumn), edge = Scaled(2);
  c.SetFont(ItemFont());
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    TMenuItem* it = items[static_cast<std::size_t>(i)];
    int top = FPullTops[static_cast<std::size_t>(i)];
    if (it->IsLine()) {
      c.Pen().SetColor(clBtnShadow);
      for (int k = 0; k < line; ++k) {
        c.MoveTo(checkColumn, top + Scaled(kPullLineHeight) / 2 + k);
        c.LineTo(w - Scaled(4), top + Scaled(kPullLineHeight) / 2 + k);
      }
      continue;
    }
    TRect r = Rect(edge, top, w - edge, top + itemHeight);
    // A disabled item is never highlighted, even when FHot points at it.
    bool hot = i == FHot && it->Enabled();
    c.Brush().SetColor(hot ? clHighlight : clMenu);
    c.Brush().SetStyle(bsSolid);
    c.FillRect(r);
    TColor fg = !it->Enabled() ? clGrayText : hot ? clHighlightText : clMenuText;
    if (it->Checked()) {
      // A tick in the check column.
      c.Pen().SetColor(fg);
      // The tick is two strokes, drawn Scaled(2) times, each one pixel lower, to thicken it.
      int cx = Scaled(8), cy = top + itemHeight / 2;
      for (int k = 0; k < Scaled(2); ++k) {
        c.MoveTo(cx, cy - Scaled(1) + k);
        c.LineTo(cx + Scaled(3), cy + Scaled(2) + k);
        c.LineTo(cx + Scaled(9), cy - Scaled(4) + k);
      }
    }
    c.Font().SetColor(fg);
    c.Brush().SetStyle(bsClear);
    // The shortcut is drawn right-aligned in the caption's rect, so it ends kPullRightPad before
    // the right edge.
    TRect tr = Rect(checkColumn, top, w - Scaled(kPullRightPad), top + itemHeight);
    c.DrawText(tr, it->Caption(), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (it->ShortCut() != scNone) {
      TRect kr = tr;
      c.DrawText(kr, ShownShortCut(it->ShortCut()), DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  // The surface is flushed before its pixel data is read directly.
  cairo_surface_flush(FPullBuffer->Surface());
  FPull->Present(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(FPullBuffer->Surface())),
                 cairo_image_surface_get_stride(FPullBuffer->Surface()), w, h, Bounds(0, 0, w, h));
}

void TMenuBar::ClosePullDown() {
  // Closes only the pull-down. Tracking and the grab stay and the bar item stays highlighted,
  // which is the bar-alone state KeyDown handles.
  if (!FPull) return;
  TMenuItem* hot = HotMenuItem();
  FHot = -1;
  FPullRect = {};
  FPull->Hide();
  FPull.reset();
  if (hot) NotifyAccessible(hot, TAccEvent::StateChanged);
  NotifyItemsShowing(OpenItem());
  AnnounceFocus();
}

void TMenuBar::HighlightBarItem(int Index) {
  // Moves the bar highlight without opening anything. Announcements follow only when the open item
  // actually changed.
  TMenuItem* before = OpenItem();
  ClosePullDown();
  FOpenIndex = Index;
  Invalidate();
  TMenuItem* now = OpenItem();
  if (before == now) return;
  if (before) NotifyAccessible(before, TAccEvent::StateChanged);
  if (now) NotifyAccessible(now, TAccEvent::StateChanged);
  NotifyAccessible(FForm, TAccEvent::SelectionChanged, AccPartMenuBar);
  AnnounceFocus();
}

void TMenuBar::SetHot(int Index) {
  if (Index == FHot) return;
  TMenuItem* before = HotMenuItem();
  FHot = Index;
  // The pull-down is repainted before the announcements, so a listener finds the new highlight
  // already on screen.
  PaintPullDown();
  if (before) NotifyAccessible(before, TAccEvent::StateChanged);
  if (TMenuItem* now = HotMenuItem()) NotifyAccessible(now, TAccEvent::StateChanged);
  if (TMenuItem* open = OpenItem()) NotifyAccessible(open, TAccEvent::SelectionChanged);
  AnnounceFocus();
}

void TMenuBar::CloseMenus() {
  // The open and hot items are taken before tracking stops, since OpenItem needs tracking. State
  // resets anyway, but repaint and announcements happen only if the bar was tracking.
  bool was = FTracking;
  TMenuItem* open = OpenItem();
  TMenuItem* hot = HotMenuItem();
  SetTracking(false);
  FOpenIndex = -1;
  FHot = -1;
  FPullRect = {};
  if (FPull) FPull->Hide();
  FPull.reset();
  if (!was) return;
  Invalidate();
  if (hot) NotifyAccessible(hot, TAccEvent::StateChanged);
  if (open) {
    NotifyAccessible(open, TAccEvent::StateChanged);
    NotifyItemsShowing(open);
  }
  AnnounceFocus();
}

int TMenuBar::PullItemAt(TPoint s) const {
  // Takes screen coordinates. Outside the pull-down, or on a line, the result is -1.
  if (!FPull || !FPullRect.Contains(s)) return -1;
  int y = s.Y - FPullRect.Top;
  auto items = OpenItems();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (y >= FPullTops[static_cast<std::size_t>(i)] && y < FPullTops[static_cast<std::size_t>(i) + 1])
      return items[static_cast<std::size_t>(i)]->IsLine() ? -1 : i;
  }
  return -1;
}

int TMenuBar::BarItemAt(TPoint s) const {
  TPoint o = FForm->ClientOrigin();
  // The bar strip lies MenuBarHeight above the client origin, and the point is moved into bar
  // coordinates before the item rects are tested.
  int x = s.X - o.X, y = s.Y - (o.Y - FForm->MenuBarHeight());
  if (y < 0 || y >= FForm->MenuBarHeight()) return -1;
  auto top = TopItems();
  for (int i = 0; i < static_cast<int>(top.size()); ++i) {
    if (ItemRect(i).Contains({x, y})) return i;
  }
  return -1;
}

void TMenuBar::Choose(TMenuItem* Item) {
  if (!Item || !Item->Enabled() || Item->IsLine()) return;
  // The weak reference shows whether the item still exists after CloseMenus and its notifications.
  // If it is gone, nothing runs.
  TWeakRef<TMenuItem> ref(Item);
  CloseMenus();
  // The item's handler runs after the menu has gone, as a chosen command should.
  if (ref && Application) Application->Guard(Item, [Item] { Item->Click(); });
}

TMenuItem* TMenuBar::FindShortCut(int Key, unsigned Shift) const {
  // The key must fit the low byte that TShortCut keeps for it. A hidden or disabled item is
  // skipped along with its whole subtree.
  if (!FListening || Key <= 0 || Key > 0xFF) return nullptr;
  TShortCut wanted = static_cast<TShortCut>(Key);
  if (Shift & ssShift) wanted |= scShift;
  if (Shift & ssCtrl) wanted |= scCtrl;
  if (Shift & ssAlt) wanted |= scAlt;
  // Depth first, in menu order: the first item that has it wins.
  std::function<TMenuItem*(TMenuItem*)> search = [&](TMenuItem* parent) -> TMenuItem* {
    for (int i = 0; i < parent->Count(); ++i) {
      TMenuItem* it = parent->Items(i);
      if (!it->Visible() || !it->Enabled()) continue;
      if (it->ShortCut() == wanted && !it->IsLine()) return it;
      if (TMenuItem* found = search(it)) return found;
    }
    return nullptr;
  };
  return search(FListening->Items());
}

void TMenuBar::PointerEvent(const platform::Event& e) {
  TPoint s{e.x, e.y};
  using platform::EventType;
  // Both hit tests use screen coordinates and are computed before the event type is looked at.
  int bar = BarItemAt(s);
  int pull = PullItemAt(s);
  switch (e.type) {
    case EventType::PointerMove:
      if (!FTracking) return;
      if (bar >= 0 && bar != FOpenIndex) {
        // With a pull-down open the pointer opens the menu it moves to; on
        // the bar alone (after Esc) it only moves the highlight.
        if (FPull) OpenMenu(bar);
        else HighlightBarItem(bar);
      } else if (pull != FHot && FPull && FPullRect.Contains(s)) {
        SetHot(pull);
      }
      break;
    case EventType::ButtonDown:
      if (bar >= 0) {
        // Pressing the item whose pull-down is open closes the menus. A top item without children
        // runs at once; otherwise its menu opens.
        if (FTracking && bar == FOpenIndex && FPull) {
          CloseMenus();
        } else {
          auto top = TopItems();
          TMenuItem* item = top[static_cast<std::size_t>(bar)];
          if (item->Count() == 0) Choose(item);
          else OpenMenu(bar);
        }
      } else if (!(FPull && FPullRect.Contains(s))) {
        CloseMenus();
      }
      break;
    case EventType::ButtonUp:
      // Releasing over a pull-down item chooses it, so pressing on the bar and dragging down to an
      // item works.
      if (pull >= 0) {
        auto items = OpenItems();
        Choose(items[static_cast<std::size_t>(pull)]);
      }
      break;
    default:
      break;
  }
}

bool TMenuBar::KeyDown(int Key, unsigned Shift) {
  // Returns true when the bar consumed the key. It has three states: not tracking, the bar alone
  // after Esc, and a pull-down open.
  auto top = TopItems();
  if (top.empty()) return false;
  const int topCount = static_cast<int>(top.size());
  // A top-level item chosen by its letter: opened, or run when it has no menu.
  auto openByLetter = [&](int Key) {
    for (int i = 0; i < topCount; ++i) {
      if (top[static_cast<std::size_t>(i)]->Accelerator() == static_cast<char>(Key)) {
        if (top[static_cast<std::size_t>(i)]->Count() == 0) Choose(top[static_cast<std::size_t>(i)]);
        else OpenMenu(i, true);
        return true;
      }
    }
    return false;
  };
  if (!FTracking) {
    // When not tracking, Ctrl or Alt shortcuts come first, then Alt with a letter, then F10 opens
    // the first menu. Any other key goes on to the form.
    if (Shift & (ssCtrl | ssAlt)) {
      if (TMenuItem* item = FindShortCut(Key, Shift)) {
        Choose(item);
        return true;
      }
    }
    if ((Shift & ssAlt) && !(Shift & ssCtrl) && Key > 0 && Key < 128 && std::isalnum(Key)) return openByLetter(Key);
    if (Key == platform::kF10 && !(Shift & (ssCtrl | ssShift))) {
      OpenMenu(0, true);
      return true;
    }
    return false;
  }
  if (!FPull) {
    // The bar alone holds the keyboard (a pull-down was closed with Esc).
    switch (Key) {
      case platform::kEscape:
      case platform::kAlt:
      case platform::kF10:
        CloseMenus();
        return true;
      case platform::kLeft:
        // Wraps around: with three items, Left from 0 gives (0 - 1 + 3) % 3 = 2.
        HighlightBarItem((FOpenIndex - 1 + topCount) % topCount);
        return true;
      case platform::kRight:
        HighlightBarItem((FOpenIndex + 1) % topCount);
        return true;
      case platform::kDown:
      case platform::kUp:
      case platform::kReturn:
      case platform::kSpace:
        if (TMenuItem* open = OpenItem(); open && open->Count() == 0) Choose(open);
        else OpenMenu(FOpenIndex, true);
        return true;
      default:
        break;
    }
    if (Key > 0 && Key < 128 && std::isalnum(Key)) openByLetter(Key);
    return true;  // the bar swallows every other key while it holds the keyboard
  }
  auto items = OpenItems();
  int n = static_cast<int>(items.size());
  // With nothing hot, Down starts at 0 and Up at n - 1. Lines and disabled items are skipped for
  // at most n tries; with n=3, hot=2 and dir=1, the next is 0.
  auto step = [&](int dir) {
    if (n == 0) return;
    int h = FHot;
    for (int k = 0; k < n; ++k) {
      h = h < 0 ? (dir > 0 ? 0 : n - 1) : (h + dir + n) % n;
      if (!items[static_cast<std::size_t>(h)]->IsLine() && items[static_cast<std::size_t>(h)]->Enabled()) break;
    }
    SetHot(h);
  };
  switch (Key) {
    case platform::kEscape:
      // Back to the bar, its item still highlighted; a second Esc leaves.
      ClosePullDown();
      return true;
    case platform::kAlt:
      CloseMenus();
      return true;
    case platform::kLeft:
      OpenMenu((FOpenIndex - 1 + topCount) % topCount, true);
      return true;
    case platform::kRight:
      OpenMenu((FOpenIndex + 1) % topCount, true);
      return true;
    case platform::kDown:
      step(1);
      return true;
    case platform::kUp:
      step(-1);
      return true;
    case platform::kReturn:
    case platform::kSpace:
      // Enter or Space with nothing hot does nothing, but the key is still swallowed.
      if (FHot >= 0 && FHot < n) Choose(items[static_cast<std::size_t>(FHot)]);
      return true;
    default:
      break;
  }
  if (Key > 0 && Key < 128 && std::isalnum(Key)) {
    // A letter chooses the enabled item in the open menu that carries it, whether or not that item
    // has children.
    for (TMenuItem* it : items) {
      if (it->Accelerator() == static_cast<char>(Key) && it->Enabled()) {
        Choose(it);
        return true;
      }
    }
    // With Alt held, another menu's letter opens that menu.
    if (Shift & ssAlt) {
      for (int i = 0; i < topCount; ++i) {
        if (top[static_cast<std::size_t>(i)]->Accelerator() == static_cast<char>(Key)) {
          OpenMenu(i, true);
          return true;
        }
      }
    }
  }
  return true;  // an open menu swallows every other key
}
