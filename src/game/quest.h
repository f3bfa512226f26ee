#pragma once

#include "game/characters.h"
#include "game/modelenv.h"

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace game {

// The quest data as the player record uses it.
class QuestData {
public:
    virtual ~QuestData() = default;
    // The quest areas in order, each with its "id".
    virtual const nlohmann::json& GetAreaList() const = 0;
};

// The quest mode's content: the areas in play order with their quests and tournaments ("TournamentInfo":
// quest code -> quest rows, "area" -> areas, "tournament" -> tournaments), built in and replaced whole by the
// game server's "questUpdateInfo"; the computer fighters that quests fight; and the scaling of a quest by the
// player's quest round. It keeps no player state: callers pass the player's progress.
class Quest final : public QuestData {
public:
    // builtIn: the shipped quest table; the tuning table caps the scaled quest costs.
    Quest(nlohmann::json builtIn, const nlohmann::json& gameValues, ModelServices* services = nullptr);

    // Builds the mini-boss and random-encounter fighters from the NPC groups "miniboss" and "encounter".
    void InitCharacterData(const nlohmann::json& npcGroups, const CharacterSources& sources);

    // Live values, which callers do not change; none before InitCharacterData or for an unknown id.
    const nlohmann::json* GetNpcList() const { return miniBosses_ ? &*miniBosses_ : nullptr; }
    const nlohmann::json* GetNpcInfo(const std::string& npcId) const;
    const nlohmann::json* GetMiniBossCharacterInfo(const std::string& npcId) const {
        return GetNpcInfo(npcId);
    }
    const nlohmann::json* GetEntounterCharacterInfo(const std::string& npcId) const;

    const nlohmann::json& GetAreaList() const override;
    // A copy of the first area of that id.
    std::optional<nlohmann::json> GetAreaInfo(const std::string& areaId) const;
    // The id of the area after it; none for the last area and for an id not in the list.
    std::optional<std::string> GetNextArea(const std::string& areaId) const;
    // The live quest rows of the area's quest code.
    const nlohmann::json* GetQuestList(const std::string& areaId) const;
    // "que_tut_01" -> "que_tut".
    static std::string GetQuestCodeFromQuestID(const std::string& questId);
    const nlohmann::json* GetAreaInfoFromQuestCode(const std::string& questCode) const;

    // A copy of the quest scaled to the quest round (from 1): rewards and costs by the area's factor (costs
    // capped by QuestMaxEnergyCost and QuestMaxBPCost), and for a mini-boss quest its fighter scaled by the
    // row's factor as "middleboss", paying nothing once the quest was done.
    std::optional<nlohmann::json>
    GetQuestInfo(const std::string& questId, std::optional<std::int64_t> timesDone, std::int64_t round) const;
    // A copy of the tournament; an area whose tournament was won (progress above 1) pays no completion
    // bonus and draws no prize glove again.
    std::optional<nlohmann::json> GetTournamentInfo(const std::string& tournamentId,
                                                    double areaProgress) const;

    // The factor of a per-round list for the round: its entry, 1 for a round before the first; past the end
    // the trend of the last two entries goes on (a list of one entry keeps it).
    static double roundFactor(const nlohmann::json& factors, std::int64_t round);
    // The scaled amount rounded up; a product that lands a hair above a whole number through the factor's
    // binary form (10 x 1.1) does not round up to the next one.
    static std::int64_t scaledUp(double value, double factor);

    // The game server's messages that replace the quest data and its statistics, by message name.
    std::map<std::string, std::function<void(const nlohmann::json&)>> serverMessages();
    const nlohmann::json& QuestStats() const { return questStats_; }
    // Every quest needs one step, until the app restarts (the debug menu).
    void Debug_MakeQuestsEasier();
    const nlohmann::json& AreaStats() const { return areaStats_; }

private:
    const nlohmann::json* tournamentRow(const std::string& tournamentId) const;
    std::optional<nlohmann::json> scaledBoss(const nlohmann::json& row, std::optional<std::int64_t> timesDone,
                                             std::int64_t round) const;

    nlohmann::json info_;
    const nlohmann::json& gameValues_;
    ModelServices* services_;
    nlohmann::json questStats_ = nlohmann::json::object();
    nlohmann::json areaStats_ = nlohmann::json::object();
    std::optional<nlohmann::json> miniBosses_;
    std::optional<nlohmann::json> encounters_;
};

} // namespace game
