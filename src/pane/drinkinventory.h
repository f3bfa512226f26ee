#pragma once

#include "game/game.h"
#include "pane/playerstats.h"
#include "platform/display.h"
#include "platform/timers.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lib {
class GameGlobal;
class ButtonEx;
} // namespace lib

namespace pane {

// The framed column of the home hub with the player's drinks, re-read every second; the whole list is one
// button.
class DrinkInventory : public std::enable_shared_from_this<DrinkInventory> {
public:
    static constexpr double kRowHeight = 40;
    static constexpr double kRowGap = 5;
    static constexpr double kUpdateMs = 1000;

    struct Row {
        const char* name;  // STAMINADRINK, SPIRITDRINK, HPDRINK, RAGEDRINK
        const char* field; // the record's count
        const char* icon;  // the UiInfo entry
        std::shared_ptr<platform::Group> group;
        std::shared_ptr<platform::Text> text;
        std::unique_ptr<AnimatedCount> count;
    };

    // count: the record's drink count by its field name ("staminaDrink", "spiritDrink", ...).
    DrinkInventory(lib::GameGlobal& gg, std::function<std::int64_t(const std::string& field)> count);
    ~DrinkInventory();

    std::shared_ptr<platform::Group> group;
    std::array<Row, 4> rows;
    std::shared_ptr<lib::ButtonEx> button;
    platform::TimerHandle updater;

    // Sets each row from the record.
    void update();
    // Stops the updater; the owner calls it when it removes the list.
    void closeSelf();
    const Row& row(const std::string& name) const;

private:
    friend std::shared_ptr<DrinkInventory> newDrinkInventory(lib::GameGlobal&,
                                                             std::function<std::int64_t(const std::string&)>,
                                                             std::function<void()>);
    void build(std::function<void()> onTap);
    lib::GameGlobal& gg_;
    std::function<std::int64_t(const std::string&)> count_;
};

// "x" and the count; "x999+" from 1000 on.
std::string formatDrinkCount(double count);

std::shared_ptr<DrinkInventory> newDrinkInventory(lib::GameGlobal& gg,
                                                  std::function<std::int64_t(const std::string& field)> count,
                                                  std::function<void()> onTap = {});

// The player's drink counts, read through the facade.
std::function<std::int64_t(const std::string& field)> drinkCountOf(game::Game& game);

} // namespace pane
