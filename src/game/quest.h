#pragma once

#include <nlohmann/json.hpp>

namespace game {

// The quest data as the player record uses it.
class QuestData {
public:
    virtual ~QuestData() = default;
    // The quest areas in order, each with its "id".
    virtual const nlohmann::json& GetAreaList() const = 0;
};

// Until the quest data exists: no areas, unless a test scripts them.
class QuestDataStandIn final : public QuestData {
public:
    const nlohmann::json& GetAreaList() const override { return areas; }
    nlohmann::json areas = nlohmann::json::array();
};

} // namespace game
