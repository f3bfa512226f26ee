#pragma once

// The purchase dialogs the whole game opens when something runs short, and the drink use of the battle:
// the gold dialog (gold packs for real money through the store), the money and drink dialogs (items for
// gold), the two drink bars, the in-battle drinks and the drink effect. Every purchase goes through
// game/store; the gold dialog waits behind one busy overlay while the store answers.
//
//   gg.shop->Open_GoldBarShop(shortage, [this] { retry(); }, {});

#include "game/game.h"
#include "game/store.h"
#include "lib/backbuttonqueue.h"
#include "lib/gameglobal.h"
#include "lib/lifetime.h"
#include "lib/shopdialogs.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "platform/settings.h"
#include "platform/timers.h"

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace shop {

// One tile of an offer dialog: the offer as the store listed it and its picture number, its place among all
// offers of the set by amount, from 1.
struct OfferTile {
    nlohmann::json offer;
    int picture = 1;
};

// The tiles for a minimum amount: the offers of at least that amount (without bonus), ordered by price when
// both of a pair have one, else by amount; only the largest pack when none reaches it; none without offers.
std::vector<OfferTile> arrangeOffers(const nlohmann::json& offers, std::int64_t minimum);

// A legal page's address with the store target as the parameter "store".
std::string storeLink(const std::string& address, const std::string& target);

// The module's settings: the tracking events reported when a dialog opens, by store target, and the store
// page that the notice of a missing or outdated store service opens.
struct ShopSettings {
    struct Events {
        std::string gold;
        std::string item;
    };
    std::map<std::string, Events> tracking;
    std::string samsungStorePage;

    // "trackingEventGoldShop_<target>", "trackingEventItemShop_<target>" and "samsungStorePage".
    static ShopSettings from(const platform::Settings& settings);
};

// An open offer dialog, for the shop and for tests.
struct OfferDialog {
    std::string id; // the category
    std::shared_ptr<lib::ModalDialogBox> box;
    std::shared_ptr<platform::Image> cancelButton;
    std::vector<OfferTile> tiles;
    std::vector<std::shared_ptr<lib::GameButton>> buyButtons; // in tile order
    std::shared_ptr<lib::ListView> list;
    std::shared_ptr<platform::Text> owned;
    bool closing = false;
};

// An open drink bar, for tests.
struct DrinkBar {
    std::shared_ptr<lib::ModalDialogBox> box;
    std::shared_ptr<lib::GameButton> regenerate;
};

class Shop final : public lib::ShopDialogs {
public:
    // The drink effect's three steps.
    static constexpr double kGrowMs = 400, kHoldMs = 1000, kFadeMs = 400;
    static constexpr double kEffectMs = kGrowMs + kHoldMs + kFadeMs;

    Shop(lib::GameGlobal& gg, game::Game& game, game::Store& store, ShopSettings settings);
    ~Shop() override;
    Shop(const Shop&) = delete;
    Shop& operator=(const Shop&) = delete;

    void Open_GoldBarShop(std::int64_t minimum, Callback onDone, Callback onCancel) override;
    void Open_MoneyShop(std::int64_t minimum, Callback onDone, Callback onCancel) override;
    void Open_RageDrinkShop(Callback onDone, Callback onCancel) override;
    void Open_HPDrinkShop(Callback onDone, Callback onCancel) override;
    void Open_SpiritDrinkShop(Callback onDone) override;
    void Open_StaminaDrinkShop(Callback onDone) override;
    void Open_SpiritDrinkBar(Callback onDone) override;
    void Open_StaminaDrinkBar(Callback onDone) override;
    bool Use_HPDrink(Callback onDone) override;
    bool Use_RageDrink(Callback onDone) override;
    // The drink effect with that icon; onDone when it has ended.
    std::shared_ptr<platform::Group> consumeEffect(const std::string& icon, Callback onDone);

    // ---- for tests ----
    // The newest offer dialog still open, or none.
    OfferDialog* topDialog();
    bool busy() const { return busy_ != nullptr; }
    DrinkBar* drinkBar() { return bar_.box && !bar_.box->isGone() ? &bar_ : nullptr; }

    // The kinds of item dialog, by what their cancel does.
    enum class CancelRuns { CancelAfterClosing, CancelAtOnce, DoneAtOnce };
    struct ItemKind;
    struct BarKind;

private:
    void openItem(const ItemKind& kind, std::int64_t minimum, Callback onDone, Callback onCancel);
    void buyItem(const ItemKind& kind, const std::string& id, std::weak_ptr<OfferDialog> dialog,
                 Callback onDone);
    void openGold(std::int64_t minimum, Callback onDone, Callback onCancel);
    void onGoldList(const std::string& state, const nlohmann::json& offers, std::int64_t minimum,
                    Callback onDone, Callback onCancel);
    void buyGold(const std::string& id, Callback onDone);
    void onGoldOutcome(const platform::StoreTransaction& t, std::int64_t gold, Callback onDone);
    void openBar(const BarKind& kind, Callback onDone);
    void useFromBar(const BarKind& kind, Callback onDone, bool shopWhenNone);
    std::shared_ptr<OfferDialog> openOffers(const std::string& id, const std::string& icon, bool bonusApart,
                                            std::int64_t minimum, const nlohmann::json& offers,
                                            std::function<void(std::optional<std::string>)> select);
    void closeDialog(OfferDialog& dialog, std::function<void()> onClosed);
    std::shared_ptr<platform::Group> offerTile(const OfferDialog& dialog, const OfferTile& tile,
                                               const std::string& icon, bool bonusApart,
                                               const std::function<void(std::optional<std::string>)>& select,
                                               std::vector<std::shared_ptr<lib::GameButton>>& buttons);
    std::shared_ptr<platform::Group> header(const std::string& id, bool legalLink,
                                            std::shared_ptr<platform::Text>& owned);
    std::int64_t ownedCount(const std::string& id);
    void notice(const std::string& mark, const std::string& text, Callback onOk);
    void samsungNotice(const std::string& titleKey, const std::string& textKey);
    void showBusy();
    void hideBusy();
    void track(bool gold);
    // Runs the step's message first when the tutorial fires it.
    void afterTutorial(const std::string& step, std::function<void()> next);
    std::string icon(const std::string& name) const;
    std::string localize(const std::string& key) const;

    lib::GameGlobal& gg_;
    game::Game& game_;
    game::Store& store_;
    ShopSettings settings_;
    std::shared_ptr<lib::BusyCover> busy_;
    std::weak_ptr<OfferDialog> goldDialog_;
    // Open until their box has gone.
    std::vector<std::shared_ptr<OfferDialog>> dialogs_;
    DrinkBar bar_;
    std::vector<platform::TweenHandle> effects_;
    lib::Lifetime lifetime_;
};

} // namespace shop
