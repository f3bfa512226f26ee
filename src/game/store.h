#pragma once

#include "game/game.h"
#include "game/iapreceipts.h"
#include "lib/gameglobal.h"
#include "lib/lifetime.h"
#include "platform/store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// The transaction state a receipt verdict leaves: "purchased" for "ok", "cancelled" for "duplicated",
// "on_checking" and "redeemed", "pending" for "error" (charged, its check failed on the network, credited
// once the server accepts it), "failed" for everything else.
std::string transactionStateOf(std::string_view verdict);

// The one place where the game meets the phone's store: the product lists (gold packs priced by the store,
// dollar packs and drinks priced in gold by the tuning table's `inGameItemsForSale`), gold purchases one at a
// time through the receipt check, item purchases with gold, and the transaction listener that turns every
// purchased transaction the store reports into a receipt check. Its back end is chosen when it is made: the
// Google and Samsung adapters for those targets, the phone's store itself for the others.
//
//   store.getProductList("gold", [](const std::string& state, const json& offers) { ... });
//   store.purchaseGold("goldbarsx120_20", [](const platform::StoreTransaction& t, std::int64_t gold) { ...
//   });
class Store {
public:
    using ListCallback = std::function<void(const std::string& state, const nlohmann::json& offers)>;
    using GoldCallback =
        std::function<void(const platform::StoreTransaction& transaction, std::int64_t gold)>;
    using ItemCallback = std::function<void(const nlohmann::json& result)>;

    // The answer of an item purchase: "done", or "Not enough gold" with the missing gold.
    struct ItemStatus {
        std::string status = "done";
        std::optional<std::int64_t> shortGold;
        nlohmann::json toJson() const;
    };

    Store(lib::GameGlobal& gg, Game& game);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // "done" (the callback has run), "pending" (it runs when the store answers) or "not allowed" (never).
    std::string getProductList(const std::string& category, ListCallback callback);
    // "pending" or "done"; the callback gets the transaction with its final state and, for a purchase that
    // went to the receipt check, the pack's gold whatever the verdict.
    std::string purchaseGold(const std::string& productId, GoldCallback callback);
    // The callback runs before it returns, unless gold is short.
    ItemStatus purchaseItem(const std::string& category, const std::string& itemId, ItemCallback callback);
    // Without a category: any category, gold through the current target's list.
    bool isLimitedTimeOffer(const std::optional<std::string>& category = std::nullopt) const;
    // Starts the store once per run; from then on every transaction it reports comes to the listener.
    void Init_Shop();
    std::string getTargetStore() const { return backEnd_->target(); }

    // A credit of the receipt queue's own ticker: "payment" with the order number "_delayed_", and the
    // tracking report.
    void reportDelayedPayment(const ReceiptRecord& record);
    // The named points of a purchase's way on this side ("store_reported", "transaction_finished"), for a
    // crash test that stops the app there.
    void setProbe(std::function<void(std::string_view point)> probe) { probe_ = std::move(probe); }

private:
    const nlohmann::json& table() const;
    const nlohmann::json& goldList() const;
    std::optional<std::string> goldName(const std::string& productId) const;
    double referencePrice(const std::string& productId) const;
    nlohmann::json goldOffersOf(const platform::StoreProductList& answer) const;
    nlohmann::json goldOffersFromNames() const;
    void onTransaction(const platform::StoreEvent& event);
    void onVerdict(platform::StoreTransaction t, const std::string& verdict, std::int64_t amount,
                   std::int64_t total);
    void logPayment(const std::string& productId, std::int64_t amount, const std::string& store,
                    const std::string& identifier, const std::optional<std::string>& orderNo);
    std::optional<std::string> orderNumberOf(const platform::StoreTransaction& t) const;
    void report(const std::string& productId, double price);
    void probe(std::string_view point) const {
        if (probe_) probe_(point);
    }

    lib::GameGlobal& gg_;
    Game& game_;
    std::unique_ptr<platform::StoreAdapter> adapter_;
    platform::StoreAdapter* backEnd_ = nullptr;
    bool initialised_ = false;
    // The latest gold purchase's callback: later transactions (one the store delivers again) report to it.
    GoldCallback callback_;
    std::function<void(std::string_view)> probe_;
    lib::Lifetime lifetime_;
};

} // namespace game
