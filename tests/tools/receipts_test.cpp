/*
 * Drives the receipt board directly with the records a game would send and reads each reply as a
 * pair, the result and the RECEIPTRESULT verdict. A record that fails verification gets
 * invalid_receipt and no verdict; one that verifies gets ok, and the verdict then says whether it
 * was accepted. The first accepted check ties a receipt to its user and a later mark by that user
 * redeems it, so the order of checks and marks inside a test matters.
 */
#include "gameserver/receipts.h"
#include "platform/storereceipts.h"

#include <gtest/gtest.h>

using gameserver::CommandReply;
using gameserver::ReceiptBoard;
using nlohmann::json;

namespace {

constexpr const char* kKey = "loopback-receipt-key";

// Google's entry is keyed by the product name itself, Samsung's by a number whose identifier leads
// to that name. The amounts claimed in the records, 120 and 20, are the ones in goldbarsx120_20.
const json kGold = {{"google", {{"goldbarsx120_20", {{"enabled", true}}}}},
                    {"samsung", {{"000001000003", {{"enabled", true}, {"identifier", "goldbarsx120_20"}}}}}};

// The record the game makes of a Google purchase.
json googleRecord(const std::string& order, const std::string& key = kKey) {
    const auto r =
        platform::makeStandInReceipt({"google", "goldbarsx120_20", "token-" + order, order, 5}, key);
    return {{"identifier", "google_" + order},
            {"productIdentifier", "goldbarsx120_20"},
            {"receipt", r.receipt},
            {"signature", r.signature},
            {"date", "5"},
            {"realGoldsToGet", 120},
            {"bonusGoldsToGet", 20},
            {"store", "google"}};
}

// The result and the RECEIPTRESULT of a reply, "-" for none.
std::pair<std::string, std::string> answer(const CommandReply& reply) {
    std::string verdict = "-";
    for (const auto& m : reply.messages)
        if (m.name == "RECEIPTRESULT") verdict = m.value.get<std::string>();
    return {reply.result.get<std::string>(), verdict};
}

// Each test builds its own board, so no accepted receipt and no switch carries over from another
// test.
struct Receipts {
    ReceiptBoard board{kKey, kGold};
    std::pair<std::string, std::string> check(const std::string& uid, const json& record) {
        return answer(board.run({.command = "iapCheckReceipt", .userId = uid, .data = record}));
    }
    std::string mark(const std::string& uid, const std::string& identifier) {
        return answer(board.run({.command = "iapMarkReceiptRedeemed",
                                 .userId = uid,
                                 .data = {{"identifier", identifier}}}))
            .first;
    }
};

using Answer = std::pair<std::string, std::string>;
const Answer kOk{"ok", "ok"};

TEST(LoopbackReceipts, AcceptsOnceForItsUserUntilRedeemed) {
    Receipts b;
    const json record = googleRecord("GPA.1");
    EXPECT_EQ(b.check("android_a", record), kOk);
    // The id differs from android_a only in case, so this also pins that users are matched without
    // regard to case.
    EXPECT_EQ(b.check("Android_A", record), kOk) << "accepted again for the same user until marked";
    EXPECT_EQ(b.check("android_b", record), Answer("ok", "refused"));
    // A stranger's mark must not use the receipt up: the owner's mark right after it still
    // succeeds.
    EXPECT_EQ(b.mark("android_b", "google_GPA.1"), "invalid_receipt");
    EXPECT_EQ(b.mark("android_a", "google_GPA.1"), "ok");
    EXPECT_EQ(b.check("android_a", record), Answer("ok", "redeemed"));
    // Ownership is judged before the state, so a stranger hears refused even for a receipt that is
    // already redeemed.
    EXPECT_EQ(b.check("android_b", record), Answer("ok", "refused"));
}

TEST(LoopbackReceipts, RefusesWhatDoesNotVerify) {
    Receipts b;
    // Changes one field after signing and leaves the receipt and signature alone, so a refusal can
    // only come from that field.
    auto tampered = [](const char* key, json value) {
        json r = googleRecord("GPA.2");
        r[key] = std::move(value);
        return r;
    };
    const json cases[] = {
        googleRecord("GPA.2", "another key"),
        tampered("realGoldsToGet", 650),
        tampered("bonusGoldsToGet", 21),
        tampered("identifier", "google_GPA.3"),
        tampered("productIdentifier", "goldbarsx10"),
        tampered("store", "samsung"),
        tampered("store", "none"),
        json::object(),
    };
    for (const auto& record : cases)
        EXPECT_EQ(b.check("android_a", record), Answer("invalid_receipt", "-")) << record.dump();
    ReceiptBoard keyless{"", kGold};
    EXPECT_EQ(
        answer(keyless.run({.command = "iapCheckReceipt", .userId = "u", .data = googleRecord("GPA.2", "")})),
        Answer("invalid_receipt", "-"))
        << "a server without a key accepts nothing";
}

TEST(LoopbackReceipts, SamsungGoldComesFromTheEntrysName) {
    Receipts b;
    // Samsung's proof is the purchase id inside the receipt, made from item, payment and key; the
    // signature field stays empty.
    const std::string sig = platform::samsungPurchaseId("000001000003", "pay-1", kKey);
    json record = {{"identifier", "samsung_pay-1"},
                   {"productIdentifier", "000001000003"},
                   {"receipt", json{{"mPurchaseId", sig}, {"mPaymentId", "pay-1"}}.dump()},
                   {"signature", ""},
                   {"realGoldsToGet", 120},
                   {"bonusGoldsToGet", 20},
                   {"store", "samsung"}};
    EXPECT_EQ(b.check("android_a", record), kOk);
}

TEST(LoopbackReceipts, SwitchesLoseMarksAndAnswerErrors) {
    Receipts b;
    const json record = googleRecord("GPA.4");
    b.board.answerErrors(1);
    EXPECT_EQ(b.check("android_a", record), Answer("ok", "error"));
    EXPECT_FALSE(b.board.entry("google_GPA.4")) << "an error keeps nothing";
    EXPECT_EQ(b.check("android_a", record), kOk);
    b.board.loseMarks(1);
    EXPECT_EQ(b.mark("android_a", "google_GPA.4"), "ok");
    EXPECT_EQ(b.check("android_a", record), kOk) << "the lost mark left it accepted";
    EXPECT_EQ(b.mark("android_a", "google_GPA.4"), "ok");
    EXPECT_EQ(b.board.entry("google_GPA.4")->state, ReceiptBoard::State::Redeemed);
    // The check answered with an error counts too: one error, one accepted, one after the lost
    // mark make 3. Marks are not counted.
    EXPECT_EQ(b.board.checks(), 3u);
}

} // namespace
