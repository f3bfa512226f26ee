/*
 * Checks the views that show a player's rank: the ladder of neighbouring ranks, the title picture
 * that can be tapped, and the detail box with its progress bar and item list. The rank follows
 * from points, so tests that need one first hand out rank items through the game and then open the
 * view. Tapping the title in the detail box opens the ladder, which has to be dismissed before the
 * back key is used on the box itself.
 */
#include "profile/fpititle.h"
#include "profile/fpititlelist.h"
#include "profile/rankdetail.h"
#include "viewsfixture.h"

namespace {

using nlohmann::json;
using viewstest::images;

struct RankViewsTest : viewstest::ViewsTest {
    const json& titles() { return game.displayTable("ranktitleClient"); }
    // Rank items of the shipped table worth the points, largest first.
    void givePoints(std::int64_t points) {
        // Greedy split from the largest worth down: 6040 becomes 60 of box_003, none of box_002
        // and 2 of box_001. Amounts that aren't multiples of 10 leave a rest and fail the check
        // after the loop.
        const std::pair<const char*, std::int64_t> items[] = {
            {"box_003", 100}, {"box_002", 50}, {"box_001", 20}, {"box_000", 10}};
        for (const auto& [id, worth] : items)
            if (points / worth > 0) {
                // Guards the worths written here against the shipped table. A fatal assertion
                // leaves just this helper, and the calling test goes on.
                ASSERT_EQ(game.Player_GetRankItemPoint(id), worth) << id;
                game.Player_AddRankItem(id, points / worth);
                points %= worth;
            }
        ASSERT_EQ(points, 0);
        // Consumes the promotions these points caused, so none stays pending when a view opens.
        while (game.Player_GetRankUpInfo()) {}
    }
};

// Up to five ranks stand on each side of the given one, nearest first, and the rank itself is not
// among the rungs. Rank 3 has just 2 and 1 above it, and rank 17 has none below because the table
// ends there.
TEST_F(RankViewsTest, TheLadderFansOutTheNeighbouringRanksFadingWithDistance) {
    struct Case {
        std::int64_t rank;
        std::vector<std::int64_t> above, below;
    };
    for (const Case& c : {Case{3, {2, 1}, {4, 5, 6, 7, 8}}, Case{1, {}, {2, 3, 4, 5, 6}},
                          Case{17, {16, 15, 14, 13, 12}, {}}}) {
        auto ladder = profile::RankTitleLadder::open(gg, titles(), c.rank);
        std::vector<std::int64_t> above, below;
        for (const auto& rung : ladder->titles) {
            const double y = rung.image->y();
            (y < 0 ? above : below).push_back(rung.rank);
            // Rounds the distance to whole steps of 100 units. A rung at y = -200 is two steps
            // away and must have an alpha of 0.8 squared, 0.64.
            const int k = static_cast<int>(std::abs(y) / 100 + 0.5);
            EXPECT_NEAR(rung.image->alpha(), std::pow(0.8, k), 1e-9) << rung.rank;
            EXPECT_LE(std::max(rung.image->contentWidth(), rung.image->contentHeight()), 200.5);
        }
        EXPECT_EQ(above, c.above) << "rank " << c.rank;
        EXPECT_EQ(below, c.below) << "rank " << c.rank;
        ladder->group->removeSelf();
    }
}

// A press takes the focus and keeps it while the finger moves away, but the callback depends on
// where the finger is lifted.
TEST_F(RankViewsTest, TheTitleTakesATapOnlyWhenReleasedOnIt) {
    int taps = 0;
    auto view = profile::RankTitleView::New(gg, titles(), 4, [&] { ++taps; });
    view->group->setPosition(320, 480);
    ASSERT_TRUE(view->image);
    EXPECT_NE(view->image->path().find("rank_003.png"), std::string::npos);
    // Keeps the picture object itself, so the comparison after update finds out whether a new one
    // was made, even from the same path.
    const auto shown = view->image;
    view->update(4);
    EXPECT_EQ(view->image, shown) << "the rank shown loads nothing";
    tap(*view->group);
    EXPECT_EQ(taps, 1);
    press(view->group->contentBounds().center());
    EXPECT_TRUE(view->focused());
    app.game->platform().input().queueTouch(platform::TouchPhase::Moved, {10, 10});
    frames(1);
    release({10, 10});
    EXPECT_EQ(taps, 1) << "released outside";
    EXPECT_FALSE(view->focused());
    view->update(99);
    EXPECT_FALSE(view->image) << "a rank outside the table shows nothing";
}

TEST_F(RankViewsTest, TheDetailBarReadsThePointsTowardsTheNextRank) {
    struct Case {
        std::int64_t points;
        const char* picture;
        const char* text;
        double ratio; // of the fill; 0 hidden
    };
    for (const Case& c :
         {Case{0, "rank_000.png", "0/100", 0}, Case{6040, "rank_009.png", "6,040/8,040", 6040.0 / 8040},
          Case{60000, "rank_016.png", "60,000/60,000", 1}}) {
        // Points are added to those of the previous case and never taken away, so the cases must
        // be in rising order. The last one adds 60000 - 6040 = 53960.
        givePoints(c.points - game.Player_GetTotalRankItemPoint());
        auto detail = profile::rankdetail::open(gg, game);
        frames(12);
        ASSERT_TRUE(detail->title->image);
        EXPECT_NE(detail->title->image->path().find(c.picture), std::string::npos) << c.points;
        EXPECT_EQ(detail->bar->text->text(), c.text);
        // With no points the fill is hidden rather than scaled to zero. At the top rank both
        // numbers are the same and the bar is full.
        EXPECT_EQ(detail->bar->totalFill->isVisible(), c.ratio > 0) << c.points;
        if (c.ratio > 0) {
            EXPECT_NEAR(detail->bar->totalFill->xScale(), c.ratio, 1e-9);
        }
        if (c.points == 6040) shot("rank_detail");
        detail->box->closeSelf();
        frames(12);
    }
}

TEST_F(RankViewsTest, TheDetailListsTheOwnedItemsAndItsTitleOpensTheLadder) {
    auto empty = profile::rankdetail::open(gg, game);
    EXPECT_EQ(empty->list->rows().size(), 2u) << "the two spacers only";
    empty->box->closeSelf();
    frames(12);
    game.Player_AddRankItem("kar_002", 2);
    game.Player_AddRankItem("gen_000", 1);
    auto detail = profile::rankdetail::open(gg, game);
    frames(12);
    EXPECT_EQ(detail->list->rows().size(), 4u);
    EXPECT_TRUE(has("Own:2"));
    EXPECT_TRUE(has("+50"));
    EXPECT_FALSE(images(display().stage(), "rankitem/kar_1_3.png").empty());
    tap(*detail->title->group);
    // The detail holds the ladder weakly, so the lock succeeds just while something else keeps it
    // alive.
    auto ladder = detail->ladder.lock();
    ASSERT_TRUE(ladder);
    EXPECT_NEAR(ladder->group->x(), detail->title->group->contentBounds().center().x, 0.5);
    EXPECT_EQ(ladder->titles.size(), 6u) << "rank 2: one rank above, five below";
    tap({20, 900});
    EXPECT_TRUE(ladder->group->removed()) << "a tap anywhere removes it";
    // With the ladder gone, the back key reaches the detail box and closes it.
    backKey();
    frames(15);
    EXPECT_TRUE(detail->box->isGone());
}

} // namespace
