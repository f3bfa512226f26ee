#include "game/basecharacters.h"

namespace game {

nlohmann::json& BaseCharacters::GetMorvaneCharacters() {
    if (!roster_) {
        const auto table = load_ ? load_() : std::nullopt;
        roster_ = InitCharacters(table.value_or(nlohmann::json()), sources_);
    }
    return *roster_;
}

} // namespace game
