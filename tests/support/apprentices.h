#pragma once

#include "game/apprentice.h"
#include "game/player.h"

#include <string>

namespace support {

// n apprentices "Pupil 0" ... with the uids "700" ...
inline void addApprentices(game::Player& player, int n) {
    for (int i = 0; i < n; ++i) {
        game::ApprenticeRecord a;
        a.uid = "70" + std::to_string(i);
        a.name = "Pupil " + std::to_string(i);
        player.AddApprentice(a);
    }
}

} // namespace support
