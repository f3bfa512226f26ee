#pragma once

#include "game/price.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {

// One level of a gym: its price, the fighter level from which it is offered (named a rank in the table),
// and the backdrop it shows.
struct GymLevel {
    std::int64_t level = 1; // from 1
    std::int64_t unlockRank = 1;
    Price price;
    std::string name;
    std::string image;
};

// The gym tables: levels and prices from the server table, names and backdrops from the client table.
class GymTables {
public:
    static constexpr const char* kGymId = "gym_001";
    static constexpr const char* kImageFolder = "data/image/background/gym/";

    GymTables(const nlohmann::json& server, const nlohmann::json& client);

    bool has(const std::string& gymId) const { return gyms_.count(gymId) > 0; }
    const GymLevel* level(const std::string& gymId, std::int64_t level) const;
    const GymLevel* last(const std::string& gymId) const;
    // The level after the current one, offered once the fighter's level reaches its unlock value.
    const GymLevel* next(const std::string& gymId, std::int64_t current, std::int64_t fighterLevel) const;
    // The backdrop of a level, as a path of the resources.
    std::optional<std::string> backdrop(const std::string& gymId, std::int64_t level) const;

private:
    std::map<std::string, std::vector<GymLevel>> gyms_;
};

} // namespace game
