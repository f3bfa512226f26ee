/*
 * Checks the medal shelves: where trophies stand, how the rows of the shipped trophy table are
 * grouped into shelves, and what a shelf row shows for a player. The last test follows the whole
 * path, from the small strip of best trophies, through a tap that opens the shelves, to a trophy's
 * description. Players are built by hand as JSON, while the trophies come from the game's own
 * table.
 */
#include "achievements/progressfixture.h"
#include "profile/medalshelf.h"
#include "profile/trophies.h"

namespace {

using nlohmann::json;
namespace shelf = profile::medalshelf;

TEST(MedalShelf, SlotsStandInTheirFixedPlaces) {
    // Row n - 1 lists the centres for a shelf of n slots. From five slots on the last stands apart
    // at 220, and the others start at -260 in steps of 440 / (n - 1): with five slots that is 110,
    // giving -260, -150, -40 and 70.
    const std::vector<std::vector<double>> expected = {
        {0},
        {-100, 100},
        {-150, 0, 150},
        {-180, -60, 60, 180},
        {-260, -150, -40, 70, 220},
        {-260, -172, -84, 4, 92, 220},
        {-260, -186.666667, -113.333333, -40, 33.333333, 106.666667, 220}};
    for (int n = 1; n <= 7; ++n)
        for (int i = 1; i <= n; ++i)
            EXPECT_NEAR(shelf::slotX(n, i), expected[n - 1][i - 1], 1e-5) << n << " " << i;
}

struct MedalShelfTest : progresstest::ProgressTest {
    json table = gg.json.loadDefault(shelf::kTrophyTable).value_or(json::array());
    // Marks the given trophies as received. tro_03 is written afterwards and is always receivable
    // but not received, so tests see that the two states are kept apart; naming it in the list
    // would have no effect.
    static json playerWith(std::initializer_list<const char*> ids) {
        json trophies = json::object();
        for (const char* id : ids)
            trophies[id] = {{"received", true}};
        trophies["tro_03"] = {{"receivable", true}, {"received", false}};
        return {{"achievements", {{"trophies", trophies}}}};
    }
};

// The order matters, because the next test picks shelves by position: index 0 is Money and index 1
// is Total Wins.
TEST_F(MedalShelfTest, TheShippedRowsMakeElevenShelvesInTheOrderTheyFirstOccur) {
    std::vector<std::pair<std::string, std::size_t>> got;
    for (const auto& s : shelf::shelves(table))
        got.emplace_back(s.name, s.rows.size());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::size_t>>{{"Money", 5},
                                                                     {"Total Wins", 7},
                                                                     {"Apprentice", 3},
                                                                     {"Training", 2},
                                                                     {"Business", 2},
                                                                     {"Street Fight", 6},
                                                                     {"Quest", 2},
                                                                     {"Skills", 4},
                                                                     {"Championship", 5},
                                                                     {"Accessory", 3},
                                                                     {"Social", 1}}));
    const auto money = shelf::shelves(table).front();
    EXPECT_EQ(money.rows.back()["id"], "tro_06") << "the highest value stands last";
}

TEST_F(MedalShelfTest, AShelfShowsItsReceivedTrophiesInTheirSlotsAndCountsThem) {
    const auto all = shelf::shelves(table);
    const auto empty = shelf::newShelfRow(gg, all[0], playerWith({}));
    EXPECT_EQ(empty.label->text(), "Money 0/5");
    EXPECT_TRUE(empty.trophies.empty()) << "receivable is not received";

    const auto wins = shelf::newShelfRow(gg, all[1], playerWith({"tro_13"}));
    EXPECT_EQ(wins.label->text(), "Total Wins 1/7");
    ASSERT_EQ(wins.trophies.size(), 1u);
    const auto box = wins.trophies[0]->contentBounds();
    EXPECT_DOUBLE_EQ(box.width(), shelf::kLarge);
    // 220 is the last of the seven slots on this shelf. A lone trophy keeps its own slot and does
    // not move up to the first or the middle.
    EXPECT_DOUBLE_EQ(box.center().x, wins.group->x() + 220);
    EXPECT_DOUBLE_EQ(box.yMax, wins.group->y() + shelf::kLarge + 50) << "standing on the board";
}

TEST_F(MedalShelfTest, TheStripShowsTheMostValuableFirstAndOpensTheShelf) {
    useRealFonts();
    load(json::object());
    EXPECT_FALSE(profile::trophies::New(gg, playerWith({}), 3)) << "nothing received";
    EXPECT_FALSE(profile::trophies::New(gg, json::object(), 3)) << "no trophy set";
    // Values: tro_05 5, tro_04 4, tro_08 5, tro_12 9, tro_02 2; three of them are Money trophies.
    const json player = playerWith({"tro_02", "tro_04", "tro_05", "tro_08", "tro_12"});
    auto strip = profile::trophies::New(gg, player, 3);
    ASSERT_TRUE(strip);
    // Five trophies are received, but the limit of 3 cuts the strip. tro_12 with value 9 comes
    // first.
    ASSERT_EQ(strip->numChildren(), 3u);
    EXPECT_NE(static_cast<const platform::Image&>(*strip->child(0)).path().find("star_medal_silver"),
              std::string::npos);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(strip->child(i)->contentBounds().xMin, 100.0 * i);
    // A limit of 0 still shows one trophy.
    auto single = profile::trophies::New(gg, player, 0);
    EXPECT_EQ(single->numChildren(), 1u);
    // Taken away so that its medal is not counted with the two looked for on the stage below.
    single->removeSelf();
    strip->setPosition(100, 300);
    tap(*strip);
    settle();
    EXPECT_TRUE(shows(gg.Localizer.localize("Medals")));
    EXPECT_TRUE(shows("Money 3/5"));
    shot("medal_shelf");
    // A trophy on the shelf shows what it is for.
    const auto medals = progresstest::images(gg.engine.display().stage(), "trophies/star_medal_silver");
    ASSERT_EQ(medals.size(), 2u); // on the strip and on the shelf
    // The last image found is the one on the shelf, which opened after the strip was made.
    tap(*medals.back());
    settle();
    EXPECT_TRUE(shows(gg.Localizer.localize("tro_name_12")));
    EXPECT_TRUE(shows(gg.Localizer.localize("tro_desc_12")));
}

} // namespace
