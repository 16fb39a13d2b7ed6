/*
 * Presents the program's forms, controls and menu items as a tree of TAccNode values for an
 * accessibility adaptor. A node is an object and a part: a null object is the application root,
 * part 0 the object itself, AccPartMenuBar a form's menu bar, and other parts a control's own
 * sub-elements. Children and Parent walk the same structure in opposite directions, and Describe
 * fills in role, name, states, actions and key bindings. DoAction does not act at once: it queues
 * the call through Post, and a message to a hidden window runs it later from the message loop.
 */
#include "gui/accessibility/accessible_tree.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "gui/controls/form.h"
#include "gui/controls/menu.h"
#include "gui/kernel/application.h"
#include "gui/kernel/handles.h"
#include "gui/kernel/screen.h"

namespace {

// A menu does not name its form here, so the screen's forms are searched; null when there is no
// Screen or no form owns the menu.
TCustomForm* FormOfMenu(const TMainMenu* Menu) {
  if (!Menu || !Screen) return nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    if (Screen->Forms(i)->Menu() == Menu) return Screen->Forms(i);
  }
  return nullptr;
}

// Hidden items are left out; separators are kept.
std::vector<TAccNode> VisibleItems(const TMenuItem* Item) {
  std::vector<TAccNode> v;
  for (int i = 0; i < Item->Count(); ++i) {
    if (Item->Items(i)->Visible()) v.push_back({Item->Items(i), 0});
  }
  return v;
}

void DescribeMenuItem(TMenuItem* Item, TAccessibleInfo& Info) {
  // A top-level item's parent is the bar's root item, which itself has no parent.
  const bool top = Item->Parent() && Item->Parent()->Parent() == nullptr;
  // Order matters: a separator comes first, and an item with sub-items is a Menu even when it is
  // checkable.
  Info.Role = Item->IsLine() ? TAccRole::Separator
              : Item->Count() > 0 ? TAccRole::Menu
              : Item->Checkable ? TAccRole::CheckMenuItem
                                : TAccRole::MenuItem;
  if (!Item->IsLine()) Info.Name = Accessible::StripAccelerator(Item->Caption());
  Info.States = acc::Visible | acc::Selectable;
  if (Item->Enabled()) Info.States |= acc::Enabled;
  if (Item->Checkable) Info.States |= acc::Checkable;
  if (Item->Checked()) Info.States |= acc::Checked;
  TCustomForm* form = FormOfMenu(Item->RootMenu());
  TMenuBar* bar = form ? form->MenuBar() : nullptr;
  TMenuItem* open = bar ? bar->OpenItem() : nullptr;
  // A top-level item shows on the bar; the others only while their menu's
  // pull-down is open.
  const bool pulled = open && bar->PullDownShown() && Item->Parent() == open;
  if (form && form->Visible() && (top || pulled)) Info.States |= acc::Showing;
  // The highlighted item is where the keyboard is: the open pull-down's
  // item, else the open menu itself.
  const TMenuItem* hot = bar ? bar->HotMenuItem() : nullptr;
  if (Item == hot || (Item == open && !hot)) Info.States |= acc::Selected | acc::Focused;
  else if (Item == open) Info.States |= acc::Selected;
  if (Item->IsLine()) return;
  Info.Actions = {"click"};
  // Example: accelerator 'F' gives "<Alt>f" on a top-level item and plain "f" inside a pull-down.
  if (const char key = Item->Accelerator()) {
    const char lower = static_cast<char>(key - 'A' + 'a');
    Info.KeyBinding = top ? std::string("<Alt>") + lower : std::string(1, lower);
  }
  // Toolkits give "mnemonic;path;shortcut": the shortcut goes third.
  if (const std::string keys = ShortCutToKeyBinding(Item->ShortCut()); !keys.empty())
    Info.KeyBinding += ";;" + keys;
}

// Actions asked for from outside run from the message loop, as a click that
// arrives then would: never inside the adaptor's own dispatch.
struct TActionQueue {
  // Made on the first Post; it receives kRunActions and runs the queued calls.
  HWND Window = 0;
  std::deque<std::function<void()>> Calls;
};
TActionQueue& Queue() {
  static TActionQueue q;
  return q;
}
// The message number this queue's window listens for.
constexpr std::uint32_t kRunActions = WM_USER + 0x41;

void Post(std::function<void()> Call) {
  TActionQueue& q = Queue();
  if (!q.Window) {
    q.Window = AllocateHWnd([](TMessage& m) {
      if (m.Msg != kRunActions) return;
      TActionQueue& queue = Queue();
      // One message runs every queued call, so later messages may find the queue already empty;
      // calls added while running also run in this pass.
      while (!queue.Calls.empty()) {
        auto call = std::move(queue.Calls.front());
        queue.Calls.pop_front();
        call();
      }
    });
  }
  q.Calls.push_back(std::move(Call));
  PostMessage(q.Window, kRunActions, 0, 0);
}

}  // namespace

namespace Accessible {

std::vector<TAccNode> TopLevels() {
  std::vector<TAccNode> v;
  if (!Screen) return v;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f->Visible()) v.push_back({f, 0});
  }
  return v;
}

std::vector<TAccNode> Children(const TAccNode& Node) {
  // The root's children are the visible forms.
  if (!Node.Object) return TopLevels();
  if (auto* item = dynamic_cast<TMenuItem*>(Node.Object)) return VisibleItems(item);
  auto* control = dynamic_cast<TControl*>(Node.Object);
  if (!control) return {};
  std::vector<TAccNode> v;
  if (auto* form = dynamic_cast<TCustomForm*>(control)) {
    // The menu-bar part's children are the bar's visible top-level items.
    if (Node.Part == AccPartMenuBar) return form->Menu() ? VisibleItems(form->Menu()->Items()) : v;
    // A form with a menu bar of nonzero height gets it as its first child, ahead of its parts and
    // child controls.
    if (form->MenuBarHeight() > 0) v.push_back({form, AccPartMenuBar});
  }
  if (Node.Part != 0) return v;
  // Part 0 lists the control's own parts first, then its child controls in their order.
  for (int part : control->AccessibleParts()) v.push_back({control, part});
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    for (int i = 0; i < w->ControlCount(); ++i) v.push_back({w->Controls(i), 0});
  }
  return v;
}

// Mirrors Children: a deeper item's parent is its parent item, a top-level item's is its form's
// menu-bar part, and a part's is its own object at part 0.
TAccNode Parent(const TAccNode& Node) {
  if (!Node.Object) return {};
  if (auto* item = dynamic_cast<TMenuItem*>(Node.Object)) {
    TMenuItem* p = item->Parent();
    if (p && p->Parent()) return {p, 0};
    return {FormOfMenu(item->RootMenu()), AccPartMenuBar};
  }
  if (Node.Part != 0) return {Node.Object, 0};
  if (auto* control = dynamic_cast<TControl*>(Node.Object)) return {control->Parent(), 0};
  return {};
}

TAccessibleInfo Describe(const TAccNode& Node) {
  TAccessibleInfo info;
  if (!Node.Object) {
    info.Role = TAccRole::Application;
    info.Name = Application ? Application->Title : "";
    return info;
  }
  if (auto* item = dynamic_cast<TMenuItem*>(Node.Object)) {
    DescribeMenuItem(item, info);
    return info;
  }
  if (auto* control = dynamic_cast<TControl*>(Node.Object)) {
    control->DescribeAccessible(info, Node.Part);
    // A set AccessibleRole overrides the role the control describes, but only for the control as a
    // whole, not its parts.
    if (Node.Part == 0 && control->AccessibleRole != TAccRole::Unknown) info.Role = control->AccessibleRole;
  }
  return info;
}

bool DoAction(const TAccNode& Node, int Index) {
  // Only action 0 exists; true means an action was queued, not that it ran.
  if (!Node.Object || Index != 0) return false;
  if (auto* item = dynamic_cast<TMenuItem*>(Node.Object)) {
    if (item->IsLine()) return false;
    // Held weakly and checked again when the call runs, since the item may be freed or disabled in
    // between.
    TWeakRef<TMenuItem> ref(item);
    Post([ref] {
      TMenuItem* it = ref.Get();
      if (!it || !it->Enabled()) return;
      TCustomForm* form = FormOfMenu(it->RootMenu());
      TMenuBar* bar = form ? form->MenuBar() : nullptr;
      // Only an item on the bar is opened; a nested submenu is looked for among the top items, not
      // found, and left closed.
      if (it->Count() > 0) {
        // A menu opens, as a click on the bar opens it.
        if (!bar) return;
        const auto top = bar->TopItems();
        const auto at = std::find(top.begin(), top.end(), it);
        if (at != top.end()) bar->OpenMenu(static_cast<int>(at - top.begin()));
        return;
      }
      if (bar) bar->Choose(it);
    });
    return true;
  }
  auto* control = dynamic_cast<TControl*>(Node.Object);
  if (!control) return false;
  TAccessibleInfo info;
  control->DescribeAccessible(info, Node.Part);
  // A control that describes no actions for this part has nothing to queue.
  if (info.Actions.empty()) return false;
  TWeakRef<TControl> ref(control);
  const int part = Node.Part;
  Post([ref, part] {
    TControl* c = ref.Get();
    if (!c || !c->Enabled()) return;
    if (Application) {
      Application->Guard(c, [&] { c->DoAccessibleAction(0, part); });
    } else {
      c->DoAccessibleAction(0, part);
    }
  });
  return true;
}

}  // namespace Accessible
