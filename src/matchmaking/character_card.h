#pragma once

// The fighter rows of the lists: who the fighter is, what a fight pays, and the marks kept up to date while
// the row is shown.

#include "game/game.h"
#include "lib/gameglobal.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace matchmaking {

// The rank line's font: the lower the rank, the larger, never below a readable size.
double rankFontSize(std::int64_t rank);

class CharacterCard {
public:
    using OnTap = std::function<void(const nlohmann::json& fighter, const std::string& type)>;

    std::shared_ptr<platform::Group> group;
    nlohmann::json uid;
    std::shared_ptr<platform::Group> dispIcon;
    std::shared_ptr<platform::Image> bandage; // street cards only
    std::shared_ptr<platform::Text> dispNameText;
    std::shared_ptr<platform::Group> dispBG;
    std::shared_ptr<platform::Text> rankText; // championship rows only

    const nlohmann::json& getCharInfo() const { return info_; }
    // Refreshes the marks.
    void update();
    // The row's tap: nothing on the player's own row; else the card's type becomes the current one and the
    // opponent dialog opens.
    void onRelease();

private:
    friend std::shared_ptr<CharacterCard> New(lib::GameGlobal&, game::Game&, const nlohmann::json&,
                                              const std::string&, OnTap);
    CharacterCard(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}
    lib::GameGlobal& gg_;
    game::Game& game_;
    nlohmann::json info_;
    std::string type_;
    OnTap onTap_;
};

// The full card of the fighter, for a mode's type ("SF", "LG", ...); onTap opens the opponent dialog.
std::shared_ptr<CharacterCard> New(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& fighter,
                                   const std::string& type, CharacterCard::OnTap onTap);

} // namespace matchmaking
