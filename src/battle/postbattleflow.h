#pragma once

#include "battle/battleinterfaces.h"
#include "lib/ui.h"

#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace game {
class Game;
}

namespace battle {

class BattleController;
namespace resultscreen {
class ResultDialog;
}
namespace yougot {
class YouGot;
}

// The views of other screens that the post-battle flow opens. standInViews fills what is not built yet.
struct PostBattleViews {
    using Done = std::function<void()>;
    // The beaten opponent's card with the recruit buttons; it closes itself on "closeOpponentView", and
    // onClosed runs when it has closed, whichever way.
    std::function<void(const nlohmann::json& opponent, const nlohmann::json& offer, Done onClosed)>
        openOpponentCard;
    // The tips dialog; onClosed gets the scene it chose, or none.
    std::function<void(const std::string& tip, std::function<void(std::optional<std::string>)> onClosed)>
        openTips;
    // The reward box titled title ("You Got").
    std::function<void(const std::string& title, const nlohmann::json& bundle, Done onClosed)> openRewards;
    // The pop-up of one unlocked item; kind is "move", "training", "business", "mode" or "submode".
    std::function<void(std::string_view kind, const std::string& item, Done onClosed)> openUnlocked;
    // A pending level-up and its effect.
    std::function<bool()> isLevelUp;
    std::function<void(Done onDone)> onLevelUp;
};

// Plain dialogs in place of the views not built yet: the card offers "Convince" and "Bribe", which run the
// recruit dialogs; tips, rewards and unlocks are notices; no level-up is pending.
PostBattleViews standInViews(lib::GameGlobal& gg, game::Game& game);

// What follows the knock-out on screen: the continue dialog, the recruit offer, the rewards flow with the
// won accessories, the result dialog, the level-up and the unlock pop-ups.
class ScenePostBattle final : public PostBattle {
public:
    // Wraps a callback so that it does nothing once the scene has been left.
    using Guard = std::function<std::function<void()>(std::function<void()>)>;
    // Puts the accessory on the player's picture on the stage.
    using EquipOnStage = std::function<void(const nlohmann::json& accessory)>;

    ScenePostBattle(lib::GameGlobal& gg, game::Game& game, BattleMode& mode, Tutorial& tutorial,
                    PostBattleViews views, EquipOnStage equipOnStage, Guard guard);
    ~ScenePostBattle() override;
    void attach(BattleController& controller) { controller_ = &controller; }

    void offerContinue() override;
    void recruitOffer(const nlohmann::json& offer) override;
    void rewardsFlow() override;
    void showRewards(const std::string& title, const nlohmann::json& bundle,
                     std::function<void()> onDone) override;
    // The scene is left: an open continue dialog closes without its action.
    void exit();

    // The dialogs while they are open, for the screens' tests.
    std::shared_ptr<lib::ModalDialogBox> continueBox, recruitBox;
    std::shared_ptr<lib::GameButton> continueButton;
    std::shared_ptr<resultscreen::ResultDialog> resultDialog;
    std::shared_ptr<yougot::YouGot> youGot;

private:
    void payContinue();
    void queueStep();
    void resultStep();
    void openResult();
    void levelUpThenUnlocks();
    void unlockChain();
    nlohmann::json baseId();
    std::function<void(std::optional<std::string>)> closeWithScene();

    lib::GameGlobal& gg_;
    game::Game& game_;
    BattleMode& mode_;
    Tutorial& tutorial_;
    PostBattleViews views_;
    EquipOnStage equipOnStage_;
    Guard guard_;
    BattleController* controller_ = nullptr;
    nlohmann::json rewards_;
    std::deque<nlohmann::json> accessories_;
};

} // namespace battle
