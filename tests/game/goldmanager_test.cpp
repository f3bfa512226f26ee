/*
 * Checks the gold ledger, the shop and the drinks on a running game with a loopback server. A gold
 * change alters the balance in the player's record, adds a line to the history file and queues a
 * usage for the server, and these parts have to agree after failed writes, refused sends and
 * restarts. The game clock moves only when a test moves it, so times and ids can be worked out
 * exactly, and usages that wait for a later time need advanceSeconds.
 */
#include "gamefixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gametest::FacadeFixture;
using nlohmann::json;
using platform::BaseDirectory;

std::string historyFile(FacadeFixture& f) {
    return "gold_" + f.net.uid() + ".history";
}

// A missing file reads as empty text, so a test sees the same for no history and an empty one.
std::string historyText(FacadeFixture& f) {
    return f.net.app.files->read(historyFile(f), BaseDirectory::Documents).value_or("");
}

// Amounts are signed: gains are positive, spending is negative, and free gold stands before bought
// gold.
json entry(const std::string& name, std::int64_t free, std::int64_t real) {
    return {{"name", name}, {"amount_free", free}, {"amount_real", real}};
}

// The history without its times.
json withoutTimes(json history) {
    // The history is taken by value, so removing the times leaves the caller's json as it was.
    for (auto& e : history)
        e.erase("time");
    return history;
}

// Lists what the server has booked for this player, which can differ from what the client still
// has pending.
std::vector<std::string> serverNames(FacadeFixture& f) {
    std::vector<std::string> names;
    for (const auto& usage : f.net.goldUsage->usages(f.net.serverUid()))
        names.push_back(usage["name"]);
    return names;
}

// Runs the game until the queue of usages has gone out (each next one a millisecond after the last answer).
bool drained(FacadeFixture& f) {
    // Each round moves the clock 10 ms, enough for the next usage to become due, and waits for its
    // answer. The limit of 10 rounds ends the loop when a usage keeps being refused, and the last
    // line then answers false.
    for (int i = 0; i < 10 && !f.model().goldLedger().pending().empty(); ++i) {
        f.net.advanceSeconds(0.01);
        if (!f.settle()) return false;
    }
    return f.model().goldLedger().pending().empty();
}

// The player record is written by the save pass of the next frame.
void saved(FacadeFixture& f) {
    // A lock of 0 lets the save pass run in the very next frame, so one frame is enough.
    f.player().LockSavingToHDD(0);
    f.frames(1);
}

TEST(GoldLedger, EveryChangeIsWrittenReadBackNewestFirstAfterARestartAndSentUntilAccepted) {
    FacadeFixture f;
    auto& g = f.game();
    g.Shop_Gold(10, 0, json("receipt"));
    g.UpdateGold(50, "reward_quest");
    // 30 gold with 10 bought and 50 free: the bought gold goes first.
    EXPECT_EQ(g.Shop_SpiritDrink(1, 30), 0);
    // The price of 30 takes the 10 bought gold and 20 of the 50 free, which leaves 30 free and 0
    // bought.
    EXPECT_EQ(g.GetGoldBalance().free, 30);
    EXPECT_EQ(g.GetGoldBalance().real, 0);
    const json expected = json::array(
        {entry("spiritdrink", -20, -10), entry("reward_quest", 50, 0), entry("shop_gold", 0, 10)});
    EXPECT_EQ(withoutTimes(g.GetReceiptsOfGold()), expected);
    const std::string now = std::to_string(f.net.now());
    // The file is in the opposite order to the receipts, oldest line first, each with time,
    // reason, free and bought amount.
    EXPECT_EQ(historyText(f),
              now + ",shop_gold,0,10\n" + now + ",reward_quest,50,0\n" + now + ",spiritdrink,-20,-10\n");
    const game::GoldStats stats = f.model().goldLedger().GetStats();
    EXPECT_EQ(stats.gain_free, 50);
    EXPECT_EQ(stats.gain_real, 10);
    EXPECT_EQ(stats.spent_free, 20);
    EXPECT_EQ(stats.spent_real, 10);
    EXPECT_EQ(stats.balance_free, 30);
    EXPECT_EQ(stats.balance_real, 0);
    EXPECT_EQ(stats.names.at("spiritdrink"), 1);

    // One usage in flight at a time, oldest first; each leaves the queue when the server says "ok".
    ASSERT_TRUE(f.settle());
    ASSERT_TRUE(drained(f));
    EXPECT_EQ(serverNames(f), (std::vector<std::string>{"shop_gold", "reward_quest", "spiritdrink"}));

    // A refused send stays queued, also across a restart, and goes with a later try (each refusal here is
    // the client's send and its two automatic retries).
    f.net.server->addFault({.fault = gameserver::Fault::ServerError, .times = 6, .command = "guAddUsage"});
    g.UpdateGold(-5, "change_name");
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.model().goldLedger().pending().size(), 1u);
    EXPECT_EQ(f.model().goldLedger().pending()[0]["amount_free"], -5);
    f.net.advanceSeconds(10);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.model().goldLedger().pending().size(), 1u) << "the second refusal";
    EXPECT_EQ(serverNames(f).size(), 4u) << "the server took it; only its answer failed";

    // The record has to be on disk before the restart, or the game would come back without the
    // last change.
    saved(f);
    f.restart();
    EXPECT_EQ(f.game().GetGoldBalance().free, 25);
    const json after = withoutTimes(f.game().GetReceiptsOfGold());
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], entry("change_name", -5, 0));
    EXPECT_EQ(after[3], entry("shop_gold", 0, 10));
    // The totals cover the changes from before the restart as well: 20 free gold for the drink and
    // 5 for the name.
    EXPECT_EQ(f.model().goldLedger().GetStats().spent_free, 25);
    ASSERT_EQ(f.model().goldLedger().pending().size(), 1u);
    f.net.advanceSeconds(1);
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(f.model().goldLedger().pending().empty());
    EXPECT_EQ(serverNames(f).size(), 4u) << "sent again, counted once";
    EXPECT_EQ(serverNames(f).back(), "change_name");
}

TEST(GoldLedger, AnAcceptedUsageTakesOnlyItsOwnEntryAndTheCounterOfPidsWrapsAt255) {
    FacadeFixture f;
    // The slow answer keeps the first usage in flight while the others are queued behind it.
    f.net.server->addFault({.fault = gameserver::Fault::Slow,
                            .times = 1,
                            .command = "guAddUsage",
                            .delay = std::chrono::milliseconds(200)});
    f.game().UpdateGold(1, "first");
    f.frames(1); // the first is in flight
    for (int i = 0; i < 255; ++i)
        f.game().UpdateGold(1, "more");
    const json pending = f.model().goldLedger().pending();
    ASSERT_EQ(pending.size(), 256u);
    const std::int64_t time = f.net.now();
    // A pid is the time in seconds times 256 plus a counter. The clock stands still, so all 256
    // changes share the time: the first gets 0, the 255th gets 254, and the 256th gets 0 again.
    // The first and the last therefore have the same pid.
    EXPECT_EQ(pending.back()["pid"], time * 256);
    EXPECT_EQ(pending[1]["pid"], time * 256 + 254);
    EXPECT_EQ(pending[0]["pid"], time * 256) << "the 256th change starts the low part again";
    ASSERT_TRUE(f.settle());
    const json left = f.model().goldLedger().pending();
    // Only the first usage was sent, because settle does not move the clock and the next one is
    // due later. Its acceptance must remove the oldest entry alone and spare the newest, which has
    // the same pid; the oldest one left has counter 1.
    ASSERT_EQ(left.size(), 255u);
    EXPECT_EQ(left.back()["name"], "more");
    EXPECT_EQ(left.back()["pid"], time * 256 + 1);
}

TEST(GoldLedger, ReasonsLoseCommasLineEndsAndControlsAndOddLinesAreSkipped) {
    FacadeFixture f;
    // The time is the first field and the amounts are the last two, so commas in between belong to
    // the reason. The skipped lines have no fields, an amount that is not a number, and one amount
    // too few. The last line has no line end, as after a write that was cut short.
    ASSERT_TRUE(f.net.app.files->write(historyFile(f), BaseDirectory::Documents,
                                       "100,reward_quest,5,0\n"
                                       "101,a note, with a comma,3,0\n"
                                       "not a line\n"
                                       "102,bad,x,1\n"
                                       "103,two,1\n"
                                       "104,last,-1,-2"));
    // This event makes the ledger read the history file again, now with the lines written above.
    f.net.app.game->platform().events().dispatch("rightAfterUIDLoaded");
    EXPECT_EQ(withoutTimes(f.game().GetReceiptsOfGold()),
              json::array(
                  {entry("last", -1, -2), entry("a note, with a comma", 3, 0), entry("reward_quest", 5, 0)}));

    // A server's note as the reason of a gain; the line after one without its line end starts anew.
    f.game().UpdateGold(2, "Sorry, for\r\nthe\tdelay" + std::string(80, 'x'));
    // Without the comma, line end and tab the text has 17 characters, so 47 of the 80 x fit within
    // the limit of 64.
    const std::string reason = "Sorry forthedelay" + std::string(47, 'x');
    EXPECT_EQ(f.game().GetReceiptsOfGold()[0]["name"], reason);
    const std::string text = historyText(f);
    EXPECT_NE(text.find("104,last,-1,-2\n" + std::to_string(f.net.now()) + "," + reason + ",2,0\n"),
              std::string::npos)
        << text;
    // 63 letters and a character of two bytes make 65. A cut at 64 would leave half of that
    // character, so it is dropped whole.
    EXPECT_EQ(game::sanitizeGoldReason(std::string(63, 'y') + "\xc3\xa9").size(), 63u)
        << "no character is cut in two";
}

TEST(GoldLedger, AGoldChangeAndItsLineAreBothKeptOrNeither) {
    FacadeFixture f;
    auto& g = f.game();
    // Enough refusals to keep usages queued, so the pending list can be compared after the
    // restart.
    f.net.server->addFault({.fault = gameserver::Fault::ServerError, .times = 100, .command = "guAddUsage"});
    g.UpdateGold(40, "reward_quest");
    saved(f);

    // The record cannot be written when the next change comes, and the game then stops.
    const std::string session = "savedsession_" + f.net.uid() + ".json";
    // Both the temporary name and the final one are blocked, so neither way of writing the record
    // gets through.
    f.net.app.files->failOpenForWriting(session + ".tmp");
    f.net.app.files->failOpenForWriting(session);
    EXPECT_EQ(g.Shop_Money(500, 15), 0);
    f.frames(2);
    // The second line did reach the file, although the record that belongs to it did not.
    ASSERT_EQ(f.model().goldLedger().lineCount(), 2);
    f.restart();
    // The record on disk decides: it still has 40 gold, so the purchase is undone and its line and
    // queued usage go with it.
    EXPECT_EQ(f.game().GetGoldBalance().free, 40);
    EXPECT_EQ(withoutTimes(f.game().GetReceiptsOfGold()), json::array({entry("reward_quest", 40, 0)}));
    const std::string text = historyText(f);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    ASSERT_EQ(f.model().goldLedger().pending().size(), 1u);
    EXPECT_EQ(f.model().goldLedger().pending()[0]["name"], "reward_quest");

    // A line that cannot be written is lost from the file only; the change and its count stay together.
    f.net.app.files->failOpenForWriting(historyFile(f));
    EXPECT_EQ(f.game().Shop_Money(500, 15), 0);
    EXPECT_EQ(f.game().GetReceiptsOfGold()[0]["name"], "shop_dollar");
    saved(f);
    f.restart();
    EXPECT_EQ(f.game().GetGoldBalance().free, 25);
    // Two changes were made but only one line is in the file, and the saved count says so. A count
    // of 2 would make the next start expect a line that does not exist.
    EXPECT_EQ(f.model().goldLedger().lineCount(), 1);
    f.game().UpdateGold(1, "reward_quest");
    saved(f);
    f.restart();
    EXPECT_EQ(f.game().GetGoldBalance().free, 26);
    // The new change adds the second line, and a further start keeps it, so the count and the file
    // still match.
    EXPECT_EQ(f.model().goldLedger().lineCount(), 2);
}

TEST(GoldLedger, ARepairedHistoryIsOnTheDiskBeforeItReplacesTheOldOne) {
    for (const bool syncFails : {false, true}) {
        SCOPED_TRACE(syncFails ? "the sync fails" : "the sync succeeds");
        FacadeFixture f;
        auto& g = f.game();
        g.UpdateGold(40, "reward_quest");
        saved(f);
        // The record is not written after the next change: its line is one too many at the next start.
        const std::string session = "savedsession_" + f.net.uid() + ".json";
        f.net.app.files->failOpenForWriting(session + ".tmp");
        f.net.app.files->failOpenForWriting(session);
        g.UpdateGold(5, "reward_quest");
        f.frames(2);
        const std::string history = historyFile(f);
        // Holds both lines, the saved one and the one without a record, for comparison when the
        // repair fails.
        const std::string before = historyText(f);

        // Restarts only the net, because the sync listener and the fault must be in place before
        // the history is read and repaired. The event and the load below then do the rest of the
        // start-up.
        f.net.restart();
        std::vector<std::string> syncs;
        f.net.app.files->onSync([&](std::string_view what, std::string_view name) {
            syncs.push_back(std::string(what) + " " + std::string(name));
        });
        if (syncFails) f.net.app.files->failSync(history + ".tmp");
        f.net.app.game->platform().events().dispatch("rightAfterUIDLoaded");
        f.player().LoadPlayerFromHDD();
        // The temporary file must be gone in both cases, whether it replaced the history or was
        // given up.
        EXPECT_FALSE(f.net.app.files->exists(history + ".tmp", BaseDirectory::Documents));
        if (syncFails) {
            EXPECT_EQ(historyText(f), before) << "the old file stays";
            continue;
        }
        const std::string text = historyText(f);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        // The second search starts at the first hit, so it also proves the order: the new file's
        // content is synced before the folder entry that makes it the history.
        const auto synced = std::find(syncs.begin(), syncs.end(), "file " + history + ".tmp");
        ASSERT_NE(synced, syncs.end());
        EXPECT_NE(std::find(synced, syncs.end(), "folder " + history), syncs.end());
    }
}

// ---- the shop and the drinks ----

TEST(Shop, EachPurchaseSpendsItsGoldWithItsReasonOrAnswersTheShortfall) {
    // Pairs each shop call with the record field it fills. The call takes the quantity and the
    // price in gold, and answers 0 or the gold that is lacking.
    struct Case {
        const char* reason;
        std::int64_t (game::Game::*buy)(std::int64_t, std::int64_t);
        std::int64_t game::PlayerRecord::*field;
    };
    for (const Case& c : std::vector<Case>{
             {"shop_dollar", &game::Game::Shop_Money, &game::PlayerRecord::dollar},
             {"staminadrink", &game::Game::Shop_StaminaDrink, &game::PlayerRecord::staminaDrink},
             {"spiritdrink", &game::Game::Shop_SpiritDrink, &game::PlayerRecord::spiritDrink},
             {"hpdrink", &game::Game::Shop_HPDrink, &game::PlayerRecord::HPDrink},
             {"ragedrink", &game::Game::Shop_RageDrink, &game::PlayerRecord::RageDrink}}) {
        FacadeFixture f;
        auto& g = f.game();
        // Bought gold and its bonus, as a store pack credits them.
        f.player().UpdateGold(4, "shop_gold", true);
        // Together 4 bought and 3 free, a balance of 7.
        f.player().UpdateGold(3, "shop_gold_bonus");
        const std::int64_t before = f.record().*c.field;
        // A price of 8 is 1 more than the balance, so the answer is 1, and neither the field nor
        // the receipts may change.
        EXPECT_EQ((g.*c.buy)(5, 8), 1) << c.reason;
        EXPECT_EQ(f.record().*c.field, before) << c.reason;
        EXPECT_EQ(g.GetReceiptsOfGold().size(), 2u) << c.reason;
        // The whole balance buys.
        EXPECT_EQ((g.*c.buy)(5, 7), 0) << c.reason;
        EXPECT_EQ(f.record().*c.field, before + 5) << c.reason;
        EXPECT_EQ(g.GetGoldBalance().free + g.GetGoldBalance().real, 0) << c.reason;
        // Paying 7 empties both kinds, 3 free and 4 bought, in a single entry under the shop's
        // reason.
        EXPECT_EQ(withoutTimes(g.GetReceiptsOfGold())[0], entry(c.reason, -3, -4)) << c.reason;
    }
}

TEST(Drinks, EachDrinkUsedFillsItsMeterOrIsCountedDownAndNoneLeftChangesNothing) {
    FacadeFixture f;
    auto& g = f.game();
    auto& p = f.player();
    // A new player owns no drinks, so each use must be refused before the stock is filled.
    for (auto use : {&game::Game::Use_StaminaDrink, &game::Game::Use_SpiritDrink,
                     &game::Game::Use_HalfSpiritDrink, &game::Game::Use_HPDrink, &game::Game::Use_RageDrink})
        EXPECT_FALSE((g.*use)());

    // The energyDrink key fills the stock that Use_StaminaDrink draws on, and the staminaDrink key
    // the one of Use_HPDrink.
    g.ApplyReward({{"energyDrink", 1},
                   {"spiritDrink", 1},
                   {"halfSpiritDrink", 2},
                   {"staminaDrink", 1},
                   {"rageDrink", 1}},
                  "test");
    // Empties the meter first, so that the refill to base plus bonus is visible.
    ASSERT_TRUE(p.UpdateStamina(-static_cast<std::int64_t>(f.record().stamina.val)));
    EXPECT_TRUE(g.Use_StaminaDrink());
    EXPECT_EQ(f.record().stamina.val, f.record().stamina.base + f.record().stamina.bonus);
    EXPECT_EQ(f.record().staminaDrink, 0);

    ASSERT_TRUE(p.UpdateBattlePoint(-static_cast<std::int64_t>(f.record().battlePoint.val)));
    EXPECT_TRUE(g.Use_SpiritDrink());
    EXPECT_EQ(f.record().battlePoint.val, f.record().battlePoint.base + f.record().battlePoint.bonus);

    // Half of a maximum of 7, rounded down.
    f.player().UpdateBonusBattlePoint(
        7 - static_cast<std::int64_t>(f.record().battlePoint.base + f.record().battlePoint.bonus));
    // The bonus was set to bring the maximum to 7 whatever the base is. From an empty meter, half
    // of it is 3.5, which gives 3.
    ASSERT_EQ(f.record().battlePoint.base + f.record().battlePoint.bonus, 7);
    ASSERT_TRUE(p.UpdateBattlePoint(-static_cast<std::int64_t>(f.record().battlePoint.val)));
    EXPECT_TRUE(g.Use_HalfSpiritDrink());
    EXPECT_EQ(f.record().battlePoint.val, 3);
    EXPECT_EQ(f.record().halfSpiritDrink, 1);

    EXPECT_TRUE(g.Use_HPDrink());
    EXPECT_TRUE(g.Use_RageDrink());
    // The only rage drink was used in the line above, so the second use is refused.
    EXPECT_FALSE(g.Use_RageDrink());
    EXPECT_EQ(f.record().HPDrink, 0);
    const auto used = f.log.of("consume_item");
    ASSERT_FALSE(used.empty());
    // The last use that succeeded was the rage drink, so its record closes the list.
    EXPECT_EQ(used.back().fields["varchar:item_id"], "rage");
    EXPECT_EQ(used.back().fields["varchar:reason"], "unknown");
}

} // namespace
