#pragma once

#include "lib/shopdialogs.h"
#include "platform/timers.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace game {
class Player;
}
namespace lib {
class GameGlobal;
class ModalDialogBox;
} // namespace lib

namespace support {

// A shop for tests of its callers: each purchase dialog is a small box with Buy and the close button, and a
// buy hands over the item without charging. Tests script the answers: while answers are queued, each dialog
// takes the next one a frame after it opens, without a box. A failed transaction calls neither callback,
// except in a drink's store, which runs afterPurchase without the drink.
class ScriptedShop final : public lib::ShopDialogs {
public:
    enum class Answer { Purchase, Cancel, Fail };
    static constexpr double kDrinkEffectMs = 500;

    ScriptedShop(lib::GameGlobal& gg, game::Player& player);
    ~ScriptedShop() override;

    void Open_GoldBarShop(std::int64_t minimum, Callback onDone, Callback onCancel) override;
    void Open_MoneyShop(std::int64_t missing, Callback onPurchased, Callback onCancelled) override;
    void Open_RageDrinkShop(Callback afterPurchase, Callback onCancel) override;
    void Open_HPDrinkShop(Callback afterPurchase, Callback onCancel) override;
    void Open_SpiritDrinkShop(Callback onDone) override;
    void Open_StaminaDrinkShop(Callback onDone) override;
    void Open_SpiritDrinkBar(Callback onDone) override;
    void Open_StaminaDrinkBar(Callback onDone) override;
    bool Use_HPDrink(Callback onDone) override;
    bool Use_RageDrink(Callback onDone) override;

    std::deque<Answer> answers;
    // How long a scripted answer takes to come.
    double answerDelayMs = 0;
    // What was asked, in order: "Open_HPDrinkShop", "Use_HPDrink", ...
    std::vector<std::string> calls;

private:
    struct Item {
        std::string title; // a localisation key
        std::function<void()> grant;
        // A drink's store answers every purchase attempt, a failed one too: its caller checks the stock.
        bool failedAttemptAnswers = false;
    };
    void open(const std::string& call, Item item, Callback onPurchase, Callback onCancel);
    void later(double ms, std::function<void()> fn);

    lib::GameGlobal& gg_;
    game::Player& player_;
    std::vector<platform::TimerHandle> timers_;
    std::weak_ptr<lib::ModalDialogBox> box_;
};

} // namespace support
