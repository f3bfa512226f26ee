#include "game/basecharacters.h"

#include "game/jsonfields.h"

namespace game {

nlohmann::json& BaseCharacters::GetMorvaneCharacters() {
    if (!roster_) {
        const auto table = load_ ? load_() : std::nullopt;
        const nlohmann::json& definitions = table ? *table : nlohmann::json();
        roster_ = InitCharacters(definitions, sources_);
        // A look carries no flag of its own: the fighter made from it has none until the player picks one,
        // rather than one drawn at random.
        for (auto& [id, fighter] : roster_->items())
            if (!jsonfields::find(jsonfields::member(definitions, id), "nationality"))
                fighter.erase("nationality");
    }
    return *roster_;
}

} // namespace game
