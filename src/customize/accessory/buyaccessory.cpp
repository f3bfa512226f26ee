/*
 * Offers an accessory for sale in a modal dialog and carries out the purchase after the dialog has
 * closed. open() stores the callbacks and builds the box; buy() marks the outcome as started and
 * passes the accessory to a Purchase that runs on its own. Dialog and Purchase share one Outcome,
 * whose flags decide who may still answer and let the first answer through alone. A sale's
 * countdown is refreshed each frame and cancels the dialog once the time is over.
 */
#include "customize/accessory/buyaccessory.h"

#include "game/gtimer.h"
#include "game/jsonfields.h"
#include "lib/shopdialogs.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>

namespace customize::accessory {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::ReferencePoint;

namespace {

// A missing price or currency counts as 0, and fractions are cut downwards, so 9.9 gives 9.
std::int64_t pricePart(const json& accessory, const char* currency) {
    const json* price = jf::find(accessory, "price");
    return price ? jf::floorToInt(jf::numberOr(*price, currency, 0)) : 0;
}

// Empty when there is no sale or the sale has no end time; the dialog then shows no countdown.
std::optional<std::int64_t> saleEnd(const json& accessory) {
    const json* sale = jf::find(accessory, "sale");
    const auto end = sale ? jf::number(*sale, "endTime") : std::nullopt;
    return end ? std::optional(jf::floorToInt(*end)) : std::nullopt;
}

void logPurchase(lib::GameGlobal& gg, const json& accessory) {
    gg.Log.log("shop_customize", {{"text:citem_id", accessory.value("id", json(""))},
                                  {"int:m_price", pricePart(accessory, "dollar")},
                                  {"int:g_price", pricePart(accessory, "gold")}});
}

// The purchase of a pressed Buy: it holds what it needs, not the dialog, which is gone when it runs.
struct Purchase : std::enable_shared_from_this<Purchase> {
    // The game objects are held by reference and must outlive the purchase, while the accessory is
    // a copy of the dialog's.
    lib::GameGlobal& gg;
    game::Game& game;
    json accessory;
    std::shared_ptr<BuyAccessory::Outcome> outcome;

    Purchase(lib::GameGlobal& g, game::Game& m, json a, std::shared_ptr<BuyAccessory::Outcome> o)
        : gg(g), game(m), accessory(std::move(a)), outcome(std::move(o)) {}

    void run() {
        const auto result = game.Player_PurchaseAccessory(accessory);
        if (result.ok()) return bought();
        const bool dollars = result.status == game::kNoEnoughDollar;
        // The shop can help only with a lack of gold or dollars. Other failures, or having no
        // shop, count as a cancelled purchase.
        if (!gg.shop || (!dollars && result.status != game::kNoEnoughGold)) return outcome->cancelled();
        // The retry callback owns this purchase and so keeps it alive while the shop is open. The
        // cancel callback needs no more than the outcome.
        auto self = shared_from_this();
        auto retry = [self] { self->retry(); };
        auto cancel = [o = outcome] { o->cancelled(); };
        // The shortfall goes to the shop dialog, as 0 when the result names no amount.
        const std::int64_t missing = result.amount.value_or(0);
        if (dollars)
            gg.shop->Open_MoneyShop(missing, retry, cancel);
        else
            gg.shop->Open_GoldBarShop(missing, retry, cancel);
    }
    // Once, after the shop: no second shop dialog.
    void retry() {
        if (game.Player_PurchaseAccessory(accessory).ok())
            bought();
        else
            outcome->cancelled();
    }
    void bought() {
        outcome->ok();
        logPurchase(gg, accessory);
    }
};

} // namespace

std::string buyCountdown(std::int64_t seconds) {
    // A time already past is shown as zero. For example, 93784 seconds are 1 day, 2 hours, 3
    // minutes and 4 seconds, giving "1:02:03:04".
    const auto d = game::GetDHMSFromSec(std::max<std::int64_t>(0, seconds));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld:%02lld", static_cast<long long>(d.day),
                  static_cast<long long>(d.hour), static_cast<long long>(d.min),
                  static_cast<long long>(d.sec));
    return buf;
}

void BuyAccessory::Outcome::ok() {
    // The flag is set before the callback runs, so a callback that leads back here cannot cause a
    // second answer.
    if (std::exchange(answered, true)) return;
    if (onOK) onOK();
}

void BuyAccessory::Outcome::cancelled() {
    if (std::exchange(answered, true)) return;
    if (onCancel) onCancel();
}

BuyAccessory::BuyAccessory(lib::GameGlobal& gg, game::Game& game, json accessory)
    : gg_(gg), game_(game), accessory_(std::move(accessory)) {}

std::shared_ptr<BuyAccessory> BuyAccessory::open(lib::GameGlobal& gg, game::Game& game, const json& accessory,
                                                 double, double y, Callback onOK, Callback onCancel) {
    // The dialog must be owned by a shared_ptr before build(), which takes weak pointers to it.
    // The callbacks are stored first so that the outcome is complete once the box exists.
    auto dialog = std::make_shared<BuyAccessory>(gg, game, accessory);
    dialog->outcome_->onOK = std::move(onOK);
    dialog->outcome_->onCancel = std::move(onCancel);
    dialog->build(y);
    return dialog;
}

void BuyAccessory::build(double y) {
    auto& d = gg_.engine.display();
    auto& L = gg_.Localizer;
    auto content = d.newGroup();
    auto title = d.newText(content.get(), {.text = L.localize("Buy"), .fontSize = 60});
    lib::placeBox(*title, ReferencePoint::TopCenter, 0, 0);
    double bottom = lib::shownBox(*title).yMax;
    if (const auto end = saleEnd(accessory_)) {
        countdown = d.newText(content.get(),
                              {.text = buyCountdown(*end - gg_.gtimer.GetCurrentTime()), .fontSize = 30});
        lib::placeBox(*countdown, ReferencePoint::TopCenter, 0, bottom + 10);
        bottom = lib::shownBox(*countdown).yMax;
    }
    const std::int64_t gold = pricePart(accessory_, "gold"), dollar = pricePart(accessory_, "dollar");
    // Gold takes precedence: with 50 gold and 3 dollars the button shows 50 gold. An accessory
    // with neither price gets no button, so it cannot be bought here.
    if (gold > 0 || dollar > 0) {
        // The dialog owns the button, so a strong pointer in the button's callback would keep both
        // alive for good.
        std::weak_ptr<BuyAccessory> weak = weak_from_this();
        priceButton = lib::newGameButton(
            gg_, L.localize("Buy"),
            [weak](lib::GameButton&) {
                if (auto self = weak.lock()) self->buy();
            },
            {.cost = lib::CostList{{gg_.UiInfo.icon(gold > 0 ? "Gold" : "Money").value_or(""),
                                    static_cast<double>(gold > 0 ? gold : dollar)}}});
        priceButton->group->setName("customize.buy");
        content->insert(priceButton->group);
        lib::placeBox(*priceButton->group, ReferencePoint::TopCenter, 0, bottom + (gold > 0 ? 10 : 50));
    }
    const auto b = lib::shownBox(*content);
    const double visibleBottom = d.screenOriginY() + d.actualContentHeight();
    // Centres the box on the tap but keeps its lower edge at least 60 units above the visible
    // bottom. With that bottom at 800 and a height of 200, the limit is 640, so a tap at 700 gives
    // 640. The inner max keeps the upper bound from falling below 0, which std::clamp does not
    // allow.
    const double cy = std::clamp(y, 0.0, std::max(0.0, visibleBottom - 60 - b.height() / 2));
    lib::ModalDialogBoxOptions o;
    o.bg_alpha = 0.01;
    o.bEnableCancelWithBGMask = true;
    o.center = platform::Point{d.screenOriginX() + 60 + b.width() / 2, cy};
    std::weak_ptr<BuyAccessory> weak = weak_from_this();
    // As soon as closing begins, the countdown stops and the button is disabled, so no tick or
    // press acts on a closing box.
    o.onStartClosing = [weak] {
        if (auto self = weak.lock()) {
            self->frames_.cancel();
            if (self->priceButton) self->priceButton->disable();
        }
    };
    // The box's callback holds the outcome rather than the dialog, so it can still answer if the
    // dialog object is gone.
    box = lib::newModalDialogBox(gg_, content, std::move(o), [o = outcome_] { o->cancelled(); });
    if (countdown) frames_ = gg_.engine.onEnterFrame([this](double) { tick(); });
}

void BuyAccessory::tick() {
    const auto end = saleEnd(accessory_);
    if (!end || !countdown) return;
    const std::int64_t left = *end - gg_.gtimer.GetCurrentTime();
    // The last second is still shown as 0:00:00:00; cancelling begins once the time left is
    // negative.
    if (left >= 0)
        countdown->setText(buyCountdown(left));
    else
        cancel();
}

void BuyAccessory::buy() {
    // A second press, an answer already given or a box already closing must not start another
    // purchase.
    if (outcome_->started || outcome_->answered || !box || box->isAlreadyBeingClosed) return;
    gg_.audio.Play("decide");
    // Set before closing, so that from here on cancel() leaves the answer to the purchase. The
    // closing callback owns the purchase and runs it after the dialog has gone.
    outcome_->started = true;
    auto purchase = std::make_shared<Purchase>(gg_, game_, accessory_, outcome_);
    box->closeSelf([purchase] { purchase->run(); });
}

void BuyAccessory::cancel() {
    frames_.cancel();
    if (outcome_->started || outcome_->answered) return;
    // The answer comes before the closing, so a later cancelled() from the box finds it already
    // given and does nothing.
    outcome_->cancelled();
    closeSelf();
}

void BuyAccessory::closeSelf() {
    frames_.cancel();
    if (box && !box->isAlreadyBeingClosed && !box->isGone()) box->closeSelf();
}

bool BuyAccessory::purchaseStarted() const {
    return outcome_->started;
}

} // namespace customize::accessory
