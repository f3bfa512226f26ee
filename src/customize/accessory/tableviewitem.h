#pragma once

#include "customize/accessory/customize.h"
#include "lib/localizer.h"

#include <cstdint>

namespace customize::accessory {

// The countdown under a sale's accessory: "N days+", "1 day+", "N hours+", "1 hour+", then "mm:ss"; "Sale
// Finished" once it has ended.
std::string rowCountdown(lib::Localizer& L, std::int64_t secondsLeft);

// One accessory of a list: its frame by state (not owned, owned, worn), its icon, a sale's countdown and
// the locked or excluded mark.
class TableViewItem {
public:
    // None for an accessory whose sale has not started or has ended (and which the player does not own).
    static std::shared_ptr<TableViewItem> New(lib::GameGlobal& gg, game::Game& game,
                                              const AccessoryTreeNode& node, double w, double h);

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Rect> over;

    void update(bool equipped);
    const nlohmann::json& getAccessory() const { return accessory_; }

private:
    TableViewItem(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}

    lib::GameGlobal& gg_;
    game::Game& game_;
    nlohmann::json accessory_;
    std::shared_ptr<platform::Group> owned_, worn_, notOwned_;
    std::shared_ptr<platform::Text> countdown_;
    std::optional<std::int64_t> end_;
};

} // namespace customize::accessory
