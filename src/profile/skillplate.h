#pragma once

// A special move drawn as a slot-machine plate: the plate of the move's level, its icon, a star per level,
// its name and its description. The battle's special-move slot spins a column of them; the unlock pop-up
// and the Statistics screen show them one by one.

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace profile {

// The plate picture of a move display row ({"kind", "level", ...}).
std::string platePicture(const nlohmann::json& move);
// The text key of the move's name; championship battles ("LG") show the points bonus of an "Exp" move.
std::string plateNameKey(const nlohmann::json& move, const std::string& battleType);

class SkillPlate {
public:
    static constexpr const char* kStar = "data/ui/slot_icon_star_80x80.png";

    // A row that is no move (not a record, or without a name) shows "Unknown" on the plain plate.
    static std::shared_ptr<SkillPlate> New(lib::GameGlobal& gg, const nlohmann::json& move);

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Image> plate;
    std::shared_ptr<platform::Image> icon;
    std::shared_ptr<platform::Group> title; // the slot machine hands this to its caller
    std::shared_ptr<platform::Group> description;
};

} // namespace profile
