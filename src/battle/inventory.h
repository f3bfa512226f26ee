#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lib {
class GameGlobal;
}
namespace platform {
class Group;
class Text;
} // namespace platform

namespace battle {

// The drink counter of the fight's HUD: the rage drinks and the HP drinks the player holds, on a dark strip.
// Origin at the rage drink icon's left edge, the strip starting 10 pixels further left.
class Inventory {
public:
    // count: the player's stock of "RageDrink" or "HPDrink".
    Inventory(lib::GameGlobal& gg, std::function<std::int64_t(const std::string& drink)> count);

    std::shared_ptr<platform::Group> group;
    std::int64_t rageDrinkCount = -1;
    std::int64_t hpDrinkCount = -1;

    // Reads both counts again; a text is rewritten only when its number changed.
    void update();
    const platform::Text& rageText() const { return *rageText_; }
    const platform::Text& hpText() const { return *hpText_; }

private:
    std::function<std::int64_t(const std::string&)> count_;
    std::shared_ptr<platform::Text> rageText_;
    std::shared_ptr<platform::Text> hpText_;
};

} // namespace battle
