#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "platform/handle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace customize::accessory {

// A sale's time left: days in as many digits as they need, then hours, minutes and seconds in two each.
std::string buyCountdown(std::int64_t seconds);

// The buy dialog beside the tapped row of an accessory the player does not own: the price in gold (when it
// has one) or dollars, the countdown of a sale with an end, and Buy, which charges the price once the dialog
// has closed, through the matching shop dialog and one retry when the money is short. A purchase once
// started goes on after the dialog has gone; exactly one of onOK and onCancel runs, at most once (none when
// a shop dialog ends without an answer). Callers whose view may be gone by then guard their callbacks.
class BuyAccessory : public std::enable_shared_from_this<BuyAccessory> {
public:
    using Callback = std::function<void()>;

    // x is not used; y is the tap's.
    static std::shared_ptr<BuyAccessory> open(lib::GameGlobal& gg, game::Game& game,
                                              const nlohmann::json& accessory, double x, double y,
                                              Callback onOK, Callback onCancel);

    // onCancel, then closing; nothing once Buy has been pressed (the purchase answers) or after an answer.
    void cancel();
    // Closes without an answer, as the toolkit's boxes do.
    void closeSelf();
    bool purchaseStarted() const;

    std::shared_ptr<lib::ModalDialogBox> box;
    std::shared_ptr<platform::Text> countdown;
    std::shared_ptr<lib::GameButton> priceButton;

    // The answer's state, shared with a purchase that outlives the dialog.
    struct Outcome {
        Callback onOK, onCancel;
        bool started = false, answered = false;
        void ok();
        void cancelled();
    };

    BuyAccessory(lib::GameGlobal& gg, game::Game& game, nlohmann::json accessory);

private:
    void build(double y);
    void tick();
    void buy();

    lib::GameGlobal& gg_;
    game::Game& game_;
    nlohmann::json accessory_;
    std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
    platform::Subscription frames_;
};

} // namespace customize::accessory
