#pragma once
// The order of the circles, computed here and nowhere else: where the
// category menus stand in the menu bar, which item the guided tour's Previous
// and Next go to, and the keyboard's Tab order over the board (the menus'
// order, which is the tour's). Plain code over plain data: a menu bar is read
// into a TTourMenu once (TourMenuOf), and everything else needs no window and
// no menu.

#include <string>
#include <vector>

class TMainMenu;

// The kind of a highlight: ring colour and strengths, the category menu that
// lists it and its popup's tag.
enum THighlightType { htOptions = 0, htSettings = 1, htCalibration = 2 };

// The category menu of each kind, and the base of its component name.
std::string CategoryCaption(THighlightType Type);
const char* CategoryBase(THighlightType Type);

// A menu bar as the order reads it: its top-level items in order, each with
// its sub-items' captions and whether each sub-item has a click handler.
struct TTourItem {
  std::string Caption;
  bool HasHandler = false;
};
struct TTourCategory {
  std::string Caption;
  std::vector<TTourItem> Items;
};
using TTourMenu = std::vector<TTourCategory>;

// Reads a menu bar; empty without one.
TTourMenu TourMenuOf(const TMainMenu* Menu);

// The first top-level item captioned for Type, or -1.
int FindCategory(const TTourMenu& Menu, THighlightType Type);
// Whether a category holds an item captioned Title.
bool HasItem(const TTourCategory& Category, const std::string& Title);
// Where a new category of Type goes among the top-level items: before the
// first whose caption must follow it, so that the categories stand Settings,
// Calibration, Options, ahead of Help, whatever their creation order; at the
// end when there is none.
int CategoryInsertIndex(const TTourMenu& Menu, THighlightType Type);

// Where a title stands in the menus: the first item captioned Title in the
// first category captioned for Type that holds one.
struct TTourPlace {
  int Category = -1;
  int Item = -1;
  bool Found() const { return Item >= 0; }
};
TTourPlace FindTourPlace(const TTourMenu& Menu, THighlightType Type, const std::string& Title);

enum class TTourStep { Previous, Next };
// One step round a ring of Count places, wrapping at both ends.
int RingStep(int Count, int From, TTourStep Step);
// The item the tour goes to from item From of a category: the neighbour that
// way, round the ring, passing over items without a handler (which the layout
// itself may put there); From again when no other item has one.
int TourTarget(const TTourCategory& Category, int From, TTourStep Step);

// The keyboard's stops, one per linked group, in their board's order.
struct TStopEntry {
  THighlightType Type = htSettings;
  std::string Title;
};
// The stops' indexes in Tab order: by the place of their title in the menus
// (category, then item), those in no menu after them, ties in board order.
std::vector<int> KeyStopOrder(const TTourMenu& Menu, const std::vector<TStopEntry>& Stops);
