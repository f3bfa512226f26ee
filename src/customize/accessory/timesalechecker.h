#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/hud.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace customize::accessory {

// Whether a time sale of the fighter's accessories runs now, cheap enough for every frame: the sales with an
// end still to come are gathered once per character, and each answer walks only those.
class TimeSaleChecker final : public lib::TimeSaleChecker {
public:
    struct Window {
        std::int64_t start = 0, end = 0;
    };

    TimeSaleChecker(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}

    bool check() override;

    // The sale windows still waiting or running, for tests.
    const std::vector<Window>& candidates() const { return candidates_; }

private:
    void rebuild(const std::string& characterId, std::int64_t now);

    lib::GameGlobal& gg_;
    game::Game& game_;
    std::vector<Window> candidates_;
    std::optional<std::string> builtFor_;
};

} // namespace customize::accessory
