#pragma once

// A dark box with the best skill title the player holds of each kind: a title is held once its trophy in
// the player's achievements has been received.

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace profile {

// The titles held, one per kind in the table's order of kinds: of the rows {"id", "kind", "name", "value"}
// whose trophy the record's achievements ({"trophies": {id: {"received"}}}) hold received, the first row
// of the highest value of each kind.
std::vector<std::pair<std::string, std::string>> heldSkillTitles(const nlohmann::json& titles,
                                                                 const nlohmann::json& record);

class FightingSkillTitles : public std::enable_shared_from_this<FightingSkillTitles> {
public:
    static constexpr const char* kTable = "data/achievements/skilltitleClient.json";

    // titles: the skill-title table; record: the player record ("achievements" read).
    static std::shared_ptr<FightingSkillTitles> New(lib::GameGlobal& gg, nlohmann::json titles,
                                                    const nlohmann::json& record);
    explicit FightingSkillTitles(lib::GameGlobal& gg) : gg_(gg) {}

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Group> lines;
    nlohmann::json titles;

    void Update(const nlohmann::json& record);

private:
    lib::GameGlobal& gg_;
};

} // namespace profile
