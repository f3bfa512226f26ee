#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace game {

// The daily login counter kept in the player record's "login": play days counted from the first check in
// steps of a day. Its fields are its saved form.
struct LoginRecord {
    std::int64_t firstTime = -1;
    std::int64_t lastDay = -1;
    std::int64_t nDaysPlay = 0;
    std::int64_t nDaysInRow = 0;
    std::int64_t secToNextBonus = 0;
    nlohmann::json toRedeem = nlohmann::json::object();
    nlohmann::json other = nlohmann::json::object();

    static LoginRecord New() { return {}; }
    std::int64_t getDaysInARow() const { return nDaysInRow; }
    // The first check starts the count and answers an empty bundle. The day count and its bonuses come
    // with the login bonus; until then later checks answer none.
    std::optional<nlohmann::json> Update(std::int64_t now);

    nlohmann::json toJson() const;
    // Copies the stored fields over this record's; absent or mistyped ones keep their value.
    void copyFrom(const nlohmann::json& stored);
};

} // namespace game
