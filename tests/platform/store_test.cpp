/*
 * Checks the simulated store from the bottom up: product names, Base64, signed receipts, then
 * StandInStore with its ledger file. A purchase runs through init, which takes the callback, and
 * purchase, whose answer waits on Timers until the virtual clock is moved and the timers are
 * updated. The event then lands in reported, and finishTransaction ends its redelivery. Opening
 * another store on the same ledger.json plays the part of a restart.
 */
#include "platform/clock.h"
#include "platform/digest.h"
#include "platform/store.h"
#include "platform/storereceipts.h"
#include "platform/timers.h"
#include "support/harness.h"

#include <gtest/gtest.h>

using namespace platform;
using nlohmann::json;

namespace {

constexpr const char* kKey = "test-receipt-key";

TEST(GoldProductName, ReadsAmountAndBonus) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> amount;
        std::int64_t bonus;
    };
    // Digits after one separator are the bonus, and the dot serves as well as the underscore:
    // goldbarsx55.5 gives 55 and 5. A missing or non-numeric bonus reads as 0, while a missing x,
    // no digits or a sign refuses the whole name.
    const Case cases[] = {
        {"goldbarsx10", 10, 0},         {"goldbarsx120_20", 120, 20},     {"goldbarsx55.5", 55, 5},
        {"goldbarsx300_", 300, 0},      {"goldbarsx7_x", 7, 0},           {"goldbars10", std::nullopt, 0},
        {"goldbarsx", std::nullopt, 0}, {"goldbarsx-5", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto name = readGoldProductName(c.name);
        ASSERT_EQ(name.has_value(), c.amount.has_value()) << c.name;
        if (!name) continue;
        EXPECT_EQ(name->amount, *c.amount) << c.name;
        EXPECT_EQ(name->bonus, c.bonus) << c.name;
    }
}

TEST(Digest, Base64DecodesWhatItEncodes) {
    // Lengths 0 to 3 cover no padding, two signs, one sign and none again; the last string adds a
    // byte above 0x7f.
    for (std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                              std::string("\x0a\x1b\x2c\x3d\xff", 5)})
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
    EXPECT_FALSE(base64Decode("abc"));
    EXPECT_FALSE(base64Decode("a*c="));
}

// A receipt as the game sends it: Apple's hexadecimal bytes become Base64.
std::string asSent(const std::string& store, const std::string& receipt) {
    if (store != "apple") return receipt;
    std::string bytes;
    // Skips the angle brackets at both ends. With 0a1b 2c between them it starts at index 1, takes
    // 0a and 1b, steps over the space, takes 2c and stops at index 8. Digits must come in whole
    // pairs between spaces.
    for (std::size_t i = 1; i + 1 < receipt.size();) {
        if (receipt[i] == ' ') {
            ++i;
            continue;
        }
        bytes += static_cast<char>(std::stoi(receipt.substr(i, 2), nullptr, 16));
        i += 2;
    }
    return base64Encode(bytes);
}

TEST(StandInReceipts, VerifyOnlyWithTheKeyAndTheProduct) {
    for (std::string store : {"apple", "google", "samsung", "tizen"}) {
        const ReceiptFacts facts{store, "goldbarsx10", "tx1-ab", "GPA.1-cd", 1767225600000};
        const SignedReceipt r = makeStandInReceipt(facts, kKey);
        std::string receipt = r.receipt;
        // Samsung's check reads a JSON with the purchase id and the payment id, so the signature
        // and the transaction id are put in those places.
        if (store == "samsung")
            receipt = json{{"mPurchaseId", r.signature}, {"mPaymentId", facts.transactionId}}.dump();
        const std::string sent = asSent(store, receipt);
        const auto read = verifyStandInReceipt(store, sent, r.signature, "goldbarsx10", kKey);
        ASSERT_TRUE(read) << store;
        EXPECT_EQ(read->transactionId, "tx1-ab") << store;
        if (store == "google") {
            EXPECT_EQ(read->orderId, "GPA.1-cd");
        }
        EXPECT_FALSE(verifyStandInReceipt(store, sent, r.signature, "goldbarsx10", "another key")) << store;
        EXPECT_FALSE(verifyStandInReceipt(store, sent, r.signature, "goldbarsx650_200", kKey)) << store;
        // Samsung's receipt is signed in its purchase id, so another payment id is what breaks it.
        const std::string tampered = store == "samsung"
                                         ? json{{"mPurchaseId", r.signature}, {"mPaymentId", "tx1-ac"}}.dump()
                                         : sent + " ";
        EXPECT_FALSE(verifyStandInReceipt(store, tampered, r.signature + "0", "goldbarsx10", kKey)) << store;
    }
    EXPECT_EQ(makeStandInReceipt({"apple", "p", "t", "t", 1}, kKey).receipt.front(), '<');
}

struct StoreFixture : ::testing::Test {
    support::TempDir dir;
    VirtualClock clock;
    Timers timers{clock};
    json catalogue = {{"google",
                       {{"goldbarsx10", {{"title", "10"}, {"price", 0.99}, {"localizedPrice", "$0.99"}}},
                        {"goldbarsx55_5", {{"title", "55"}, {"price", 4.99}, {"localizedPrice", "$4.99"}}}}},
                      {"samsung", {{"000001000001", {{"title", "10"}, {"price", 0.99}}}}}};
    std::vector<StoreTransaction> reported;

    // Stores opened in one test share the ledger file. In store = open() the new store is built
    // before the old one is destroyed, so its constructor cannot count on anything the old
    // destructor does.
    std::unique_ptr<StandInStore> open(const std::string& target = "google") {
        return std::make_unique<StandInStore>(
            timers, clock, StandInStoreOptions{target, kKey, dir.path() / "ledger.json", catalogue, 100});
    }
    // The callback holds this, so a store must not outlive the fixture.
    void start(StandInStore& store) {
        store.init(store.target(), [this](const StoreEvent& e) { reported.push_back(e.transaction); });
    }
    // The clock moves first, so that the update finds the store's answers due.
    void wait(double ms = 200) {
        clock.advanceMs(ms);
        timers.update();
    }
};

TEST_F(StoreFixture, ChargesAPurchaseAndDeliversItAgainUntilFinished) {
    auto store = open();
    start(*store);
    store->purchase({"goldbarsx55_5"});
    EXPECT_TRUE(reported.empty()) << "the store answers later";
    wait();
    ASSERT_EQ(reported.size(), 1u);
    // A copy, since reported is cleared before t is compared and finished below.
    const StoreTransaction t = reported.front();
    EXPECT_EQ(t.state, "purchased");
    EXPECT_TRUE(verifyStandInReceipt("google", t.receipt, t.signature, "goldbarsx55_5", kKey));
    ASSERT_EQ(store->charges().size(), 1u);

    // A restart before the app finished it: the store brings it again.
    store = open();
    reported.clear();
    // No purchase here: init alone brings the unfinished transaction back from the ledger.
    start(*store);
    wait();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.front(), t);
    store->finishTransaction(t);

    store = open();
    reported.clear();
    start(*store);
    wait();
    EXPECT_TRUE(reported.empty()) << "a finished transaction is not delivered again";
    // Finishing ends delivery but keeps the charge, and delivering the transaction twice charged
    // it once.
    EXPECT_EQ(StandInStore::readLedger(dir.path() / "ledger.json").charges.size(), 1u);
}

TEST_F(StoreFixture, ScriptedOutcomesChargeNothing) {
    const std::pair<PurchaseOutcome, const char*> outcomes[] = {
        {PurchaseOutcome::Cancelled, "cancelled"},
        {PurchaseOutcome::Failed, "failed"},
        {PurchaseOutcome::Restored, "restored"},
        {PurchaseOutcome::UpgradeNeeded, "iap upgrade needed"}};
    auto store = open();
    start(*store);
    for (const auto& [outcome, state] : outcomes) {
        store->scriptPurchase(outcome);
        store->purchase({"goldbarsx10"});
        wait();
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back().state, state);
    }
    // The last scripted outcome was UpgradeNeeded, so failed here comes from the unknown product
    // and is not left over.
    store->purchase({"goldbarsx999"});
    wait();
    EXPECT_EQ(reported.back().state, "failed") << "an unknown product";
    EXPECT_TRUE(store->charges().empty());
    EXPECT_TRUE(store->unfinished().empty());
}

TEST_F(StoreFixture, BridgesListTheCatalogueAndSamsungChargesThroughItsOwn) {
    auto google = open("google");
    ASSERT_TRUE(google->googleIabV3());
    EXPECT_FALSE(google->samsungStore());
    std::string text;
    google->googleIabV3()->loadProducts([&](bool, const std::string& t) { text = t; });
    wait();
    const json entries = json::parse(text);
    ASSERT_EQ(entries.size(), 2u);
    // nlohmann keeps object keys sorted, so goldbarsx10 comes before goldbarsx55_5.
    EXPECT_EQ(entries[0]["mItemId"], "goldbarsx10");
    EXPECT_EQ(entries[0]["mItemPriceString"], "$0.99");

    auto samsung = open("samsung");
    ASSERT_TRUE(samsung->samsungStore());
    std::string state;
    std::optional<std::string> answer;
    // Samsung's bridge needs no init and answers through the callback given here.
    samsung->samsungStore()->purchase("000001000001", [&](const std::string& s, const auto& j) {
        state = s;
        answer = j;
    });
    wait();
    EXPECT_EQ(state, "purchased");
    ASSERT_TRUE(answer);
    const json a = json::parse(*answer);
    EXPECT_EQ(a["mItemId"], "000001000001");
    // The purchase id is worked out from item, payment id and key, so it can be computed again
    // here for comparison.
    EXPECT_EQ(a["mPurchaseId"], samsungPurchaseId("000001000001", a["mPaymentId"].get<std::string>(), kKey));
    EXPECT_EQ(samsung->charges().size(), 1u);
}

} // namespace
