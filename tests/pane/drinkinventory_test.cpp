#include "hudfixture.h"
#include "pane/drinkinventory.h"

#include <gtest/gtest.h>

namespace {

TEST(DrinkCount, CapsAtX999Plus) {
    const std::vector<std::pair<double, std::string>> cases{
        {0, "x0"}, {3.9, "x3"}, {999, "x999"}, {1000, "x999+"}, {1234, "x999+"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(pane::formatDrinkCount(count), text) << count;
}

struct DrinkTest : hudtest::HudTest {
    std::map<std::string, std::int64_t> counts{{"staminaDrink", 0}, {"spiritDrink", 1234}, {"HPDrink", 999}};
    int taps = 0;
    std::shared_ptr<pane::DrinkInventory> list = pane::newDrinkInventory(
        gg, [this](const std::string& field) { return counts[field]; }, [this] { ++taps; });
};

// Every row is set at once when made; from then on the updater re-reads the record every second, a count
// from 0 shows at once and a count from more than 0 counts up in green.
TEST_F(DrinkTest, RowsFollowTheRecordEverySecond) {
    EXPECT_EQ(list->row("STAMINADRINK").text->text(), "x0");
    EXPECT_EQ(list->row("SPIRITDRINK").text->text(), "x999+");
    EXPECT_EQ(list->row("HPDRINK").text->text(), "x999");
    EXPECT_EQ(list->row("RAGEDRINK").text->text(), "x0");

    counts["staminaDrink"] = 3;
    h.advanceMs(1010);
    EXPECT_EQ(list->row("STAMINADRINK").text->text(), "x3");
    EXPECT_FALSE(list->row("STAMINADRINK").count->animHandle.active());

    counts["staminaDrink"] = 5;
    h.advanceMs(1000);
    const auto& row = list->row("STAMINADRINK");
    ASSERT_TRUE(row.count->animHandle.active());
    h.advanceMs(100);
    EXPECT_EQ(row.text->color(), (platform::Color{64, 255, 64, 255}));
    EXPECT_EQ(row.text->text().find('.'), std::string::npos) << "whole numbers on the way";
    h.advanceMs(200);
    EXPECT_EQ(row.text->text(), "x5");

    list->closeSelf();
    counts["RageDrink"] = 7;
    h.advanceMs(2000);
    EXPECT_EQ(list->row("RAGEDRINK").text->text(), "x0");
}

TEST_F(DrinkTest, TheWholeListIsOneButton) {
    EXPECT_NEAR(list->group->contentBounds().height(), 4 * 40 + 3 * 5 + 40, 1);
    tapOn(*list->row("RAGEDRINK").group);
    tapOn(*list->group);
    EXPECT_EQ(taps, 2);
    // A press that leaves the list is forgotten.
    const auto box = list->group->contentBounds();
    h.press(box.center());
    h.move({box.xMax + 50, box.center().y});
    h.release(box.center());
    EXPECT_EQ(taps, 2);
}

} // namespace
