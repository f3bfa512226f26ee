/*
 * Stands in for the shop's dialogs and changes the player's stock directly when something is
 * bought. The Open_ methods describe an item and its grant and pass them to open, which either
 * plays the next queued answer through a timer or shows a box with a Buy button. The Use_ methods
 * take a drink from the stock and report back after a delay. Both kinds note the call in `calls`
 * first.
 */
#include "support/scriptedshop.h"

#include "game/player.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

namespace support {

using platform::ReferencePoint;

ScriptedShop::ScriptedShop(lib::GameGlobal& gg, game::Player& player) : gg_(gg), player_(player) {}

ScriptedShop::~ScriptedShop() {
    // The box's button holds a pointer to this shop, so a box still open is closed with it.
    if (auto box = box_.lock()) box->closeSelf();
}

void ScriptedShop::later(double ms, std::function<void()> fn) {
    // Handles of timers that are no longer active are dropped here, which keeps the list from
    // growing with each call.
    std::erase_if(timers_, [](const platform::TimerHandle& t) { return !t.active(); });
    timers_.push_back(gg_.engine.timers().performWithDelay(ms, std::move(fn)));
}

void ScriptedShop::open(const std::string& call, Item item, Callback onPurchase, Callback onCancel) {
    calls.push_back(call);
    // The grant runs before the callback, so a caller that checks the stock in onPurchase finds
    // the item there.
    auto buy = [grant = item.grant, onPurchase] {
        grant();
        if (onPurchase) onPurchase();
    };
    if (!answers.empty()) {
        // The answer is taken when the dialog opens, not when the timer fires, so dialogs opened
        // in a row get their answers in queue order.
        const Answer answer = answers.front();
        answers.pop_front();
        later(answerDelayMs, [answer, buy, onCancel, onPurchase, retry = item.failedAttemptAnswers] {
            if (answer == Answer::Purchase) buy();
            if (answer == Answer::Cancel && onCancel) onCancel();
            // A failed attempt runs onPurchase without the grant, and just for items that set
            // failedAttemptAnswers.
            if (answer == Answer::Fail && retry && onPurchase) onPurchase();
        });
        return;
    }
    auto& d = gg_.engine.display();
    auto content = d.newGroup();
    auto title = d.newText(content.get(), {.text = gg_.Localizer.localize(item.title), .fontSize = 40});
    lib::placeBox(*title, ReferencePoint::TopCenter, 0, 0);
    // The button is made before the box it has to close, so it captures this link, which is given
    // the box further down.
    lib::BoxLink link;
    auto button =
        lib::newGameButton(gg_, gg_.Localizer.localize("Buy"), [this, link, buy](lib::GameButton& b) {
            b.disable();
            gg_.toolkit.sounds().Play("decide");
            link.close(buy);
        });
    content->insert(button->group);
    lib::placeBox(*button->group, ReferencePoint::TopCenter, 0, lib::shownBox(*title).yMax + 30);
    auto box = lib::newModalDialogBox(gg_, content, {}, onCancel);
    link.set(box);
    box_ = box;
}

void ScriptedShop::Open_GoldBarShop(std::int64_t minimum, Callback onDone, Callback onCancel) {
    // At least 10 gold are granted: a minimum of 3 gives 10, one of 250 gives 250.
    open("Open_GoldBarShop",
         {"Gold", [this, minimum] { player_.UpdateGold(std::max<std::int64_t>(minimum, 10), "shop", true); }},
         std::move(onDone), std::move(onCancel));
}

void ScriptedShop::Open_MoneyShop(std::int64_t missing, Callback onPurchased, Callback onCancelled) {
    open("Open_MoneyShop",
         {"Dollar", [this, missing] { player_.UpdateDollar(std::max<std::int64_t>(missing, 0), 0, "shop"); }},
         std::move(onPurchased), std::move(onCancelled));
}

void ScriptedShop::Open_RageDrinkShop(Callback afterPurchase, Callback onCancel) {
    open("Open_RageDrinkShop", {"RageDrink", [this] { player_.UpdateRageDrink(1, "shop"); }, true},
         std::move(afterPurchase), std::move(onCancel));
}

void ScriptedShop::Open_HPDrinkShop(Callback afterPurchase, Callback onCancel) {
    open("Open_HPDrinkShop", {"HPDrink", [this] { player_.UpdateHPDrink(1, "shop"); }, true},
         std::move(afterPurchase), std::move(onCancel));
}

void ScriptedShop::Open_SpiritDrinkShop(Callback onDone) {
    // onDone serves as both callbacks, so it runs after a purchase, a cancel or a failed attempt
    // alike.
    open("Open_SpiritDrinkShop", {"SpiritDrink", [this] { player_.UpdateSpiritDrink(1, "shop"); }, true},
         onDone, onDone);
}

void ScriptedShop::Open_StaminaDrinkShop(Callback onDone) {
    open("Open_StaminaDrinkShop", {"StaminaDrink", [this] { player_.UpdateStaminaDrink(1, "shop"); }, true},
         onDone, onDone);
}

void ScriptedShop::Open_SpiritDrinkBar(Callback onDone) {
    // The grant is empty and there is no cancel callback: a purchase just runs onDone, and a
    // cancel passes silently.
    open("Open_SpiritDrinkBar", {"SpiritDrink", [] {}}, std::move(onDone), {});
}

void ScriptedShop::Open_StaminaDrinkBar(Callback onDone) {
    // The drink taken fills the energy (a gain stops at the maximum).
    open("Open_StaminaDrinkBar", {"StaminaDrink", [this] { player_.UpdateStamina(1'000'000'000); }},
         std::move(onDone), {});
}

bool ScriptedShop::Use_HPDrink(Callback onDone) {
    calls.push_back("Use_HPDrink");
    // With no drink to take, the call stays recorded but there is no sound and onDone does not
    // run.
    if (!player_.UpdateHPDrink(-1, "battle")) return false;
    gg_.audio.Play("bonus");
    later(kDrinkEffectMs, [onDone = std::move(onDone)] {
        if (onDone) onDone();
    });
    return true;
}

bool ScriptedShop::Use_RageDrink(Callback onDone) {
    calls.push_back("Use_RageDrink");
    if (!player_.UpdateRageDrink(-1, "battle")) return false;
    gg_.audio.Play("bonus");
    // The rage is filled when the delay ends, not at the call, and before onDone, which can
    // therefore count on it.
    later(kDrinkEffectMs, [this, onDone = std::move(onDone)] {
        player_.ForceFillRage();
        if (onDone) onDone();
    });
    return true;
}

} // namespace support
