/*
 * Runs the rank-point row, the promotion box and the unlock cards on simulated frames and checks
 * what they show and when they hand over to the next. Most tests queue points or unlocks on the
 * player, start the chain, and let runChain press OK on one box after another while kindOf names
 * each. The callback given to the chain raises done, and a subscription collects event phases, so
 * boxes, events and the final call can be compared. The chain looks at the queues again after a
 * box closes, so an unlock queued meanwhile still gets its turn.
 */
#include "profile/gottrophy.h"
#include "profile/modeunlocked.h"
#include "profile/moveunlocked.h"
#include "profile/rankup.h"
#include "profile/trainingunlocked.h"
#include "support/stagewatch.h"
#include "viewsfixture.h"

namespace {

using nlohmann::json;
using viewstest::images;

// The promotion and the unlock pop-ups, driven as a player would: wait for each box, read it, press OK.
struct PromotionTest : viewstest::ViewsTest {
    // Declared before the subscription that fills it: members are destroyed in reverse order, so
    // the handler is gone before the list it writes to.
    std::vector<std::string> phases;
    platform::Subscription effects = app.game->platform().events().subscribe(
        "level_up_effect", [this](const json& e) { phases.push_back(e.value("phase", "")); });
    // Counts calls of the completion callback, so a test can tell a call that came too early or
    // twice from the single one expected.
    int done = 0;

    game::Player& player() { return app.game->model().player(); }
    // What kind of card the box shows, by the picture of its shortcut (a mode card may show the picture of
    // the screen it unlocks too).
    std::string kindOf(platform::Group& box) {
        // The order matters because the first match wins. A mode card for the training screen
        // holds both ui/home.png and ui/training.png, so home must be tried first or that card
        // would be reported as training.
        const std::pair<const char*, const char*> marks[] = {
            {"ragebar.png", "move"},         {"ui/home.png", "mode"},      {"ui/training.png", "training"},
            {"ui/business.png", "business"}, {"ui/battle.png", "submode"}, {"rank/rank_", "promotion"}};
        for (const auto& [picture, kind] : marks)
            if (!images(box, picture).empty()) return kind;
        return "?";
    }
    // Every box of the chain in turn, until none comes.
    std::vector<std::string> runChain(const std::function<void(platform::Group&, int)>& onBox = {}) {
        std::vector<std::string> kinds;
        while (auto* box = waitForBox()) {
            kinds.push_back(kindOf(*box));
            // The callback sees the box while it is still open, with its number in the chain
            // counted from 1.
            if (onBox) onBox(*box, static_cast<int>(kinds.size()));
            pressOk(*box);
            frames(15);
            // Ends the loop after the 21st box, so a chain that never runs dry gives a failed
            // comparison instead of a hanging test.
            if (kinds.size() > 20) break;
        }
        return kinds;
    }
};

// The row starts from the 50 points already owned and adds the item's 100 in steps of delta, 2 a
// tick. After 25 ticks the total is 50 + 50 = 100, which is the threshold of rank 2, so the bar
// changes from 100 to 300 as its upper end while the count goes on to 150.
TEST_F(PromotionTest, AHundredPointItemCountsInTwoAtATimeAndSwapsTheTitleAtTheThreshold) {
    game.Player_AddRankItem("box_002", 1); // 50 points, rank 1
    // Each call hands out one pending promotion, so looping until none is left keeps the 50
    // starting points from leaving one behind.
    while (game.Player_GetRankUpInfo()) {}
    auto row = profile::newGotTrophy(gg, game, "box_003", 460);
    auto twin = profile::newGotTrophy(gg, game, "box_001", 460);
    EXPECT_EQ(row->point, 100);
    EXPECT_EQ(row->delta, 2);
    EXPECT_EQ(row->pointView->text(), "+100");
    EXPECT_EQ(row->progressBar->text->text(), "50/100");
    row->startAnimation();
    twin->startAnimation();
    // 48 is 24 ticks of 2 and puts the total at 98, the last value below the threshold. Stepping
    // one frame at a time stops exactly there.
    while (row->counted() < 48)
        frames(1);
    EXPECT_EQ(row->counted(), 48) << "two a tick";
    EXPECT_EQ(row->rank(), 1);
    while (row->counted() < 50)
        frames(1);
    EXPECT_EQ(row->rank(), 2) << "the total reaches 100 at the 25th tick";
    EXPECT_EQ(row->progressBar->text->text(), "100/300");
    // The rank number changes at once but the title's picture follows later, so time must pass
    // before it is read. Picture numbers run one below the rank: rank 2 shows rank_001.
    ms(250);
    ASSERT_TRUE(row->fpititle->image);
    EXPECT_NE(row->fpititle->image->path().find("rank_001.png"), std::string::npos);
    ms(2000);
    EXPECT_EQ(row->pointView->text(), "+0");
    EXPECT_EQ(row->progressBar->text->text(), "150/300");
    // The gained fill ends at the new total, 150/300, while the total fill stays at the 50 points
    // held before the item, now measured against 300.
    EXPECT_NEAR(row->progressBar->gainedFill->xScale(), 0.5, 1e-9);
    EXPECT_NEAR(row->progressBar->totalFill->xScale(), 50.0 / 300, 1e-9);
    EXPECT_EQ(twin->progressBar->text->text(), "70/100") << "each row adds only its own item";
    EXPECT_FALSE(row->timer.active());
}

TEST_F(PromotionTest, ARowStopsCountingWhenStoppedOrRemoved) {
    auto stopped = profile::newGotTrophy(gg, game, "gen_004", 460);
    auto removed = profile::newGotTrophy(gg, game, "gen_004", 460);
    stopped->startAnimation();
    removed->startAnimation();
    ms(200);
    stopped->stopAnimation();
    removed->group->removeSelf();
    // Taken after the stop and compared a second later, when a timer still running would have
    // changed them.
    const auto text = stopped->pointView->text(), bar = stopped->progressBar->text->text();
    const auto counted = removed->counted();
    ms(1000);
    EXPECT_EQ(stopped->pointView->text(), text);
    EXPECT_EQ(stopped->progressBar->text->text(), bar);
    EXPECT_EQ(removed->counted(), counted) << "the timer of a removed row stops with it";
    auto blank = profile::newGotTrophy(gg, game, std::nullopt, 460);
    EXPECT_EQ(blank->point, 0);
    blank->startAnimation();
    ms(100);
    EXPECT_FALSE(blank->timer.active()) << "stops after one tick";
}

// Six items of 100 points cross three thresholds at once. The caller takes the first promotion and
// passes it to open; the two later ones are picked up by the chain itself, and the unlock queues
// follow after the last promotion.
TEST_F(PromotionTest, APromotionAcrossThreeRanksThenEveryUnlockThenOnDoneOnce) {
    giveThePlayerAFighter();
    game.Player_AddRankItem("box_003", 6); // 600 points: ranks 2, 3 and 4
    player().QueueUnlocked("queueMove", "box_02");
    player().QueueUnlocked("queueMove", "kar_02");
    player().QueueUnlocked("queueTraining", "ite_102");
    const auto first = game.Player_GetRankUpInfo();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->dApprentice, 2);
    profile::rankup::open(gg, game, *first, [this] { ++done; });
    frames(5);
    EXPECT_EQ(gg.engine.display().stage().children().back()->name(), "") << "the touch cover is on top";
    std::vector<std::string> ranks;
    const auto kinds = runChain([&](platform::Group& box, int n) {
        if (kindOf(box) == "promotion") {
            EXPECT_TRUE(!texts("Apprentice Cap").empty());
            EXPECT_FALSE(has("Alliance Cap"));
            ranks.push_back(images(box, "rank/rank_")[0]->path());
            if (n == 1) shot("promotion");
        }
        if (n == 4) shot("unlocked_move");
        // Checked with each box still open, so a completion call made before the last OK fails
        // here.
        EXPECT_EQ(done, 0);
    });
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"promotion", "promotion", "promotion", "move", "move", "training"}));
    ASSERT_EQ(ranks.size(), 3u);
    EXPECT_NE(ranks[0].find("rank_001"), std::string::npos);
    EXPECT_NE(ranks[2].find("rank_003"), std::string::npos);
    EXPECT_EQ(done, 1);
    // There are six boxes but three pairs, so not every box sends this event. Move cards do, as
    // the tutorial test below shows.
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended", "began", "ended", "began", "ended"}));
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), "cloud"), 6);
    // The celebrations have gone with their covers.
    EXPECT_EQ(support::screenOverlaysOutline(gg), "");
}

// The queues are filled in the reverse of the order expected on screen, so the result can't come
// from the order of queueing. The second move is queued while the training card is open and is
// shown before the business card, which proves that the search restarts at the moves after each
// card.
TEST_F(PromotionTest, TheChainShowsEachKindInItsOrderComingBackToTheMoves) {
    player().QueueUnlocked("queueSubMode", "ChampionshipUnlock");
    player().QueueUnlocked("queueMode", "TrainingScreenUnlock");
    player().QueueUnlocked("queueBusiness", "biz_0001");
    player().QueueUnlocked("queueTraining", "ite_102");
    player().QueueUnlocked("queueMove", "box_02");
    profile::rankup::DrainUnlockQueues(gg, game, [this] { ++done; });
    const auto kinds = runChain([&](platform::Group& box, int n) {
        // A move queued while the training shows comes next.
        if (kindOf(box) == "training") player().QueueUnlocked("queueMove", "kar_02");
        if (kindOf(box) == "mode") shot("unlocked_mode");
        if (kindOf(box) == "business") shot("unlocked_business");
        // Every card's box keeps inside the screen.
        const auto& d = gg.engine.display();
        EXPECT_GE(box.contentBounds().xMin, d.screenOriginX()) << kindOf(box);
        EXPECT_LE(box.contentBounds().xMax, d.screenOriginX() + d.actualContentWidth()) << kindOf(box);
        (void)n;
    });
    EXPECT_EQ(kinds, (std::vector<std::string>{"move", "training", "move", "business", "mode", "submode"}));
    EXPECT_EQ(done, 1);
    // Reset so that the second drain is counted alone. No frame runs before the check, so with
    // empty queues the callback must be called inside DrainUnlockQueues.
    done = 0;
    profile::rankup::DrainUnlockQueues(gg, game, [this] { ++done; });
    EXPECT_EQ(done, 1) << "nothing queued: on at once";
}

// The first card is opened directly and the second waits in the queue. Pressing OK removes the
// first box, but the chain holds until the tutorial message closes.
TEST_F(PromotionTest, TheSkillTutorialComesBetweenTheMoveCardAndTheNext) {
    tutorial->due = {"1stSkillUnlockDialogClosed"};
    tutorial->withMessage = tutorial->due;
    player().QueueUnlocked("queueMove", "kar_02");
    profile::moveunlocked::open(gg, game, "box_02", [this] { ++done; });
    auto* box = waitForBox();
    ASSERT_TRUE(box);
    tap({320, 100}); // on the backdrop: nothing
    EXPECT_EQ(rewardBox(), box);
    pressOk(*box);
    frames(15);
    EXPECT_FALSE(rewardBox());
    ASSERT_EQ(tutorial->open.size(), 1u) << "the tutorial's message is up";
    EXPECT_EQ(phases, (std::vector<std::string>{"began"})) << "ended only once the message has closed";
    tutorial->closeMessage();
    // No frame runs after closeMessage, so the end of the first card and the start of the next
    // both happen within that call.
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended", "began"}));
    EXPECT_EQ(runChain(), (std::vector<std::string>{"move"}));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(tutorial->fired.size(), 1u);
}

TEST_F(PromotionTest, TheCardsShowTheirGainsAndShortcuts) {
    auto training = profile::trainingunlocked::card(gg, game, "ite_102");
    EXPECT_EQ(images(*training, "stamina.png").size(), 1u) << "Stamina alone gains";
    EXPECT_TRUE(has("+20"));
    EXPECT_TRUE(images(*training, "striking.png").empty());
    // The text search is not limited to one card, so the training card has to go before the mode
    // card's texts are looked for.
    training->removeSelf();
    auto mode = profile::modeunlocked::card(gg, game, "TrainingScreenUnlock");
    EXPECT_EQ(images(*mode, "ui/training.png").size(), 1u);
    EXPECT_EQ(images(*mode, "ui/home.png").size(), 1u);
    EXPECT_TRUE(has("TRAINING"));
    EXPECT_TRUE(has("menu")) << "the text of ModeUnlocked";
}

} // namespace
