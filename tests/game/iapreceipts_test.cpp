/*
 * Follows a gold purchase from the store's report to the player's record. The receipt is written
 * to a per-user file, which lets the store finish the transaction, and is then checked by the
 * server. An accepted one is credited, saved with the player and marked at the server; an
 * unsettled one stays pending for a ticker that tries again. ShopWorld holds what outlasts a game,
 * and ShopRun is one run on it, so a new ShopRun on the same world is a restart. Tests wait with
 * until for a result and with quiet for the traffic that follows.
 */
#include "game/shopfixture.h"
#include "platform/digest.h"
#include "platform/storereceipts.h"

#include <gtest/gtest.h>
#include <thread>

using nlohmann::json;
using support::ShopRun;
using support::ShopWorld;

namespace {

constexpr const char* kReceiptPack = "goldbarsx120_20";

// A Google transaction of the pack, signed as the stand-in store signs.
platform::StoreTransaction googleTransaction(const ShopWorld& w, const std::string& order,
                                             const std::string& token = "") {
    // Without a token one is derived from the order, so GPA.1 gives token-GPA.1. A token of its
    // own presents the same order as a different transaction.
    const auto r = platform::makeStandInReceipt(
        {"google", kReceiptPack, token.empty() ? "token-" + order : token, order, 1767225600000},
        w.receiptKey);
    return {.state = "purchased",
            .productIdentifier = kReceiptPack,
            .receipt = r.receipt,
            .signature = r.signature,
            .identifier = token.empty() ? "token-" + order : token,
            .date = "1767225600000"};
}

// Keeps order and repeats, so that comparing the result also catches a second entry of the same
// class.
std::vector<std::string> classes(const support::RecordingLog& log) {
    std::vector<std::string> out;
    for (const auto& r : log.records)
        if (r.className == "payment" || r.className == "iapevent") out.push_back(r.className);
    return out;
}

TEST(IapReceipts, ServerRepliesDecideVerdictRecordGoldStateAndLog) {
    // verdict is what ValidateReceipt answers, state is what the buyer's result carries. kept says
    // whether the receipt stays for another check: true for errors and lost answers, false once
    // the server has decided, whichever way.
    struct Row {
        const char* name;
        std::function<void(ShopWorld&)> reply;
        const char* verdict;
        bool kept;
        bool credited;
        const char* state;
        std::vector<std::string> log;
    };
    const Row rows[] = {
        {"accepted",
         [](ShopWorld& w) { w.scriptCheck("ok", "ok"); },
         "ok",
         false,
         true,
         "purchased",
         {"payment"}},
        {"refused request",
         [](ShopWorld& w) { w.scriptCheck("invalid_receipt", std::nullopt); },
         "ng",
         false,
         false,
         "failed",
         {"iapevent"}},
        {"redeemed before",
         [](ShopWorld& w) { w.scriptCheck("ok", "redeemed"); },
         "redeemed",
         false,
         false,
         "cancelled",
         {}},
        {"another user's",
         [](ShopWorld& w) { w.scriptCheck("ok", "refused"); },
         "refused",
         false,
         false,
         "failed",
         {}},
        {"server's error",
         [](ShopWorld& w) { w.scriptCheck("ok", "error"); },
         "error",
         true,
         false,
         "failed",
         {}},
        {"no RECEIPTRESULT",
         [](ShopWorld& w) { w.scriptCheck("ok", std::nullopt); },
         "error",
         true,
         false,
         "failed",
         {}},
        {"dropped reply",
         [](ShopWorld& w) {
             // Six, because two receipts are checked in each row and three dropped replies are
             // enough to fail one check.
             w.server->addFault(
                 {.fault = gameserver::Fault::DropReply, .times = 6, .command = "iapCheckReceipt"});
         },
         "error",
         true,
         false,
         "failed",
         {}},
        {"server failure",
         [](ShopWorld& w) {
             w.server->addFault(
                 {.fault = gameserver::Fault::ServerError, .times = 6, .command = "iapCheckReceipt"});
         },
         "error",
         true,
         false,
         "failed",
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ShopWorld w;
        ShopRun run(w.place());
        run.startUp();
        auto& receipts = run.game->iapReceipts();
        // A reply that carried "ok" comes first, so that a reply without its own value cannot reuse it.
        std::string primed;
        receipts.ValidateReceipt(googleTransaction(w, "GPA.0"), 120, 20,
                                 [&](const std::string& v) { primed = v; });
        ASSERT_TRUE(run.until([&] { return !primed.empty(); }));
        ASSERT_EQ(primed, "ok");
        // The primed receipt has been paid by now, so gold is counted from here and its log
        // entries are cleared.
        const std::int64_t real = run.goldReal(), free = run.goldFree();
        run.log.records.clear();

        row.reply(w);
        std::string verdict;
        // Two receipts meet the same reply, one given straight to ValidateReceipt and one bought
        // through the store. The sums below are therefore doubled: 2 * 120 = 240 paid gold, 2 * 20
        // = 40 free gold and 2 kept receipts. The log has one entry at most, since the direct call
        // writes none.
        receipts.ValidateReceipt(googleTransaction(w, "GPA.1"), 120, 20,
                                 [&](const std::string& v) { verdict = v; });
        run.buy(kReceiptPack);
        ASSERT_TRUE(run.until([&] { return !verdict.empty() && run.results.size() == 1; }));
        EXPECT_EQ(verdict, row.verdict);
        EXPECT_EQ(receipts.Pending().size(), row.kept ? 2u : 0u);
        EXPECT_EQ(run.goldReal() - real, row.credited ? 240 : 0);
        EXPECT_EQ(run.goldFree() - free, row.credited ? 40 : 0);
        EXPECT_EQ(run.results[0].transaction.state, row.state);
        EXPECT_EQ(run.results[0].gold, 140) << "the pack's gold, whatever the verdict";
        EXPECT_EQ(classes(run.log), row.log);
        EXPECT_TRUE(run.store->unfinished().empty()) << "finished once the receipt was kept";
        const auto file = run.gg().json.load(run.receiptFile());
        ASSERT_TRUE(file);
        EXPECT_EQ(file->size(), row.kept ? 2u : 0u);
    }
}

TEST(IapReceipts, AnAcceptedPurchaseIsCreditedWrittenAndMarked) {
    ShopWorld w;
    ShopRun run(w.place());
    run.startUp();
    run.buy(kReceiptPack);
    ASSERT_TRUE(run.until([&] { return run.results.size() == 1; }));
    // The mark is sent after the result, so the board can be looked at only when the traffic has
    // ended.
    ASSERT_TRUE(run.quiet());
    const auto& t = run.results[0].transaction;
    EXPECT_EQ(t.state, "purchased");
    // A receipt is known by its store and order, google_ and the order id, not by the
    // transaction's identifier. The substr(7) below takes that prefix off again.
    const std::string id = "google_" + json::parse(t.receipt)["orders"][0]["orderId"].get<std::string>();
    ASSERT_TRUE(w.board->entry(id));
    EXPECT_EQ(w.board->entry(id)->state, gameserver::ReceiptBoard::State::Redeemed);

    // The record on disk has the gold and the receipt, without waiting for the save pass.
    const auto saved = run.gg().json.load(std::string(game::Player::kSessionPrefix) + run.uid() + ".json");
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["gold_real"], 120);
    // The receipt's id is saved in the same file as its gold, so the record itself tells which
    // receipts have been paid.
    EXPECT_EQ((*saved)["creditedReceipts"], json::array({id}));
    const auto payment = run.log.of("payment");
    ASSERT_EQ(payment.size(), 1u);
    EXPECT_EQ(payment[0].fields, (json{{"varchar:item_id", "gold"},
                                       {"int:item_type", 1},
                                       {"int:amount", 120},
                                       {"text:product_id", kReceiptPack},
                                       {"float:unit_price", 9.99},
                                       {"varchar:store", "google"},
                                       {"text:identifier", t.identifier},
                                       {"text:orderNo", id.substr(7)}}));
    EXPECT_TRUE(payment[0].withScene);
    EXPECT_EQ(run.tracking->calls(), std::vector<std::string>{"PT_OnPurchased goldbarsx120_20 9.99 USD 1"});
}

TEST(IapReceipts, TheSameReceiptTwiceIsOneReceiptAndPaysOnce) {
    ShopWorld w;
    w.server->addFault({.fault = gameserver::Fault::Slow,
                        .times = 1,
                        .command = "iapCheckReceipt",
                        .delay = std::chrono::milliseconds(300)});
    ShopRun run(w.place());
    run.startUp();
    run.buy(kReceiptPack);
    ASSERT_TRUE(run.until([&] { return run.game->iapReceipts().Pending().size() == 1; }));
    // The same order again, under another transaction id, while the first check is under way.
    std::string again;
    const std::string order = run.game->iapReceipts().Pending().begin()->first.substr(7);
    run.game->iapReceipts().ValidateReceipt(googleTransaction(w, order, "other-token"), 120, 20,
                                            [&](const std::string& v) { again = v; });
    // The answer is there without a frame having run, so a duplicate is turned away without
    // waiting for the server.
    EXPECT_EQ(again, "duplicated") << "the identifier is the order's";
    ASSERT_TRUE(run.until([&] { return run.results.size() == 1; }));
    EXPECT_EQ(run.results[0].transaction.state, "purchased");
    EXPECT_EQ(run.goldReal(), 120);
}

TEST(IapReceipts, AStoreReportingAgainAfterALostMarkPaysNothingMore) {
    ShopWorld w;
    // The gold is credited but the server does not learn of it, so a second payment has to be
    // stopped on the game's side.
    w.board->loseMarks(1);
    ShopRun run(w.place());
    run.startUp();
    run.buy(kReceiptPack);
    ASSERT_TRUE(run.until([&] { return run.results.size() == 1; }));
    ASSERT_TRUE(run.quiet());
    // The server never heard of the credit and accepts the receipt again.
    run.store->report(run.results[0].transaction);
    ASSERT_TRUE(run.until([&] { return run.results.size() == 2; }));
    EXPECT_EQ(run.results[1].transaction.state, "cancelled");
    EXPECT_EQ(run.goldReal(), 120);
    EXPECT_EQ(run.log.of("payment").size(), 1u);
    ASSERT_TRUE(run.quiet());
    EXPECT_TRUE(run.game->iapReceipts().Pending().empty());
}

TEST(IapReceipts, AReceiptThatCannotBeWrittenStaysWithTheStore) {
    ShopWorld w;
    {
        ShopRun run(w.place());
        run.startUp();
        // The receipt file is first written under a temporary name, so failing that open keeps the
        // receipt from being stored. The failure belongs to this run's files and is gone with the
        // next run.
        run.files->failOpenForWriting(lib::JsonFiles::temporaryName(run.receiptFile()));
        run.buy(kReceiptPack);
        ASSERT_TRUE(run.until([&] { return run.results.size() == 1; }));
        EXPECT_EQ(run.results[0].transaction.state, "failed");
        EXPECT_TRUE(run.game->iapReceipts().Pending().empty());
        // Nothing is asked of the server until the receipt is on disk. The transaction stays open,
        // which is what makes the store report it again at the next start.
        EXPECT_EQ(run.store->unfinished().size(), 1u) << "not finished";
        EXPECT_EQ(w.board->checks(), 0u);
    }
    // The next start: the store brings it again, and this time it is kept and paid.
    ShopRun run(w.place());
    run.startUp();
    ASSERT_TRUE(run.until([&] { return run.goldReal() == 120; }));
    ASSERT_TRUE(run.quiet());
    EXPECT_TRUE(run.store->unfinished().empty());
    EXPECT_TRUE(run.game->iapReceipts().Pending().empty());
    EXPECT_EQ(w.board->checks(), 1u);
}

TEST(IapReceipts, AFailedCheckIsCreditedByTheTickerOfTheNextStart) {
    ShopWorld w;
    // Three lost replies make the one check of the first run fail and are then used up, so the
    // next start meets a working server.
    w.server->addFault({.fault = gameserver::Fault::DropReply, .times = 3, .command = "iapCheckReceipt"});
    {
        ShopRun run(w.place());
        run.startUp();
        run.buy(kReceiptPack);
        ASSERT_TRUE(run.until([&] { return run.results.size() == 1; }));
        EXPECT_EQ(run.results[0].transaction.state, "failed");
        EXPECT_EQ(run.goldReal(), 0);
    }
    ShopRun run(w.place());
    run.startUp(); // its first tick checks the receipt at once
    ASSERT_TRUE(run.until([&] { return run.goldReal() == 120; }));
    const auto payment = run.log.of("payment");
    ASSERT_EQ(payment.size(), 1u);
    // A purchase paid by the ticker is logged with this marker in place of its order number.
    EXPECT_EQ(payment[0].fields["text:orderNo"], "_delayed_");
    EXPECT_EQ(payment[0].fields["int:amount"], 120);
    EXPECT_EQ(run.tracking->calls().size(), 1u);
    EXPECT_TRUE(run.game->iapReceipts().Pending().empty());
}

TEST(IapReceipts, AnUnansweredCheckTimesOutAndTheLateReplyIsIgnored) {
    ShopWorld w;
    w.server->addFault({.fault = gameserver::Fault::Slow,
                        .times = 1,
                        .command = "iapCheckReceipt",
                        .delay = std::chrono::milliseconds(1500)});
    ShopRun run(w.place());
    // The 2 s pass in the run's own frame time, which goes faster than the server's real 1.5 s, so
    // the limit is reached before the reply.
    run.gg().gameValues["iapCheckTimeoutSec"] = 2;
    run.startUp();
    run.buy(kReceiptPack);
    ASSERT_TRUE(run.until([&] { return run.results.size() == 1; }));
    EXPECT_EQ(run.results[0].transaction.state, "failed");
    ASSERT_TRUE(run.quiet()); // the late reply has come and gone
    // The late reply accepts the receipt, yet it must not pay: the check was given up, and the
    // receipt waits for the ticker.
    EXPECT_EQ(run.goldReal(), 0);
    EXPECT_EQ(run.game->iapReceipts().Pending().size(), 1u);
    // The ticker, which found nothing at the start, looks again after a minute.
    ASSERT_TRUE(run.until([&] { return run.goldReal() == 120; }, 30));
    EXPECT_EQ(run.results.size(), 1u) << "no second verdict for the purchase";
}

TEST(IapReceipts, OneTickerPerRunEvenWhenTheStartUpRunsAgain) {
    ShopWorld w;
    // Leaves one receipt pending, so that the run below has something to check at each tick.
    w.scriptCheck("ok", "error");
    {
        ShopRun run(w.place());
        run.startUp();
        run.buy(kReceiptPack);
        ASSERT_TRUE(run.until([&] { return run.results.size() == 1; }));
    }
    int checks = 0;
    // Answering an error each time keeps the receipt pending, so each tick asks again and the
    // count shows the ticks. A second ticker would add checks of its own.
    w.server->registerCommand("iapCheckReceipt", [&](const gameserver::CommandRequest&) {
        ++checks;
        return gameserver::CommandReply{.messages = {{"RECEIPTRESULT", "error"}}};
    });
    ShopRun run(w.place());
    run.startUp();
    run.startUp(); // a retry of the start-up
    // Checks at the start and then 31 and 62 seconds later.
    for (int i = 0; i < 65 * 60; ++i) {
        run.frames(1);
        // Frames pass much faster than real time; the short sleeps give the server time to answer
        // between ticks.
        if (i % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(run.quiet());
    EXPECT_EQ(checks, 3);
}

TEST(IapReceipts, ACheckOfAnEarlierUserIsLeftToThatUser) {
    ShopWorld w;
    w.server->addFault({.fault = gameserver::Fault::Slow,
                        .times = 1,
                        .command = "iapCheckReceipt",
                        .delay = std::chrono::milliseconds(300)});
    ShopRun run(w.place());
    run.startUp();
    const std::string first = run.uid();
    run.buy(kReceiptPack);
    ASSERT_TRUE(run.until([&] { return run.game->iapReceipts().Pending().size() == 1; }));
    // Another profile while the check is under way.
    auto switchTo = [&](const std::string& suffix) {
        // The order matters: the suffix changes what uid() returns, the client then takes over the
        // new id, and the event and the player's load read that user's files.
        run.gg().uid._Debug_SetSuffix(suffix);
        run.gg().GameServer.setUserID(run.uid());
        run.game->platform().events().dispatch("rightAfterUIDLoaded");
        run.player().LoadPlayerFromHDD();
    };
    switchTo("_2");
    ASSERT_TRUE(run.until([&] { return run.results.size() == 1; }));
    EXPECT_EQ(run.results[0].transaction.state, "failed");
    EXPECT_EQ(run.goldReal(), 0) << "nothing for the other user";
    // Pending covers the current user only. The first user's receipt is still in the file under
    // his own id, where the ticker finds it after the switch back.
    EXPECT_TRUE(run.game->iapReceipts().Pending().empty());
    EXPECT_EQ(run.gg().json.load(std::string(game::IapReceipts::kFilePrefix) + first + ".json")->size(), 1u);
    // Back to the first user: the ticker credits him.
    switchTo("");
    ASSERT_TRUE(run.until([&] { return run.goldReal() == 120; }, 30));
    EXPECT_TRUE(run.game->iapReceipts().Pending().empty());
}

} // namespace
