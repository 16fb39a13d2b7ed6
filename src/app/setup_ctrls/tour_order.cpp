/*
 * Copies a menu bar into plain data and answers ordering questions over that copy. TourMenuOf
 * reads each top-level item's caption, with its direct sub-items' captions and whether each has a
 * click handler, into a TTourMenu. The functions that take a TTourMenu never touch a menu object.
 * Categories are matched by the translated caption from CategoryCaption, so a category is found
 * only when its shown caption equals Tr of the same string. KeyStopOrder sorts stops by where
 * FindTourPlace finds them, and TourTarget uses RingStep to move the tour through a category.
 */
#include "app/setup_ctrls/tour_order.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include "gui/controls/menu.h"
#include "gui/core/translation.h"

// The translated caption is what the menu shows, so FindCategory, FindTourPlace and
// CategoryFollowers all compare against it; any value other than the three named kinds falls to
// Settings.
std::string CategoryCaption(THighlightType Type) {
  switch (Type) {
    case htOptions:
      return Tr("&Options");
    case htCalibration:
      return Tr("&Calibration");
    case htSettings:
    default:
      return Tr("&Settings");
  }
}

// Unlike CategoryCaption these are not translated, so they stay the same in every language;
// unknown kinds again fall to Settings.
const char* CategoryBase(THighlightType Type) {
  switch (Type) {
    case htOptions:
      return "Options";
    case htCalibration:
      return "Calibration";
    case htSettings:
    default:
      return "Settings";
  }
}

// Reads only two levels, the bar's items and their direct sub-items, so deeper submenus are not
// copied. A null menu gives an empty TTourMenu, in which every lookup below finds nothing.
TTourMenu TourMenuOf(const TMainMenu* Menu) {
  TTourMenu out;
  if (!Menu) return out;
  TMenuItem* bar = Menu->Items();
  for (int i = 0; i < bar->Count(); ++i) {
    TMenuItem* m = bar->Items(i);
    TTourCategory c;
    c.Caption = m->Caption();
    // HasHandler records only whether OnClick is set; TourTarget uses it to pass over items
    // without one.
    for (int k = 0; k < m->Count(); ++k) c.Items.push_back({m->Items(k)->Caption(), static_cast<bool>(m->Items(k)->OnClick)});
    out.push_back(std::move(c));
  }
  return out;
}

// When two top-level items share a caption, the first one's index is returned.
int FindCategory(const TTourMenu& Menu, THighlightType Type) {
  const std::string caption = CategoryCaption(Type);
  for (std::size_t i = 0; i < Menu.size(); ++i) {
    if (Menu[i].Caption == caption) return static_cast<int>(i);
  }
  return -1;
}

bool HasItem(const TTourCategory& Category, const std::string& Title) {
  return std::any_of(Category.Items.begin(), Category.Items.end(),
                     [&](const TTourItem& i) { return i.Caption == Title; });
}

namespace {

// Captions before which a new category goes.
std::vector<std::string> CategoryFollowers(THighlightType Type) {
  switch (Type) {
    case htSettings:
      return {Tr("&Calibration"), Tr("&Options"), Tr("&Help")};
    case htCalibration:
      return {Tr("&Options"), Tr("&Help")};
    case htOptions:
    default:
      return {Tr("&Help")};
  }
}

}  // namespace

// Example: the bar holds File, Options, Help and Type is Calibration; its followers are Options
// and Help, so the first match is Options at 1 and the new category goes at 1. With no follower
// present, the size, 3 here, is returned.
int CategoryInsertIndex(const TTourMenu& Menu, THighlightType Type) {
  const auto followers = CategoryFollowers(Type);
  for (std::size_t i = 0; i < Menu.size(); ++i) {
    if (std::find(followers.begin(), followers.end(), Menu[i].Caption) != followers.end()) return static_cast<int>(i);
  }
  return static_cast<int>(Menu.size());
}

// Keeps looking in later categories with the same caption when an earlier one lacks Title; a
// default TTourPlace, Item -1, means not found.
TTourPlace FindTourPlace(const TTourMenu& Menu, THighlightType Type, const std::string& Title) {
  const std::string caption = CategoryCaption(Type);
  for (std::size_t c = 0; c < Menu.size(); ++c) {
    if (Menu[c].Caption != caption) continue;
    for (std::size_t k = 0; k < Menu[c].Items.size(); ++k) {
      if (Menu[c].Items[k].Caption == Title) return {static_cast<int>(c), static_cast<int>(k)};
    }
  }
  return {};
}

// Example with Count 4: Next from 3 wraps to 0, and Previous from 0 wraps to 3. A Count of zero or
// less returns From unchanged.
int RingStep(int Count, int From, TTourStep Step) {
  if (Count <= 0) return From;
  return Step == TTourStep::Next ? (From == Count - 1 ? 0 : From + 1) : (From == 0 ? Count - 1 : From - 1);
}

int TourTarget(const TTourCategory& Category, int From, TTourStep Step) {
  const int n = static_cast<int>(Category.Items.size());
  // NOTE: An item the layout itself put into a category has no handler; the
  // tour steps over it to the next one that has, and comes back to the item
  // it started from when no other has one.
  int k = From;
  // At most n steps: with no handler anywhere, n steps round the ring end back on From. Example:
  // three items, From 0, Next, only item 2 with a handler: k goes to 1, which has none, then to 2,
  // where it stops. An empty category returns From.
  for (int tries = 0; tries < n; ++tries) {
    k = RingStep(n, k, Step);
    if (Category.Items[static_cast<std::size_t>(k)].HasHandler) break;
  }
  return k;
}

std::vector<int> KeyStopOrder(const TTourMenu& Menu, const std::vector<TStopEntry>& Stops) {
  struct Key {
    int Category, Item, Index;
  };
  // Stops in no menu get INT_MAX for both keys, so they sort after every placed stop; the stop's
  // own index as the last key keeps board order among ties.
  std::vector<Key> keys;
  for (std::size_t i = 0; i < Stops.size(); ++i) {
    const TTourPlace at = FindTourPlace(Menu, Stops[i].Type, Stops[i].Title);
    keys.push_back({at.Found() ? at.Category : INT_MAX, at.Found() ? at.Item : INT_MAX, static_cast<int>(i)});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return std::tie(a.Category, a.Item, a.Index) < std::tie(b.Category, b.Item, b.Index);
  });
  std::vector<int> out;
  for (const Key& k : keys) out.push_back(k.Index);
  return out;
}
