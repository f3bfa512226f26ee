#pragma once

#include "game/characters.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace game {

// The downloaded tables of the roster and of the accessory database, below the content base.
inline constexpr const char* kBaseCharactersServerFile = "data/characters/baseCharactersServer.json";
inline constexpr const char* kServerAccessoriesFile = "data/characters/serverAccessories.json";

// The base roster the player chooses a look from: base character id -> fighter record, made from the
// downloaded base character table the first time it is asked for and kept for the run.
class BaseCharacters {
public:
    // None when the table is missing or fails its check: the roster is then empty.
    using Loader = std::function<std::optional<nlohmann::json>()>;
    BaseCharacters(Loader load, CharacterSources sources) : load_(std::move(load)), sources_(sources) {}

    // The live roster: a change made to it stays for the rest of the run.
    nlohmann::json& GetMorvaneCharacters();

private:
    Loader load_;
    CharacterSources sources_;
    std::optional<nlohmann::json> roster_;
};

} // namespace game
