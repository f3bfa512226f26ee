// The facade's daily and out-of-battle rewards: the login bonus, trophies, awards, service tickets, and the
// debug and demo entries.
#include "game/login.h"
#include "gamefixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using gametest::FacadeFixture;
using nlohmann::json;

// The debug entries act only while the device reports the simulator, so a test switches this
// before calling them and may switch back midway.
void useSimulator(FacadeFixture& f, bool on = true) {
    f.net.app.game->platform().device().environment =
        on ? platform::Environment::Simulator : platform::Environment::Device;
}

// The subscription's callback holds this object's address, so a Heard must stay where it was
// built. events is declared before sub, so it exists before the first event can arrive and is
// destroyed after the subscription.
struct Heard {
    std::vector<json> events;
    platform::Subscription sub;
    explicit Heard(FacadeFixture& f, const char* name)
        : sub(f.gg().engine.events().subscribe(name, [this](const json& e) { events.push_back(e); })) {}
};

TEST(DailyBonus, ABookedBonusIsAnnouncedLoggedAndFreesTheSparringPartners) {
    FacadeFixture f;
    f.installShippedAccessories();
    auto& g = f.game();
    Heard heard(f, "game_login_bonus");
    // One sparring battle brings the count to 1, so that the later reset to 0 can be seen.
    f.player().UpdateWins({{"battletype", {{"SP", 1}}}, {"opponent", "pal"}});
    ASSERT_EQ(f.record().sparringHistory.totalcount(), 1);

    // Nothing booked: no event, no log, the sparring count stays.
    g.ApplyLoginBonus(std::nullopt);
    // Three forms of nothing are tried: no reward at all, an empty reward, and one converted from
    // an empty bonus list.
    g.ApplyLoginBonus(json::object());
    g.ApplyLoginBonus(game::bonusInfoToReward(json::array(), 0, 4));
    EXPECT_TRUE(heard.events.empty());
    EXPECT_TRUE(f.log.of("daily_bonus").empty());
    EXPECT_EQ(f.record().sparringHistory.totalcount(), 1);

    // Common is the one rarity offered for the glove, which makes the outcome of the roll
    // predictable below.
    const json infos = {{{"reason", "total days"}, {"type", "gold"}, {"amount", 2}, {"days", 3}},
                        {{"reason", "straight days"},
                         {"type", "glove"},
                         {"amount", 1},
                         {"days", 7},
                         {"gloveBonusInfo", {{{"common", 1}}}}}};
    const auto gold = f.record().gold;
    const auto gloves = f.player().GetPurchasedAccessories().size();
    // Straight days come before total days in the arguments: 7 ends up in nDaysInRow and 3 in
    // nDaysPlay.
    g.ApplyLoginBonus(game::bonusInfoToReward(infos, 7, 3));
    EXPECT_EQ(f.record().gold, gold + 2);
    EXPECT_EQ(f.player().GetPurchasedAccessories().size(), gloves + 1) << "the glove rolled and given";
    ASSERT_EQ(heard.events.size(), 1u);
    const json& e = heard.events[0];
    EXPECT_EQ(e["bonusInfo"], infos);
    EXPECT_EQ(e["nDaysInRow"], 7);
    EXPECT_EQ(e["nDaysPlay"], 3);
    // The event carries the rolled accessory in place of the glove entry that asked for it.
    EXPECT_EQ(e["reward"]["accessory"]["rarity"], "common");
    EXPECT_FALSE(e["reward"].contains("glove"));
    EXPECT_EQ(f.record().sparringHistory.totalcount(), 0);
    const auto logged = f.log.of("daily_bonus");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].fields, json({{"int:straight_days", 7}, {"int:total_days", 3}}));
    EXPECT_FALSE(f.log.of("info").empty());
}

// The 15-second tick counts the day on the server time and holds back while pop-ups are suppressed.
TEST(DailyBonus, TheLoginTickGrantsADayOnceAndWaitsWhilePopUpsAreHeld) {
    FacadeFixture f;
    auto& g = f.game();
    Heard heard(f, "game_login_bonus");
    g.LoginTick();
    ASSERT_GT(f.record().login.firstTime, 0) << "the first check";
    // kDay is in seconds and the clock shift in milliseconds, hence the factor of 1000.
    f.net.app.clock->shiftWallClock(game::LoginRecord::kDay * 1000);
    g.suppressPopUp(true);
    g.LoginTick();
    EXPECT_TRUE(heard.events.empty());
    // The held tick must leave the day uncounted, or the bonus would be lost once pop-ups are
    // allowed again.
    EXPECT_EQ(f.record().login.nDaysPlay, 0);
    g.suppressPopUp(false);
    const auto dollars = f.record().dollar;
    // The second tick falls on the same day and must add nothing: one event, and 500 dollars times
    // the level paid a single time.
    g.LoginTick();
    g.LoginTick();
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0]["bonusInfo"][0]["reason"], "straight day");
    EXPECT_EQ(f.record().dollar, dollars + 500 * f.record()._level);
    EXPECT_GT(f.player().dirtyCount(), 0);
}

TEST(Trophies, AReceivedTrophyPaysOnceAndASecondTapIsNoError) {
    FacadeFixture f;
    auto& g = f.game();
    f.player().UnlockAchievement("tro_14");
    auto reward = g.Player_GetAchievementRewardInfo("tro_14");
    ASSERT_TRUE(reward);
    const auto before = f.record().spiritDrink;
    ASSERT_TRUE(g.Player_ReceiveAchievement("tro_14"));
    const auto after = f.record().spiritDrink;
    EXPECT_GT(after, before);
    // True therefore does not mean that something was paid, only that the trophy is received; the
    // unchanged drink count shows that the second call gave nothing. An unknown id returns false.
    EXPECT_TRUE(g.Player_ReceiveAchievement("tro_14")) << "already received";
    EXPECT_EQ(f.record().spiritDrink, after) << "paid once";
    EXPECT_FALSE(g.Player_ReceiveAchievement("no_such_trophy"));
}

TEST(Awards, AnAwardBlockIsCreditedOnceAnHour) {
    FacadeFixture f;
    auto& g = f.game();
    useSimulator(f);
    const std::string me = f.gg().GameServer.getUserID();
    bool sent = false;
    g.Debug_SendAwards(me, 300, [&](bool ok) { sent = ok; });
    g.Debug_SendAwards(me, 200);
    ASSERT_TRUE(f.settle());
    ASSERT_TRUE(sent);
    std::vector<std::optional<json>> answers;
    // Every call appends one answer, with an empty optional standing for no award block, so the
    // two calls can be told apart by index.
    auto redeem = [&] {
        g.CheckAndRedeemAwards([&](const std::optional<json>& a) { answers.push_back(a); });
        f.settle();
    };
    const auto dollars = f.record().dollar;
    redeem();
    redeem();
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ((*answers[0])["dollar"], 500) << "both waiting awards in one block";
    EXPECT_FALSE(answers[1]) << "within the hour, without asking";
    EXPECT_EQ(f.record().dollar, dollars + 500);
    // The second call was answered locally: the server saw a single redeem request, although the
    // callback ran twice.
    EXPECT_EQ(f.net.count("awRedeemAwards"), 1u);

    // Outside the simulator the debug entry sends nothing.
    useSimulator(f, false);
    // An optional tells a callback that never ran from one that reported false. There is no settle
    // before the check, so the refusal has to arrive during the call itself.
    std::optional<bool> refused;
    g.Debug_SendAwards(me, 100, [&](bool ok) { refused = ok; });
    EXPECT_EQ(refused, false);
    EXPECT_EQ(f.net.count("awAddAwards"), 2u);
}

TEST(DebugEntries, WorkInTheSimulatorOnly) {
    FacadeFixture f;
    auto& g = f.game();
    // The same kinds of calls are made first on a plain device, where the record must stay
    // untouched.
    g.Debug_BuyBattleTicket(3);
    g.Debug_PlayerAddStraightDay();
    g.Debug_PlayerFillApprenticesList();
    EXPECT_EQ(f.record().battleTicket, 0);
    EXPECT_EQ(f.record().login.nDaysInRow, 0);
    EXPECT_EQ(f.player().GetNumberOfApprentice(), 0);

    useSimulator(f);
    Heard heard(f, "game_login_bonus");
    g.Debug_BuyBattleTicket(3);
    EXPECT_EQ(f.record().battleTicket, 3);
    g.Debug_PlayerAddStraightDay();
    // Adding a straight day also counts as a play day, so play days go 1, 2, 3 while the straight
    // count stays at 1.
    g.Debug_PlayerAddTotalDay();
    g.Debug_PlayerAddTotalDay();
    EXPECT_EQ(f.record().login.nDaysInRow, 1);
    EXPECT_EQ(f.record().login.nDaysPlay, 3);
    // Straight day 1 pays dollars; play day 2 pays nothing; play day 3 pays its gold.
    ASSERT_EQ(heard.events.size(), 2u);
    EXPECT_EQ(heard.events[1]["bonusInfo"][0]["reason"], "total days");
    g.Player_OpenFirstArea();
    g.Debug_ResetAllQuestProgress();
    g.Debug_PlayerResetQuestRound();
    EXPECT_EQ(f.player().GetQuestRounds(), 1);
    // 100 bots around the player's level, uids 1001 to 1100.
    const std::int64_t level = 9;
    // Sets experience to the base amount of level 9, so the range checked below has a known
    // centre.
    f.player().UpdateExp(f.model().growth().GetBaseExpFromLevel(level));
    ASSERT_EQ(f.record()._level, level);
    std::vector<std::pair<std::int64_t, std::string>> asked;
    // Notes each request and supplies no bot. The filling must go on through all 100 uids even
    // though every answer is empty.
    f.player()._Debug_FillApprenticesList([&](std::int64_t l, const std::string& uid) -> std::optional<json> {
        asked.emplace_back(l, uid);
        return std::nullopt;
    });
    ASSERT_EQ(asked.size(), 100u);
    EXPECT_EQ(asked.front().second, "1001");
    EXPECT_EQ(asked.back().second, "1100");
    for (const auto& [l, uid] : asked) {
        // The halving is integer division: 9 / 2 is 4, so the levels asked for lie between 5 and
        // 13.
        EXPECT_GE(l, level - level / 2);
        EXPECT_LE(l, level + level / 2);
    }
}

// The demo reshapes the record with every write held, and loading the player's files ends it.
TEST(Demo, LeavesThePlayersFilesAsTheyWere) {
    FacadeFixture f;
    auto& g = f.game();
    g.Game_LockSavingToHDD(0);
    // Lets writes that are already due reach the disk, so that they are part of the first snapshot
    // and do not show up later as a change.
    f.frames(2);
    const auto docs = f.net.app.h.dirs().documents;
    // Maps each file name to its full bytes, so a new, removed or altered file makes two snapshots
    // differ. Subfolders are not entered, and files starting with events_ or acctime_ are left out
    // of the comparison.
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(docs))
            if (e.is_regular_file() && e.path().filename().string().rfind("events_", 0) != 0 &&
                e.path().filename().string().rfind("acctime_", 0) != 0) {
                std::ifstream in(e.path(), std::ios::binary);
                files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        return files;
    };
    const auto before = snapshot();
    const auto level = f.record()._level;
    g.Demo_OverwriteMe(json{{"_level", 10}});
    // The record ends at level 15 although 10 was passed in.
    EXPECT_EQ(f.record()._level, 15);
    // Changes three different parts of the record and then runs more frames than the two that
    // suffice for a write at the end of the test.
    f.player().UpdateDollar(1000, 0);
    f.player().AddRankItem("gen_001", 1);
    f.player().UpdateHPDrink(-1);
    f.frames(3);
    EXPECT_EQ(snapshot(), before);

    f.player().LoadPlayerFromHDD();
    EXPECT_EQ(f.record()._level, level);
    EXPECT_LT(f.record().HPDrink, 999) << "the player's own drinks";
    // A single dollar is enough to change the files now, which shows that the equal snapshots
    // above came from the hold and not from a lack of writing.
    f.player().UpdateDollar(1, 0);
    f.frames(2);
    EXPECT_NE(snapshot(), before) << "writes again";
}

} // namespace
