#pragma once

#include "game/opponenthistory.h"

namespace game {

// Recent street-fight wins per opponent: an opponent beaten often within a short time is in hospital.
class WinHistory : public OpponentHistory {
public:
    // Drops every win at least HospitalizedDuration seconds old; true when an opponent was dropped.
    bool Update(std::int64_t now, const nlohmann::json& gameValues);
};

} // namespace game
