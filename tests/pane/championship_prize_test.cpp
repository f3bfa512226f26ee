#include "matchmaking/finalresult.h"
#include "pane/championship_prize.h"
#include "pane/hudappfixture.h"

#include <deque>
#include <gtest/gtest.h>

namespace {

using pane::ChampionshipPrize;

struct Prizes : hudtest::HudApp {
    void SetUp() override { startPlaying(); }
    // The final results shown: each reward box carries one OK.
    int openBoxes() {
        return static_cast<int>(support::findImages(platform().display().stage(), "data/ui/ok.png").size());
    }
    void announce() { platform().events().dispatch("game_chapionship_prizes"); }
    bool tapOk() {
        advanceMs(400); // the box has finished opening
        const auto found = support::findImages(platform().display().stage(), "data/ui/ok.png");
        if (found.empty()) return false;
        tap(found.back()->contentBounds().center());
        advanceMs(600);
        return true;
    }
};

// The header's module on the model's queue: a word while nothing waits (the debug menu's test event) opens
// nothing, and the first tick stops the one timer that any number of words start.
TEST_F(Prizes, AWordWhileNothingWaitsOpensNothing) {
    auto* module = dynamic_cast<ChampionshipPrize*>(game->header().popUps().championship_prize.get());
    ASSERT_TRUE(module);
    const auto timers = platform().timers().activeCount();
    announce();
    announce();
    announce();
    EXPECT_TRUE(module->polling());
    EXPECT_EQ(platform().timers().activeCount(), timers + 1);
    advanceMs(ChampionshipPrize::kPollMs + 20);
    EXPECT_FALSE(module->polling());
    EXPECT_EQ(openBoxes(), 0);
}

// Three championships wait: while a fight holds pop-ups back nothing opens; then one final result after
// another in one chain, each paid once, and the poll stops on the tick after the chain.
TEST_F(Prizes, WaitingChampionshipsOpenOneAfterAnotherOnceNoFightHoldsThem) {
    std::deque<game::ChampionshipPrizePackage> waiting;
    int paid = 0;
    for (int i = 1; i <= 3; ++i) {
        game::ChampionshipPrizePackage p;
        p.info = {{"name", "Cup " + std::to_string(i)}};
        p.prizes = {{{"dollar", 100 * i}}, {{"type", "rank"}, {"gold", i}}};
        p.processed = [&waiting, &paid] {
            waiting.pop_front();
            ++paid;
        };
        waiting.push_back(std::move(p));
    }
    auto dequeue = [&waiting]() -> std::optional<game::ChampionshipPrizePackage> {
        if (waiting.empty()) return std::nullopt;
        return waiting.front();
    };
    bool fighting = true;
    int chains = 0;
    ChampionshipPrize module(gg(), {dequeue, [&fighting] { return fighting; }},
                             [&](game::ChampionshipPrizePackage package, std::function<void()> onDone) {
                                 ++chains;
                                 matchmaking::finalresult::open({gg(), game->game(), nullptr, dequeue},
                                                                std::move(package), onDone);
                             });
    announce();
    advanceMs(1000);
    EXPECT_EQ(openBoxes(), 0) << "held back by the fight";
    fighting = false;
    advanceMs(ChampionshipPrize::kPollMs + 20);
    ASSERT_EQ(openBoxes(), 1);
    EXPECT_TRUE(module.chainOpen());
    EXPECT_FALSE(support::findTexts(platform().display(), "Cup 1").empty());
    advanceMs(400); // opened
    EXPECT_TRUE(shot("championship_prize.png"));
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(support::findTexts(platform().display(), "Cup " + std::to_string(i)).empty());
        ASSERT_TRUE(tapOk());
        EXPECT_EQ(paid, i);
    }
    EXPECT_EQ(openBoxes(), 0);
    EXPECT_FALSE(module.chainOpen());
    advanceMs(ChampionshipPrize::kPollMs + 20);
    EXPECT_FALSE(module.polling());
    EXPECT_EQ(chains, 1);
}

} // namespace
