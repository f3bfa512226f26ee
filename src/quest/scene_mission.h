#pragma once

#include "lib/util.h"
#include "quest/questscreens.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform {
class Group;
}

namespace quest {

void registerSceneMission(const Context& ctx);

// ---- the reward icons that fly off a pressed button ----

// One icon's motion, drawn once: upward speed u, fall factor g, horizontal drift d, delay.
struct IconFlight {
    int u = 0;
    double g = 0;
    int d = 0;
    int delayMs = 0;
};
IconFlight drawFlight(lib::Rng& random);

// The icons of a reward in launch order: UiInfo icon name and amount, each amount above 0.
struct RewardIcon {
    std::string icon;
    double amount = 0;
};
// None at all when the reward has none of expForPlayer, dollar and battlePoint.
std::optional<std::vector<RewardIcon>> rewardIcons(const nlohmann::json& reward);

// Launches the icons of the reward from start (content coordinates) into parent, then plays sound; nothing
// at all, not even the sound, when rewardIcons answers none.
void launchRewardIcons(lib::GameGlobal& gg, platform::Group& parent, const nlohmann::json& reward,
                       platform::Point start, lib::Rng& random, const std::string& sound);

} // namespace quest
