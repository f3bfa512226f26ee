#pragma once

// The fighter icon: a small whole-body picture from the character's icon set with a layer for every asset of
// every worn accessory, for lists, cards and dialogs.

#include "game/appearance.h"
#include "lib/gameglobal.h"
#include "platform/display.h"
#include "profile/large_character.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace profile {

class FighterIcon : public std::enable_shared_from_this<FighterIcon> {
public:
    // None for a base character that is not listed. With a parent the icon goes into it.
    static std::shared_ptr<FighterIcon> New(lib::GameGlobal& gg, platform::Group* parent,
                                            const game::AppearanceData& appearance);

    explicit FighterIcon(lib::GameGlobal& gg) : gg_(gg) {}

    std::shared_ptr<platform::Group> group;
    nlohmann::json id;
    std::vector<nlohmann::json> equippedAccessories;
    std::vector<std::shared_ptr<platform::Image>> accessory; // back to front

    // Draws the list's layers, whole pictures at their corners, in place of the ones before.
    void updateAccessories(const std::optional<std::vector<nlohmann::json>>& list);

private:
    lib::GameGlobal& gg_;
    CharacterEntry character_;
};

} // namespace profile
