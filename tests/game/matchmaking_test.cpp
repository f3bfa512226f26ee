/*
 * Runs fights through the game facade against a loopback server: fetch opponents with an estimated
 * reward, check in to get a ticket, perhaps recruit the opponent, then book the result against
 * that ticket. The ticket is the shared state: a new check-in replaces it, a stale id is refused,
 * and recruiting or booking twice pays once. Server requests are answered while settle() runs, so
 * fetched lists and posted data are examined after it. Chances are set to 0 or 1 where a random
 * outcome would make a test unsteady.
 */
#include "gamefixture.h"
#include "support/harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gametest::FacadeFixture;
using nlohmann::json;

// Builds an opponent without a reward estimate. Entries fetched from the server gain a reward
// field on the way, so a test that compares the booking with the estimate must check in with the
// fetched entry. The physical values matter to the sparring test, which relies on a strength of
// 200 and a defense of 0.
json fighter(const std::string& uid, std::int64_t level, std::int64_t fpi) {
    return {{"uid", uid},
            {"name", "Ken"},
            {"_level", level},
            {"_FPI", fpi},
            {"team", {{{"id", "pc_ken"}, {"equippedAccessories", json::array()}}}},
            {"fightingSkills",
             {{"self", {{"Boxing", 40}, {"KungFu", 30}, {"Wrestling", 20}, {"Jujutsu", 10}, {"Karate", 0}}}}},
            {"physicalData",
             {{"self",
               {{"Stamina", 300}, {"Standing Strength", 200}, {"Ground Strength", 40}, {"Defense", 0}}}}}};
}

// Keys in extra replace the defaults, so a test names just what it changes. The default is a first
// match won at 60 health with no finishing blow.
json won(json extra = json::object()) {
    json r = {{"win", true}, {"critical", 3}, {"hpDrink", 1},     {"rageDrink", 0},
              {"match", 1},  {"continue", 0}, {"skipped", false}, {"healthPercent", 60}};
    r.update(extra);
    return r;
}

// The win flag is set last, so an extra that carries its own cannot turn the loss into a win.
json lost(json extra = json::object()) {
    json r = won(std::move(extra));
    r["win"] = false;
    return r;
}

// The first list of a championship series on the loopback server, 2026-01-01 00:00 to 01:00 UTC.
constexpr std::int64_t kFirstRookieCup = 1010490896;

// Both kinds of points are topped up first, so a long run of check-ins does not fail for lack of
// them. Each call replaces the ticket held before. A failure is only recorded by EXPECT, because
// ASSERT cannot be used in a function that returns a value.
std::int64_t checkIn(FacadeFixture& f, const std::string& type, const json& opponent) {
    f.player().UpdateBattlePoint(100); // refilled
    f.player().UpdateSparringPoint(100);
    const auto in = f.game().Matchmaking_CheckIntoBattle(type, opponent);
    EXPECT_TRUE(in.ok()) << type << " " << in.status;
    return in.ticketId;
}

// ---- the rules of the money ----

TEST(BattleEconomics, ExperienceFollowsTheRatioOfFightingPowerAndNeverFallsBelowTheOpponentsFloor) {
    FacadeFixture f;
    // The economics get the same values and growth table as the game, so the results here apply to
    // its booked fights too.
    const game::BattleEconomics e{f.values(), f.model().growth()};
    struct Case {
        std::int64_t ownLevel, opponentLevel, ownFPI, opponentFPI, exp;
    };
    // A power of 0 counted as 30 makes the fifth case an even fight, which is why it gives the
    // same 73 as 100 against 100. At a ratio of 0.05 the floor takes over: 344 / 20 = 17.2 becomes
    // 18.
    for (const Case& c : std::vector<Case>{
             {14, 14, 100, 30, 22},
             {14, 14, 100, 50, 35},
             {14, 14, 100, 85, 58},
             {14, 14, 100, 100, 73},
             {14, 14, 0, 30, 73},     // no fighting power counts as 30
             {14, 14, 100, 5, 18},    // the floor: 344 / 20, rounded up
             {14, 500, 100, 5, 1407}, // past the growth table: its last row, 112501 / 80
             {14, 14, 100, 300, 282}, // not capped at the strong ratio
         })
        EXPECT_EQ(e.CalcBattleExp(c.ownLevel, c.opponentLevel, c.ownFPI, c.opponentFPI), c.exp)
            << c.ownFPI << " vs " << c.opponentFPI << " at level " << c.opponentLevel;

    // A row whose high share is not above its mid share climbs with the lower slope.
    const game::PlayerGrowth flat(json::array({{{"exp", 60},
                                                {"dExp", 60},
                                                {"expTarget_Low", 6},
                                                {"expTarget_Mid", 3},
                                                {"expTarget_High", 3},
                                                {"expTarget_Min", 1000}}}));
    const game::BattleEconomics flatEconomics{f.values(), flat};
    // With equal mid and high shares, a slope between them would be zero. The result fits a line
    // through 60 / 6 = 10 at ratio 0.3 and 60 / 3 = 20 at ratio 0.85: 1.4 lies another 0.55
    // further on and adds another 10. The floor, 60 / 1000, is too low to interfere.
    EXPECT_EQ(flatEconomics.CalcBattleExp(1, 1, 100, 140), 30);
}

TEST(BattleEconomics, FightMoneyDrawsBetweenTheWholeModifiersAndBribesFollowTheFirstRowAtTheLevel) {
    FacadeFixture f;
    const game::BattleEconomics e{f.values(), f.model().growth()};
    // The bounds follow from modifiers 7 to 25: at level 10, 0.35 x 10 x 7 + 20 x 10 = 224.5 gives
    // 224, and with 25 it is 287.5, giving 287. With 19 whole modifiers, 500 draws miss an end so
    // rarely that both can be demanded exactly.
    for (auto [level, low, high] : {std::tuple{10, 224, 287}, std::tuple{1, 22, 28}}) {
        std::int64_t least = INT64_MAX, most = INT64_MIN;
        for (int i = 0; i < 500; ++i) {
            const auto money = e.CalcFightMoney(level, f.gg().random);
            least = std::min(least, money);
            most = std::max(most, money);
        }
        EXPECT_EQ(least, low) << level;
        EXPECT_EQ(most, high) << level;
    }
    // Levels 5 and 6 lie on either side of a row's limit. Level 101 costs 10 again, not the 40 of
    // level 100, so the price does not simply rise with the level.
    for (auto [level, gold] : {std::pair{1, 1}, {5, 1}, {6, 10}, {100, 40}, {101, 10}})
        EXPECT_EQ(f.game().getCostForBribe({{"_level", level}}), gold) << level;
}

// ---- costs and check-in ----

TEST(MatchmakingCheckIn, PaysTheCostOfTheBattleTypeOrNothingWhenShort) {
    FacadeFixture f;
    // A championship sets its own price here. Once this entry is gone, the same battle type costs
    // the usual 2 points.
    f.gg().matchmaking["championshipInfo"] = {{"battlePoint", 5}};
    const json opponent = fighter("3003", 5, 100);
    using Cost = game::BattleCost;
    // The first number of a cost is battle points and the second is sparring points, left empty
    // when the type does not use them.
    for (auto [type, cost] : {std::pair{"SF", Cost{2, {}}},
                              {"News", Cost{2, {}}},
                              {"SC", Cost{2, {}}},
                              {"SP", Cost{0, 1}},
                              {"LG", Cost{5, {}}},
                              {"Random Encounter", Cost{2, {}}}})
        EXPECT_EQ(f.game().getCostForBattle(type, opponent), cost) << type;
    f.gg().matchmaking = json::object();
    EXPECT_EQ(f.game().getCostForBattle("LG", opponent), (Cost{2, {}}));

    // Exactly the cost leaves nothing; then the check-in is refused and pays nothing.
    const auto held = static_cast<std::int64_t>(f.record().battlePoint.val);
    ASSERT_GE(held, 2);
    // Leaves exactly 2 points, the price of one street fight, so the first check-in succeeds at
    // the limit and the next one fails.
    ASSERT_TRUE(f.player().UpdateBattlePoint(-(held - 2)));
    const auto first = f.game().Matchmaking_CheckIntoBattle("SF", opponent);
    ASSERT_TRUE(first.ok());
    EXPECT_GE(first.ticketId, 1);
    EXPECT_LE(first.ticketId, 65536);
    EXPECT_EQ(f.record().battlePoint.val, 0);
    EXPECT_EQ(f.game().Matchmaking_CheckIntoBattle("SF", opponent),
              (game::CheckIn{"not_enough_battlepoint", -1}));
    EXPECT_TRUE(f.player().GetMatchmakingTicket(first.ticketId)) << "the refused check-in keeps the ticket";

    // Sparring draws on its own points, so it needs its own check that an empty balance is refused
    // with ticket id -1.
    ASSERT_TRUE(f.player().UpdateSparringPoint(-static_cast<std::int64_t>(f.record().sparringPoint.val)));
    EXPECT_EQ(f.game().Matchmaking_CheckIntoBattle("SP", opponent),
              (game::CheckIn{"not_enough_sparringpoint", -1}));
}

TEST(MatchmakingCheckIn, ANewTicketNeverTakesTheIdOfTheOneItReplaces) {
    FacadeFixture f;
    // A seed whose next two ticket draws are the same.
    std::uint64_t seed = 0;
    // About one seed in 65,536 makes two equal draws, so the search ends after a short while.
    // Since the two results are compared for equality, it does not matter which call the compiler
    // evaluates first.
    for (;; ++seed) {
        lib::Rng r(seed);
        if (lib::RandInt(r, 1, 65536) == lib::RandInt(r, 1, 65536)) break;
    }
    // The seed is set just before the check-ins, because any draw in between would shift the
    // sequence and the repeated number would no longer meet the ticket ids.
    f.gg().random.seed(seed);
    const json opponent = fighter("3003", 5, 100);
    const auto first = f.game().Matchmaking_CheckIntoBattle("SF", opponent).ticketId;
    const auto second = f.game().Matchmaking_CheckIntoBattle("SF", opponent).ticketId;
    EXPECT_NE(first, second);
    // If both tickets shared an id, this late booking would be taken for the second fight.
    EXPECT_FALSE(f.game().Matchmaking_GetRewards(first, won())) << "the replaced ticket is stale";
}

// ---- one street fight, against the loopback game server ----

TEST(StreetFight, FromTheOpponentListToTheBookedResultThroughTheFacade) {
    FacadeFixture f;
    // The reminders of the load ask for the championships and their prize fighters first.
    ASSERT_TRUE(f.settle());
    auto& game = f.game();
    // A recruiting chance of 1 and a convincing chance of 0 fix both outcomes: the offer must
    // come, and convincing must fail so that the bribe can be tried. The high tillLevel makes the
    // row cover the player.
    f.values()["RecruitingChance"] = json::array({{{"tillLevel", 9999}, {"chance", 1}}});
    f.values()["ChanceToConvince"] = json::array({{{"tillLevel", 9999}, {"chance", 0}}});
    // Two other players in the window of the first tab (the player's level + 4, within 2).
    f.net.pool->upload("3003", fighter("3003", 5, 100));
    f.net.pool->upload("3004", fighter("3004", 6, 120));

    // The callback writes into this local through a reference, so settle() must run before the
    // list is read and before the variable goes out of scope.
    std::optional<json> list;
    game.Matchmaking_GetOpponentList({{"battleType", "SF"}, {"filterIndex", 1}, {"sortType", 0}},
                                     [&](const std::optional<json>& l) { list = l; });
    ASSERT_TRUE(f.settle());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    // The player starts at level 1, so the window is 1 + 4 = 5, give or take 2. The uploaded
    // levels 5 and 6 both fall inside 3 to 7.
    EXPECT_EQ(f.net.lastData("mmGetOpponents")["filter"]["level_min"], 3);
    EXPECT_EQ(f.net.lastData("mmGetOpponents")["filter"]["level_max"], 7);
    const json opponent = (*list)[0];
    ASSERT_EQ(opponent["uid"], "3003");
    const game::BattleEconomics e{f.values(), f.model().growth()};
    const std::int64_t exp = e.CalcBattleExp(f.record()._level, 5, f.record()._FPI, 100);
    EXPECT_EQ(opponent["reward"]["expForPlayer"], exp);
    // The dollars are drawn once, when the list is made, and travel with the opponent into the
    // ticket. The booking below is therefore compared with this very number and not with a new
    // draw.
    const std::int64_t dollars = opponent["reward"]["dollar"];
    EXPECT_GE(dollars, 112); // 0.35 x 5 x 7 + 20 x 5, rounded down
    EXPECT_LE(dollars, 143); // 0.35 x 5 x 25 + 20 x 5

    // The check-in pays the battle points.
    const double points = f.record().battlePoint.val;
    const auto in = game.Matchmaking_CheckIntoBattle("SF", opponent);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(f.record().battlePoint.val, points - 2);

    // Won: an offer; convincing fails, a bribe is short of gold and then paid.
    const json result =
        won({{"finishBlow", true}, {"bonusDollar", 1.5}, {"bonusExp", 2}, {"message", "gg%you#win"}});
    const auto offer = game.Matchmaking_CheckOutBattle(in.ticketId, result);
    ASSERT_TRUE(offer);
    EXPECT_EQ((*offer)["apprentice"]["uid"], "3003");
    EXPECT_FALSE(game.Matchmaking_ConvinceOpponent(in.ticketId));
    // The bribe must meet an empty purse first. It then answers 1 for too little gold and 0 once
    // paid; at level 5 it costs 1, so 20 gold become 19.
    ASSERT_EQ(f.record().gold + f.record().gold_real, 0);
    EXPECT_EQ(game.Matchmaking_BribeOpponent(in.ticketId), 1);
    f.player().UpdateGold(20, "test");
    EXPECT_EQ(game.Matchmaking_BribeOpponent(in.ticketId), 0);
    EXPECT_EQ(f.record().gold, 19);
    // The refused bribe leaves no entry: the two that remain are the failed convincing and the
    // paid bribe.
    const auto recruits = f.log.of("recruit");
    ASSERT_EQ(recruits.size(), 2u);
    EXPECT_EQ(recruits[0].fields["varchar:etype"], "convince");
    EXPECT_EQ(recruits[0].fields["int:r_result"], 0);
    EXPECT_EQ(recruits[1].fields["varchar:etype"], "bribe");
    EXPECT_EQ(recruits[1].fields["int:r_result"], 1);
    EXPECT_EQ(recruits[1].fields["varchar:op_uid"], "3003");

    // Booked against the ticket; the battle's record is written before the bundle raises the level.
    const auto levelBefore = f.record()._level;
    const auto dollarBefore = f.record().dollar;
    const auto expBefore = f.record().exp;
    const auto bundle = game.Matchmaking_GetRewards(in.ticketId, result);
    ASSERT_TRUE(bundle);
    // The product is cut to whole dollars, as in the booking: an estimate of 113 would pay 169,
    // not 169.5.
    EXPECT_EQ((*bundle)["dollar"], static_cast<std::int64_t>(dollars * 1.5));
    EXPECT_EQ((*bundle)["dollarMultipliedBy"], 1.5);
    EXPECT_EQ((*bundle)["expForPlayer"], exp * 2);
    // The finishing bonus is half the estimate in whole numbers and is not doubled by bonusExp.
    // The experience booked below is the sum of both parts.
    EXPECT_EQ((*bundle)["rageFinishBonus"], exp / 2);
    EXPECT_EQ((*bundle)["win"]["opponent"], "3003");
    EXPECT_EQ((*bundle)["apprentice"]["uid"], "3003");
    EXPECT_FALSE(bundle->contains("rematch")) << "an apprentice was taken";
    EXPECT_FALSE(bundle->contains("enrival"));
    EXPECT_EQ(f.record().dollar, dollarBefore + (*bundle)["dollar"].get<std::int64_t>());
    EXPECT_TRUE(game.Player_isApprentice("3003"));
    EXPECT_GT(f.record()._level, levelBefore) << "the fight should raise the level";
    EXPECT_EQ(f.record().exp, expBefore + exp * 2 + exp / 2);
    ASSERT_EQ(f.log.of("battle").size(), 1u);
    const json record = f.log.of("battle")[0].fields;
    EXPECT_EQ(record["int:pl_lvl"], levelBefore);
    EXPECT_EQ(record["int:btl_result"], 1);
    EXPECT_EQ(record["text:op_uid"], "3003");
    EXPECT_EQ(record["int:m_reward"], (*bundle)["dollar"]);
    EXPECT_EQ(record["int:criticals"], 3);
    EXPECT_EQ(record["int:btl_skipped"], 0);

    // A second booking of the same ticket answers the same bundle and pays nothing.
    EXPECT_EQ(game.Matchmaking_GetRewards(in.ticketId, result), bundle);
    EXPECT_EQ(f.record().dollar, dollarBefore + (*bundle)["dollar"].get<std::int64_t>());
    EXPECT_EQ(f.log.of("battle").size(), 1u);

    // The message reaches the opponent's news feed on the server, its symbols blanked.
    EXPECT_EQ(game.Matchmaking_SendMessage(in.ticketId, result), true);
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.net.board->news("3003").size(), 1u);
    EXPECT_EQ(f.net.board->news("3003")[0]["data"],
              json({{"type", "Match"}, {"bWin", true}, {"message", "gg you win"}}));
    EXPECT_EQ(game.Message_GetMessages().back(), "gg you win");

    // A rematch is a new check-in; the lost fight books the loss, and the old ticket is stale.
    const auto again = game.Matchmaking_CheckIntoBattle("SF", (*list)[1]);
    ASSERT_TRUE(again.ok());
    EXPECT_NE(again.ticketId, in.ticketId);
    const auto loss = game.Matchmaking_GetRewards(again.ticketId, lost());
    ASSERT_TRUE(loss);
    EXPECT_EQ((*loss)["lose"]["opponent"], "3004");
    EXPECT_FALSE(loss->contains("dollar"));
    EXPECT_EQ((*loss)["rematch"], true);
    EXPECT_EQ((*loss)["enrival"]["uid"], "3004");
    EXPECT_EQ(f.log.of("battle").back().fields["int:btl_result"], 0);

    // Each call that takes a ticket is tried with the old id. The recruit log staying at two
    // entries shows that the refused calls left no trace there.
    EXPECT_FALSE(game.Matchmaking_GetRewards(in.ticketId, result));
    EXPECT_FALSE(game.Matchmaking_CheckOutBattle(in.ticketId, result));
    EXPECT_FALSE(game.Matchmaking_ConvinceOpponent(in.ticketId));
    EXPECT_FALSE(game.Matchmaking_BribeOpponent(in.ticketId));
    EXPECT_FALSE(game.Matchmaking_GetTips(in.ticketId, lost()));
    EXPECT_FALSE(game.Matchmaking_SendMessage(in.ticketId, result));
    EXPECT_EQ(f.log.of("recruit").size(), 2u);
}

TEST(StreetFight, ARecruitIsPaidForAndRolledOncePerTicket) {
    FacadeFixture f;
    auto& game = f.game();
    // A convincing chance of 1 would succeed on any roll, so the single log entry below is what
    // proves that no roll follows the bribe.
    f.values()["ChanceToConvince"] = json::array({{{"tillLevel", 9999}, {"chance", 1}}});
    f.player().UpdateGold(100, "test");
    const json opponent = fighter("3003", 3, 50);
    const std::int64_t cost = game.getCostForBribe(opponent);
    ASSERT_GT(cost, 0);

    // A second tap, a convince after the bribe and a call after the booking pay nothing more.
    const auto bribed = checkIn(f, "SF", opponent);
    // The repeat answers 0 like the first, but the gold falls by one price only. Convincing then
    // answers true because the opponent is already won over.
    EXPECT_EQ(game.Matchmaking_BribeOpponent(bribed), 0);
    EXPECT_EQ(game.Matchmaking_BribeOpponent(bribed), 0);
    EXPECT_TRUE(game.Matchmaking_ConvinceOpponent(bribed));
    ASSERT_TRUE(game.Matchmaking_GetRewards(bribed, won()));
    EXPECT_EQ(game.Matchmaking_BribeOpponent(bribed), 0);
    EXPECT_EQ(f.record().gold, 100 - cost);
    EXPECT_EQ(f.log.of("recruit").size(), 1u);

    // Booked without a recruit: neither a bribe nor a roll comes after.
    const auto booked = checkIn(f, "SF", opponent);
    ASSERT_TRUE(game.Matchmaking_GetRewards(booked, won()));
    // An empty answer means that no bribe is possible any more, as distinct from 1 for too little
    // gold and 0 for paid.
    EXPECT_EQ(game.Matchmaking_BribeOpponent(booked), std::nullopt);
    EXPECT_FALSE(game.Matchmaking_ConvinceOpponent(booked));
    EXPECT_EQ(f.record().gold, 100 - cost);
    EXPECT_EQ(f.log.of("recruit").size(), 1u);

    // A failed roll stands, and the bribe is still there to try.
    f.values()["ChanceToConvince"] = json::array({{{"tillLevel", 9999}, {"chance", 0}}});
    const auto failed = checkIn(f, "SF", opponent);
    EXPECT_FALSE(game.Matchmaking_ConvinceOpponent(failed));
    // Raising the chance to 1 shows that the failure is kept with the ticket: a fresh roll could
    // not fail now.
    f.values()["ChanceToConvince"] = json::array({{{"tillLevel", 9999}, {"chance", 1}}});
    EXPECT_FALSE(game.Matchmaking_ConvinceOpponent(failed)) << "not rolled again";
    EXPECT_EQ(game.Matchmaking_BribeOpponent(failed), 0);
    EXPECT_EQ(f.record().gold, 100 - 2 * cost);
    EXPECT_TRUE(game.Matchmaking_ConvinceOpponent(failed));
    // One entry from the first ticket, none from the second, and a failed roll plus a paid bribe
    // from the third.
    EXPECT_EQ(f.log.of("recruit").size(), 3u);
}

TEST(StreetFight, ARematchIsOfferedUntilTheOpponentHasBeenBeatenFourTimes) {
    FacadeFixture f;
    const json opponent = fighter("3003", 3, 50);
    std::vector<bool> rematch;
    for (int i = 0; i < 4; ++i) {
        // Each round needs a new check-in, since a second booking on one ticket would return the
        // old bundle and count no further win. The flag is set after the win is counted: three
        // wins still allow a rematch, the fourth does not.
        const auto bundle = f.game().Matchmaking_GetRewards(checkIn(f, "SF", opponent), won());
        ASSERT_TRUE(bundle);
        rematch.push_back((*bundle)["rematch"]);
    }
    EXPECT_EQ(rematch, (std::vector<bool>{true, true, true, false}));
}

TEST(StreetFight, ABonusOnTheDollarsKeepsThemWhole) {
    FacadeFixture f;
    const auto before = f.record().dollar;
    // A championship fight pays its damage: 31 dollars, times 1.5.
    const auto bundle =
        f.game().Matchmaking_GetRewards(checkIn(f, "LG", fighter("3003", 3, 50)),
                                        won({{"bonusDollar", 1.5}, {"myDamage", {{"Boxing", 31}}}}));
    ASSERT_TRUE(bundle);
    // 31 x 1.5 = 46.5 is cut to 46 before it is paid, so the bundle and the player's balance
    // agree.
    EXPECT_EQ((*bundle)["dollar"], 46);
    EXPECT_EQ(f.record().dollar, before + 46);
}

// ---- the other battle types ----

TEST(Sparring, BooksTheTrainingBoostOfTheEstimateWithoutFinishBonusOrRivalOffer) {
    FacadeFixture f;
    f.net.pool->upload("4004", fighter("4004", 5, 50));
    std::optional<json> list;
    f.game().Matchmaking_GetOpponentInfosByUIDs({"4004"}, "SP",
                                                [&](const std::optional<json>& l) { list = l; });
    ASSERT_TRUE(f.settle());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    // This estimate is kept to compare with both bookings, which must pay one of its two parts
    // unchanged: win after a victory, base after a defeat.
    const json boost = (*list)[0]["reward"]["boost"];
    // Standing Strength 200 x 0.05 = 10, capped at 5 (the cap under the limit); Defense 0 gets the minimum 1.
    EXPECT_EQ(boost["base"]["Standing Strength"], 5);
    // The cap holds for a win too, so both parts show 5. Defense, far below the cap, shows the
    // difference: 1 against 2.
    EXPECT_EQ(boost["win"]["Standing Strength"], 5);
    EXPECT_EQ(boost["base"]["Defense"], 1);
    EXPECT_EQ(boost["win"]["Defense"], 2);

    const auto winning =
        f.game().Matchmaking_GetRewards(checkIn(f, "SP", (*list)[0]), won({{"finishBlow", true}}));
    ASSERT_TRUE(winning);
    EXPECT_EQ((*winning)["boost"], boost["win"]);
    EXPECT_FALSE(winning->contains("rageFinishBonus"));
    EXPECT_FALSE(winning->contains("enrival"));
    EXPECT_FALSE(winning->contains("rematch"));
    const auto losing = f.game().Matchmaking_GetRewards(checkIn(f, "SP", (*list)[0]), lost());
    EXPECT_EQ((*losing)["boost"], boost["base"]);
    // The id is taken from the player's record, so it names the ticket now held, and the refusal
    // is not due to a stale id.
    EXPECT_FALSE(f.game().Matchmaking_CheckOutBattle(f.record().matchmakingTicket.at("ticket_id"), won()));
}

TEST(Championship, ABattleAddsItsPointsToTheJoinedScoreAndPostsIt) {
    struct Case {
        const char* what;
        json result;
        std::int64_t points;
    };
    // Health of 80 passes both the first and the second row but earns 2, not 1 + 2, so the bonuses
    // are not added up. Health of 50 fails the first row because its comparison is strict.
    const json rows = json::array(
        {{{">", 50}, {"bonus", 1}}, {{">=", 80}, {"bonus", 2}}, {{"hpmorethan", 95}, {"bonus", 4}}});
    for (const Case& c : std::vector<Case>{
             {"health 80 meets the 80 row", won({{"healthPercent", 80}}), 3 + 2},
             {"health 50 meets no row", won({{"healthPercent", 50}}), 3},
             {"the moved row holds at its threshold", won({{"healthPercent", 95}}), 3 + 4},
             {"an experience bonus multiplies the points", won({{"healthPercent", 50}, {"bonusExp", 2}}), 6},
             {"a loss counts one, times the event multiplier", lost(), 2},
         }) {
        // Each case gets a fresh game, because the score, the joined championship and the event
        // multiplier would otherwise carry over into the next.
        FacadeFixture f;
        const std::int64_t id = kFirstRookieCup;
        // The championship is on the server's list, and the player has joined it.
        f.model().championship().GetList({{"level", 12}}, [](const auto&) {});
        ASSERT_TRUE(f.settle());
        f.player().JoinChampionship(id, {{"id", id}, {"name", "cup"}});
        // Starting from 10 instead of 0 shows that the points are added to the score and do not
        // replace it.
        f.player().SetChampionshipScore(id, 10);
        f.gg().matchmaking["championshipInfo"] = {{"extra_params", {{"staminabonus", rows}}}};
        // Set for the defeat only, so the winning cases keep their plain points and the defeat
        // gives 1 x 2 = 2.
        if (c.result["win"] == false) f.values()["eve_ChampionshipPoint_multiplier"] = 2;
        json opponent = fighter("5005", 5, 50);
        opponent["championship"] = {{"point", 3}, {"higher", true}};
        opponent["championshipID"] = id;
        opponent["rank"] = 7;

        json result = c.result;
        // The dollars of a win are the damage of both sides together: 30 + 12 + 50 = 92. The
        // doubled points of the bonusExp case leave them unchanged.
        result["myDamage"] = {{"Boxing", 30}, {"Karate", 12}};
        result["opponentDamage"] = {{"KungFu", 50}};
        const auto bundle = f.game().Matchmaking_GetRewards(checkIn(f, "LG", opponent), result);
        ASSERT_TRUE(bundle) << c.what;
        EXPECT_EQ((*bundle)["championship"]["point"], c.points) << c.what;
        EXPECT_EQ(f.game().Player_GetChampionshipScore(id), 10 + c.points) << c.what;
        ASSERT_TRUE(f.settle());
        // The server is sent the new total, not the points of this one battle.
        EXPECT_EQ(f.net.lastData("chUpdateScore"), json({{"championshipID", id}, {"score", 10 + c.points}}))
            << c.what;
        EXPECT_FALSE(bundle->contains("rematch")) << c.what;
        EXPECT_EQ((*bundle)["enrival"]["uid"], "5005") << c.what;
        if (result["win"] == true) {
            EXPECT_EQ((*bundle)["dollar"], 92) << c.what;
            EXPECT_EQ(f.log.of("battle").back().fields["int:chp_rnk"], 7) << c.what;
        }
    }

    // A championship the player has not joined keeps no score and posts none.
    FacadeFixture f;
    // The opponent names a championship, but the player's side has no entry for it, so the absence
    // of a request is due to not having joined.
    json opponent = fighter("5005", 5, 50);
    opponent["championshipID"] = kFirstRookieCup;
    ASSERT_TRUE(f.game().Matchmaking_GetRewards(checkIn(f, "LG", opponent), lost()));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.net.count("chUpdateScore"), 0u);
}

// ---- recruiting, lookups and messages ----

TEST(Recruiting, OffersFollowTheBattleTypeAndTheChancesTheirRows) {
    FacadeFixture f;
    const json opponent = fighter("6006", 5, 50);
    f.values()["RecruitingChance"] = json::array({{{"tillLevel", 9999}, {"chance", 0.67}}});
    struct Case {
        const char* type;
        json result;
        bool offer;
    };
    // Turns recruiting off for the championship, so the LG case is refused by this switch and not
    // by a roll. The same fight gets its offer once the switch is on.
    f.gg().matchmaking["championshipInfo"] = {{"extra_params", {{"enable_recruit", false}}}};
    // A finishing blow lifts 0.67 to 1.005, a certain success. The types that still give no offer
    // are thus refused by their type or switch and not by bad luck.
    for (const Case& c : std::vector<Case>{{"SC", won(), true},
                                           {"SC", lost(), false},
                                           {"SF", won({{"finishBlow", true}}), true}, // 0.67 x 1.5 > 1
                                           {"News", won({{"overKill", true}}), true},
                                           {"LG", won({{"finishBlow", true}}), false},
                                           {"SP", won({{"finishBlow", true}}), false},
                                           {"FY", won({{"finishBlow", true}}), false}})
        EXPECT_EQ(f.game().Matchmaking_CheckOutBattle(checkIn(f, c.type, opponent), c.result).has_value(),
                  c.offer)
            << c.type;
    f.gg().matchmaking["championshipInfo"]["extra_params"]["enable_recruit"] = true;
    EXPECT_TRUE(f.game().Matchmaking_CheckOutBattle(checkIn(f, "LG", opponent), won({{"finishBlow", true}})));

    // With the user's tutorial, the first street fight won offers its recruit whatever the chance.
    f.values()["RecruitingChance"] = json::array({{{"tillLevel", 9999}, {"chance", 0}}});
    // Before the tutorial starts, a chance of 0 gives no offer. This is the comparison for the
    // same fight after the event below.
    EXPECT_FALSE(f.game().Matchmaking_CheckOutBattle(checkIn(f, "SF", opponent), won()));
    f.net.app.game->platform().events().dispatch("rightAfterUIDLoaded");
    auto& tutorial = *f.gg().Tutorial;
    EXPECT_TRUE(tutorial.isPositive("1stStreetFightFinished"));
    // The chance is still 0, so the offer can come only from the tutorial step. Passing that step
    // means the next win depends on the chance again.
    EXPECT_TRUE(f.game().Matchmaking_CheckOutBattle(checkIn(f, "SF", opponent), won()));
    EXPECT_FALSE(tutorial.isPositive("1stStreetFightFinished")) << "the check-out passed the step";
    tutorial.is("1stRecruitChance"); // the opponent card shows it
    EXPECT_FALSE(f.game().Matchmaking_CheckOutBattle(checkIn(f, "SF", opponent), won()));
    f.gg().Log.attach(&f.log);

    // The convince chance: the first row at the level, by the number of apprentices where it lists one.
    f.values()["ChanceToConvince"] =
        json::array({{{"tillLevel", 0}, {"chance", 0.9}},
                     {{"tillLevel", 10}, {"chance", 0.5}, {"perCount", {0.8, 0.6}}}});
    EXPECT_EQ(f.game().getChanceToConvinceOpponent(), 0.8);
    f.game().ApplyReward({{"apprentice", {{"uid", "1"}, {"fightingSkills", {{"self", {{"Boxing", 10}}}}}}}},
                         "test");
    EXPECT_EQ(f.game().getChanceToConvinceOpponent(), 0.6);
    f.game().ApplyReward({{"apprentice", {{"uid", "2"}, {"fightingSkills", {{"self", {{"Boxing", 10}}}}}}}},
                         "test");
    EXPECT_EQ(f.game().getChanceToConvinceOpponent(), 0.5);
    f.values()["ChanceToConvince"] = json::array({{{"tillLevel", 0}, {"chance", 0.9}}});
    // No row reaches the player's level now, and the answer is 0, not the value of the last row.
    EXPECT_EQ(f.game().getChanceToConvinceOpponent(), 0);

    // A convinced opponent's apprentice waits in the ticket for the booking, with its battle type.
    f.values()["ChanceToConvince"] = json::array({{{"tillLevel", 9999}, {"chance", 1}}});
    // The ticket is read before any booking, so the apprentice seen here is still pending and has
    // not yet been given to the player.
    const auto ticket = checkIn(f, "SC", opponent);
    EXPECT_TRUE(f.game().Matchmaking_ConvinceOpponent(ticket));
    const json info = (*f.player().GetMatchmakingTicket(ticket))["opponentInfo"];
    EXPECT_EQ(info["ableToConvince"], true);
    EXPECT_EQ(info["reward"]["apprentice"]["battleType"], "SC");
}

TEST(OpponentLookup, ByPlayerIDInLowerCaseButNeverThePlayerThemself) {
    FacadeFixture f;
    // The player's own code has to be loaded first, since the lookup compares against it to refuse
    // the player.
    f.player().ReloadFriendCode([](const auto&) {});
    ASSERT_TRUE(f.settle());
    const auto own = f.game().Player_GetFriendCode();
    ASSERT_TRUE(own && own->size() == 9);
    f.net.pool->upload("android_rival", fighter("android_rival", 10, 80));
    // Asks the board directly, without the client, to learn the code that the lookup should send.
    const std::string rival =
        f.net.board->run({.command = "getFriendCode", .userId = "android_rival"}).messages.at(0).value;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    auto upper = [](std::string code) {
        for (char& c : code)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return code;
    };

    std::vector<std::optional<json>> answers;
    auto keep = [&](const std::optional<json>& r) { answers.push_back(r); };
    // No settle() comes before the check below: the refusal is made locally, and the request count
    // of 1 after the rival's lookup confirms that this call sent nothing.
    f.game().Matchmaking_GetOpponentInfoByPlayerID(upper(*own), "SC", keep);
    ASSERT_EQ(answers.size(), 1u) << "the player's own code answers at once";
    EXPECT_FALSE(answers[0]);
    f.game().Matchmaking_GetOpponentInfoByPlayerID(upper(rival), "SC", keep);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.net.count("mmGetOpponentByPlayerID"), 1u);
    EXPECT_EQ(f.net.lastData("mmGetOpponentByPlayerID")["playerID"], rival);
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[1]);
    EXPECT_EQ((*answers[1])["uid"], "android_rival");
    EXPECT_TRUE((*answers[1])["reward"].contains("expForPlayer"));

    // Every level on the widest tab; a failed fetch answers none.
    f.net.server->addFault(
        {.fault = gameserver::Fault::ServerError, .times = 3, .command = "mmGetOpponents"});
    // The outer optional tells whether the callback ran, the inner one whether it brought a list.
    // A single optional could not tell a failed fetch from one never answered.
    std::optional<std::optional<json>> failed;
    f.game().Matchmaking_GetOpponentList({{"battleType", "SF"}, {"filterIndex", 0}},
                                         [&](const auto& l) { failed = l; });
    ASSERT_TRUE(f.settle());
    ASSERT_TRUE(failed);
    EXPECT_FALSE(*failed);
    EXPECT_EQ(f.net.lastData("mmGetOpponents")["filter"]["level_min"], 1);
    EXPECT_EQ(f.net.lastData("mmGetOpponents")["filter"]["level_max"], 300);
}

TEST(MatchTips, OnlyALostFightMayShowATipByTheChanceOfItsBattleTypeAndMatch) {
    FacadeFixture f;
    const auto ticket = checkIn(f, "SF", fighter("8008", 3, 20));
    // Match 1 is the fight before any rematch and uses the first chance; match 2 uses the second.
    // With 1 and 0 the result is certain, and the won fight shows that even a chance of 1 gives no
    // tip after a victory.
    f.values()["TipsChanceStreetFightNoRematch"] = 1;
    f.values()["TipsChanceStreetFight1Rematch"] = 0;
    EXPECT_FALSE(f.game().Matchmaking_GetTips(ticket, won()));
    EXPECT_FALSE(f.game().Matchmaking_GetTips(ticket, lost({{"match", 2}})));
    EXPECT_TRUE(f.game().Matchmaking_GetTips(ticket, lost({{"match", 1}})));
    EXPECT_FALSE(f.game().Matchmaking_GetTips(checkIn(f, "FY", fighter("8008", 3, 20)), lost()));
}

TEST(MatchMessage, TheNewsFeedsSymbolsBecomeBlanksAndNoMessageIsNoMessage) {
    FacadeFixture f;
    const auto ticket = checkIn(f, "SF", fighter("8008", 3, 20));
    // Eight different symbols each become one blank, while the blank, the exclamation mark and the
    // question mark stay as they are.
    EXPECT_EQ(f.game().Matchmaking_SendMessage(ticket, won({{"message", "a%b&c#d^e$f@g=h~i j!?"}})), true);
    EXPECT_EQ(f.game().Message_GetMessages().back(), "a b c d e f g h i j!?");
    // Without a message the call answers false and adds nothing to the local list, which keeps its
    // single entry.
    EXPECT_EQ(f.game().Matchmaking_SendMessage(ticket, won()), false);
    EXPECT_EQ(f.game().Message_GetMessages().size(), 1u);
}

} // namespace
