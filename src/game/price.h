#pragma once

#include "game/jsonfields.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace game {

// A price in dollars or gold; a table row names one of them, an offer may carry both.
struct Price {
    std::optional<std::int64_t> dollar;
    std::optional<std::int64_t> gold;

    static Price fromJson(const nlohmann::json& j) {
        return {jsonfields::integer(j, "dollar"), jsonfields::integer(j, "gold")};
    }
    nlohmann::json toJson() const {
        nlohmann::json j = nlohmann::json::object();
        if (dollar) j["dollar"] = *dollar;
        if (gold) j["gold"] = *gold;
        return j;
    }
    bool operator==(const Price&) const = default;
};

} // namespace game
