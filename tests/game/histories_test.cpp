/*
 * Checks three small records: wins that expire, sparring matches that are counted until a reset,
 * and a list of messages kept in a file. The first two take times as plain arguments and need no
 * clock. The message log works on the fixture's fake storage and loads another user's file when
 * the user id event is dispatched.
 */
#include "game/messagelog.h"
#include "game/sparringhistory.h"
#include "game/winhistory.h"
#include "modelfakes.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

const json kHospitalTuning = {{"HospitalizedDuration", 300}};

TEST(WinHistoryTest, WinsExpireAfterTheHospitalTime) {
    game::WinHistory wins;
    for (std::int64_t t : {1000, 1100, 1200, 1250})
        wins.add("opp", t);
    wins.add("other", 1200);
    EXPECT_EQ(wins.check("opp"), 4);
    EXPECT_EQ(wins.check("nobody"), 0);

    // With a duration of 300 the win of 1000 is kept at 1299, when it is 299 s old, and dropped at
    // 1300, so a win exactly at the limit has expired.
    EXPECT_FALSE(wins.Update(1299, kHospitalTuning));
    EXPECT_EQ(wins.check("opp"), 4);
    // Dropping some wins of an opponent who keeps others is no removal.
    EXPECT_FALSE(wins.Update(1300, kHospitalTuning));
    EXPECT_EQ(wins.check("opp"), 3);
    // At 1500 the wins of 1100 and 1200 go. That leaves opp the one of 1250 and takes the last one
    // of other, hence the true.
    EXPECT_TRUE(wins.Update(1500, kHospitalTuning));
    EXPECT_EQ(wins.check("opp"), 1);
    EXPECT_EQ(wins.check("other"), 0);
    EXPECT_TRUE(wins.Update(1550, kHospitalTuning));
    EXPECT_TRUE(wins.history().empty());
}

TEST(WinHistoryTest, SavedFormSurvivesAReload) {
    game::WinHistory wins;
    wins.add("opp", 1000);
    wins.add("opp", 1010);
    json stored = wins.toJson();
    EXPECT_EQ(stored, (json{{"history", {{"opp", {1000, 1010}}}}}));
    game::WinHistory again;
    again.copyFrom(stored);
    EXPECT_EQ(again.check("opp"), 2);
}

TEST(SparringHistoryTest, ResetClearsEveryFriend) {
    game::SparringHistory spars;
    spars.add("a", 1);
    spars.add("a", 2);
    spars.add("b", 3);
    // Counts friends, not matches: there were three matches with two friends.
    EXPECT_EQ(spars.totalcount(), 2);
    EXPECT_EQ(spars.check("a"), 2);
    spars.reset();
    EXPECT_EQ(spars.totalcount(), 0);
    EXPECT_EQ(spars.check("a"), 0);
}

class MessageLogTest : public ::testing::Test {
protected:
    static constexpr const char* kFile = "messages_tst_device.json";
    gametest::ModelFixture f;
    game::MessageLog log{f.env};

    void addAll(int n) {
        for (int i = 1; i <= n; ++i)
            log.AddMessage("m" + std::to_string(i));
    }
};

TEST_F(MessageLogTest, KeepsTheLastTenDistinctMessages) {
    addAll(11);
    ASSERT_EQ(log.GetMessages().size(), 10u);
    EXPECT_EQ(log.GetMessages().front(), "m2");
    EXPECT_EQ(log.GetMessages().back(), "m11");

    // A known message moves to the end and is not added again, so the list runs m2 to m9, m11, m10
    // and nothing drops off the front.
    log.AddMessage("m10");
    EXPECT_EQ(log.GetMessages().size(), 10u);
    EXPECT_EQ(log.GetMessages().front(), "m2");
    EXPECT_EQ(log.GetMessages().back(), "m10");
    EXPECT_EQ(f.storage.files.at(kFile), json(log.GetMessages()));
}

TEST_F(MessageLogTest, RepeatingTheNewestOrNothingWritesNothing) {
    addAll(2);
    const int writes = f.storage.writes;
    log.AddMessage("m2");
    log.AddMessage(std::nullopt);
    EXPECT_EQ(f.storage.writes, writes);
    EXPECT_EQ(log.GetMessages(), (std::vector<std::string>{"m1", "m2"}));
}

TEST_F(MessageLogTest, ReadsTheUsersFileWhenTheUserIdIsKnown) {
    f.storage.files["messages_other.json"] = {"hello", 5, "gg"};
    f.services.uid = "other";
    f.events.dispatch("rightAfterUIDLoaded");
    // The 5 is skipped, as it is no string, and the rest of the file is still used.
    EXPECT_EQ(log.GetMessages(), (std::vector<std::string>{"hello", "gg"}));
    // A user without a file gets an empty log and does not keep the previous user's messages.
    f.services.uid = "nobody";
    f.events.dispatch("rightAfterUIDLoaded");
    EXPECT_TRUE(log.GetMessages().empty());
}

} // namespace
