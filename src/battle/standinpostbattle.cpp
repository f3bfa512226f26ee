/*
 * Answers the questions after a knock-out from a fixed plan, counting the continues and rematches
 * used up. attach must come before any answer, since the controller pointer is used unchecked.
 */
#include "battle/standinpostbattle.h"

#include "battle/battlecontroller.h"

namespace battle {

StandInPostBattle::StandInPostBattle(BattleMode& mode, Plan plan, Later later, Record record)
    : mode_(mode), plan_(plan), later_(std::move(later)), record_(std::move(record)) {}

void StandInPostBattle::offerContinue() {
    record("offerContinue");
    // With 2 planned continues, the first two offers are paid and the third is declined.
    const bool pay = paid_ < plan_.continues;
    paid_ += pay;
    // The callback holds a bare this, so the object must outlive the delay.
    later_([this, pay] { pay ? controller_->continueFight() : controller_->declineContinue(); });
}

void StandInPostBattle::recruitOffer(const nlohmann::json&) {
    record("recruitOffer");
    rewardsFlow();
}

void StandInPostBattle::rewardsFlow() {
    auto& controller = *controller_;
    if (mode_.getRewards(controller.result()).is_null()) {
        mode_.getTips(controller.result());
        return controller.closeBattle();
    }
    // The mode is asked only while planned rematches remain, and a refusal does not use one up.
    if (rematches_ < plan_.rematches && mode_.rematch(controller.result()) == "ok") {
        ++rematches_;
        return controller.rematch();
    }
    controller.closeBattle();
}

void StandInPostBattle::showRewards(const std::string& title, const nlohmann::json&,
                                    std::function<void()> onDone) {
    record("rewards " + title);
    later_(std::move(onDone));
}

} // namespace battle
