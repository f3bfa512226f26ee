#pragma once

// What the five "You unlocked" pop-ups share: the celebration behind a touch cover, the card in the reward
// box, the level_up_effect phases around it, and the next id of the same queue after OK.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace profile::unlockpopup {

inline constexpr const char* kTimeline = "great";
inline constexpr const char* kHeadingKey = "You unlocked";
inline constexpr const char* kBadge = "data/ui/unlocked_v2.png";

struct Kind {
    // The card of an id, top-left at its origin; the heading goes above it.
    std::function<std::shared_ptr<platform::Group>(const std::string& id)> card;
    // Pops the kind's own queue.
    std::function<std::optional<std::string>()> next;
    // The tutorial step offered when a card has closed, if any.
    std::string closedStep;
};

// Shows the id's pop-up and then every id left in the kind's queue, then runs onDone.
void open(lib::GameGlobal& gg, Kind kind, const std::string& id, std::function<void()> onDone);

// The timeline played under a cover that takes every touch, with the sound "cloud"; once it is over (at once
// when it cannot play) the cover and the timeline's sprite go and then runs.
void celebrate(lib::GameGlobal& gg, std::string_view timeline, std::function<void()> then);

// The captioned picture of a shortcut, one sixth of the screen wide unless told otherwise.
struct Shortcut {
    std::string picture;
    std::string caption; // localised already
    double width = 640.0 / 6;
    std::optional<double> height;   // 0.84375 of the width
    std::optional<double> fontSize; // 0.16 of the height
    std::optional<double> baseWidth;
};
// The explanation's text with the shortcut's picture at its right, centred 20 below the card's content.
void addShortcutRow(lib::GameGlobal& gg, platform::Group& card, const Shortcut& shortcut,
                    const std::string& explanationKey);
// Puts the object centred under what the card holds, gap below it.
void stackCentred(platform::Group& card, const std::shared_ptr<platform::DisplayObject>& object, double gap);

} // namespace profile::unlockpopup
