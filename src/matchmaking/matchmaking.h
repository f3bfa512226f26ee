#pragma once

// The action buttons that the opponent card turns into game buttons, and the factories that make them for
// a fighter; the battle modes' screens launch battles from them.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace matchmaking {

// The pressed button of a card, with what its callback reads.
struct CardButton {
    std::shared_ptr<lib::GameButton> button;
    nlohmann::json chrInfo; // the fighter
    nlohmann::json rewards; // the card's
    nlohmann::json params;  // the descriptor's
};

struct ButtonInfo {
    std::string name; // the label's text key and the key of the card's buttons
    // True when the card is to close.
    std::function<bool(CardButton& target)> callback;
    // True builds the button disabled; asked once, when the card is built.
    std::function<bool()> disabled;
    lib::GameButtonOptions graphicParams;
    nlohmann::json params;
};

class ButtonFactories {
public:
    virtual ~ButtonFactories() = default;
    virtual std::optional<ButtonInfo> newFightButtonInfo(const nlohmann::json& fighter,
                                                         const std::string& type) = 0;
    virtual std::optional<ButtonInfo> newSparringButtonInfo(const nlohmann::json& fighter) = 0;
    virtual std::optional<ButtonInfo> newRecruitOpponentButtonInfo(const nlohmann::json& fighter) = 0;
    virtual std::optional<ButtonInfo> newBribeOponentButtonInfo(const nlohmann::json& fighter) = 0;
    virtual std::optional<ButtonInfo> newRivalButtonInfo(const nlohmann::json& fighter) = 0;
    virtual std::optional<ButtonInfo> newRemoveApprenticeButtonInfo(const nlohmann::json& fighter) = 0;
};

class BattleCheckIn;

// The factories of the battle modes: Fight and Sparring check in through the check-in and start the fight,
// Convince and Bribe recruit on the check-in's ticket, Rival adds or removes a rival, Remove lets an
// apprentice go.
class BattleButtonFactories final : public ButtonFactories {
public:
    BattleButtonFactories(lib::GameGlobal& gg, game::Game& game, BattleCheckIn& checkIn)
        : gg_(gg), game_(game), checkIn_(checkIn) {}
    std::optional<ButtonInfo> newFightButtonInfo(const nlohmann::json& fighter,
                                                 const std::string& type) override;
    std::optional<ButtonInfo> newSparringButtonInfo(const nlohmann::json& fighter) override;
    std::optional<ButtonInfo> newRecruitOpponentButtonInfo(const nlohmann::json& fighter) override;
    std::optional<ButtonInfo> newBribeOponentButtonInfo(const nlohmann::json& fighter) override;
    std::optional<ButtonInfo> newRivalButtonInfo(const nlohmann::json& fighter) override;
    std::optional<ButtonInfo> newRemoveApprenticeButtonInfo(const nlohmann::json& fighter) override;

private:
    // Starts the fight of the mode's type against the card's fighter, to come back to this screen.
    void fight(const nlohmann::json& fighter);

    lib::GameGlobal& gg_;
    game::Game& game_;
    BattleCheckIn& checkIn_;
};

// Adds the fighter as a rival and tells the player how it went (added, already a rival, no room): the
// facade's answer, 0 when added.
int addRivalAndTell(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& fighter);

} // namespace matchmaking
