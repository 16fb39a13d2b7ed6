// The order of the circles, as plain code computes it without any window:
// where a new category menu goes, where a title stands in the menus, the
// tour's Previous and Next round a category, and the keyboard's Tab order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/setup_ctrls/tour_order.h"

namespace {

// A category whose items all have handlers, except those named with a "*".
TTourCategory Category(const std::string& caption, const std::vector<std::string>& items) {
  TTourCategory c{caption, {}};
  for (const std::string& i : items) {
    const bool layouts = !i.empty() && i.front() == '*';
    c.Items.push_back({layouts ? i.substr(1) : i, !layouts});
  }
  return c;
}

TEST(TourOrderTest, NewCategoriesStandSettingsCalibrationOptionsAheadOfHelp) {
  const TTourMenu bare = {Category("&File", {}), Category("&Help", {})};
  for (THighlightType t : {htSettings, htCalibration, htOptions}) EXPECT_EQ(CategoryInsertIndex(bare, t), 1);
  const TTourMenu some = {Category("&File", {}), Category("&Options", {}), Category("&Help", {})};
  EXPECT_EQ(CategoryInsertIndex(some, htSettings), 1);
  EXPECT_EQ(CategoryInsertIndex(some, htCalibration), 1);
  const TTourMenu settings = {Category("&File", {}), Category("&Settings", {}), Category("&Help", {})};
  EXPECT_EQ(CategoryInsertIndex(settings, htCalibration), 2);
  EXPECT_EQ(CategoryInsertIndex(settings, htOptions), 2);
  // Without Help, at the end.
  const TTourMenu noHelp = {Category("&File", {}), Category("&Settings", {})};
  EXPECT_EQ(CategoryInsertIndex(noHelp, htOptions), 2);
  EXPECT_EQ(CategoryInsertIndex({}, htSettings), 0);
  EXPECT_EQ(FindCategory(settings, htSettings), 1);
  EXPECT_EQ(FindCategory(settings, htOptions), -1);
}

TEST(TourOrderTest, ATitleStandsInTheFirstCategoryOfItsKindThatHoldsIt) {
  const TTourMenu menu = {Category("&Settings", {"A", "B"}), Category("&Options", {"B"}),
                          Category("&Settings", {"C", "B"})};
  auto place = [&](THighlightType t, const std::string& title) {
    const TTourPlace p = FindTourPlace(menu, t, title);
    return std::make_pair(p.Category, p.Item);
  };
  EXPECT_EQ(place(htSettings, "B"), std::make_pair(0, 1));
  EXPECT_EQ(place(htOptions, "B"), std::make_pair(1, 0));
  EXPECT_EQ(place(htSettings, "C"), std::make_pair(2, 0));
  EXPECT_FALSE(FindTourPlace(menu, htCalibration, "A").Found());
  EXPECT_FALSE(FindTourPlace(menu, htSettings, "a").Found());  // captions compare exactly
  EXPECT_FALSE(FindTourPlace({}, htSettings, "A").Found());
}

TEST(TourOrderTest, PreviousAndNextGoRoundTheCategoryPassingItemsWithoutHandlers) {
  const TTourCategory three = Category("&Settings", {"A", "B", "C"});
  EXPECT_EQ(TourTarget(three, 0, TTourStep::Next), 1);
  EXPECT_EQ(TourTarget(three, 2, TTourStep::Next), 0);
  EXPECT_EQ(TourTarget(three, 0, TTourStep::Previous), 2);
  EXPECT_EQ(TourTarget(three, 1, TTourStep::Previous), 0);
  const TTourCategory one = Category("&Settings", {"A"});
  EXPECT_EQ(TourTarget(one, 0, TTourStep::Next), 0);
  EXPECT_EQ(TourTarget(one, 0, TTourStep::Previous), 0);
  const TTourCategory mixed = Category("&Settings", {"*L1", "A", "*L2", "B"});
  EXPECT_EQ(TourTarget(mixed, 1, TTourStep::Next), 3);
  EXPECT_EQ(TourTarget(mixed, 3, TTourStep::Next), 1);
  EXPECT_EQ(TourTarget(mixed, 1, TTourStep::Previous), 3);
  // Only the own item has a handler, or none has: back to where it started.
  EXPECT_EQ(TourTarget(Category("&Settings", {"*L1", "A", "*L2"}), 1, TTourStep::Next), 1);
  EXPECT_EQ(TourTarget(Category("&Settings", {"*L1", "*L2"}), 0, TTourStep::Previous), 0);
  EXPECT_EQ(RingStep(4, 3, TTourStep::Next), 0);
  EXPECT_EQ(RingStep(4, 0, TTourStep::Previous), 3);
}

TEST(TourOrderTest, TabGoesInTheMenusOrderWithTheUnlistedAfterInBoardOrder) {
  // The main window's layout, in the board's order of its circles.
  const TTourMenu menu = {Category("&File", {"E&xit"}),
                          Category("&Settings", {"&Pull-Up Configuration", "&External Power", "&VCC Level"}),
                          Category("&Options", {"&USB Connector", "&Digital/Counter Connector", "LED Light"}),
                          Category("&Help", {})};
  const std::vector<TStopEntry> stops = {{htSettings, "&External Power"}, {htOptions, "&USB Connector"},
                                         {htSettings, "Unlisted"},        {htOptions, "LED Light"},
                                         {htSettings, "&Pull-Up Configuration"}, {htOptions, "&Digital/Counter Connector"},
                                         {htCalibration, "&VCC Level"},   {htSettings, "&VCC Level"}};
  EXPECT_EQ(KeyStopOrder(menu, stops), (std::vector<int>{4, 0, 7, 1, 5, 3, 2, 6}));
  // Without a menu, the board's order.
  EXPECT_EQ(KeyStopOrder({}, stops), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
