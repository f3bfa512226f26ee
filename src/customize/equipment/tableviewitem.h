#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace customize::equipment {

// One rare glove of the equipment list: its picture by rarity, its name, boosters and multipliers, and the
// worn and apprentice marks.
class TableViewItem {
public:
    // Row data: the glove; `icon` is filled in with its picture's path.
    static std::shared_ptr<TableViewItem> New(lib::GameGlobal& gg, game::Game& game,
                                              const nlohmann::json& glove);

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Rect> over;
    std::shared_ptr<platform::Group> frame;
    std::shared_ptr<platform::Image> okMark, apprenticeMark;
    nlohmann::json accessory;
    std::string icon;

    std::optional<std::string> getRarity() const;
    int getQuantity() const;
    // True when the glove is owned and not worn: a spare glove, marked for an apprentice when asked.
    bool update(bool markWish);

private:
    TableViewItem(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}
    void build();

    lib::GameGlobal& gg_;
    game::Game& game_;
};

} // namespace customize::equipment
