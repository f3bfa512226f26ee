#pragma once

#include "game/opponenthistory.h"

namespace game {

// Sparring battles per friend since the last daily reset.
class SparringHistory : public OpponentHistory {
public:
    // The number of friends sparred with.
    std::int64_t totalcount() const { return static_cast<std::int64_t>(history_.size()); }
    void reset() { history_.clear(); }
};

} // namespace game
