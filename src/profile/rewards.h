#pragma once

// The received list ("You Got"): the gold, drinks and accessory of a reward bundle, one row each, in the
// reward box. Trophy rewards, quest pay-outs, tutorial gifts and shop purchases show it.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "profile/rewarddialogbox.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace profile::rewards {

// The rows of a bundle, top to bottom, under the title; none when the bundle holds nothing the list shows
// (dollars and experience, for instance, are not listed).
std::shared_ptr<platform::Group> content(lib::GameGlobal& gg, game::Game& game, const std::string& title,
                                         const nlohmann::json& rewards);

// Opens the list in a reward box whose OK closes it and then runs onDone; with nothing to list no box
// opens and onDone runs at once. The box is returned for callers and tests; none when nothing opened.
std::shared_ptr<RewardBox> open(lib::GameGlobal& gg, game::Game& game, const std::string& title,
                                const nlohmann::json& rewards, std::function<void()> onDone = {});

} // namespace profile::rewards
