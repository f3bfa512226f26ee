#pragma once

#include "battle/battleinterfaces.h"

#include <functional>
#include <string>

namespace battle {

class BattleController;

// The dialogs after the knock-out until they are built: it pays the planned number of continues and
// declines the next offer, takes a recruit offer straight on to the rewards, asks the mode for the planned
// rematches, and otherwise leaves through closeBattle. Every answer comes a frame after the question, as a
// dialog's would.
class StandInPostBattle final : public PostBattle {
public:
    struct Plan {
        int continues = 0;
        int rematches = 0;
    };
    // Runs fn a frame from now.
    using Later = std::function<void(std::function<void()> fn)>;
    // Told each step taken ("offerContinue", "recruitOffer", "rewards <title>").
    using Record = std::function<void(const std::string& step)>;

    StandInPostBattle(BattleMode& mode, Plan plan, Later later, Record record = {});
    void attach(BattleController& controller) { controller_ = &controller; }

    void offerContinue() override;
    void recruitOffer(const nlohmann::json& offer) override;
    void rewardsFlow() override;
    void showRewards(const std::string& title, const nlohmann::json& bundle,
                     std::function<void()> onDone) override;

private:
    void record(const std::string& step) {
        if (record_) record_(step);
    }

    BattleMode& mode_;
    Plan plan_;
    Later later_;
    Record record_;
    BattleController* controller_ = nullptr;
    int paid_ = 0;
    int rematches_ = 0;
};

} // namespace battle
