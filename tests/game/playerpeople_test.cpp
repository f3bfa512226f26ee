/*
 * Runs one player through hiring, scouting and bribing apprentices, rivals, wins and losses,
 * friends, trophies and review prompts. Each test makes its own PlayerFixture and fills the
 * session file, item files, tables and fakes before started() hands over the player, because that
 * is the state the player begins with. The test then calls the player and reads the outcome back
 * from record() or from what the fakes collected, such as awards and news. State changed in the
 * session file after started() needs an explicit LoadPlayerFromHDD() to be seen.
 */
#include "game/player.h"
#include "playerfixture.h"

#include <gtest/gtest.h>

using gametest::PlayerFixture;
using nlohmann::json;

namespace {

// A null battleType leaves the field as a new ApprenticeRecord has it. The tests use that
// difference: the "u1" row without a type yields no award, while the "SC" rows each yield one.
game::ApprenticeRecord apprentice(const std::string& uid, std::int64_t price,
                                  const char* battleType = nullptr) {
    game::ApprenticeRecord a;
    a.uid = uid;
    a.name = "Joe";
    a.sellingPrice = price;
    a.upkeep = 30;
    if (battleType) a.battleType = battleType;
    return a;
}

} // namespace

TEST(PlayerPeople, ApprenticesComeWithUpkeepAndGoForTheirStoredPriceOnce) {
    PlayerFixture f;
    f.sessionFile() = {{"dollar", 1000}};
    f.storage.files[f.file("rankitem_")] = {{"box_003", 1}}; // rank 2: five apprentice slots
    auto& p = f.started();
    // The fake reports its upkeep total as set by hand, so the test sets it before each change: 30
    // ahead of the add and 0 ahead of the removal, which are the expenditures expected afterwards.
    f.apprentices.currentUpkeep = 30;
    p.AddApprentice(apprentice("u1", 300));
    EXPECT_TRUE(p.isApprentice("u1"));
    EXPECT_EQ(p.record().expenditure, 30);
    EXPECT_EQ(f.apprentices.budget, 1000);
    EXPECT_TRUE(f.fakeRequests.awards.empty());

    // The list's stored price is paid, not the one the caller hands in, and only while it is there.
    f.apprentices.currentUpkeep = 0;
    // 1000 + 300 = 1300. Had the caller's price counted, the balance would be 100999. The second
    // removal finds no row, returns false and leaves 1300.
    EXPECT_TRUE(p.RemoveApprentice(apprentice("u1", 99999)));
    EXPECT_EQ(p.record().dollar, 1300);
    EXPECT_EQ(p.record().expenditure, 0);
    EXPECT_FALSE(p.RemoveApprentice(apprentice("u1", 300)));
    EXPECT_EQ(p.record().dollar, 1300);

    // "u1" is gone by now, so a list size of 1 means the bribed apprentice alone was added.
    p.BribeApprentice(apprentice("7", 100));
    EXPECT_EQ(p.record().bribedApprentice, 1);
    EXPECT_TRUE(p.isApprentice(7)); // ids arrive as text or as numbers
    EXPECT_EQ(p.GetApprenticeList().size(), 1u);
}

TEST(PlayerPeople, AScoutedApprenticePaysTheScoutedPlayerEvenWhenRefused) {
    PlayerFixture f;
    auto& p = f.started();
    p._SetMember({{"team", {{{"id", "ken"}}}},
                  {"fightingSkills", {{"self", {{"Boxing", 100}}}}},
                  {"physicalData", {{"self", json::object()}}}});
    ASSERT_EQ(p.record()._FPI, 100);
    // The loop below relies on this limit: with 3 slots, four adds overflow by exactly one.
    ASSERT_EQ(p.record()._nMaxApprentices, 3);
    for (int i = 0; i < 4; ++i)
        p.AddApprentice(apprentice("s" + std::to_string(i), 10, "SC"));
    EXPECT_EQ(p.GetApprenticeList().size(), 3u); // the fourth was refused
    // Four awards for three accepted apprentices: the payment does not depend on whether there was
    // a free slot. The last one goes to "s3", the refused apprentice, with that row's price of 10.
    ASSERT_EQ(f.fakeRequests.awards.size(), 4u);
    EXPECT_EQ(f.fakeRequests.awards.back(), (std::pair<std::string, json>{"s3", {{"dollar", 10}}}));
}

TEST(PlayerPeople, TheGoldReserveForTheFirstBribeIsGivenOnce) {
    PlayerFixture f;
    auto& p = f.started();
    p.AddGoldReserveForBribe();
    // If the second call gave gold again, the free balance would be 2.
    p.AddGoldReserveForBribe();
    EXPECT_EQ(p.GetBalanceOfGold().free, 1);
    EXPECT_EQ(p.record().GoldReserve["Bribe"], 0);
    EXPECT_EQ(p.GetReceiptsOfGold()[0]["name"], "Tutorial");
}

TEST(PlayerPeople, ATrialApprenticeLendsItsShareWithTheSpareGloves) {
    PlayerFixture f;
    f.storage.files[f.file("inventory_")] = {
        {{"id", "g"}, {"identifier", "g1"}, {"rarity", "rare"}, {"booster", {{"Boxing", 100}}}}};
    f.sessionFile() = {{"name", "Ken"}};
    auto& p = f.started();
    f.apprentices.trial.apprentices = {apprentice("u9", 10)};
    f.apprentices.trial._fightingSkills = game::StatValues{{"Boxing", 5}, {"Karate", 2}};
    const auto test = p.TestApprentice(apprentice("u9", 10));
    // The trial's own Boxing of 5 gains 15 from the spare glove, whose booster is Boxing 100. The
    // glove has no Karate, so that stays 2, and fpi is the sum 20 + 2 = 22.
    EXPECT_EQ(test.fightingSkills.apprentice.at("Boxing"), 5 + 15);
    EXPECT_EQ(test.fightingSkills.apprentice.at("Karate"), 2);
    EXPECT_EQ(test.fpi, 22);
    EXPECT_EQ(p.record()._FPI, 0); // the real fighter is not touched
}

TEST(PlayerPeople, RivalsUpToTheirLimit) {
    PlayerFixture f;
    auto& p = f.started();
    p.UpdatePlayerEverySec(f.clock.now); // the record takes the user id
    // The player's own id is refused with -3. The tick above has to come first, since the record
    // has no id to compare with until then.
    EXPECT_EQ(p.AddRival("tst_device"), -3);
    for (int i = 1; i <= 16; ++i)
        ASSERT_EQ(p.AddRival("r" + std::to_string(i)), 0);
    EXPECT_EQ(p.AddRival("r17"), -2);
    // The list is full here, yet a known rival gets -1 and not the -2 of a full list, so the
    // duplicate answer takes precedence. Positions count from 1: "r3", added third, has index 3.
    EXPECT_EQ(p.AddRival("r3"), -1);
    EXPECT_EQ(p.GetRivalIndex("r3"), 3);
    EXPECT_EQ(p.RemoveRival("r3"), 0);
    EXPECT_EQ(p.RemoveRival("r3"), -1);
    EXPECT_FALSE(p.GetRivalIndex("r3"));
    EXPECT_EQ(p.GetRivalCount(), (std::pair<std::int64_t, std::int64_t>{15, 16}));
    EXPECT_EQ(p.GetMatchmakingFilter()["rivals"].size(), 15u);
}

TEST(PlayerPeople, WinsAndLossesCountByBattleType) {
    PlayerFixture f;
    auto& p = f.started();
    const auto at = f.clock.now;
    // The number beside the battle type is the amount added, so TN with 2 gives two wins in one
    // call.
    p.UpdateWins({{"battletype", {{"SF", 1}}}, {"opponent", "a"}, {"time", at}});
    p.UpdateWins({{"battletype", {{"TN", 2}}}, {"opponent", "b"}, {"time", at}});
    p.UpdateWins({{"battletype", {{"News", 1}}}, {"opponent", "a"}, {"time", at}});
    p.UpdateLoses({{"battletype", {{"SP", 1}}}, {"opponent", "c"}, {"time", at}});
    p.UpdateLoses({{"battletype", {{"SF", 1}}}, {"opponent", "a"}, {"time", at}});
    const json& winlose = p.record().winlose;
    EXPECT_EQ(winlose["SF"], (json{{"win", 1}, {"lose", 1}}));
    EXPECT_EQ(winlose["TN"], (json{{"win", 2}, {"lose", 0}}));
    EXPECT_EQ(winlose["SP"], (json{{"win", 0}, {"lose", 1}}));
    // "a" was beaten in SF and in News, which makes 2, and the later SF loss takes nothing off.
    // The TN wins over "b" do not count as beats.
    EXPECT_EQ(p.GetBeatCount("a"), 2);
    EXPECT_EQ(p.GetBeatCount("b"), 0);
    EXPECT_EQ(p.record().sparringHistory.check("c"), 1);

    // Sparring with one partner is limited until the daily reset.
    ASSERT_EQ(f.gameValues["maximumNumberOfSparringWithSamePlayer"], 3);
    // The earlier SP loss already counts for "c", as wins and losses share one sparring history.
    // After this second call sparring is still open, the third closes it and the reset opens it
    // again.
    p.UpdateWins({{"battletype", {{"SP", 2}}}, {"opponent", "c"}, {"time", at}});
    EXPECT_TRUE(p.IsAbleToSpar("c"));
    p.UpdateWins({{"battletype", {{"SP", 1}}}, {"opponent", "c"}, {"time", at}});
    EXPECT_FALSE(p.IsAbleToSparToThisPlayer("c"));
    p.ResetSparringCount();
    EXPECT_TRUE(p.IsAbleToSpar("c"));

    p.UpdateAudience(300);
    // A smaller audience does not lower the stored maximum.
    p.UpdateAudience(100);
    EXPECT_EQ(p.GetMaxAudience(), 300);
    for (int i = 0; i < 3; ++i)
        p.UpdateNoCriticalCount(false);
    EXPECT_EQ(p.record().NoCriticalInARow, 3);
    // Each false lengthens the run by one; a single true sets it back to 0.
    p.UpdateNoCriticalCount(true);
    EXPECT_EQ(p.record().NoCriticalInARow, 0);
}

TEST(PlayerPeople, FriendsWithinTheirSlotsAndTheSparringBonus) {
    PlayerFixture f;
    // The two values land in different groups: "f1" with 2 is counted as an active friend, "v1"
    // with 4 falls under the VIP limit.
    f.friends.stats = {{"f1", {{"stats", 2}}}, {"v1", {{"stats", 4}}}};
    f.storage.files[f.file("rankitem_")] = {{"box_003", 1}};
    auto& p = f.started();
    EXPECT_EQ(p.GetNumActiveFriends(), 1);
    EXPECT_FALSE(p.GetNumActiveFriends(0)); // the rank table gives no friend slots
    EXPECT_TRUE(p.GetNumActiveVIPs(15));
    EXPECT_FALSE(p.GetNumActiveVIPs(16));
    // With no friend slots at this rank, "f2" is refused with -2, while "v2" with 4 goes into the
    // VIP slots, is accepted and can be sparred with at once.
    EXPECT_EQ(p.UpdateFriendList("f2", 1), -2);
    EXPECT_EQ(p.UpdateFriendList("v2", 4), 0);
    EXPECT_TRUE(p.CanSparWith("v2"));

    // 5 % of the level's span of 15, at least 5; half of it for a loss.
    EXPECT_EQ(p.GetExpBonusForSparring(true), 5);
    f.sessionFile() = {{"exp", f.growth.GetBaseExpFromLevel(100)}};
    p.LoadPlayerFromHDD();
    const std::int64_t span = f.growth.GetParams(100)->dExp;
    EXPECT_EQ(p.GetExpBonusForSparring(true), span / 20);
    EXPECT_EQ(p.GetExpBonusForSparring(false), span / 20 / 2);
}

TEST(PlayerPeople, TrophiesAreReceivedByHandAndReviewMomentsAnswerOnce) {
    PlayerFixture f;
    // "tro_01" has a max of 2, so it becomes receivable at the second unlock and then waits for
    // ReceiveAchievement. "tro_02" has no max and receives itself on its first unlock.
    f.tables.trophyServer = {{"tro_01", {{"max", 2}, {"WhenReceived", "notify"}}},
                             {"tro_02", {{"WhenAchieved", "receive"}, {"WhenReceived", "queueMode"}}}};
    f.tables.reviewServer = {{"rev_01",
                              {{"condition", {{{{"operator", ">="}, {"operand", {"level", 2}}}}}},
                               {"WhenAchieved", "receive"},
                               {"WhenReceived", "review"}}}};
    f.sessionFile() = {{"fb_id", "fb77"}};
    f.fakeRequests.fbAnswer = true;
    // The news sent on receiving "tro_01" takes its "who" and "icon" from this profile, and its
    // recipients from the friend list below.
    f.fakeRequests.me = json{{"fbData", {{"fbname", "Ken"}, {"remotePic", {{"url", "http://pic/ken"}}}}}};
    f.fbFriend.friends = {{{"uid", "pal"}, {"_FPI", 9}}};
    auto& p = f.started();

    p.UnlockAchievement("tro_01");
    EXPECT_FALSE(p.CheckNewAchievement());
    EXPECT_FALSE(p.ReceiveAchievement("tro_01"));
    p.UnlockAchievement("tro_01");
    EXPECT_TRUE(p.CheckNewAchievement());
    EXPECT_EQ(p.GetAchievementStatus("tro_01"), (json{{"receivable", true}, {"received", false}}));
    const auto row = p.ReceiveAchievement("tro_01");
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)["received"], true);
    ASSERT_EQ(f.fakeRequests.news.size(), 1u);
    EXPECT_EQ(f.fakeRequests.news[0].first, (std::vector<std::string>{"pal"}));
    EXPECT_EQ(f.fakeRequests.news[0].second,
              (json{{"type", "Achievement"}, {"who", "Ken"}, {"icon", "http://pic/ken"}, {"id", "tro_01"}}));
    // Received by hand, a row fills no unlock queue.
    p.UnlockAchievement("tro_02");
    EXPECT_TRUE(p.record().unlockedModeQueue.empty());
    EXPECT_EQ((*p.GetAchievementInfo("tro_02"))["received"], true);
    EXPECT_FALSE(p.GetAchievementInfo("nothing"));

    EXPECT_FALSE(p.isTimeToReview());
    // 15 experience is the whole span of level 1, so the player reaches level 2 and meets the
    // condition of "rev_01". The first question after that uses up the answer.
    p.UpdateExp(15);
    EXPECT_TRUE(p.isTimeToReview());
    EXPECT_FALSE(p.isTimeToReview());
    p.SetReviewStatus({{"status", "done"}});
    EXPECT_EQ(p.GetReviewDone(), "done");
    p.ResetReviewStatus();
    EXPECT_TRUE(p.GetReviewDone().is_null());
}
