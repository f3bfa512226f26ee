#pragma once

#include <cstdint>
#include <functional>

namespace lib {

// The shop's purchase dialogs and drink use, as other screens open them when they run short. The app
// installs one in GameGlobal. A caller whose screen may be gone when an answer comes guards its callbacks.
class ShopDialogs {
public:
    using Callback = std::function<void()>;
    virtual ~ShopDialogs() = default;

    // The gold packs of at least the minimum; onDone after a purchase, onCancel when left without one.
    virtual void Open_GoldBarShop(std::int64_t minimum, Callback onDone, Callback onCancel) = 0;
    // The dollar packs for the missing dollars.
    virtual void Open_MoneyShop(std::int64_t missing, Callback onPurchased, Callback onCancelled) = 0;
    // A drink's store: afterPurchase after a purchase attempt, a failed one too (the caller checks its stock
    // again), onCancel when left without one.
    virtual void Open_RageDrinkShop(Callback afterPurchase, Callback onCancel) = 0;
    virtual void Open_HPDrinkShop(Callback afterPurchase, Callback onCancel) = 0;
    // onDone after a purchase attempt and also when left without one.
    virtual void Open_SpiritDrinkShop(Callback onDone) = 0;
    virtual void Open_StaminaDrinkShop(Callback onDone) = 0;
    // The out-of-battle-points and out-of-energy dialogs; onDone once a drink was taken.
    virtual void Open_SpiritDrinkBar(Callback onDone) = 0;
    virtual void Open_StaminaDrinkBar(Callback onDone) = 0;
    // Takes one drink and plays the drink effect, then runs onDone (the rage drink fills the rage meter
    // first); false, and nothing else, without a drink in stock.
    virtual bool Use_HPDrink(Callback onDone) = 0;
    virtual bool Use_RageDrink(Callback onDone) = 0;
};

} // namespace lib
