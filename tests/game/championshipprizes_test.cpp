/*
 * Follows one championship through the game facade, from the entry fee to the booked prize, and
 * then checks on its own how score and rank choose the prizes. The fixture puts a single one-hour
 * series on the loopback server, so the player's rank is known in advance. After the join, a
 * periodic tick notices the end, fetches the final result and queues a prize package. Taking the
 * package builds the prizes, but money and items reach the player only when its callbacks are run.
 */
#include "gamefixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gametest::FacadeFixture;
using nlohmann::json;

// A championship of series 3 on the loopback server, every hour, which no bot joins: whoever joins is first.
gameserver::ChampionshipSeries cupOfSeries3() {
    // The prize rows stand out of order: the points go 100, 300, 200, and the row for rank 1 comes
    // after the one for ranks 2 to 9. Taking the first or the last row would therefore pick a
    // wrong prize. Apprentices hang on the 200 point row and on the row for rank 1.
    return {.series = 3,
            .name = "Test Cup",
            .cdnIcon = "league_3.png",
            .durationMin = 60,
            .minLevel = 1,
            .skills = {"Boxing"},
            .physicals = {"Stamina"},
            .entryFee = {{"dollar", 200}, {"gold", 1}},
            .battlePoint = 1,
            .prize = {{"rank",
                       {{{"rank_min", 2}, {"rank_max", 9}, {"gold", 1}},
                        {{"rank_min", 1},
                         {"rank_max", 1},
                         {"gold", 5},
                         {"apprenticeID", "7002"},
                         {"glove", {{"rarerity", "Rare"}, {"base_bonus", {{"Boxing", 5}}}}}}}},
                      {"point",
                       {{{"point", 100}, {"dollar", 1}},
                        {{"point", 300}, {"dollar", 3}},
                        {{"point", 200}, {"spiritDrink", 1}, {"apprenticeID", "7001"}}}}}};
}

// The minimum of a fighter for the server's pool. The prize rows name apprentices by uid, and the
// server can describe them only if such a fighter has been uploaded.
json fighter(const std::string& uid) {
    return {{"uid", uid},
            {"name", "Prize " + uid},
            {"_level", 5},
            {"team", {{{"id", "pc_box"}, {"equippedAccessories", json::array()}}}},
            {"fightingSkills", {{"self", {{"Boxing", 40}}}}},
            {"physicalData", {{"self", {{"Stamina", 300}}}}}};
}

struct ChampionshipFixture : FacadeFixture {
    ChampionshipFixture() {
        // The board is registered with this one series, which is why the list has exactly one
        // entry.
        gameserver::registerBoard(*net.server,
                                  std::make_shared<gameserver::ChampionshipBoard>(
                                      net.pool, std::vector<gameserver::ChampionshipSeries>{cupOfSeries3()}));
        net.pool->upload("7001", fighter("7001"));
        net.pool->upload("7002", fighter("7002"));
        installShippedAccessories();
        player().LockSavingToHDD(0);
    }
    // Returns a copy of the only championship, or null after a failed check, so a broken list
    // shows up as a test failure here and not as an access past its end.
    json cup() {
        std::optional<json> list;
        game().Player_Championship_GetList([&](const std::optional<json>& l) { list = l; });
        EXPECT_TRUE(settle());
        EXPECT_TRUE(list && list->size() == 1u);
        return list && !list->empty() ? (*list)[0] : json();
    }
    // Empties both balances first and then books the wanted amounts, so the result does not depend
    // on earlier steps. Gold is held in two parts, and both have to be taken out to reach 0.
    void setMoney(std::int64_t dollars, std::int64_t gold) {
        player().UpdateDollar(0, record().dollar);
        player().UpdateDollar(dollars, 0);
        player().UpdateGold(-(record().gold + record().gold_real));
        if (gold > 0) player().UpdateGold(gold, "test");
    }
};

TEST(Championships, FromJoiningToThePaidPrizeWithTheSeriesTrophy) {
    ChampionshipFixture f;
    auto& g = f.game();
    const json cup = f.cup();
    const std::int64_t id = cup["id"];
    ASSERT_EQ(id / 10'000'000, 3);
    // The row sent in held only an apprentice id; the list carries the fighter's data in its
    // place.
    ASSERT_EQ(cup["prize"]["point"][2]["apprentice"]["uid"], "7001");
    std::vector<int> answers;
    auto keep = [&](int code) { answers.push_back(code); };

    // Short of the fee: the shortfall, and nothing is sent.
    f.setMoney(150, 0);
    // Both dollars and gold are short here, and the dollars are reported first: 200 asked, 150
    // held, 50 missing.
    auto status = g.Championship_Join(cup, keep);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, "No enough dollar");
    EXPECT_EQ(status->amount, 50);
    f.setMoney(250, 0);
    status = g.Championship_Join(cup, keep);
    EXPECT_EQ(status->status, "No enough gold");
    EXPECT_EQ(status->amount, 1);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.net.count("chUpdateScore"), 0u);

    // Spent before the server accepts: the entry is refused when it falls due.
    f.setMoney(250, 1);
    // OK only means that the request is on its way. The money is checked again when the server has
    // answered, and by then 150 dollars no longer cover 200, so the callback gets -2 and neither
    // currency is charged.
    EXPECT_EQ(g.Championship_Join(cup, keep)->status, "OK");
    f.player().UpdateDollar(0, 100);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(answers, std::vector<int>{-2});
    EXPECT_EQ(g.Player_GetChampionshipStats(id), "notJoined");
    EXPECT_EQ(f.record().dollar, 150);
    EXPECT_EQ(g.GetGoldBalance().free, 1);

    // Paid after the accept; a second join calls back at once and charges nothing.
    f.setMoney(250, 1);
    EXPECT_EQ(g.Championship_Join(cup, keep)->status, "OK");
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(answers, (std::vector<int>{-2, 0}));
    EXPECT_EQ(g.Player_GetChampionshipStats(id), "joined");
    EXPECT_EQ(f.record().dollar, 50);
    EXPECT_EQ(g.GetReceiptsOfGold()[0]["name"], "championship_entry");
    // An empty status marks a championship already joined. The callback has run by the time the
    // call returns, so no settle comes before the next check.
    EXPECT_FALSE(g.Championship_Join(cup, keep));
    EXPECT_EQ(answers, (std::vector<int>{-2, 0, 0}));
    EXPECT_EQ(f.record().dollar, 50);

    // The opponent list of the championship opens it for the point rules.
    f.gg().matchmaking = json::object();
    g.Matchmaking_GetOpponentList({{"battleType", "LG"}, {"championshipID", id}, {"filterIndex", 0}},
                                  [](const auto&) {});
    // The championship is set before the reply arrives, so this is checked ahead of the settle.
    EXPECT_EQ(f.gg().matchmaking["championshipInfo"]["id"], id);
    ASSERT_TRUE(f.settle());

    // The player's record and the server each hold a score of their own, so both are told.
    f.player().SetChampionshipScore(id, 250);
    f.model().championship().PostBattleResult(id, 250);
    ASSERT_TRUE(f.settle());

    // The 15-second tick finds the ended championship; a failed final result is asked for again.
    int announced = 0;
    auto heard = f.net.app.game->platform().events().subscribe("game_chapionship_prizes",
                                                               [&](const json&) { ++announced; });
    // One request is tried three times before it is given up, so three faults use up exactly the
    // first tick. The championship must then stay joined, since a finished state without a result
    // would lose the prize; the tick 15 s later succeeds.
    f.net.server->addFault(
        {.fault = gameserver::Fault::ServerError, .times = 3, .command = "chGetRankAndScores"});
    const std::int64_t expire = f.player().GetChampionshipInfo()["3"]["expire"];
    // The end is 60 s past before a championship counts as expired, so 61 s is the first moment at
    // which the tick may act.
    f.net.advanceSeconds(static_cast<double>(expire - f.net.now() + 61));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.net.count("chGetRankAndScores"), 3u);
    EXPECT_EQ(g.Player_GetChampionshipStats(id), "joined");
    EXPECT_FALSE(g.dequeueFinishedChampionship());
    f.net.advanceSeconds(15);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(g.Player_GetChampionshipStats(id), "finished");
    EXPECT_EQ(announced, 1);

    // The package: the score's dollars, the 200 row, the rank row with its glove; the apprentices apart.
    f.gg().random.seed(5);
    // A plain glove from the same seed serves as the yardstick. The generator is seeded again
    // right before the package is taken, so both gloves draw the same numbers and differ only by
    // the bonus of 5. Any random draw put in between would break the comparison.
    const auto plain = g.Accessory_Create("pc_box", "rare_gloves", std::nullopt, "rare");
    ASSERT_TRUE(plain);
    f.gg().random.seed(5);
    auto package = g.dequeueFinishedChampionship();
    ASSERT_TRUE(package);
    EXPECT_EQ(package->info["rank"], 1);
    EXPECT_EQ(package->info["score"], 250);
    ASSERT_EQ(package->prizes.size(), 3u);
    // The score pays 10 + 10 * 250 = 2510 dollars. A score of 250 also reaches the point rows of
    // 100 and 200, and only the higher one is given.
    EXPECT_EQ(package->prizes[0], json({{"dollar", 2510}}));
    EXPECT_EQ(package->prizes[1]["type"], "point");
    EXPECT_EQ(package->prizes[1]["spiritDrink"], 1);
    EXPECT_EQ(package->prizes[2]["type"], "rank");
    const json glove = package->prizes[2]["glove"];
    EXPECT_EQ(glove["id"], "rare_gloves");
    EXPECT_EQ(glove["suffix"], "*");
    EXPECT_EQ(glove["booster"]["Boxing"], (*plain)["booster"]["Boxing"].get<double>() + 5);
    ASSERT_EQ(package->apprentices.size(), 2u);
    EXPECT_EQ(package->apprentices[0]["uid"], "7001");
    EXPECT_FALSE(package->prizes[1].contains("apprentice"));
    // Rank 1 in series 3 earns this trophy while the package is being made, before anything is
    // booked.
    EXPECT_EQ(f.record().achievements.getInfo("tro_47")->got, 1);
    EXPECT_EQ(f.record().achievements.getInfo("tro_46")->got, 0);

    // Booked when the result is closed, once; only the first apprentice comes.
    const auto dollars = f.record().dollar;
    const auto gold = g.GetGoldBalance().free;
    const auto drinks = f.record().spiritDrink;
    package->processed();
    package->processed();
    EXPECT_EQ(f.record().dollar, dollars + 2510);
    EXPECT_EQ(g.GetGoldBalance().free, gold + 5);
    EXPECT_EQ(f.record().spiritDrink, drinks + 1);
    EXPECT_EQ(g.Player_GetSpareGloves().size(), 1u);
    EXPECT_EQ(g.Player_GetChampionshipStats(id), "awarded");
    const json earned = f.player().GetChampionshipInfo()["3"]["earned"];
    // The earnings hold what was booked, without the type of the rows and without the apprentices.
    EXPECT_EQ(earned, json({{"dollar", 2510}, {"spiritDrink", 1}, {"gold", 5}, {"glove", 1}}));
    package->processApprentice();
    // Apprentices have a callback of their own, and the one from the point row stands first in the
    // package.
    EXPECT_TRUE(g.Player_isApprentice("7001"));
    EXPECT_FALSE(g.Player_isApprentice("7002"));
    EXPECT_FALSE(g.dequeueFinishedChampionship());

    // Awarded, it is not queued again.
    f.net.advanceSeconds(15);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(announced, 1);
}

TEST(Championships, PrizesFollowTheScoreAndTheRank) {
    ChampionshipFixture f;
    const json rows = cupOfSeries3().prize;
    struct Case {
        std::int64_t score, rank;
        json pointRow; // the `point` of the point row given, or null for none
        bool rankRow;
    };
    // A score of 0 gets no rank row even at rank 2, while 99 at the same rank does. At 250 the row
    // of 200 is chosen although 300 stands before it in the list.
    for (const Case& c : std::vector<Case>{
             {0, 2, json(), false}, // the score's 10 dollars only
             {99, 2, json(), true}, // no point row reached
             {250, 3, 200, true},   // rows of 100, 300 and 200: the highest reached
             {300, 10, 300, false}, // no rank row for 10
         }) {
        json championship = {{"id", 30000001}, {"score", c.score}, {"rank", c.rank}, {"prize", rows}};
        const json prizes = f.game().CalcChampionshipPrizes(championship);
        EXPECT_EQ(prizes[0], json({{"dollar", 10 + 10 * c.score}})) << c.score;
        // The dollars are always the first prize, and each row given adds one: 250 points at rank
        // 3 make 1 + 1 + 1 = 3.
        EXPECT_EQ(prizes.size(), 1u + !c.pointRow.is_null() + c.rankRow) << c.score;
        if (!c.pointRow.is_null()) {
            EXPECT_EQ(prizes[1]["point"], c.pointRow) << c.score;
        }
        if (c.rankRow) {
            EXPECT_EQ(prizes.back()["type"], "rank") << c.score;
        }
    }
    // A point row of 0 is reached by a score of 0; never a rank row or the trophy.
    json zero = {{"id", 30000001},
                 {"score", 0},
                 {"rank", 1},
                 {"prize", {{"point", {{{"point", 0}, {"gold", 1}}}}, {"rank", rows["rank"]}}}};
    // The 10 dollars and the point row of 0. Being first without any points brings neither the
    // rank row nor the trophy.
    EXPECT_EQ(f.game().CalcChampionshipPrizes(zero).size(), 2u);
    EXPECT_EQ(f.record().achievements.getInfo("tro_47")->got, 0);
    // A rarity that is unknown or missing gives no glove at all, so callers have to expect an
    // empty result.
    EXPECT_FALSE(f.game().createGloveForChampionship({{"rarerity", "golden"}}));
    EXPECT_FALSE(f.game().createGloveForChampionship({{"base_bonus", {{"Boxing", 5}}}}));
}

} // namespace
