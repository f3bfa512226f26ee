#pragma once

#include "lib/console.h"
#include "lib/lifetime.h"
#include "platform/platform.h"
#include "platform/store.h"

#include <memory>
#include <string>
#include <vector>

namespace lib {

// The product entries of a store bridge's JSON text (mItemName, mItemDesc, mItemPrice, mItemPriceString,
// mItemId); entries that are not records are skipped, a price given as text is read as a number.
std::vector<platform::StoreProduct> productsOfBridgeJson(const std::string& jsonText);

// The back end of the Google store: purchases through the phone's store interface, the product list with
// prices through the Google billing bridge.
class GoogleIab2_5 final : public platform::StoreAdapter {
public:
    static constexpr double kAnswerDelayMs = 1000;

    GoogleIab2_5(platform::Platform& platform, const Console& console);

    std::string target() const override { return "google"; }
    std::set<std::string> availableStores() const override { return {"google"}; }
    bool canLoadProducts() const override { return true; }
    bool canMakePurchases() const override { return true; }
    void init(const std::string& storeName, Listener listener) override;
    // The ids are not passed on: the bridge lists what the store sells. Without the bridge the answer is
    // "iap not installed" with no products, so that nobody waits for ever.
    void loadProducts(const std::vector<std::string>& productIds, ProductsAnswer answer) override;
    void purchase(const std::vector<std::string>& productIds) override;
    void finishTransaction(const platform::StoreTransaction& transaction) override;

private:
    platform::Platform& platform_;
    const Console& console_;
    Listener listener_;
    std::vector<platform::TimerHandle> answers_;
    Lifetime lifetime_;
};

} // namespace lib
