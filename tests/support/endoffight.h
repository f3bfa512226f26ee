#pragma once

#include "lib/gameglobal.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace support {

// What the battle scene answered along the way of a scripted end of fight.
struct EndOfFight {
    nlohmann::json recruitOffer;
    nlohmann::json rewards;
    std::optional<std::string> tip;
};

// Ends the running fight as the battle scene does, through the hooks in their order: check-out (with
// healthPercent set), the rewards, the message and the tips when there is a result, and closeBattle. A
// "Tutorial" fight only closes.
inline EndOfFight endFight(lib::GameGlobal& gg, nlohmann::json result,
                           const std::optional<std::string>& nextScene = std::nullopt) {
    EndOfFight out;
    auto& l = gg.launch;
    if (gg.matchmaking.value("type", std::string()) == "Tutorial") {
        l.closeBattle(result, nextScene);
        return out;
    }
    if (!result.contains("healthPercent")) result["healthPercent"] = 100;
    out.recruitOffer = l.checkOutBattle(result);
    out.rewards = l.getRewards(result);
    if (!out.rewards.is_null()) l.sendMessage(result);
    out.tip = l.getTips(result);
    l.closeBattle(result, nextScene);
    return out;
}

} // namespace support
