/*
 * Checks, after each event, the rules the running program should keep, and returns one description
 * for each rule broken. Check runs the checks in a fixed order: jumpers against their option
 * buttons, the board's circles grouped by title and kind, where each option panel lives, the
 * generated menus, form activation, and timers. The groups are built once per call and shared by
 * the group, panel and menu checks. Two things carry over between calls: the popup each panel was
 * first seen in (FPlaced) and the board image's first recorded paint position. NewLife clears both
 * when a new program starts.
 */
#include "soak/soak_checks.h"

#include <algorithm>
#include <initializer_list>

#include "app/main_form.h"
#include "app/setup_ctrls/board_highlight.h"
#include "app/setup_ctrls/popup_form.h"
#include "gui/application.h"
#include "gui/kernel/handles.h"
#include "gui/controls/menu.h"
#include "gui/platform/headless/headless_platform.h"
#include "gui/kernel/screen.h"

namespace {

// Names a jumper state for messages; any value outside the three cases reads "?".
const char* StateName(TJumperState s) {
  switch (s) {
    case jsOpen: return "open";
    case jsLeft: return "left";
    case jsRight: return "right";
  }
  return "?";
}

// A linked group: the circles of the board image with one Title and one kind.
struct TGroup {
  std::string Title;
  THighlightType Type;
  std::vector<const TBoardHighlight*> Members;
  // The member that owns the group's popup, or null.
  const TBoardHighlight* Owner() const {
    // Returns the first member that has a popup. When several members do, CheckGroups reports the
    // count, so only the first is used here.
    for (const TBoardHighlight* h : Members)
      if (h->Popup()) return h;
    return nullptr;
  }
  std::string Label() const { return "\"" + Title + "\""; }
};

// Walks the board's child controls and buckets each circle by its (Title, kind) pair using a
// linear search. For example, two "VCC" settings circles and one "VCC" options circle make two
// groups.
std::vector<TGroup> GroupsOf(const TBoardImage* Board) {
  std::vector<TGroup> groups;
  for (int i = 0; i < Board->ControlCount(); ++i) {
    const TControl* c = Board->Controls(i);
    // The class-name test is what allows the static_cast below.
    if (c->ClassName() != "TBoardHighlight") continue;
    auto* h = static_cast<const TBoardHighlight*>(c);
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const TGroup& g) { return g.Title == h->Title() && g.Type == h->HighlightType(); });
    if (it == groups.end()) groups.push_back({h->Title(), h->HighlightType(), {h}});
    else it->Members.push_back(h);
  }
  // The board reorders its circles as popups activate; the groups keep the
  // order of their titles so that reports read the same from run to run.
  std::sort(groups.begin(), groups.end(), [](const TGroup& a, const TGroup& b) {
    // Equal titles are ordered by kind, so groups with the same title still sort the same way
    // every time.
    return a.Title != b.Title ? a.Title < b.Title : a.Type < b.Type;
  });
  return groups;
}

// On a match, writes the category's kind to Type. On no match, Type is left unset, and callers
// skip the caption.
bool IsCategory(const std::string& Caption, THighlightType& Type) {
  for (THighlightType t : {htSettings, htCalibration, htOptions}) {
    if (Caption == CategoryCaption(t)) {
      Type = t;
      return true;
    }
  }
  return false;
}

void CheckJumpers(const TMainForm& M, std::vector<std::string>& out) {
  struct TPair {
    const TRadioButton* Button;
    TJumperState State;
  };
  // Counts the checked buttons and remembers the last one. Its pointer into the initializer_list
  // stays valid for the whole call, and it is only read when exactly one button is checked.
  auto check = [&](const TThreeJumper* jumper, std::initializer_list<TPair> pairs) {
    int checked = 0;
    const TPair* on = nullptr;
    for (const TPair& p : pairs) {
      if (p.Button->Checked()) {
        ++checked;
        on = &p;
      }
    }
    if (checked != 1) {
      out.push_back(jumper->Name() + " shows " + StateName(jumper->JumperState()) + " while " +
                    std::to_string(checked) + " of its option buttons are checked");
    } else if (on->State != jumper->JumperState()) {
      out.push_back(jumper->Name() + " shows " + StateName(jumper->JumperState()) + " but the checked option button is " +
                    on->Button->Name() + " (\"" + on->Button->Caption() + "\")");
    }
  };
  // The pull jumper is the only one with a button for open.
  check(M.PullJumper, {{M.PullUpRadio, jsLeft}, {M.PullDownRadio, jsRight}, {M.PullNoRadio, jsOpen}});
  // The power jumper never rests open: open has no option button of its own.
  check(M.BusPowerJumper, {{M.BusPowerRadio, jsRight}, {M.ExtPowerRadio, jsLeft}});
  check(M.VCCJumper, {{M.VCC5Radio, jsRight}, {M.VCC3Radio, jsLeft}});
}

// For each group, counts the members owning a popup and the popup windows on screen whose circle
// is a member, and reports more than one of either. Every member's hot and popup-active flags must
// then match the popup of the first owner.
void CheckGroups(const std::vector<TGroup>& groups, std::vector<std::string>& out) {
  for (const TGroup& g : groups) {
    int owners = 0;
    for (const TBoardHighlight* h : g.Members) owners += h->Popup() != nullptr;
    int windows = 0;
    for (int i = 0; i < Screen->FormCount(); ++i) {
      const TCustomForm* f = Screen->Forms(i);
      if (f->ClassName() != "TPopupForm") continue;
      const TBoardHighlight* of = static_cast<const TPopupForm*>(f)->FHighlight;
      windows += std::find(g.Members.begin(), g.Members.end(), of) != g.Members.end();
    }
    if (owners > 1 || windows > 1)
      out.push_back("linked group " + g.Label() + " has " + std::to_string(std::max(owners, windows)) + " popups");
    // With no owner, shown and active are both false, so every circle must be neither hot nor
    // popup-active.
    const TBoardHighlight* owner = g.Owner();
    const TPopupForm* popup = owner ? owner->Popup() : nullptr;
    const bool shown = popup && popup->Visible();
    const bool active = popup && popup->Active();
    for (const TBoardHighlight* h : g.Members) {
      if (h->Hot() != shown)
        out.push_back("circle " + h->Name() + " of " + g.Label() + " is " + (h->Hot() ? "hot" : "not hot") +
                      " while its group's popup is " + (shown ? "shown" : "not shown"));
      if (h->PopupActive() != active)
        out.push_back("circle " + h->Name() + " of " + g.Label() + " is " +
                      (h->PopupActive() ? "popup-active" : "not popup-active") + " while its group's popup is " +
                      (active ? "the active window" : "not the active window"));
    }
  }
  // The reverse direction: every popup window must be the popup of the circle it points to. A
  // popup with no circle is reported as well.
  for (int i = 0; i < Screen->FormCount(); ++i) {
    const TCustomForm* f = Screen->Forms(i);
    if (f->ClassName() != "TPopupForm") continue;
    const TBoardHighlight* of = static_cast<const TPopupForm*>(f)->FHighlight;
    if (!of || of->Popup() != f) out.push_back("popup \"" + f->Caption() + "\" is not its circle's popup");
  }
}

// Only menu-bar entries whose captions are category captions are checked. Their items must be
// unique within the category and match a group of that kind, and an item's check mark must equal
// "popup shown and pinned".
void CheckMenus(const TMainForm& M, const std::vector<TGroup>& groups, std::vector<std::string>& out) {
  const TMenuItem* bar = M.MainMenu1->Items();
  int lastCategory = -1;
  std::vector<std::string> seen;
  for (int i = 0; i < bar->Count(); ++i) {
    const TMenuItem* category = bar->Items(i);
    THighlightType type;
    // Help sets the last rank to 3, so any category after Help is reported. For example, a bar of
    // Settings, Help, Options reports Options, because 2 <= 3.
    if (category->Caption() == "&Help") lastCategory = 3;
    if (!IsCategory(category->Caption(), type)) continue;
    // Settings, Calibration, Options, then Help.
    const int rank = type == htSettings ? 0 : type == htCalibration ? 1 : 2;
    if (rank <= lastCategory || std::find(seen.begin(), seen.end(), category->Caption()) != seen.end())
      out.push_back("the menu bar has \"" + category->Caption() + "\" out of order or twice");
    lastCategory = rank;
    seen.push_back(category->Caption());
    for (int k = 0; k < category->Count(); ++k) {
      const TMenuItem* item = category->Items(k);
      // Compares each item with every earlier one. Three items with the same caption give three
      // messages: one at k=1 and two at k=2.
      for (int j = 0; j < k; ++j) {
        if (category->Items(j)->Caption() == item->Caption())
          out.push_back("\"" + category->Caption() + "\" lists \"" + item->Caption() + "\" twice");
      }
      auto g = std::find_if(groups.begin(), groups.end(),
                            [&](const TGroup& x) { return x.Title == item->Caption() && x.Type == type; });
      // An item with no group has no popup to compare against, so its check mark is not tested.
      if (g == groups.end()) {
        out.push_back("menu item \"" + item->Caption() + "\" belongs to no circle");
        continue;
      }
      const TBoardHighlight* owner = g->Owner();
      // Owner returns only a member whose Popup() is non-null, so Popup() is not null when owner
      // is set.
      const bool shown = owner && owner->Popup()->Visible();
      const bool pinned = owner && owner->Pinned();
      if (item->Checked() != (shown && pinned))
        out.push_back("menu item \"" + item->Caption() + "\" is " + (item->Checked() ? "checked" : "not checked") +
                      " while its group's popup is " + (shown ? "shown" : "not shown") + " and " +
                      (pinned ? "pinned" : "not pinned"));
    }
  }
}

// At most one form may be active. It must be the application's active form and it must be visible.
// If no form is active, the application must report none either.
void CheckForms(std::vector<std::string>& out) {
  std::vector<const TCustomForm*> active;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->Active()) active.push_back(Screen->Forms(i));
  if (active.size() > 1) {
    std::string names;
    // Builds a quoted, comma-separated list, for example "A", "B".
    for (const TCustomForm* f : active) names += (names.empty() ? "\"" : ", \"") + f->Caption() + "\"";
    out.push_back(std::to_string(active.size()) + " forms are active: " + names);
  }
  const TCustomForm* app = Application->ActiveForm();
  // Only the first active form is compared with the application's choice. The case of more than
  // one active form is already reported above.
  if (!active.empty() && app != active.front())
    out.push_back("form \"" + active.front()->Caption() + "\" is active but the application's active form is another");
  if (active.empty() && app) out.push_back("the application's active form \"" + app->Caption() + "\" is not active");
  for (const TCustomForm* f : active)
    if (!f->Visible()) out.push_back("hidden form \"" + f->Caption() + "\" is active");
  // A message box is modal: while it is up it keeps the activation, and no
  // other window's menu is open to take input around it.
  const TCustomForm* box = nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    const TCustomForm* f = Screen->Forms(i);
    // If several dialog-style forms are visible, the last one in Screen order is the one checked.
    if (f->Visible() && f->BorderStyle() == bsDialog) box = f;
  }
  if (!box) return;
  if (!box->Active())
    out.push_back("message box \"" + box->Caption() + "\" is up but the active form is " +
                  (app ? "\"" + app->Caption() + "\"" : std::string("none")));
  for (int i = 0; i < Screen->FormCount(); ++i) {
    const TCustomForm* f = Screen->Forms(i);
    if (f->MenuBar() && f->MenuBar()->Tracking())
      out.push_back("a menu of \"" + f->Caption() + "\" is open while message box \"" + box->Caption() + "\" is up");
  }
}

// The windowed control (of any form) whose handle is Wnd, or null.
const TWinControl* ControlWithHandle(const TWinControl* W, HWND Wnd) {
  // Depth-first search through the windowed children. HandleAllocated is tested first so that
  // Handle() is only asked of controls that already have one. The const_cast is there because
  // Handle() is not const.
  if (W->HandleAllocated() && const_cast<TWinControl*>(W)->Handle() == Wnd) return W;
  for (const TWinControl* c : W->WinControls())
    if (const TWinControl* found = ControlWithHandle(c, Wnd)) return found;
  return nullptr;
}

// The number of application timers must equal the number the headless desktop holds. Each timer's
// window must still exist. Timers on the supporter's hidden window are counted, and any other
// timer must belong to some form's control and run only while a pointer button is held.
void CheckTimers(const TMainForm& M, const platform::HeadlessPlatform& Desk, bool ButtonHeld,
                 std::vector<std::string>& out) {
  const auto timers = Application->Timers();
  if (static_cast<int>(timers.size()) != Desk.TimersHeld())
    out.push_back(std::to_string(timers.size()) + " timers run but the desktop holds " +
                  std::to_string(Desk.TimersHeld()));
  // The supporter's timer 1 on its hidden window runs exactly while the help
  // window is pending or a calibration runs.
  const TSetupSupporter* s = M.SetSup;
  int supporters = 0;
  for (const auto& [wnd, id] : timers) {
    if (!IsWindow(wnd)) {
      out.push_back("timer " + std::to_string(id) + " runs on a window that is gone");
      continue;
    }
    if (wnd == s->FTimerWindow) {
      ++supporters;
      continue;
    }
    const TWinControl* owner = nullptr;
    // Searches form by form and stops at the first form that contains the window.
    for (int i = 0; i < Screen->FormCount() && !owner; ++i) owner = ControlWithHandle(Screen->Forms(i), wnd);
    if (!owner) {
      out.push_back("timer " + std::to_string(id) + " runs on a window that belongs to no form");
      continue;
    }
    // The only other timers are the text boxes' scroll bars repeating while
    // an arrow or the track is held down.
    if (!ButtonHeld)
      out.push_back("timer " + std::to_string(id) + " of " + owner->ClassName().data() + " " + owner->Name() +
                    " runs while no pointer button is held");
  }
  // Example: calibrating and no help pending gives want 1. Two timers on the supporter's window
  // would then be reported.
  const int want = s->FCalibrating || s->FHelpPending ? 1 : 0;
  if (supporters != want)
    out.push_back("the supporter has " + std::to_string(supporters) + " timers running while its state (" +
                  (s->FCalibrating ? "calibrating" : "not calibrating") + ", " +
                  (s->FHelpPending ? "help pending" : "no help pending") + ") calls for " + std::to_string(want));
}

}  // namespace

// Must be called between programs. Otherwise a new program's panels and board would be compared
// with the old program's.
void TSoakChecks::NewLife() {
  FPlaced.clear();
  FDesignKnown = false;
}

std::vector<std::string> TSoakChecks::Check(const TMainForm& M, const platform::HeadlessPlatform& Desk,
                                            bool ButtonHeld) {
  std::vector<std::string> out;
  CheckJumpers(M, out);
  const std::vector<TGroup> groups = GroupsOf(M.BoardImage1);
  CheckGroups(groups, out);

  // A panel on the main window must be hidden, unplaced, and never seen in a popup. Otherwise its
  // parent must be a popup whose circle's group includes a circle holding this panel, and the
  // panel must be placed and visible there.
  for (const TRadioPanel* panel : {M.PowerPanel, M.PullPanel, M.USBPanel, M.DataPanel, M.LEDPanel, M.VCCPanel}) {
    auto placed = std::find_if(FPlaced.begin(), FPlaced.end(), [&](const auto& p) { return p.first == panel; });
    const TWinControl* parent = panel->Parent();
    if (parent == &M) {
      // FPlaced remembers that the panel was already seen in a popup, so coming back to the main
      // window breaks the rule.
      if (placed != FPlaced.end()) out.push_back(panel->Name() + " went back to the main window from its popup");
      if (panel->Visible()) out.push_back(panel->Name() + " is visible on the main window");
      if (panel->FPlaced) out.push_back(panel->Name() + " is marked placed while on the main window");
      continue;
    }
    if (!parent || parent->ClassName() != "TPopupForm") {
      out.push_back(panel->Name() + " lies neither on the main window nor in a popup");
      continue;
    }
    auto* popup = static_cast<const TPopupForm*>(parent);
    bool own = false;
    for (const TGroup& g : groups) {
      if (std::find(g.Members.begin(), g.Members.end(), popup->FHighlight) == g.Members.end()) continue;
      // Looks at every group that contains the popup's circle and checks whether any of its
      // circles holds this panel.
      for (const TBoardHighlight* h : g.Members) own = own || h->RadioPanel() == panel;
    }
    if (!own) out.push_back(panel->Name() + " lies in the popup \"" + popup->Caption() + "\" of another group");
    if (!panel->FPlaced || !panel->Visible()) out.push_back(panel->Name() + " lies in its popup unplaced or hidden");
    // The first popup a panel is seen in is recorded. A later sighting in a different popup is
    // reported.
    if (placed == FPlaced.end()) FPlaced.emplace_back(panel, popup);
    else if (placed->second != popup) out.push_back(panel->Name() + " moved from one popup to another");
  }

  CheckMenus(M, groups, out);
  CheckForms(out);
  CheckTimers(M, Desk, ButtonHeld, out);

  const TBoardImage* board = M.BoardImage1;
  // Nothing is checked until the board records its position. The first recorded position in this
  // life becomes the reference, and any later difference from it is reported.
  if (board->FDesignRecorded) {
    if (!FDesignKnown) {
      FDesignKnown = true;
      FDesignLeft = board->FDesignLeft;
      FDesignTop = board->FDesignTop;
    } else if (board->FDesignLeft != FDesignLeft || board->FDesignTop != FDesignTop) {
      out.push_back("the board image's first-paint position changed");
    }
  }
  return out;
}
