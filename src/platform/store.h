#pragma once

#include "platform/handle.h"
#include "platform/timers.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace platform {

class Clock;
class Files;

// One product as a store lists it.
struct StoreProduct {
    std::string title;
    std::string description;
    double price = 0;
    std::string localizedPrice;
    std::string productIdentifier;
};

// A store's answer to a product list: its state ("success" or the store's error) and what it knows.
struct StoreProductList {
    std::string state = "success";
    std::vector<StoreProduct> products;
    std::vector<std::string> invalidProducts;
};

// One transaction as a store reports it. `state` is "purchased", "restored", "cancelled", "failed" or
// "iap upgrade needed"; `store` names the store it belongs to when it is not the current one.
struct StoreTransaction {
    std::string state;
    std::string productIdentifier;
    std::string receipt;
    std::string signature;
    std::string identifier;
    std::string date;
    std::string errorString;
    std::optional<std::string> store;

    nlohmann::json toJson() const;
    // Missing or mistyped fields read as empty.
    static StoreTransaction fromJson(const nlohmann::json& j);
    bool operator==(const StoreTransaction&) const = default;
};

struct StoreEvent {
    StoreTransaction transaction;
};

// What the game expects of a store back end: the phone's store itself, or an adapter over a store's own
// bridge. The listener gets every transaction the store reports, also those it delivers again after a
// restart because they were never finished.
class StoreAdapter {
public:
    using Listener = std::function<void(const StoreEvent&)>;
    using ProductsAnswer = std::function<void(const StoreProductList&)>;

    virtual ~StoreAdapter() = default;
    virtual std::string target() const = 0;
    virtual std::set<std::string> availableStores() const = 0;
    virtual bool canLoadProducts() const = 0;
    virtual bool canMakePurchases() const = 0;
    virtual void init(const std::string& storeName, Listener listener) = 0;
    // One answer, later.
    virtual void loadProducts(const std::vector<std::string>& productIds, ProductsAnswer answer) = 0;
    // Buys the first product of the list; the outcome goes to the listener.
    virtual void purchase(const std::vector<std::string>& productIds) = 0;
    // The app has taken the transaction over: the store stops delivering it.
    virtual void finishTransaction(const StoreTransaction& transaction) = 0;
};

// The Google billing bridge: only its product list, a JSON text of entries {mItemName, mItemDesc, mItemPrice,
// mItemPriceString, mItemId}.
class GoogleBillingBridge {
public:
    virtual ~GoogleBillingBridge() = default;
    virtual void loadProducts(std::function<void(bool ok, const std::string& jsonText)> answer) = 0;
};

// The Samsung in-app purchase bridge, which answers with a state text and a JSON text.
class SamsungStoreBridge {
public:
    using Answer = std::function<void(const std::string& state, const std::optional<std::string>& jsonText)>;
    virtual ~SamsungStoreBridge() = default;
    virtual void init(const std::string& itemGroupId, int mode) = 0;
    // Entries as the Google bridge gives them.
    virtual void loadProducts(Answer answer) = 0;
    // The answer's JSON holds mItemId, mPurchaseId, mPaymentId, mPurchaseDate and mVerifyUrl.
    virtual void purchase(const std::string& itemId, Answer answer) = 0;
};

// The phone's in-app store, with the native bridges the phone has besides (none when absent).
class Store : public StoreAdapter {
public:
    virtual GoogleBillingBridge* googleIabV3() = 0;
    virtual SamsungStoreBridge* samsungStore() = 0;
};

// How the stand-in ends the purchases it is asked for.
enum class PurchaseOutcome { Purchased, Cancelled, Failed, Restored, UpgradeNeeded };

struct StandInStoreOptions {
    // The store the device belongs to: "apple", "google", "samsung" or "tizen"; any other serves none.
    std::string target;
    // Signs the receipts; the game server tests them with the same key.
    std::string receiptKey;
    // The store's own book of charges and of transactions not yet finished, kept across runs; none keeps it
    // in memory only.
    std::optional<std::filesystem::path> ledger;
    // Per store, product id -> {title, description, price, localizedPrice}.
    nlohmann::json catalogue = nlohmann::json::object();
    // How long the store takes to answer.
    double answerDelayMs = 300;
};

// One purchase the store charged for, as its book keeps it.
struct StoreCharge {
    std::string store;
    std::string productIdentifier;
    std::string identifier;
};

// The store of the desktop and of the tests: it sells the catalogue's products, charges every purchase into
// its book, signs receipts in the shape of the store it plays, and delivers every unfinished transaction
// again when it is started, as a phone's store does. Tests script the outcome of each purchase.
class StandInStore final : public Store {
public:
    static constexpr const char* kCatalogueFile = "data/standinstore.json";

    StandInStore(Timers& timers, const Clock& clock, StandInStoreOptions options);
    ~StandInStore() override;
    // The catalogue of the resource directory; empty when it is missing.
    static nlohmann::json catalogueFromResource(Files& files);

    std::string target() const override { return options_.target; }
    std::set<std::string> availableStores() const override;
    bool canLoadProducts() const override { return true; }
    bool canMakePurchases() const override { return canMakePurchases_; }
    void init(const std::string& storeName, Listener listener) override;
    void loadProducts(const std::vector<std::string>& productIds, ProductsAnswer answer) override;
    void purchase(const std::vector<std::string>& productIds) override;
    void finishTransaction(const StoreTransaction& transaction) override;
    GoogleBillingBridge* googleIabV3() override;
    SamsungStoreBridge* samsungStore() override;

    // ---- scripting and inspection ----
    // The outcomes of the next purchases, in order; purchased when none is left.
    void scriptPurchase(PurchaseOutcome outcome) { script_.push_back(outcome); }
    void setCanMakePurchases(bool can) { canMakePurchases_ = can; }
    // Reports every unfinished transaction again, as a store does after a restart.
    void deliverUnfinished();
    // Reports a transaction as if the store had (again), charging nothing.
    void report(StoreTransaction transaction) { deliver(std::move(transaction)); }
    std::vector<StoreTransaction> unfinished() const { return unfinished_; }
    const std::vector<StoreCharge>& charges() const { return charges_; }
    // "init STORE", "loadProducts", "purchase ID", "finish ID", "samsung init GROUP MODE", ...
    const std::vector<std::string>& log() const { return log_; }

    // The book of a ledger file: its charges and its unfinished transactions; empty when there is none.
    struct Ledger {
        std::vector<StoreCharge> charges;
        std::vector<StoreTransaction> unfinished;
    };
    static Ledger readLedger(const std::filesystem::path& file);

private:
    class GoogleBilling;
    class SamsungBridge;
    struct Charged {
        StoreTransaction transaction;
        StoreCharge charge;
    };

    const nlohmann::json& productsOf(const std::string& store) const;
    std::optional<StoreProduct> product(const std::string& store, const std::string& id) const;
    nlohmann::json bridgeEntries(const std::string& store) const;
    Charged charge(const std::string& store, const std::string& productId);
    StoreTransaction outcomeOf(PurchaseOutcome outcome, const std::string& productId);
    PurchaseOutcome nextOutcome();
    void deliver(StoreTransaction transaction);
    void later(std::function<void()> fn);
    void saveLedger();
    std::string newId(std::string_view prefix);

    Timers& timers_;
    const Clock& clock_;
    StandInStoreOptions options_;
    bool canMakePurchases_ = true;
    std::optional<std::string> started_; // the store name of init
    Listener listener_;
    std::deque<PurchaseOutcome> script_;
    std::vector<StoreCharge> charges_;
    std::vector<StoreTransaction> unfinished_;
    std::vector<std::string> log_;
    std::mt19937_64 random_;
    std::vector<TimerHandle> answers_;
    std::unique_ptr<GoogleBilling> google_;
    std::unique_ptr<SamsungBridge> samsung_;
};

} // namespace platform
