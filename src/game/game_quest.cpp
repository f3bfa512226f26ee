// Quests, area tournaments and random encounters. Stand-ins until those rules are built.

#include "game/game.h"

namespace game {

using nlohmann::json;

void Game::Player_OpenFirstArea() {}
std::optional<json> Game::Quest_GetQuestInfo(const std::string&, const std::string&) {
    return std::nullopt;
}
std::optional<json> Game::Quest_GetTournamentInfo(const std::string&) {
    return std::nullopt;
}
json Game::Quest_ProgressQuest(const std::string&, const std::string&) {
    return {{"result", "quest_invalid_quest"}, {"reward", json::object()}};
}
StatusWithRecord Game::Quest_CheckInTournament(const std::string&) {
    return {"invalid_parameters", std::nullopt};
}
json Game::Quest_GetRewardsTournament(const json&, const json&) {
    return json::object();
}
void Game::Quest_CheckOutTournament(const json&, const json&) {}
std::optional<std::string> Game::Quest_GetTips(const json&) {
    return std::nullopt;
}
StatusWithRecord Game::Quest_RandomEncounter(const std::string&) {
    return {"invalid_parameters", std::nullopt};
}
CheckIn Game::RandomEncounter_CheckIntoBattle(const std::string&, const json&) {
    return {"not_enough_battlepoint", -1};
}
std::optional<json> Game::RandomEncounter_GetRewards(const json&, const json&) {
    return std::nullopt;
}
std::optional<std::string> Game::RandomEncounter_GetTips(const json&) {
    return std::nullopt;
}
json Game::GetFinishedQuestCount() {
    return {{"Quest", 0}, {"Tournament", 0}};
}

} // namespace game
