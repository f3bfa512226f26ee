/*
 * Acts as an app store without a real one: it sells from a JSON catalogue, signs its own receipts
 * and keeps a book of charges. A purchase takes the next scripted outcome, books a charge when
 * that is a success, saves the ledger and only then schedules the report. Every answer and event
 * goes out through a timer, never inside the call that caused it. Purchases through init() and
 * purchase() stay unfinished, and are delivered again at each init(), until finishTransaction()
 * names them. The Google and Samsung bridges share the same catalogue, and Samsung purchases also
 * share the script and the charges.
 */
#include "platform/store.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/storereceipts.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace platform {

using nlohmann::json;

namespace {

constexpr std::array<const char*, 4> kStores = {"apple", "google", "samsung", "tizen"};

// The member names must match those chargeOf() reads, since a ledger written by one run is read by
// the next.
json chargeJson(const StoreCharge& c) {
    return {{"store", c.store}, {"productIdentifier", c.productIdentifier}, {"identifier", c.identifier}};
}

StoreCharge chargeOf(const json& j) {
    return {stringMember(j, "store"), stringMember(j, "productIdentifier"), stringMember(j, "identifier")};
}

const char* stateOf(PurchaseOutcome o) {
    switch (o) {
    case PurchaseOutcome::Purchased: return "purchased";
    case PurchaseOutcome::Cancelled: return "cancelled";
    case PurchaseOutcome::Failed: return "failed";
    case PurchaseOutcome::Restored: return "restored";
    case PurchaseOutcome::UpgradeNeeded: return "iap upgrade needed";
    }
    // Reached only by a value outside the enumeration, which then counts as a failure.
    return "failed";
}

} // namespace

json StoreTransaction::toJson() const {
    json j = {{"state", state},
              {"productIdentifier", productIdentifier},
              {"receipt", receipt},
              {"signature", signature},
              {"identifier", identifier},
              {"date", date},
              {"errorString", errorString}};
    // The store is written only when it is set, so after reading back, an absent store stays
    // different from an empty one.
    if (store) j["store"] = *store;
    return j;
}

StoreTransaction StoreTransaction::fromJson(const json& j) {
    if (!j.is_object()) return {};
    // The values are given by position, so their order has to follow the order of the struct's
    // fields.
    StoreTransaction t{stringMember(j, "state"),       stringMember(j, "productIdentifier"),
                       stringMember(j, "receipt"),     stringMember(j, "signature"),
                       stringMember(j, "identifier"),  stringMember(j, "date"),
                       stringMember(j, "errorString"), std::nullopt};
    if (const auto it = j.find("store"); it != j.end() && it->is_string()) t.store = it->get<std::string>();
    return t;
}

// ---- the bridges: the same book and catalogue, spoken the way each bridge speaks ----

class StandInStore::GoogleBilling final : public GoogleBillingBridge {
public:
    explicit GoogleBilling(StandInStore& store) : store_(store) {}
    void loadProducts(std::function<void(bool, const std::string&)> answer) override {
        store_.log_.push_back("google loadProducts");
        // The entries are built when the timer fires, not when the call is made.
        store_.later(
            [this, answer = std::move(answer)] { answer(true, writeJson(store_.bridgeEntries("google"))); });
    }

private:
    StandInStore& store_;
};

class StandInStore::SamsungBridge final : public SamsungStoreBridge {
public:
    explicit SamsungBridge(StandInStore& store) : store_(store) {}
    void init(const std::string& group, int mode) override {
        store_.log_.push_back("samsung init " + group + " " + std::to_string(mode));
    }
    void loadProducts(Answer answer) override {
        store_.log_.push_back("samsung loadProducts");
        store_.later([this, answer = std::move(answer)] {
            answer("success", writeJson(store_.bridgeEntries("samsung")));
        });
    }
    void purchase(const std::string& itemId, Answer answer) override {
        store_.log_.push_back("samsung purchase " + itemId);
        // The scripted outcome is used up even when the item turns out to be unknown, unlike in
        // StandInStore::purchase(), which checks the product first.
        const PurchaseOutcome outcome = store_.nextOutcome();
        if (outcome != PurchaseOutcome::Purchased || !store_.product("samsung", itemId)) {
            // An unknown item fails whatever the script said. The pointer leads to a string
            // literal, so it is still valid when the delayed answer uses it.
            const char* state = store_.product("samsung", itemId) ? stateOf(outcome) : "failed";
            store_.later([answer = std::move(answer), state] { answer(state, std::nullopt); });
            return;
        }
        // The bridge has no finishing: a charge is booked and answered once.
        const Charged c = store_.charge("samsung", itemId);
        // The charge goes into the ledger before the answer is scheduled. It is not added to the
        // unfinished purchases, so init() does not report it again.
        store_.saveLedger();
        const json answerJson = {{"mItemId", itemId},
                                 {"mPurchaseId", c.transaction.signature},
                                 {"mPaymentId", c.transaction.identifier},
                                 {"mPurchaseDate", c.transaction.date},
                                 {"mVerifyUrl", "https://iap.samsung.invalid/verify"}};
        store_.later(
            [answer = std::move(answer), text = writeJson(answerJson)] { answer("purchased", text); });
    }

private:
    StandInStore& store_;
};

// ---- the store ----

StandInStore::StandInStore(Timers& timers, const Clock& clock, StandInStoreOptions options)
    : timers_(timers), clock_(clock), options_(std::move(options)), random_(std::random_device{}()) {
    // Without a ledger path the book starts empty and lives in memory only.
    if (options_.ledger) {
        Ledger book = readLedger(*options_.ledger);
        charges_ = std::move(book.charges);
        unfinished_ = std::move(book.unfinished);
    }
    // The bridges keep a reference to this store and write to its log, book and timers, so they
    // must not outlive it.
    google_ = std::make_unique<GoogleBilling>(*this);
    samsung_ = std::make_unique<SamsungBridge>(*this);
}

// Defined after both bridge classes, because destroying them needs their complete types.
StandInStore::~StandInStore() = default;

json StandInStore::catalogueFromResource(Files& files) {
    const auto text = files.read(kCatalogueFile, BaseDirectory::Resource);
    auto j = text ? parseJson(*text) : std::nullopt;
    // A missing file, text that does not parse and JSON that is not an object all give an empty
    // catalogue, in which every product is unknown.
    return j && j->is_object() ? *j : json::object();
}

std::set<std::string> StandInStore::availableStores() const {
    // A target outside the known names offers no store at all; otherwise the target is the only
    // one.
    if (std::find(kStores.begin(), kStores.end(), options_.target) == kStores.end()) return {};
    return {options_.target};
}

GoogleBillingBridge* StandInStore::googleIabV3() {
    // Both bridges exist whatever the target is, but each is handed out only for its own store.
    // Callers for another target get null.
    return options_.target == "google" ? google_.get() : nullptr;
}

SamsungStoreBridge* StandInStore::samsungStore() {
    return options_.target == "samsung" ? samsung_.get() : nullptr;
}

const json& StandInStore::productsOf(const std::string& store) const {
    // Static, because the function returns a reference and this empty object has to outlive the
    // call.
    static const json kNone = json::object();
    const auto it = options_.catalogue.find(store);
    return it != options_.catalogue.end() && it->is_object() ? *it : kNone;
}

std::optional<StoreProduct> StandInStore::product(const std::string& store, const std::string& id) const {
    const json& products = productsOf(store);
    const auto it = products.find(id);
    if (it == products.end() || !it->is_object()) return std::nullopt;
    const json& p = *it;
    return StoreProduct{stringMember(p, "title"), stringMember(p, "description"),
                        p.value("price", json(0)).is_number() ? p["price"].get<double>() : 0,
                        stringMember(p, "localizedPrice"), id};
}

json StandInStore::bridgeEntries(const std::string& store) const {
    json entries = json::array();
    for (const auto& [id, p] : productsOf(store).items()) {
        const auto product = this->product(store, id);
        // Catalogue entries that are not objects are left out.
        if (!product) continue;
        entries.push_back({{"mItemName", product->title},
                           {"mItemDesc", product->description},
                           {"mItemPrice", product->price},
                           {"mItemPriceString", product->localizedPrice},
                           {"mItemId", id}});
    }
    return entries;
}

void StandInStore::later(std::function<void()> fn) {
    // Handles of timers that are done are dropped before the new one is kept, so the list does not
    // grow with every answer given so far.
    std::erase_if(answers_, [](const TimerHandle& h) { return !h.active(); });
    answers_.push_back(timers_.performWithDelay(options_.answerDelayMs, std::move(fn)));
}

void StandInStore::init(const std::string& storeName, Listener listener) {
    log_.push_back("init " + storeName);
    started_ = storeName;
    listener_ = std::move(listener);
    // Each call reports the whole unfinished list again: with two purchases open, two events are
    // scheduled, and a second init() schedules two more. The app has to recognise a purchase it
    // has already handled by its identifier.
    deliverUnfinished();
}

void StandInStore::deliverUnfinished() {
    for (const auto& t : unfinished_)
        deliver(t);
}

void StandInStore::deliver(StoreTransaction transaction) {
    later([this, t = std::move(transaction)] {
        // The listener is looked up when the timer fires, so an event still waiting while init()
        // runs again goes to the new listener.
        if (listener_) listener_(StoreEvent{t});
    });
}

void StandInStore::loadProducts(const std::vector<std::string>& ids, ProductsAnswer answer) {
    log_.push_back("loadProducts");
    StoreProductList list;
    for (const auto& id : ids) {
        // Before init() the target store's products are used. The lists keep the order of the ids,
        // and an id given twice is answered twice.
        if (auto p = product(started_.value_or(options_.target), id))
            list.products.push_back(std::move(*p));
        else
            list.invalidProducts.push_back(id);
    }
    later([answer = std::move(answer), list = std::move(list)] { answer(list); });
}

PurchaseOutcome StandInStore::nextOutcome() {
    // An empty script means success, so purchases go through unless an outcome was queued.
    if (script_.empty()) return PurchaseOutcome::Purchased;
    const PurchaseOutcome o = script_.front();
    script_.pop_front();
    return o;
}

std::string StandInStore::newId(std::string_view prefix) {
    // Sixteen hexadecimal digits and the closing zero. With two charges booked, the prefix "tx"
    // gives "tx3-" and the digits. The count starts again without a ledger, so it is the random
    // part that keeps ids of different runs apart.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random_()));
    return std::string(prefix) + std::to_string(charges_.size() + 1) + "-" + digits;
}

StandInStore::Charged StandInStore::charge(const std::string& store, const std::string& productId) {
    // Both ids are made before the charge is added below, so they carry the same running number.
    ReceiptFacts facts{store, productId, newId("tx"), newId("GPA."), clock_.wallTimeMs()};
    const SignedReceipt signedReceipt = makeStandInReceipt(facts, options_.receiptKey);
    StoreTransaction t{"purchased",
                       productId,
                       signedReceipt.receipt,
                       signedReceipt.signature,
                       facts.transactionId,
                       std::to_string(facts.purchaseTimeMs),
                       "",
                       std::nullopt};
    // The charge and the transaction share one identifier. Nothing is saved here and the
    // unfinished list is untouched: both are left to the caller, since the Samsung bridge has no
    // finishing.
    StoreCharge c{store, productId, facts.transactionId};
    charges_.push_back(c);
    return {std::move(t), std::move(c)};
}

StoreTransaction StandInStore::outcomeOf(PurchaseOutcome outcome, const std::string& productId) {
    StoreTransaction t;
    t.state = stateOf(outcome);
    t.productIdentifier = productId;
    if (outcome == PurchaseOutcome::Failed) t.errorString = "the stand-in store was told to fail";
    // A restored purchase takes the identifier of the latest charge and keeps an empty one when
    // nothing was ever charged.
    if (outcome == PurchaseOutcome::Restored && !charges_.empty()) t.identifier = charges_.back().identifier;
    return t;
}

void StandInStore::purchase(const std::vector<std::string>& ids) {
    // Only the first id is bought. An empty list gives an empty id, which normally ends as an
    // unknown product.
    const std::string id = ids.empty() ? "" : ids.front();
    log_.push_back("purchase " + id);
    if (!started_) return; // a store that was never started reports nothing
    const std::string store = *started_;
    // Checked before the script is read, so an unknown product leaves the next scripted outcome
    // for the next purchase.
    if (!product(store, id)) {
        StoreTransaction t = outcomeOf(PurchaseOutcome::Failed, id);
        // Replaces the text that outcomeOf() set for a scripted failure.
        t.errorString = "unknown product";
        deliver(std::move(t));
        return;
    }
    const PurchaseOutcome outcome = nextOutcome();
    if (outcome != PurchaseOutcome::Purchased) {
        deliver(outcomeOf(outcome, id));
        return;
    }
    Charged c = charge(store, id);
    // Booked before it is reported: a purchase that the app never finished comes again at the next start.
    unfinished_.push_back(c.transaction);
    saveLedger();
    // The unfinished list holds its own copy by now, so the transaction can be moved away.
    deliver(std::move(c.transaction));
}

void StandInStore::finishTransaction(const StoreTransaction& transaction) {
    log_.push_back("finish " + transaction.identifier);
    const auto before = unfinished_.size();
    std::erase_if(unfinished_,
                  [&](const StoreTransaction& t) { return t.identifier == transaction.identifier; });
    // Finishing an unknown or already finished transaction writes nothing. The charge itself stays
    // in the book, as only the unfinished entry is removed.
    if (unfinished_.size() != before) saveLedger();
}

void StandInStore::saveLedger() {
    if (!options_.ledger) return;
    json charges = json::array();
    for (const auto& c : charges_)
        charges.push_back(chargeJson(c));
    json unfinished = json::array();
    for (const auto& t : unfinished_)
        unfinished.push_back(t.toJson());
    // The whole book is written anew each time. A failed write is only reported, and the store
    // goes on with what it has in memory.
    if (!writeWholeFile(*options_.ledger, writeJson({{"charges", charges}, {"unfinished", unfinished}})))
        std::fprintf(stderr, "the stand-in store cannot write its ledger\n");
}

StandInStore::Ledger StandInStore::readLedger(const std::filesystem::path& file) {
    Ledger book;
    const auto text = readWholeFile(file);
    const auto j = text ? parseJson(*text) : std::nullopt;
    // A missing or unreadable ledger gives an empty book, so a first run needs no file.
    if (!j || !j->is_object()) return book;
    // The two lists are read independently: if one is missing or not an array, it stays empty and
    // the other is still taken.
    if (const auto it = j->find("charges"); it != j->end() && it->is_array())
        for (const auto& c : *it)
            book.charges.push_back(chargeOf(c));
    if (const auto it = j->find("unfinished"); it != j->end() && it->is_array())
        for (const auto& t : *it)
            book.unfinished.push_back(StoreTransaction::fromJson(t));
    return book;
}

} // namespace platform
