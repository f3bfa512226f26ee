#pragma once

#include "lib/console.h"
#include "lib/lifetime.h"
#include "platform/platform.h"
#include "platform/store.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lib {

// The back end of the Samsung store, wholly through the Samsung bridge, which is started with the item group
// of the tuning table (`samsungGoldGroupId`) before each call. The bridge finishes nothing itself.
class SamsungStore final : public platform::StoreAdapter {
public:
    SamsungStore(platform::Platform& platform, const nlohmann::json& gameValues, const Console& console);

    std::string target() const override { return "samsung"; }
    std::set<std::string> availableStores() const override { return {"samsung"}; }
    bool canLoadProducts() const override { return true; }
    bool canMakePurchases() const override { return true; }
    void init(const std::string&, Listener listener) override { listener_ = std::move(listener); }
    // Without the bridge the answer is "iap not installed" with no products.
    void loadProducts(const std::vector<std::string>& productIds, ProductsAnswer answer) override;
    // Without the bridge the purchase is reported failed.
    void purchase(const std::vector<std::string>& productIds) override;
    void finishTransaction(const platform::StoreTransaction&) override {}

private:
    platform::SamsungStoreBridge* bridge();
    void later(std::function<void()> fn);

    platform::Platform& platform_;
    const nlohmann::json& gameValues_;
    const Console& console_;
    Listener listener_;
    std::vector<platform::TimerHandle> answers_;
    Lifetime lifetime_;
};

} // namespace lib
