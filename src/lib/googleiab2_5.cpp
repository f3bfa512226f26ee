/*
 * Adapts the platform's store to the StoreAdapter interface. Store events, purchases and finished
 * transactions pass straight through the platform store, while the product list comes from the
 * billing bridge as JSON text and is turned into records here. Product answers go out through
 * timers whose handles are kept in answers_.
 */
#include "lib/googleiab2_5.h"

#include "platform/json.h"

#include <cstdlib>

namespace lib {

using nlohmann::json;

namespace {

double priceOf(const json& j) {
    const auto it = j.find("mItemPrice");
    if (it == j.end()) return 0;
    if (it->is_number()) return it->get<double>();
    // strtod stops at the first character that cannot belong to a number: "4.99 EUR" gives 4.99,
    // "n/a" gives 0.
    return it->is_string() ? std::strtod(it->get<std::string>().c_str(), nullptr) : 0;
}

} // namespace

std::vector<platform::StoreProduct> productsOfBridgeJson(const std::string& jsonText) {
    std::vector<platform::StoreProduct> products;
    const auto entries = platform::parseJson(jsonText);
    // Unreadable text and a list without entries look the same to the caller: both give no
    // products.
    if (!entries || !entries->is_array()) return products;
    for (const auto& e : *entries) {
        if (!e.is_object()) continue;
        products.push_back({platform::stringMember(e, "mItemName"), platform::stringMember(e, "mItemDesc"),
                            priceOf(e), platform::stringMember(e, "mItemPriceString"),
                            platform::stringMember(e, "mItemId")});
    }
    return products;
}

GoogleIab2_5::GoogleIab2_5(platform::Platform& platform, const Console& console)
    : platform_(platform), console_(console) {}

void GoogleIab2_5::init(const std::string&, Listener listener) {
    listener_ = std::move(listener);
    // The guard ties the callback to lifetime_, because it captures this and the store may report
    // events later.
    platform_.store().init("google", lifetime_.guard([this](const platform::StoreEvent& event) {
        if (listener_) listener_(event);
    }));
}

void GoogleIab2_5::loadProducts(const std::vector<std::string>&, ProductsAnswer answer) {
    // Handles of timers that have finished are dropped here, so that repeated loads do not pile
    // them up.
    std::erase_if(answers_, [](const platform::TimerHandle& h) { return !h.active(); });
    auto* bridge = platform_.store().googleIabV3();
    if (!bridge) {
        console_.print("the Google billing bridge is not there");
        // Even this failure is answered from a timer, so the caller's answer does not run inside
        // loadProducts.
        answers_.push_back(platform_.timers().performWithDelay(0, [answer = std::move(answer)] {
            answer({"iap not installed", {}, {}});
        }));
        return;
    }
    bridge->loadProducts(lifetime_.guard([this, answer = std::move(answer)](bool, const std::string& text) {
        platform::StoreProductList list{"success", productsOfBridgeJson(text), {}};
        // The timer's callback holds its own copies of answer and list and does not touch this
        // object.
        answers_.push_back(platform_.timers().performWithDelay(
            kAnswerDelayMs, [answer, list = std::move(list)] { answer(list); }));
    }));
}

void GoogleIab2_5::purchase(const std::vector<std::string>& productIds) {
    platform_.store().purchase(productIds);
}

void GoogleIab2_5::finishTransaction(const platform::StoreTransaction& transaction) {
    platform_.store().finishTransaction(transaction);
}

} // namespace lib
