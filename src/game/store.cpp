/*
 * Sells gold through a store back end and items for gold through the Game facade, both from tables
 * read out of gameValues. Init_Shop registers onTransaction as the listener, so it has to run
 * before purchaseGold can get an answer. A gold purchase then goes from purchaseGold to the back
 * end, returns through onTransaction, has its receipt checked by the facade, and ends in
 * onVerdict, which logs it and runs callback_. Item purchases need no store and finish within the
 * call.
 */
#include "game/store.h"

#include "game/jsonfields.h"
#include "game/money.h"
#include "lib/googleiab2_5.h"
#include "lib/samsungstore.h"
#include "lib/util.h"
#include "platform/json.h"
#include "platform/storereceipts.h"

#include <algorithm>
#include <array>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// Order of preference: Init_Shop starts the first of these that is available, so with both "apple"
// and "google" present it takes "apple".
constexpr std::array<const char*, 4> kStoreOrder = {"apple", "google", "samsung", "tizen"};

// The item categories: the facade's purchase and the reward key the units come back under.
struct ItemCategory {
    const char* category;
    // Returns the gold still missing: 0 when bought, above 0 when gold is short, below 0 when
    // refused. purchaseItem depends on these signs.
    std::int64_t (Game::*buy)(std::int64_t amount, std::int64_t price);
    const char* rewardKey;
};
// Category and reward key are separate vocabularies: buying "HPDrink" answers with "staminaDrink",
// while buying "staminaDrink" answers with "energyDrink".
constexpr std::array<ItemCategory, 5> kItems = {{
    {"dollar", &Game::Shop_Money, "dollar"},
    {"HPDrink", &Game::Shop_HPDrink, "staminaDrink"},
    {"RageDrink", &Game::Shop_RageDrink, "rageDrink"},
    {"spiritDrink", &Game::Shop_SpiritDrink, "spiritDrink"},
    {"staminaDrink", &Game::Shop_StaminaDrink, "energyDrink"},
}};

// The result points into the constant table, so it stays valid; null means an unknown category,
// and "gold" is one here because it goes through the store.
const ItemCategory* itemCategory(std::string_view category) {
    const auto it = std::find_if(kItems.begin(), kItems.end(),
                                 [&](const ItemCategory& c) { return category == c.category; });
    return it == kItems.end() ? nullptr : &*it;
}

// An entry must be enabled explicitly; a missing flag keeps it out of the lists.
bool enabled(const json& entry) {
    return jf::flag(entry, "enabled").value_or(false);
}

bool onSale(const json& entry) {
    return enabled(entry) && jf::flag(entry, "sale").value_or(false);
}

bool anyOnSale(const json& list) {
    return list.is_object() && std::any_of(list.begin(), list.end(), [](const json& e) { return onSale(e); });
}

// Null is a normal result: the constructor then uses the engine's own store.
std::unique_ptr<platform::StoreAdapter> adapterFor(lib::GameGlobal& gg) {
    const std::string target = gg.engine.store().target();
    if (target == "samsung") return std::make_unique<lib::SamsungStore>(gg.engine, gg.gameValues, gg.console);
    if (target == "google") return std::make_unique<lib::GoogleIab2_5>(gg.engine, gg.console);
    return nullptr;
}

} // namespace

std::string transactionStateOf(std::string_view verdict) {
    if (verdict == "ok") return "purchased";
    if (verdict == "duplicated" || verdict == "on_checking" || verdict == "redeemed") return "cancelled";
    // The store has charged the pack and its receipt waits for the server, which credits it later.
    if (verdict == "error") return "pending";
    // "ng" ends here, as does any verdict not listed above.
    return "failed";
}

json Store::ItemStatus::toJson() const {
    json j = {{"status", status}};
    if (shortGold) j["shortGold"] = *shortGold;
    return j;
}

Store::Store(lib::GameGlobal& gg, Game& game) : gg_(gg), game_(game), adapter_(adapterFor(gg)) {
    // backEnd_ does not own what it points to. It is set once and is not null afterwards, so the
    // other methods use it unchecked.
    backEnd_ = adapter_ ? adapter_.get() : &gg.engine.store();
}

// lifetime_ is declared last and so destroyed first, before the callback and adapter that the
// guarded lambdas reach through this.
Store::~Store() = default;

// Looked up again on every call, so a table replaced in gameValues counts from the next call on.
const json& Store::table() const {
    return jf::member(gg_.gameValues, "inGameItemsForSale");
}

const json& Store::goldList() const {
    return jf::member(jf::member(table(), "gold"), getTargetStore());
}

// Apple and Google product ids are gold names themselves; Samsung and Tizen ones name theirs in the entry.
std::optional<std::string> Store::goldName(const std::string& productId) const {
    const std::string target = getTargetStore();
    if (target != "samsung" && target != "tizen") return productId;
    return jf::text(jf::member(goldList(), productId), "identifier");
}

double Store::referencePrice(const std::string& productId) const {
    return jf::numberOr(jf::member(goldList(), productId), "referencePrice", 0);
}

// Used when the back end cannot load products: the offers carry no price, and amount and bonus are
// read from the gold name. Entries whose name cannot be read are left out.
json Store::goldOffersFromNames() const {
    json offers = json::array();
    const json& list = goldList();
    if (!list.is_object()) return offers;
    for (const auto& [id, entry] : list.items()) {
        if (!enabled(entry)) continue;
        const auto name = goldName(id);
        const auto gold = name ? platform::readGoldProductName(*name) : std::nullopt;
        if (!gold) continue;
        offers.push_back({{"productIdentifier", id},
                          {"amount", gold->amount},
                          {"bonus", gold->bonus},
                          {"bNoLocalizedPrice", false},
                          {"sale", onSale(entry)}});
    }
    return offers;
}

json Store::goldOffersOf(const platform::StoreProductList& answer) const {
    auto products = answer.products;
    // Cheapest first; the stable sort leaves packs of equal price in the order the store gave
    // them.
    std::stable_sort(products.begin(), products.end(),
                     [](const auto& a, const auto& b) { return a.price < b.price; });
    json offers = json::array();
    const json& list = goldList();
    for (const auto& p : products) {
        // The answer is matched against the table as it is now, so a pack disabled since the
        // request is dropped.
        const json& entry = jf::member(list, p.productIdentifier);
        if (!enabled(entry)) continue;
        const auto name = goldName(p.productIdentifier);
        const auto gold = name ? platform::readGoldProductName(*name) : std::nullopt;
        if (!gold) continue;
        offers.push_back({{"productIdentifier", p.productIdentifier},
                          {"amount", gold->amount},
                          {"bonus", gold->bonus},
                          {"price", p.price},
                          {"localizedPrice", p.localizedPrice},
                          {"bNoLocalizedPrice", true},
                          {"sale", onSale(entry)}});
    }
    return offers;
}

std::string Store::getProductList(const std::string& category, ListCallback callback) {
    if (category != "gold") {
        json offers = json::array();
        const json& entries = jf::member(table(), category);
        if (entries.is_object())
            for (const auto& [id, entry] : entries.items())
                if (enabled(entry)) {
                    // A copy, since the table is read-only here; the offer keeps all fields of the
                    // row and gains its id.
                    json offer = entry;
                    offer["productIdentifier"] = id;
                    offers.push_back(std::move(offer));
                }
        if (callback) callback("success", offers);
        return "done";
    }
    if (!backEnd_->canMakePurchases()) return "not allowed";
    if (!backEnd_->canLoadProducts()) {
        if (callback) callback("success", goldOffersFromNames());
        return "done";
    }
    std::vector<std::string> ids;
    if (const json& list = goldList(); list.is_object())
        for (const auto& [id, entry] : list.items())
            if (enabled(entry)) ids.push_back(id);
    // The answer can come after this call has returned, so the lambda holds its own copy of the
    // callback.
    backEnd_->loadProducts(ids, lifetime_.guard([this, callback](const platform::StoreProductList& answer) {
        if (callback) callback(answer.state, goldOffersOf(answer));
    }));
    return "pending";
}

// The simulator buys from the stand-in store as the device does, so that its receipts are signed and the
// game server accepts them. A pack that the balance cannot take whole is refused before the store charges
// for it, as a failed purchase.
std::string Store::purchaseGold(const std::string& productId, GoldCallback callback) {
    // Stored before anything can answer, so that even a back end reporting from inside purchase
    // finds it. It replaces the callback of an earlier purchase.
    callback_ = std::move(callback);
    const auto name = goldName(productId);
    if (const auto gold = name ? platform::readGoldProductName(*name) : std::nullopt;
        gold && !game_.Shop_GoldFits(gold->amount, gold->bonus)) {
        if (callback_) callback_({.state = "failed", .productIdentifier = productId}, 0);
        return "done";
    }
    backEnd_->purchase({productId});
    return "pending";
}

// Once the receipt is kept the store may forget the transaction; before that it must bring it again.
void Store::onTransaction(const platform::StoreEvent& event) {
    // A copy, because the state changes below and the verdict may arrive after the event is gone.
    platform::StoreTransaction t = event.transaction;
    if (t.state == "purchased") {
        probe("store_reported");
        const auto name = goldName(t.productIdentifier);
        if (const auto gold = name ? platform::readGoldProductName(*name) : std::nullopt) {
            // Amount and total part ways here: with 120 gold and a bonus of 20, the payment log
            // gets 120 and the callback 140.
            const std::int64_t amount = gold->amount;
            const std::int64_t total = money::add(gold->amount, gold->bonus);
            const bool kept = game_.Shop_Gold_WithCheck(
                gold->amount, gold->bonus, t.toJson(),
                lifetime_.guard([this, t, amount, total](const std::string& verdict) {
                    onVerdict(t, verdict, amount, total);
                }));
            if (kept) {
                backEnd_->finishTransaction(t);
                probe("transaction_finished");
            }
            // Leaves before the common ending, which would finish the transaction even when its
            // receipt was not kept; callback_ is then left to onVerdict.
            return;
        }
        t.state = "failed";
    }
    if (callback_) callback_(t, 0);
    backEnd_->finishTransaction(t);
}

// Only "ok" counts as a payment for the log and the tracking plugin, and "ng" is logged as an
// invalid receipt. Other verdicts just set the state and run the callback.
void Store::onVerdict(platform::StoreTransaction t, const std::string& verdict, std::int64_t amount,
                      std::int64_t total) {
    const std::string target = getTargetStore();
    if (verdict == "ok") {
        logPayment(t.productIdentifier, amount, target, t.identifier, orderNumberOf(t));
        report(t.productIdentifier, referencePrice(t.productIdentifier));
    } else if (verdict == "ng") {
        gg_.Log.log("iapevent", {{"varchar:etype", "invalid_receipt"},
                                 {"varchar:store", target},
                                 {"text:receipt", t.receipt},
                                 {"text:signature", t.signature}});
    }
    t.state = transactionStateOf(verdict);
    if (callback_) callback_(t, total);
}

// Each store keeps its order number elsewhere: Tizen in the signature, Samsung and Google inside
// the JSON receipt. Other targets, and receipts that do not parse, give none.
std::optional<std::string> Store::orderNumberOf(const platform::StoreTransaction& t) const {
    const std::string target = getTargetStore();
    if (target == "tizen") return t.signature.empty() ? std::nullopt : std::optional(t.signature);
    const auto receipt = t.receipt.empty() ? std::nullopt : platform::parseJson(t.receipt);
    if (!receipt) return std::nullopt;
    if (target == "samsung") return jf::text(*receipt, "mPurchaseId");
    if (target != "google") return std::nullopt;
    const json& orders = jf::member(*receipt, "orders");
    // The emptiness test must come first, as front() on an empty array is undefined.
    return orders.is_array() && !orders.empty() ? jf::text(orders.front(), "orderId") : std::nullopt;
}

void Store::logPayment(const std::string& productId, std::int64_t amount, const std::string& store,
                       const std::string& identifier, const std::optional<std::string>& orderNo) {
    // The price is the table's reference price, not the localized one the player saw, and is 0
    // when the entry has none.
    json fields = {{"varchar:item_id", "gold"},
                   {"int:item_type", 1},
                   {"int:amount", amount},
                   {"text:product_id", productId},
                   {"float:unit_price", referencePrice(productId)},
                   {"varchar:store", store},
                   {"text:identifier", identifier}};
    if (orderNo) fields["text:orderNo"] = *orderNo;
    gg_.Log.log("payment", fields, true);
}

void Store::report(const std::string& productId, double price) {
    if (!jf::flag(gg_.gameValues, "enabledPartyTrack").value_or(false)) return;
    auto& plugin = gg_.engine.quorvik();
    if (plugin.offers("PT_OnPurchased")) plugin.PT_OnPurchased(productId, price, "USD", 1);
}

void Store::reportDelayedPayment(const ReceiptRecord& record) {
    // Takes the store saved in the record, while the price is looked up in the current target's
    // list.
    logPayment(record.productIdentifier, record.realGoldsToGet, record.store, record.identifier, "_delayed_");
    report(record.productIdentifier, referencePrice(record.productIdentifier));
}

Store::ItemStatus Store::purchaseItem(const std::string& category, const std::string& itemId,
                                      ItemCallback callback) {
    const ItemCategory* kind = itemCategory(category);
    // The conditional makes a temporary copy, which the const reference keeps alive until the
    // function ends.
    const json& entry = kind ? jf::member(jf::member(table(), category), itemId) : json();
    if (!kind || !entry.is_object()) {
        if (callback) callback({{"state", "failed"}});
        // The status stays "done" on a failure; only the callback tells that the purchase failed.
        return {};
    }
    // The table can come from the server: a row without a price, or with one the facade refuses, sells
    // nothing.
    const std::int64_t units =
        money::add(jf::integerOr(entry, "amount", 0), jf::integerOr(entry, "bonus", 0));
    const auto price = jf::integer(entry, "price");
    // Without a price the facade is not called, and kPurchaseRefused has to be negative to reach
    // the failed branch.
    const std::int64_t missing = price ? (game_.*(kind->buy))(units, *price) : Game::kPurchaseRefused;
    // The one exit without the callback: 30 gold missing returns "Not enough gold" with shortGold
    // 30.
    if (missing > 0) return {"Not enough gold", missing};
    if (missing < 0) {
        if (callback) callback({{"state", "failed"}});
        return {};
    }
    if (callback) callback({{"state", "purchased"}, {kind->rewardKey, units}});
    return {};
}

bool Store::isLimitedTimeOffer(const std::optional<std::string>& category) const {
    const json& items = table();
    if (!category) {
        if (anyOnSale(goldList())) return true;
        return std::any_of(kItems.begin(), kItems.end(),
                           [&](const ItemCategory& c) { return anyOnSale(jf::member(items, c.category)); });
    }
    if (*category == "gold") return jf::find(items, "gold") && anyOnSale(goldList());
    return anyOnSale(jf::member(items, *category));
}

void Store::Init_Shop() {
    if (initialised_) return;
    // Set before the search, so a second call cannot register the listener twice; it also stays
    // set when no known store is available.
    initialised_ = true;
    const auto stores = backEnd_->availableStores();
    for (const char* name : kStoreOrder)
        if (stores.contains(name)) {
            backEnd_->init(name,
                           lifetime_.guard([this](const platform::StoreEvent& e) { onTransaction(e); }));
            return;
        }
}

} // namespace game
