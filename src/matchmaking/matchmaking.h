#pragma once

// The action buttons that the opponent card turns into game buttons, and the factories that make them for
// a fighter. The battle modes' screens launch battles from them; until the battle launch exists the
// stand-in factories give the buttons with their rules and costs, and Fight and Sparring only close the card.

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

// The factories' rules on the facade: which buttons a fighter gets, their costs and when they are disabled.
// Rival adds or removes the rival; Fight and Sparring answer true (the card closes) without a battle yet;
// Convince, Bribe and Remove leave the card open and do nothing more yet.
class StandInButtonFactories final : public ButtonFactories {
public:
    StandInButtonFactories(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}
    std::optional<ButtonInfo> newFightButtonInfo(const nlohmann::json& fighter,
                                                 const std::string& type) override;
    std::optional<ButtonInfo> newSparringButtonInfo(const nlohmann::json& fighter) override;
    std::optional<ButtonInfo> newRecruitOpponentButtonInfo(const nlohmann::json& fighter) override;
    std::optional<ButtonInfo> newBribeOponentButtonInfo(const nlohmann::json& fighter) override;
    std::optional<ButtonInfo> newRivalButtonInfo(const nlohmann::json& fighter) override;
    std::optional<ButtonInfo> newRemoveApprenticeButtonInfo(const nlohmann::json& fighter) override;

private:
    ButtonInfo notBuiltYet(const char* name, bool closes);
    lib::GameGlobal& gg_;
    game::Game& game_;
};

} // namespace matchmaking
