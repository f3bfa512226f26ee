/*
 * Plays scripted fights frame by frame and checks the controller's state, result and event log at
 * chosen moments. A test builds a setup and a script, hands both to a runner, and then either runs
 * to the close or steps until a condition holds and looks at what has happened so far. The
 * runner's model stands for the player's data, so rage, stock and the fighter have to be set on it
 * before the frames that read them. Outcomes depend on the script's seed, and tests that need a
 * certain side to win pair two very unequal fighters instead of relying on luck.
 */
#include "battle/fightrunner.h"
#include "battlefixture.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace battle;

namespace {

using Calls = std::vector<std::string>;

// Starts from the most permissive setting, with all skills and both stances allowed. Tests narrow
// or extend the returned setup before a runner takes it; fields not set here keep the defaults of
// FightSetup.
FightSetup fight(game::FightParameters player, game::FightParameters opponent, std::string type = "SF") {
    FightSetup s;
    s.player = std::move(player);
    s.opponent = std::move(opponent);
    s.setting.allowedSkills = battletest::allSkills();
    s.setting.allowedPositions = battletest::bothStances();
    s.type = std::move(type);
    return s;
}

// The losing half of the unequal pair: skills of 20 against 200 and a defense of 5 against 200, so
// the result does not hang on the seed.
game::FightParameters weak() {
    return battletest::fighter({{"Boxing", 20}, {"Karate", 20}}, {{"Stamina", 300}, {"Defense", 5}}, 10, "2");
}

// The winning half of the pair. Against weak() it has ten times the skill and three times the
// stamina, 900 to 300.
game::FightParameters strong() {
    return battletest::fighter(
        {{"Boxing", 200}, {"Karate", 200}},
        {{"Stamina", 900}, {"Standing Strength", 200}, {"Ground Strength", 200}, {"Defense", 200}}, 40, "4");
}

// A timely tap in every exchange of the player's.
FightScript tapping(std::uint64_t seed, TapPlan plan = {TapPlan::Kind::At, 500}) {
    FightScript s;
    s.seed = seed;
    // The same plan is repeated 200 times, so a test need not know how many exchanges its fight
    // will take.
    s.taps.assign(200, plan);
    return s;
}

// Binds a runner to the shipped tables and values. Tests that need other tables or changed values
// build a FightRunner themselves.
struct Fight {
    FightRunner runner;
    Fight(FightSetup setup, FightScript script)
        : runner(std::move(setup), battletest::shippedTables(), battletest::shippedGameValues(),
                 std::move(script)) {}
    BattleController& c() { return runner.controller(); }
    const FightLog& log() { return runner.log(); }
    // Runs until the fight is in the given state and tells whether it got there. The default limit
    // of 60 * 120 is 7200 frames, two minutes at 60 frames a second, so a fight that hangs fails
    // the test instead of blocking it.
    bool until(BattleState state, int frames = 60 * 120) {
        return runner.runUntil([&] { return c().state() == state; }, frames);
    }
    // Compares the whole event text and searches the log from the start of the fight. It tells
    // that something happened, not when; for repeats use count().
    bool saw(const std::string& event) {
        return std::find(log().events.begin(), log().events.end(), event) != log().events.end();
    }
    std::size_t count(const std::string& event) {
        return static_cast<std::size_t>(std::count(log().events.begin(), log().events.end(), event));
    }
};

// The full path of a fight without a skip, a continue or a rematch. The winner is not fixed, since
// both fighters are equal, so the checks compare the result with the bars and the log instead of
// naming a side.
TEST(BattleController, APlayedFightRunsFromTheOpeningToTheKnockOutAndHandsTheResultBack) {
    Fight f(fight(battletest::level100(), battletest::level100()), tapping(7));
    const auto& log = f.runner.run();
    ASSERT_TRUE(log.closed);
    EXPECT_EQ(log.calls, (Calls{"checkOutBattle", "getRewards", "closeBattle"}));
    // The announcer in its order: the voice, VS, FIGHT, then the knock-out and the verdict.
    const auto& e = log.events;
    // Gives the position of the first event with that name. A name that never occurs gives the
    // size of the log, which is larger than any real position and so fails as the left side of a
    // comparison.
    auto at = [&](const std::string& name) { return std::find(e.begin(), e.end(), name) - e.begin(); };
    EXPECT_LT(at("opening"), at("announce vs02/vs"));
    EXPECT_LT(at("voice getready"), at("announce vs02/vs"));
    EXPECT_LT(at("announce vs02/vs"), at("announce fight/fight"));
    EXPECT_LT(at("announce fight/fight"), at("hud"));
    EXPECT_LT(at("hud"), at("announce ko/gong"));
    EXPECT_LT(at("announce ko/gong"), at("header on"));

    const auto& r = f.c().result();
    // The verdict is optional and stays empty until the fight is decided, so it must be asserted
    // before the lines below dereference it.
    ASSERT_TRUE(r.win);
    EXPECT_EQ(*r.win, f.c().playerBar().isAlive());
    EXPECT_TRUE(f.saw(*r.win ? "announce win/win" : "announce lose/lose"));
    // Each logged blow is counted on exactly one side, as struck or as received.
    EXPECT_EQ(static_cast<std::size_t>(r.nAttacked + r.nReceived), log.blows.size());
    EXPECT_EQ(r.normal, r.nAttacked) << "every tap was timely";
    EXPECT_EQ(r.miss, 0);
    std::int64_t dealt = 0;
    for (const auto& b : log.blows) {
        if (b.blow.attacker == Side::Player) dealt += b.blow.damage;
        EXPECT_FALSE(b.skipped);
    }
    // The result books the player's damage by skill. Summed over the skills it must equal what the
    // log's blows of the player add up to, so no blow may be booked twice or left out.
    std::int64_t booked = 0;
    for (const auto& [skill, d] : r.opponentDamage)
        booked += d;
    EXPECT_EQ(booked, dealt);
    EXPECT_DOUBLE_EQ(*r.healthPercent, f.c().playerBar().getHPPrecisePercent());
    // One entry for the whole fight: the model is told about criticals once per match, not once
    // per blow.
    EXPECT_EQ(f.runner.model().noCriticalUpdates, std::vector<bool>{false});
    // The seed decides: the same fight again gives the same blows.
    Fight again(fight(battletest::level100(), battletest::level100()), tapping(7));
    // Equal result data alone could hide a difference in timing, so the number of frames is
    // compared as well.
    again.runner.run();
    EXPECT_EQ(again.c().result().toJson(), r.toJson());
    EXPECT_EQ(again.log().frames, log.frames);
}

TEST(BattleController, TheStrongerFighterWinsAndALossWithoutContinueEndsTheFight) {
    Fight win(fight(strong(), weak()), tapping(3));
    win.runner.run();
    EXPECT_EQ(win.c().result().win, true);
    EXPECT_TRUE(win.saw("slideToRight"));

    // The same seed with the sides swapped. This setup does not turn on allowContinue, so the loss
    // goes straight to the check-out and no offerContinue appears among the calls.
    Fight loss(fight(weak(), strong()), tapping(3));
    loss.runner.run();
    EXPECT_EQ(loss.c().result().win, false);
    EXPECT_TRUE(loss.saw("slideToLeft"));
    EXPECT_TRUE(loss.saw("announce lose/lose"));
    EXPECT_EQ(loss.log().calls, (Calls{"checkOutBattle", "getRewards", "closeBattle"}));
}

// Runs one exchange for each kind of tap and checks how it is counted. The critical row expects 1,
// 1, 0: a critical tap also counts as a normal one. No tap at all counts as a miss, just like a
// tap that comes too early.
TEST(BattleController, TheTapDecidesTheBlow) {
    struct Case {
        const char* name;
        TapPlan plan;
        int critical, normal, miss;
    } cases[] = {{"timely", {TapPlan::Kind::At, 300}, 0, 1, 0},
                 {"critical", {TapPlan::Kind::Critical}, 1, 1, 0},
                 {"too early", {TapPlan::Kind::Early}, 0, 0, 1},
                 {"none", {TapPlan::Kind::None}, 0, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto setup = fight(battletest::level100(), battletest::level100());
        // The player has to strike first, because the tap plan concerns the player's own exchanges
        // and the test stops at the first blow.
        setup.setting.playerAttacksFirst = true;
        Fight f(std::move(setup), tapping(5, c.plan));
        // By this state the blow has been counted but no second exchange has begun, so the
        // counters show this single tap.
        ASSERT_TRUE(f.until(BattleState::processDamaging));
        const auto& r = f.c().result();
        EXPECT_EQ(r.nAttacked, 1);
        EXPECT_EQ(r.critical, c.critical);
        EXPECT_EQ(r.normal, c.normal);
        EXPECT_EQ(r.miss, c.miss);
        EXPECT_EQ(f.c().currentAttack()->critical, c.critical == 1);
    }
}

TEST(BattleController, AFirstTickLongAfterEntryStartsWithAStepOfZero) {
    Fight f(fight(battletest::level100(), battletest::level100()), tapping(1));
    // A clock that already stands at 100 seconds. If that time were taken as the length of the
    // first step, the opening would be over on the first tick.
    double t = 100000;
    f.runner.frame(t);
    // Steps of about 16.67 ms reach 1500 ms after 90 frames. The state can only change on a tick,
    // so the end may fall one frame off, which is the tolerance allowed below.
    while (f.c().state() == BattleState::processOpening)
        f.runner.frame(t += 1000.0 / 60);
    // The 500 ms hold and the 1000 ms slide, counted from the first tick.
    EXPECT_NEAR(t - 100000, 1500, 1000.0 / 60 + 1e-6);
    EXPECT_EQ(f.c().state(), BattleState::processVS);
}

// A single tap skips both announcements, VS and FIGHT, not just the one that comes next.
TEST(BattleController, OneTapDuringTheOpeningReachesTheFirstExchange) {
    auto script = tapping(1);
    script.tapOpening = true;
    Fight f(fight(battletest::level100(), battletest::level100()), script);
    // Two frames are enough to get from the opening to the first exchange, which rules out that
    // any of the skipped animations was played.
    f.runner.frame(0);
    f.runner.frame(1000.0 / 60);
    EXPECT_FALSE(f.saw("announce vs02/vs"));
    EXPECT_EQ(f.c().state(), BattleState::processDrawing);
    EXPECT_FALSE(f.c().catcherListening());
}

TEST(BattleController, AfterAVsThatEndedByItselfTheFightAnimationPlaysOut) {
    Fight f(fight(battletest::level100(), battletest::level100()), tapping(1));
    ASSERT_TRUE(f.until(BattleState::processFight));
    EXPECT_FALSE(f.c().catcherListening());
    // The catcher has stopped listening by now, so this touch must have no effect and the state
    // stays the same.
    f.c().touchCatcher();
    EXPECT_EQ(f.c().state(), BattleState::processFight);
    // A tight limit: 70 frames are a little under 1.2 seconds, so the animation has to end by
    // itself within that time.
    ASSERT_TRUE(f.until(BattleState::processDrawing, 70));
}

// The pause holds back the exchange and its timelines, while the health bars have their own motion
// that runs on. The test pauses once in each phase to show both sides of this.
TEST(BattleController, PauseFreezesTheFightsTweensButNotTheDrain) {
    Fight f(fight(battletest::level100(), battletest::level100()), tapping(11, {TapPlan::Kind::None}));
    // In a wind-up: the tap window and the timelines stand still.
    ASSERT_TRUE(f.runner.runUntil([&] { return f.c().tap().windowOpen() && f.c().tap().elapsed() > 200; }));
    f.c().setPaused(true);
    const double elapsed = f.c().tap().elapsed();
    const auto tweens = f.c().timelineTweens();
    // The condition is never true, so this simply plays 120 frames, or two seconds. The same idiom
    // is used below wherever time has to pass.
    f.runner.runUntil([] { return false; }, 120);
    EXPECT_EQ(f.c().tap().elapsed(), elapsed);
    EXPECT_EQ(f.c().timelineTweens(), tweens);
    EXPECT_EQ(f.c().state(), BattleState::processDrawing);
    f.c().setPaused(false);
    // While the bars drain: they go on and finish, the exchange does not move on.
    ASSERT_TRUE(f.until(BattleState::processHPBar));
    auto& bars = f.c();
    // At least one bar must still be moving here, or finding both at rest after the pause would
    // prove nothing.
    ASSERT_TRUE(bars.playerBar().isActive() || bars.opponentBar().isActive());
    bars.setPaused(true);
    f.runner.runUntil([] { return false; }, 60);
    EXPECT_FALSE(bars.playerBar().isActive());
    EXPECT_FALSE(bars.opponentBar().isActive());
    EXPECT_EQ(bars.playerBar().damage() + bars.opponentBar().damage(), 0);
    EXPECT_EQ(bars.state(), BattleState::processHPBar);
    bars.setPaused(false);
    // The bars have already run out during the pause, so the first frame after it is enough to
    // move on to the next state.
    f.runner.frame(f.runner.time() + 1000.0 / 60);
    EXPECT_EQ(bars.state(), BattleState::processDraw);
}

// Follows a special move from the full meter to the blow: the slot opens in place of the normal
// blow, the move is held as pending while its label is shown, and the next exchange uses it up.
// The rage button stays off along the whole way.
TEST(BattleController, FullRageOnThePlayersTurnOpensTheSlotAndItsMoveIsTheNextBlow) {
    auto setup = fight(battletest::level100(), battletest::level100());
    setup.setting.playerAttacksFirst = true;
    Fight f(std::move(setup), tapping(2));
    // A value of 1 is a full meter. It is set before the first frame so that the player's first
    // turn already finds it.
    f.runner.model().rage.rage = 1;
    ASSERT_TRUE(f.until(BattleState::processSlotmachine));
    EXPECT_EQ(f.runner.model().rage.rage, 0) << "the slot empties the meter";
    EXPECT_TRUE(f.saw("announce rage/rage"));
    EXPECT_TRUE(f.saw("slot 6"));
    EXPECT_EQ(f.c().rules().GetTurn(), Side::Player) << "the dropped blow keeps the turn";
    // The blow that gave way to the slot is not counted, so the special move will be the first
    // one.
    EXPECT_EQ(f.c().result().nAttacked, 0);
    EXPECT_FALSE(f.runner.buttons().at("rage"));
    EXPECT_FALSE(f.c().rageDrinkAllowed());
    ASSERT_TRUE(f.until(BattleState::processMoveLabel));
    // Stamina and skip come back as soon as the slot is done, but rage only after the special blow
    // has landed.
    EXPECT_TRUE(f.runner.buttons().at("stamina"));
    EXPECT_TRUE(f.runner.buttons().at("skip"));
    EXPECT_FALSE(f.runner.buttons().at("rage"));
    ASSERT_TRUE(f.c().pendingSpecial()) << "the move waits for the next blow";
    ASSERT_TRUE(f.until(BattleState::processDrawing));
    ASSERT_TRUE(f.c().currentAttack()->special);
    EXPECT_TRUE(f.c().currentAttack()->move == "box_spe_00");
    ASSERT_TRUE(f.until(BattleState::processHPBar));
    EXPECT_EQ(f.c().result().finishBlow, true);
    EXPECT_FALSE(f.c().pendingSpecial());
    EXPECT_TRUE(f.runner.buttons().at("rage")) << "after the blow";
}

// A bonus plate gives its reward without a blow and sends the fight back to the slot, this time
// without plates of that kind. The second half shows that a setting can keep such plates out from
// the start.
TEST(BattleController, ABonusPlateSpinsAgainWithoutItsKindAndSparringHasNone) {
    // Takes the shipped moves and patterns but only one bonus row, so there is just one bonus that
    // can turn up.
    BattleTables tables{battletest::shippedTables().moves,
                        battletest::shippedTables().patterns,
                        {{{"id", "dol_05"}, {"kind", "Dollar"}, {"level", 5}}}};
    bool found = false;
    // Where the slot stops depends on the seed, so up to 60 seeds are tried until one lands on the
    // bonus. Seeds that end on another plate are skipped by the continue lines.
    for (std::uint64_t seed = 1; seed <= 60 && !found; ++seed) {
        auto setup = fight(battletest::level100(), battletest::level100());
        setup.setting.playerAttacksFirst = true;
        setup.player.receivedMoves = {"dol_05"};
        FightRunner runner(setup, tables, battletest::shippedGameValues(), tapping(seed));
        // The model needs the fighter and its achievement moves as well as the setup, and both
        // must be in place before the slot is filled.
        runner.model().fighter = setup.player;
        runner.model().achievementMoves = {{"dol_05", "Dollar_Special_05"}};
        runner.model().rage.rage = 1;
        auto& c = runner.controller();
        ASSERT_TRUE(runner.runUntil([&] { return c.state() == BattleState::processMoveLabel; }));
        if (!runner.runUntil([&] { return c.state() != BattleState::processMoveLabel; })) continue;
        if (!c.result().bonusDollar) continue;
        found = true;
        EXPECT_EQ(*c.result().bonusDollar, 6);
        EXPECT_EQ(c.state(), BattleState::processSlotmachine);
        for (const auto& p : c.plates())
            EXPECT_FALSE(p.id.starts_with("Dollar")) << "won once per match";
    }
    // Without this check the loop could try every seed in vain and the test would pass with
    // nothing examined.
    EXPECT_TRUE(found);

    auto setup = fight(battletest::level100(), battletest::level100(), "SP");
    // The player still owns the bonus move and the meter is full, so the only things that differ
    // from the first half are the fight type and these two switched-off skills.
    setup.setting.allowedSkills["Dollar"] = false;
    setup.setting.allowedSkills["Exp"] = false;
    setup.player.receivedMoves = {"dol_05"};
    setup.setting.playerAttacksFirst = true;
    FightRunner sparring(setup, tables, battletest::shippedGameValues(), tapping(1));
    sparring.model().fighter = setup.player;
    sparring.model().achievementMoves = {{"dol_05", "Dollar_Special_05"}};
    sparring.model().rage.rage = 1;
    // The plates are read once the reel exists, which is when the slot has been set up.
    ASSERT_TRUE(sparring.runUntil([&] { return sparring.controller().reel() != nullptr; }));
    for (const auto& p : sparring.controller().plates())
        EXPECT_FALSE(p.id.starts_with("Dollar"));
}

// A full meter is spent only on the player's own turn. If it fills earlier, it keeps its value
// through the opponent's blow.
TEST(BattleController, RageDuringTheOpponentsTurnWaitsAndThePracticeNeverOpensTheSlot) {
    auto setup = fight(battletest::level100(), battletest::level100());
    setup.setting.playerAttacksFirst = true;
    Fight f(std::move(setup), tapping(4));
    ASSERT_TRUE(f.until(BattleState::processDamaging));
    f.runner.model().rage.rage = 1; // filled during the player's own blow: the opponent strikes next
    ASSERT_TRUE(f.runner.runUntil([&] { return f.c().result().nReceived == 1; }));
    EXPECT_EQ(f.runner.model().rage.rage, 1);
    ASSERT_TRUE(f.until(BattleState::processSlotmachine));
    // Still one blow: the slot came up in place of the player's second one.
    EXPECT_EQ(f.c().result().nAttacked, 1);

    // The practice starts with a full meter and runs until the player has struck three times,
    // without the slot appearing.
    Fight practice(fight(battletest::level100(), battletest::level100(), "Tutorial"), tapping(4));
    practice.runner.model().rage.rage = 1;
    practice.runner.runUntil([&] { return practice.c().result().nAttacked >= 3; });
    EXPECT_FALSE(practice.saw("slot 6"));
}

TEST(BattleController, ASkippedFightIsDecidedAtOnceAndRepeatsWithTheSameSeed) {
    auto script = tapping(21);
    // The exchanges before the third are played with taps; from there the rest is simulated.
    script.skipAtExchange = 3;
    Fight f(fight(battletest::level100(), battletest::level100()), script);
    f.runner.run();
    const auto& r = f.c().result();
    EXPECT_TRUE(r.skipped);
    EXPECT_EQ(r.finishBlow, false);
    // Simulated blows also raise nAttacked but have no tap, so only the played blows of the player
    // may match the normal count.
    const auto playedByPlayer = std::count_if(f.log().blows.begin(), f.log().blows.end(), [](auto& b) {
        return !b.skipped && b.blow.attacker == Side::Player;
    });
    EXPECT_EQ(r.normal, playedByPlayer) << "the simulation adds no tap counts";
    EXPECT_EQ(f.log().calls, (Calls{"checkOutBattle", "getRewards", "closeBattle"}));
    EXPECT_TRUE(f.saw(*r.win ? "skipBattle win" : "skipBattle lose"));
    EXPECT_FALSE(f.saw("announce ko/gong"));
    const auto skipped =
        std::count_if(f.log().blows.begin(), f.log().blows.end(), [](auto& b) { return b.skipped; });
    EXPECT_GT(skipped, 0);
    // Played and simulated blows go into the same log and the same totals.
    EXPECT_EQ(static_cast<std::size_t>(r.nAttacked + r.nReceived), f.log().blows.size());

    Fight again(fight(battletest::level100(), battletest::level100()), script);
    again.runner.run();
    EXPECT_EQ(again.c().result().toJson(), r.toJson());
}

// A skip while the special move's label is on screen must not lose the move: the simulation opens
// with it. No exchange has been played by then, so all tap counters have to stay at zero.
TEST(BattleController, TheSkipNeverTouchesTheTapCountersAndComesAfterAFlyingLabel) {
    auto setup = fight(battletest::level100(), battletest::level100());
    setup.setting.playerAttacksFirst = true;
    Fight f(std::move(setup), tapping(8));
    f.runner.model().rage.rage = 1;
    ASSERT_TRUE(f.until(BattleState::processMoveLabel));
    // One more frame puts the label in motion, and the assertion after it makes sure that the skip
    // still falls within that phase.
    f.runner.frame(f.runner.time() + 1000.0 / 60);
    ASSERT_EQ(f.c().state(), BattleState::processMoveLabel);
    f.c().skip();
    f.runner.run();
    const auto& blows = f.log().blows;
    ASSERT_FALSE(blows.empty());
    EXPECT_TRUE(blows.front().skipped);
    EXPECT_TRUE(blows.front().blow.special) << "the label's move is the simulation's first blow";
    EXPECT_EQ(f.c().result().normal + f.c().result().critical + f.c().result().miss, 0);
    f.c().skip(); // after the knock-out: ignored
    EXPECT_EQ(f.c().state(), BattleState::processGameOver);
}

TEST(BattleController, WithWinAlwaysASkippedFightIsWon) {
    auto setup = fight(weak(), strong());
    // By strength this pairing is lost, so the win below comes from this flag.
    setup.winAlways = true;
    auto script = tapping(5);
    script.skipAtExchange = 1;
    Fight f(std::move(setup), script);
    f.runner.run();
    EXPECT_EQ(f.c().result().win, true);
    // The opponent does not land a single blow, which is why the player's bar is still full at the
    // end.
    EXPECT_EQ(f.c().result().nReceived, 0);
    EXPECT_EQ(f.c().playerBar().HP(), f.c().playerBar().MaxHP());
}

// A continue refills the player and goes on with the same match, so the opponent's losses stay. A
// rematch raises the match number and refills the opponent too.
TEST(BattleController, ContinuesAreNotLimitedAndKeepTheMatchWhileARematchStartsANewOne) {
    auto setup = fight(weak(), strong());
    setup.setting.allowContinue = true;
    auto script = tapping(6);
    // The script accepts two offers. The third is still made and then declined, which gives three
    // offerContinue calls but a continueCount of 2.
    script.continues = 2;
    Fight f(std::move(setup), script);
    ASSERT_TRUE(f.runner.runUntil([&] { return f.c().result().continueCount == 1; }));
    const auto& r = f.c().result();
    EXPECT_EQ(r.continueCount, 1);
    EXPECT_EQ(r.match, 1);
    // The verdict of the lost round is cleared, so that the continued match can be decided anew.
    EXPECT_FALSE(r.win);
    EXPECT_EQ(f.c().playerBar().HP(), f.c().playerBar().MaxHP());
    EXPECT_LT(f.c().opponentBar().HP(), f.c().opponentBar().MaxHP()) << "the opponent keeps the damage taken";
    EXPECT_EQ(f.c().rules().GetTurn(), Side::Player) << "after a continue the player strikes first";
    f.runner.run();
    EXPECT_EQ(f.log().calls, (Calls{"offerContinue", "offerContinue", "offerContinue", "checkOutBattle",
                                    "getRewards", "closeBattle"}));
    EXPECT_EQ(f.c().result().continueCount, 2);

    auto script2 = tapping(6);
    // Each match has its own check-out and rewards, so both calls appear twice, with the rematch
    // between them.
    script2.rematches = 1;
    Fight rematch(fight(strong(), weak()), script2);
    ASSERT_TRUE(rematch.runner.runUntil([&] { return rematch.c().result().match == 2; }));
    EXPECT_EQ(rematch.c().result().match, 2);
    EXPECT_EQ(rematch.c().opponentBar().HP(), rematch.c().opponentBar().MaxHP());
    EXPECT_FALSE(rematch.c().result().win);
    rematch.runner.run();
    EXPECT_EQ(rematch.log().calls, (Calls{"checkOutBattle", "getRewards", "rematch", "checkOutBattle",
                                          "getRewards", "closeBattle"}));
}

// The skip belongs to the round that was lost. After the continue the flag is cleared, while the
// count of continues is kept.
TEST(BattleController, AContinueAfterASkippedLossStartsUnskipped) {
    auto setup = fight(weak(), strong());
    setup.setting.allowContinue = true;
    auto script = tapping(6);
    script.continues = 1;
    script.skipAtExchange = 1;
    Fight f(std::move(setup), script);
    ASSERT_TRUE(f.runner.runUntil([&] { return f.c().result().continueCount == 1; }));
    EXPECT_FALSE(f.c().result().skipped);
    EXPECT_EQ(f.c().result().continueCount, 1);
}

// Which lesson matters depends on the fight type. TN reacts to the first low-health step but not
// to the second, and LG then loses its drinks but keeps the skip, while the SF and News rows lose
// both.
TEST(BattleController, TheButtonsAtTheStartOfTheFightByTypeAndLowHealthLesson) {
    struct Case {
        const char* type;
        std::set<std::string> positive;
        bool drinks, skip;
    } cases[] = {
        {"SF", {}, true, true},
        {"SF", {"2ndHPLessThanHalf"}, false, false},
        {"News", {"1stHPLessThanHalf"}, false, false},
        {"TN", {"2ndHPLessThanHalf"}, true, true},
        {"TN", {"1stHPLessThanHalf"}, false, false},
        {"LG", {"1stHPLessThanHalf"}, false, true},
        {"LG", {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.positive.empty() ? "" : *c.positive.begin()));
        auto script = tapping(1);
        script.positiveSteps = c.positive;
        Fight f(fight(battletest::level100(), battletest::level100(), c.type), script);
        // The buttons are read at the first exchange, before any blow could change them.
        ASSERT_TRUE(f.until(BattleState::processDrawing));
        EXPECT_EQ(f.runner.buttons().at("rage"), c.drinks);
        EXPECT_EQ(f.runner.buttons().at("stamina"), c.drinks);
        EXPECT_EQ(f.runner.buttons().at("skip"), c.skip);
    }
}

// The lesson pauses the fight after a blow has brought the player below a third of the health,
// hands over one stamina drink and points at its button. The pause lasts until something outside
// the controller ends it.
TEST(BattleController, TheStreetFightsLowHealthLessonGivesADrinkAndWaitsForIt) {
    auto script = tapping(9);
    script.tutorialSteps = {"2ndHPLessThanHalf"};
    Fight f(fight(weak(), strong()), script);
    ASSERT_TRUE(f.runner.runUntil([&] { return f.saw("arrow stamina"); }));
    EXPECT_TRUE(f.c().paused());
    EXPECT_EQ(f.c().state(), BattleState::processHPBar);
    EXPECT_LT(f.c().playerBar().getHPPercent(), 33);
    EXPECT_EQ(f.runner.model().gifts, (std::vector<nlohmann::json>{{{"staminaDrink", 1}}}));
    EXPECT_TRUE(f.saw("rewards You Got"));
    f.runner.runUntil([] { return false; }, 120);
    EXPECT_TRUE(f.c().paused()) << "the drink's flow ends the pause";
    // The test plays the part of the drink's flow here; without this call the fight would not go
    // on.
    f.c().setPaused(false);
    f.runner.run();
    EXPECT_EQ(f.count("tutorial 2ndHPLessThanHalf"), 1u) << "later low-health moments go on";
}

// The lesson points at a button that the setting keeps off. If it waited for a press, the fight
// would stand still for good, so the pause has to end without one.
TEST(BattleController, TheTournamentsRageLessonEndsItsPauseWhenTheRageButtonIsKeptOff) {
    auto setup = fight(weak(), strong(), "TN");
    setup.setting.disableRageDrink = true;
    auto script = tapping(9);
    script.tutorialSteps = {"1stHPLessThanHalf"};
    Fight f(std::move(setup), script);
    // With drinks already in stock the lesson has nothing to give, unlike the stamina lesson,
    // which hands one over.
    f.runner.model().rageDrinks = 2;
    ASSERT_TRUE(f.runner.runUntil([&] { return f.saw("arrow rage"); }));
    EXPECT_TRUE(f.runner.model().gifts.empty()) << "a drink in stock is no gift";
    EXPECT_FALSE(f.c().paused());
    EXPECT_FALSE(f.runner.buttons().at("rage"));
    f.runner.run();
    EXPECT_TRUE(f.log().closed);
}

// Even the weak fighter wins against the strong one here. The practice leaves no trace in the
// rewards, the critical count or the rage.
TEST(BattleController, ThePracticeCannotBeLostAndTeachesItsLessons) {
    auto script = tapping(12);
    // All the lessons are due, but the taps are timely, so the one for a failed attack is not
    // among the events expected below.
    script.tutorialSteps = {"1stFight",      "1stAttackSuccess",  "2ndAttackSuccess",
                            "1stAttackFail", "1stBattleTutorial", "1stPostPractice"};
    Fight f(fight(weak(), strong(), "Tutorial"), script);
    f.runner.run();
    const auto& r = f.c().result();
    ASSERT_TRUE(f.log().closed);
    EXPECT_EQ(r.win, true);
    EXPECT_TRUE(r.sawSecondSuccess);
    EXPECT_EQ(f.log().calls, Calls{"closeBattle"}) << "no check-out, no rewards";
    EXPECT_FALSE(r.healthPercent);
    EXPECT_TRUE(f.runner.model().noCriticalUpdates.empty());
    for (const char* e : {"tutorial 1stFight", "veil on", "veil off", "tutorial 1stBattleTutorial",
                          "tutorial 1stAttackSuccess", "tutorial 2ndAttackSuccess",
                          "tutorial 1stPostPractice", "forceCloseDialogBox"})
        EXPECT_TRUE(f.saw(e)) << e;
    EXPECT_EQ(f.runner.model().rage.rage, 0) << "no rage in the practice";
}

// Both halves share the fighters, seed and script and differ only in type: the street fight is
// won, sparring is lost. The protection therefore belongs to the type and not to the step alone.
TEST(BattleController, TheStreetFightsForcedNetKeepsThePlayerUp) {
    auto script = tapping(3);
    script.positiveSteps = {"2ndHPLessThanHalf"};
    script.skipAtExchange = 2;
    Fight sf(fight(weak(), strong()), script);
    sf.runner.run();
    EXPECT_EQ(sf.c().result().win, true);

    Fight sparring(fight(weak(), strong(), "SP"), script);
    sparring.runner.run();
    EXPECT_EQ(sparring.c().result().win, false);
}

} // namespace

namespace {

TEST(BattleController, TablesWithoutWindUpsOrMovesStillGiveAFight) {
    // No wind-up: no tap window, so every blow is untimed, neither a miss nor a hit. No reaction: the blow
    // lands whole. No move: no slot.
    const BattleTables empty;
    auto setup = fight(battletest::level100(), battletest::level100());
    setup.setting.playerAttacksFirst = true;
    FightRunner runner(setup, empty, battletest::shippedGameValues(), tapping(3));
    // A full meter makes the fight try the slot even though there is no move to put on it.
    runner.model().rage.rage = 1;
    runner.run();
    ASSERT_TRUE(runner.log().closed);
    const auto& r = runner.controller().result();
    EXPECT_GT(r.nAttacked, 0);
    EXPECT_EQ(r.normal + r.critical + r.miss, 0);
    // Compared with 1 and not with 0, which leaves room for rage gained after the slot.
    EXPECT_LT(runner.model().rage.rage, 1) << "the rage was spent on a slot with nothing to offer";
    EXPECT_EQ(std::count(runner.log().events.begin(), runner.log().events.end(), "announce rage/rage"), 1);
}

TEST(BattleController, FinishingThePracticeClosesTheBattleOnce) {
    Fight f(fight(battletest::level100(), battletest::level100(), "Tutorial"), tapping(1));
    ASSERT_TRUE(f.until(BattleState::processDrawing));
    f.c().finishPractice();
    // The second call must do nothing, and the ten frames after it give a repeated close time to
    // show up.
    f.c().finishPractice();
    f.runner.runUntil([] { return false; }, 10);
    EXPECT_EQ(f.log().calls, Calls{"closeBattle"});
}

// Leaves in the middle of the slot, when a reel is running, and checks that it is released at
// once.
TEST(BattleController, LeavingTheSceneStopsTheFight) {
    auto setup = fight(battletest::level100(), battletest::level100());
    setup.setting.playerAttacksFirst = true;
    Fight f(std::move(setup), tapping(1));
    f.runner.model().rage.rage = 1;
    ASSERT_TRUE(f.until(BattleState::processSlotmachine));
    f.c().exit();
    EXPECT_FALSE(f.c().reel());
    EXPECT_EQ(f.c().timelineTweens(), 0u);
    // Taken after the exit, so that only events from the following ten seconds of frames would
    // count as a difference.
    const auto events = f.log().events.size();
    f.runner.runUntil([] { return false; }, 600);
    EXPECT_EQ(f.c().state(), BattleState::processSlotmachine);
    EXPECT_EQ(f.log().events.size(), events) << "nothing of the fight calls back";
    // Leaving is not closing: neither a check-out nor a close is reported.
    EXPECT_TRUE(f.log().calls.empty());
}

} // namespace

namespace {

// The veil goes up before the lesson itself is shown. A skip in between must lift the veil at once
// and drop the lesson, and the practice still has to reach its close.
TEST(BattleController, ASkipDuringThePowerMeterLessonEndsThePractice) {
    auto script = tapping(12);
    script.tutorialSteps = {"1stBattleTutorial"};
    Fight f(fight(battletest::level100(), battletest::level100(), "Tutorial"), script);
    ASSERT_TRUE(f.runner.runUntil([&] { return f.saw("veil on"); }));
    f.c().skip();
    EXPECT_TRUE(f.saw("veil off"));
    f.runner.run();
    EXPECT_TRUE(f.log().closed);
    EXPECT_FALSE(f.saw("tutorial 1stBattleTutorial")) << "the lesson went with the skip";
    EXPECT_TRUE(f.c().result().skipped);
}

TEST(BattleController, ASpeedMultiplierOfZeroPlaysTheStrikeAtItsOwnSpeed) {
    auto values = battletest::shippedGameValues();
    // One multiplier is for critical strikes and the other for failed ones, so the loop uses a
    // plan for each.
    values["criticalSpeedMultiplier"] = 0;
    values["failAttackSpeedMultiplier"] = 0;
    for (auto plan : {TapPlan{TapPlan::Kind::Critical}, TapPlan{TapPlan::Kind::None}}) {
        auto setup = fight(battletest::level100(), battletest::level100());
        setup.setting.playerAttacksFirst = true;
        FightRunner runner(setup, battletest::shippedTables(), values, tapping(2, plan));
        // The limit is 1200 frames, or 20 seconds. A strike slowed to a standstill would use it up
        // and return false.
        EXPECT_TRUE(runner.runUntil([&] { return runner.controller().result().nAttacked == 1; }, 60 * 20));
    }
}

} // namespace
