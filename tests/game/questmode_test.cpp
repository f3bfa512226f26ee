/*
 * Plays quests, tournaments and random encounters through the game facade on a small quest world
 * with fixed numbers. A fight runs in steps: the check-in takes battle points and gives a ticket,
 * the rewards call books the result under the ticket's id, and for a tournament the check-out then
 * moves the player on to the next area or round. The tests compare the returned bundles with the
 * player's record, the gold balance, the trophies and the log, so that a reward shown but not
 * booked, or booked twice, is noticed.
 */
#include "gamefixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gametest::FacadeFixture;
using nlohmann::json;

// Two areas of a small quest world, as the game server's "questUpdateInfo" would send it. The opponents are
// mini bosses of the shipped fighter table.
json questWorld() {
    // The tournaments differ in id, multiplier, bonus and drop rates alone. The setting is a plain
    // list here; the ticket turns it into a map of flags.
    auto tournament = [](const char* id, double multiplier, json bonus, json droprate) {
        return json{{"id", id},
                    {"bp", 1},
                    {"tournament_multiplier", multiplier},
                    {"a_opponents", {"qbc_tut_tou_01", "qbc_tut_tou_02"}},
                    {"a_comp_bonus", std::move(bonus)},
                    {"droprate", std::move(droprate)},
                    {"setting", {"noSkip", "playerAttacksFirst"}},
                    {"background", "/street/city.jpg"},
                    {"displayRound", "yes"}};
    };
    // Two maps on purpose: only the first is scaled by the tournament's multiplier, and both hold
    // "dollar", which shows what happens when they are merged into one reward.
    const json bonus = json::array({{{"dollar", 300}, {"EXP", 21}}, {{"gold", 1}, {"dollar", 5}}});
    // Minimum and maximum are equal and the drink ratios are 1 and 0, so the rewards of a step do
    // not depend on chance. The area has no quest_multiplier, so quest amounts stay as written.
    // que_aa_02 has no num_to_finish and is finished by one step. area_bb has no encounter table.
    return {
        {"que_aa",
         {{{"id", "que_aa_01"},
           {"num_to_finish", 2},
           {"stamina", 3},
           {"dollar_min", 10},
           {"dollar_max", 10},
           {"exp_min", 3},
           {"exp_max", 3},
           {"energyDrink_ratio", 1},
           {"rageDrink_ratio", 0}},
          {{"id", "que_aa_02"}, {"stamina", 1}, {"dollar_min", 1}, {"dollar_max", 1}}}},
        {"que_bb", {{{"id", "que_bb_01"}}}},
        {"area",
         {{{"id", "area_aa"},
           {"quest_id", "que_aa"},
           {"tournament_id", {"tou_aa_01", "tou_aa_02", "tou_aa_03"}},
           {"random_encounter_01", {{"enc_00000001", 0.25}, {"enc_00000002", 0.35}}},
           {"random_encounter_02", {{{"enc_00000001", 0.5}}, {{"enc_00000001", 0.5}}}}},
          {{"id", "area_bb"}, {"quest_id", "que_bb"}, {"tournament_id", {"tou_bb_01"}}}}},
        {"tournament",
         {tournament("tou_aa_01", 0.5, bonus, json::array({{{"uncommon", 1}}})),
          tournament("tou_aa_02", 2, bonus, json::array()), tournament("tou_aa_03", 3, bonus, json::array()),
          tournament("tou_bb_01", 1, json::array({{{"dollar", 10}}}), json::array())}}};
}

// The facade on the small world, with the fighters and the accessory database of the shipped content.
struct QuestModeFixture : FacadeFixture {
    // The order counts: the world has to be in place before the first area is opened, or the area
    // opened would not be area_aa. The call to at() throws if the handler's name is not known, so
    // a renamed message stops the test here.
    QuestModeFixture() {
        model().quest().serverMessages().at("questUpdateInfo")(questWorld());
        model().InitCharacterData();
        installShippedAccessories();
        game().Player_OpenFirstArea();
    }
    // Adds far more than the small costs in this world, so that a test is not stopped by a lack of
    // points it did not ask for.
    void refill() {
        player().UpdateStamina(99999);
        player().UpdateBattlePoint(99999);
    }
    // A missing row gives -1, which keeps a trophy that does not exist apart from one that is
    // there but not yet earned, with 0.
    std::int64_t got(const std::string& trophy) {
        const game::TrophyEntry* row = record().achievements.getInfo(trophy);
        return row ? row->got : -1;
    }
};

// The extra fields are laid over the win, so passing "win" as false turns this into a lost fight.
json wonFight(json extra = json::object()) {
    json r = {{"win", true}};
    r.update(extra);
    return r;
}

TEST(QuestMode, AnAreaFromItsFirstMissionToItsTournamentOpensTheNext) {
    QuestModeFixture f;
    auto& g = f.game();
    f.refill();
    EXPECT_EQ(g.Player_GetAreaStats("area_aa"), 0);
    EXPECT_EQ(g.Quest_ProgressQuest("area_aa", "que_zz_01")["result"], "quest_invalid_quest");

    // A step costs stamina and pays; the second of two completes the quest; a third still pays.
    const auto dollars = f.record().dollar;
    // The drink is called energyDrink in the reward but is counted as staminaDrink in the record.
    const json first = g.Quest_ProgressQuest("area_aa", "que_aa_01");
    EXPECT_EQ(first["result"], "ok");
    EXPECT_EQ(first["reward"], json({{"dollar", 10}, {"expForPlayer", 3}, {"energyDrink", 1}}));
    EXPECT_EQ(f.record().dollar, dollars + 10);
    EXPECT_EQ(f.record().staminaDrink, 1);
    EXPECT_EQ(g.Quest_ProgressQuest("area_aa", "que_aa_01")["result"], "quest_completed");
    EXPECT_EQ(g.Quest_ProgressQuest("area_aa", "que_aa_01")["result"], "ok");
    // Three steps were taken but the count stops at the two needed, while the money goes on: 3 x
    // 10 dollars.
    EXPECT_EQ(g.Player_GetQuestStats("area_aa", "que_aa_01"), 2);
    EXPECT_EQ(f.record().dollar, dollars + 30);
    // The first step logs the start and the second the finish; the third, on a completed quest,
    // logs nothing.
    const auto quests = f.log.of("quest");
    ASSERT_EQ(quests.size(), 2u);
    EXPECT_EQ(quests[0].fields["varchar:etype"], "start");
    EXPECT_EQ(quests[1].fields["varchar:etype"], "finished");
    EXPECT_EQ(quests[1].fields["varchar:qst_id"], "que_aa_01");
    EXPECT_EQ(quests[1].fields["int:qst_rnd"], 1);
    EXPECT_EQ(g.Player_GetAreaStats("area_aa"), 0) << "one quest is left";

    // Short of stamina: nothing is paid and nothing moves.
    ASSERT_TRUE(f.player().UpdateStamina(-static_cast<std::int64_t>(f.record().stamina.val) + 2));
    // Only the whole part was taken, less 2, so what is left is at least 2 but below the 3 this
    // quest costs. It still covers the cost of 1 for que_aa_02 below.
    EXPECT_EQ(g.Quest_ProgressQuest("area_aa", "que_aa_01"),
              json({{"result", "quest_not_enough_stamina"}, {"reward", json::object()}}));
    EXPECT_EQ(f.record().dollar, dollars + 30);
    EXPECT_EQ(g.Quest_ProgressQuest("area_aa", "que_aa_02")["result"], "quest_completed");
    // Area progress goes from 0 to 1 when the last open quest is completed, and to 2 when the
    // tournament is won.
    EXPECT_EQ(g.Player_GetAreaStats("area_aa"), 1);
    EXPECT_EQ(g.GetFinishedQuestCount(), json({{"Quest", 2}, {"Tournament", 0}}));

    // The tournament of round 1 scales its first completion bonus, rounded up.
    const auto info = g.Quest_GetTournamentInfo("area_aa");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["id"], "tou_aa_01");
    // 300 x 0.5 is 150 and 21 x 0.5 is 10.5, rounded up to 11. The second map is not scaled: its 5
    // dollars stay 5.
    EXPECT_EQ((*info)["a_comp_bonus"][0], json({{"dollar", 150}, {"EXP", 11}}));
    EXPECT_EQ((*info)["a_comp_bonus"][1], json({{"gold", 1}, {"dollar", 5}}));

    f.refill();
    const double points = f.record().battlePoint.val;
    const auto in = g.Quest_CheckInTournament("area_aa");
    ASSERT_EQ(in.status, "ok");
    // A copy, since the id and the reward are needed long after the ticket is booked.
    const json ticket = *in.record;
    EXPECT_EQ(f.record().battlePoint.val, points - 1);
    EXPECT_EQ(ticket["setting"], json({{"noSkip", true}, {"playerAttacksFirst", true}}));
    EXPECT_EQ(ticket["area_id"], "area_aa");
    ASSERT_EQ(ticket["opponents"].size(), 2u);
    const json boss = *g.Quest_GetNpcInfo("qbc_tut_tou_01");
    // Opponents are scaled by the tournament's multiplier as well, but without the rounding that a
    // quest's mini boss gets.
    EXPECT_DOUBLE_EQ(ticket["opponents"][0]["fightingSkills"]["self"]["Boxing"].get<double>(),
                     boss["fightingSkills"]["self"]["Boxing"].get<double>() * 0.5);
    // The two bonus maps are laid over each other, so 150 dollars give way to 5 rather than adding
    // up to 155. The glove is rolled at check-in already; the drop rate of 1 makes it certain.
    const json reward = ticket["completion_reward"];
    EXPECT_EQ(reward["dollar"], 5) << "a later map's key replaces an earlier one's";
    EXPECT_EQ(reward["EXP"], 11);
    EXPECT_EQ(reward["gold"], 1);
    EXPECT_EQ(reward["accessory"]["rarity"], "uncommon");
    EXPECT_EQ(f.log.of("quest_boss").back().fields["varchar:etype"], "start");
    EXPECT_EQ(f.log.of("quest_boss").back().fields["text:qst_bid"], "tou_aa_01");

    // Won with doubled experience and a finishing blow: the bonus is on the doubled experience.
    const auto gold = g.GetGoldBalance().free;
    const json result = wonFight({{"bonusExp", 2}, {"finishBlow", true}});
    // EXP 11 is doubled to 22 and the finishing bonus is half of that, 11. The key EXP is handed
    // out as expForPlayer, so the old name must be gone from the bundle.
    const json bundle = g.Quest_GetRewardsTournament(ticket["ticket_id"], result);
    EXPECT_EQ(bundle["dollar"], 5);
    EXPECT_EQ(bundle["expForPlayer"], 22);
    EXPECT_EQ(bundle["rageFinishBonus"], 11);
    EXPECT_FALSE(bundle.contains("EXP"));
    EXPECT_EQ(bundle["win"], json({{"battletype", {{"TN", 1}}}}));
    EXPECT_EQ(g.GetGoldBalance().free, gold + 1);
    EXPECT_EQ(g.Player_GetSpareGloves().size(), 1u);
    EXPECT_EQ(g.Player_GetAreaStats("area_aa"), 2);
    EXPECT_EQ(f.got("Finished1stTournament"), 1);
    EXPECT_EQ(f.log.of("quest_boss").back().fields["int:qst_br"], 1);
    // A second call with the same ticket gives the same bundle back but pays nothing, so a
    // repeated call is harmless to the balance.
    EXPECT_EQ(g.Quest_GetRewardsTournament(ticket["ticket_id"], result), bundle) << "booked once";
    EXPECT_EQ(g.GetGoldBalance().free, gold + 1);

    EXPECT_EQ(g.Quest_GetRewardsTournament(ticket["ticket_id"].get<std::int64_t>() + 1, result),
              json::object());
    // Booking the win sets the area to 2; it is the check-out that opens the next area. Since
    // area_bb is still to be played, the round stays at 1.
    g.Quest_CheckOutTournament(ticket["ticket_id"], wonFight());
    EXPECT_EQ(g.Player_GetAreaStats("area_bb"), 0);
    EXPECT_EQ(g.Player_GetQuestStats().value("round", 0), 1);

    // Played again, the won tournament pays no completion reward and rolls no glove.
    const auto again = g.Quest_CheckInTournament("area_aa");
    ASSERT_EQ(again.status, "ok");
    EXPECT_EQ((*again.record)["completion_reward"], json::object());
    EXPECT_EQ(g.Quest_CheckInTournament("area_zz").status, "invalid_parameters");
    ASSERT_TRUE(f.player().UpdateBattlePoint(-static_cast<std::int64_t>(f.record().battlePoint.val)));
    // At most a fraction of a point is left, below the cost of 1. The encounters spell this status
    // without the last underscore, so the two are not interchangeable.
    EXPECT_EQ(g.Quest_CheckInTournament("area_aa").status, "not_enough_battle_point");
}

TEST(QuestMode, ALostTournamentBooksOnlyTheLossAndItsTicketGoes) {
    QuestModeFixture f;
    f.refill();
    const auto in = f.game().Quest_CheckInTournament("area_aa");
    ASSERT_EQ(in.status, "ok");
    const auto id = (*in.record)["ticket_id"];
    const auto dollars = f.record().dollar;
    // The bundle holds the loss under "lose" and nothing else: no completion reward and no glove,
    // though the ticket carried both.
    const json bundle = f.game().Quest_GetRewardsTournament(id, wonFight({{"win", false}}));
    EXPECT_EQ(bundle, json({{"lose", {{"battletype", {{"TN", 1}}}}}}));
    EXPECT_EQ(f.record().dollar, dollars);
    EXPECT_TRUE(f.game().Player_GetSpareGloves().empty());
    EXPECT_EQ(f.record().winlose.value("TN", json()), json({{"win", 0}, {"lose", 1}}));
    // The loss uses the ticket up: claiming a win with the same id afterwards gives an empty
    // object, not the earlier bundle as after a win.
    EXPECT_EQ(f.game().Quest_GetRewardsTournament(id, wonFight()), json::object());
    EXPECT_NE(f.game().Player_GetAreaStats("area_aa"), 2);
}

TEST(QuestMode, WinningTheLastAreaStartsTheNextRoundAndPastItsListTheMultiplierGoesOn) {
    QuestModeFixture f;
    auto& g = f.game();
    // The player starts in round 1, so two steps lead to round 3. The progress set below leaves
    // area_bb's tournament as the last thing to win in that round.
    f.player().IncrementQuestRound();
    f.player().IncrementQuestRound();
    ASSERT_EQ(f.player().GetQuestRounds(), 3);
    f.player().UpdateAreaProgress("area_aa", 2);
    f.player().UpdateAreaProgress("area_bb", 1);
    f.refill();
    const auto in = g.Quest_CheckInTournament("area_bb");
    ASSERT_EQ(in.status, "ok");
    const auto id = (*in.record)["ticket_id"];
    EXPECT_EQ(g.Quest_GetRewardsTournament(id, wonFight())["dollar"], 10) << "one id: its multiplier stays";
    // area_bb has no next area, so the check-out closes the round: the trophy for round 3 is
    // given, area_aa is open again at 0 and area_bb has no progress at all. The trophy for round 1
    // stays at 0, as this test skipped that round without playing it.
    g.Quest_CheckOutTournament(id, wonFight());
    EXPECT_EQ(f.got("ach_quest3Round"), 1);
    EXPECT_EQ(f.got("ach_quest1Round"), 0);
    EXPECT_EQ(f.player().GetQuestRounds(), 4);
    EXPECT_EQ(g.Player_GetAreaStats("area_aa"), 0);
    EXPECT_FALSE(g.Player_GetAreaStats("area_bb"));

    // Round 4 of three ids: the third's multiplier plus the step from the second.
    const auto info = g.Quest_GetTournamentInfo("area_aa");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["id"], "tou_aa_03");
    // The multipliers are 0.5, 2 and 3, so round 4 gives 3 + (3 - 2) = 4, and the bonus 300 x 4
    // and 21 x 4. The id stays that of the last tournament in the list.
    EXPECT_EQ((*info)["tournament_multiplier"], 4);
    EXPECT_EQ((*info)["a_comp_bonus"][0], json({{"dollar", 1200}, {"EXP", 84}}));
}

// ---- random encounters ----

TEST(RandomEncounter, TheTableOfTheRoundGivesAnNpcByItsWeightAndTheRestNoEncounter) {
    QuestModeFixture f;
    auto& g = f.game();
    // An area that is not known is an error, while a known area without a table is just no
    // encounter, with the text "false" as its status.
    EXPECT_EQ(g.Quest_RandomEncounter("area_zz").status, "invalid_parameters");
    EXPECT_EQ(g.Quest_RandomEncounter("area_bb").status, "false") << "no table";
    std::map<std::string, int> seen;
    const int draws = 2000;
    for (int i = 0; i < draws; ++i) {
        const auto r = g.Quest_RandomEncounter("area_aa");
        // Counts by the character's name when there is an encounter and by the status when there
        // is none, so the misses land under "false".
        ++seen[r.status == "ok" ? r.record->value("name", std::string("?")) : r.status];
    }
    // Weights 0.25 and 0.35: no encounter four times in ten.
    const auto name = [&](const char* id) {
        return f.model().quest().GetEntounterCharacterInfo(id)->value("name", std::string());
    };
    // With 2000 draws the expected counts are 800, 500 and 700. Their standard deviation is about
    // 19 to 22, so a margin of 90 is more than four of them and chance alone hardly ever fails the
    // test.
    EXPECT_NEAR(seen["false"], 0.4 * draws, 90);
    EXPECT_NEAR(seen[name("enc_00000001")], 0.25 * draws, 90);
    EXPECT_NEAR(seen[name("enc_00000002")], 0.35 * draws, 90);
    // From round 2 a list of tables adds up per NPC: 0.5 + 0.5 is always an encounter.
    f.player().IncrementQuestRound();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(g.Quest_RandomEncounter("area_aa").status, "ok");
}

TEST(RandomEncounter, ABattlePaysItsBattlePointsAndBooksTheNpcsRewardOrOnlyTheLoss) {
    QuestModeFixture f;
    auto& g = f.game();
    // Set here so that the finishing bonus below can be worked out from this number.
    f.values()["FinishBonusMultiplier"] = 0.5;
    // A copy: cost and reward are changed for this test without touching the character table. The
    // check-in takes the character as an argument, so the changes count.
    json npc = *f.model().quest().GetEntounterCharacterInfo("enc_00000001");
    npc["cost"] = {{"battlePoint", 2}};
    npc["reward"] = {{"expForPlayer", 9}, {"dollar", 101}, {"gold", 2}, {"rageDrink", 1}};
    f.refill();
    ASSERT_TRUE(f.player().UpdateBattlePoint(-static_cast<std::int64_t>(f.record().battlePoint.val) + 1));
    EXPECT_EQ(g.RandomEncounter_CheckIntoBattle("Random Encounter", npc),
              (game::CheckIn{"not_enough_battlepoint", -1}));
    // A refused check-in takes nothing and gives -1 in place of a ticket.
    EXPECT_EQ(f.record().battlePoint.val, 1);

    f.refill();
    const double points = f.record().battlePoint.val;
    const auto in = g.RandomEncounter_CheckIntoBattle("Random Encounter", npc);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(f.record().battlePoint.val, points - 2);
    const auto gold = g.GetGoldBalance().free;
    const auto bundle = g.RandomEncounter_GetRewards(
        in.ticketId, wonFight({{"finishBlow", true}, {"bonusDollar", 1.5}, {"bonusExp", 2}}));
    ASSERT_TRUE(bundle);
    // The finishing bonus is on the experience before the bonus doubles it.
    EXPECT_EQ((*bundle)["rageFinishBonus"], 4);
    EXPECT_EQ((*bundle)["expForPlayer"], 18);
    EXPECT_EQ((*bundle)["dollar"], 151);
    // The name given at check-in becomes the key of the battle type, so the caller decides what
    // the fight is counted as.
    EXPECT_EQ((*bundle)["win"]["battletype"], json({{"Random Encounter", 1}}));
    EXPECT_EQ((*bundle)["win"]["opponent"], npc["uid"]);
    EXPECT_EQ(g.GetGoldBalance().free, gold + 2);
    // The first result stands: this second one has no bonuses, yet the bundle is the one booked
    // before.
    EXPECT_EQ(g.RandomEncounter_GetRewards(in.ticketId, wonFight()), bundle) << "booked once";
    EXPECT_EQ(g.GetGoldBalance().free, gold + 2);
    EXPECT_FALSE(g.RandomEncounter_GetRewards(in.ticketId + 1, wonFight()));

    // A mini boss lost: the loss alone.
    const auto boss = g.RandomEncounter_CheckIntoBattle("Mini Boss", npc);
    const auto dollars = f.record().dollar;
    const auto loss = g.RandomEncounter_GetRewards(boss.ticketId, wonFight({{"win", false}}));
    ASSERT_TRUE(loss);
    EXPECT_EQ(loss->size(), 1u) << *loss;
    EXPECT_EQ((*loss)["lose"]["battletype"], json({{"Mini Boss", 1}}));
    EXPECT_EQ(f.record().dollar, dollars);

    // Tips only after a lost fight, by the quest chance.
    f.values()["TipsChanceQuest"] = 1;
    // With a chance of 1 a tip would be certain, so it is the win that keeps it away. With a
    // chance of 0, below, even a loss gives none.
    EXPECT_FALSE(g.RandomEncounter_GetTips(wonFight()));
    EXPECT_FALSE(g.Quest_GetTips(wonFight()));
    EXPECT_TRUE(g.Quest_GetTips(wonFight({{"win", false}})));
    f.values()["TipsChanceQuest"] = 0;
    EXPECT_FALSE(g.RandomEncounter_GetTips(wonFight({{"win", false}})));
}

} // namespace
