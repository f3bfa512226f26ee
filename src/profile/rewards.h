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
#include <string_view>

namespace profile::rewards {

// The rows of a bundle, top to bottom, under the title; none when the bundle holds nothing the list shows
// (dollars and experience, for instance, are not listed).
std::shared_ptr<platform::Group> content(lib::GameGlobal& gg, game::Game& game, const std::string& title,
                                         const nlohmann::json& rewards);

// Opens the list in a reward box whose OK closes it and then runs onDone; with nothing to list no box
// opens and onDone runs at once. The box is returned for callers and tests; none when nothing opened.
std::shared_ptr<RewardBox> open(lib::GameGlobal& gg, game::Game& game, const std::string& title,
                                const nlohmann::json& rewards, std::function<void()> onDone = {});

// How a screen fires a tutorial step and gives and shows a gift: the game's own tutorial engine, facade and
// received list, or the battle's.
struct GiftWays {
    // True when the step fired; the continuation runs once, after its message.
    std::function<bool(std::string_view step, std::function<void()> continuation)> tutorial;
    // Books the gift as the tutorial's and shows it under "You Got"; onClosed once the box is closed.
    std::function<void(const nlohmann::json& gift, std::function<void()> onClosed)> giveAndShow;
};
GiftWays gameGiftWays(lib::GameGlobal& gg, game::Game& game);

// The first shortage of the tutorial ("1stOutOfSpirit", "1stOutOfStamina"): when the step fires, after its
// message the gameValues bundle giftKey is given once and shown as received, and then runs when that box
// closes; when the step does not fire, then runs at once.
void giftOnFirstShortage(const nlohmann::json& gameValues, std::string_view step, const std::string& giftKey,
                         const GiftWays& ways, std::function<void()> then);

} // namespace profile::rewards
