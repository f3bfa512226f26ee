/*
 * Puts the store's bridge behind the common store calls. Both loadProducts and purchase first
 * fetch the bridge, which is initialised again on each use, then turn its state and json text into
 * product lists or transactions. When there is no bridge, the failure is reported through a timer
 * instead of from inside the call, so callers get their answer after the call has returned in that
 * case.
 */
#include "lib/samsungstore.h"

#include "lib/googleiab2_5.h"
#include "platform/json.h"

namespace lib {

using nlohmann::json;

SamsungStore::SamsungStore(platform::Platform& platform, const json& gameValues, const Console& console)
    : platform_(platform), gameValues_(gameValues), console_(console) {}

platform::SamsungStoreBridge* SamsungStore::bridge() {
    auto* b = platform_.store().samsungStore();
    if (!b) {
        console_.print("the Samsung store bridge is not there");
        return nullptr;
    }
    // Looked up at each call, so a group id that changes in the game values reaches the next init.
    const auto group = gameValues_.find("samsungGoldGroupId");
    b->init(group != gameValues_.end() && group->is_string() ? group->get<std::string>() : "", 0);
    return b;
}

void SamsungStore::later(std::function<void()> fn) {
    // Handles of timers that have finished are swept out here, which keeps the list from growing
    // with every answer.
    std::erase_if(answers_, [](const platform::TimerHandle& h) { return !h.active(); });
    answers_.push_back(platform_.timers().performWithDelay(0, std::move(fn)));
}

void SamsungStore::loadProducts(const std::vector<std::string>&, ProductsAnswer answer) {
    auto* b = bridge();
    if (!b) {
        later([answer = std::move(answer)] { answer({"iap not installed", {}, {}}); });
        return;
    }
    b->loadProducts(lifetime_.guard(
        [answer = std::move(answer)](const std::string& state, const std::optional<std::string>& text) {
            answer({state, text ? productsOfBridgeJson(*text) : std::vector<platform::StoreProduct>{}, {}});
        }));
}

// Buys one product per call: the first id is used and the rest are ignored.
void SamsungStore::purchase(const std::vector<std::string>& productIds) {
    const std::string id = productIds.empty() ? "" : productIds.front();
    auto* b = bridge();
    if (!b) {
        later([this, id] {
            // Checked when the timer fires, so the listener set at that moment is the one told.
            if (listener_)
                listener_({platform::StoreTransaction{.state = "failed", .productIdentifier = id}});
        });
        return;
    }
    b->purchase(id, lifetime_.guard([this](const std::string& state, const std::optional<std::string>& text) {
        platform::StoreTransaction t{.state = state};
        // Without text, or with text that is not a json object, the transaction carries the state
        // alone and is still delivered.
        if (const auto answer = text ? platform::parseJson(*text) : std::nullopt;
            answer && answer->is_object()) {
            t.productIdentifier = platform::stringMember(*answer, "mItemId");
            // The three values are packed into one json text as the receipt; the payment id also
            // serves as the transaction's identifier.
            t.receipt = platform::writeJson({{"mVerifyUrl", platform::stringMember(*answer, "mVerifyUrl")},
                                             {"mPurchaseId", platform::stringMember(*answer, "mPurchaseId")},
                                             {"mPaymentId", platform::stringMember(*answer, "mPaymentId")}});
            t.identifier = platform::stringMember(*answer, "mPaymentId");
            t.date = platform::stringMember(*answer, "mPurchaseDate");
        }
        if (listener_) listener_({t});
    }));
}

} // namespace lib
