// The facade's forwards to the model's features: the accessory database, the apprentice values, the
// rosters, the quest data and the tip rules.

#include "game/apprentice.h"
#include "game/game.h"

namespace game {

using nlohmann::json;

namespace {

const json& emptyList() {
    static const json kEmpty = json::array();
    return kEmpty;
}

} // namespace

// Until the accessory database and the quest data are built, these answer as an empty catalogue would.
void Game::InitCharacterData() {}
const json& Game::GetNationalityList() const {
    return emptyList();
}
json Game::GetBaseMorvaneCharacters() {
    return json::object();
}
std::optional<json> Game::Accessory_GetAccessoryInfo(const std::string&, const std::string&) {
    return std::nullopt;
}
std::vector<json> Game::Accessory_EquipAccessory(const std::string&, const std::vector<json>& equipped,
                                                 const json&) {
    return equipped;
}
std::vector<json> Game::Accessory_RemoveAccessory(const std::string&, const std::vector<json>& equipped,
                                                  const json&) {
    return equipped;
}
std::vector<json> Game::Accessory_RemoveRareAccessory(const std::string&, const std::vector<json>& equipped) {
    return equipped;
}
bool Game::Accessory_isSameAccessories(const json& a, const json& b) {
    return a == b;
}
std::optional<json> Game::Accessory_Create(const std::string&, const std::string&, const std::optional<json>&,
                                           const std::optional<std::string>&) {
    return std::nullopt;
}
json Game::Quest_GetAreaList() {
    return emptyList();
}
std::optional<json> Game::Quest_GetAreaInfo(const std::string&) {
    return std::nullopt;
}
std::optional<std::string> Game::Quest_GetNextArea(const std::string&) {
    return std::nullopt;
}
std::optional<json> Game::Quest_GetQuestList(const std::string&) {
    return std::nullopt;
}
std::optional<json> Game::Quest_GetNpcInfo(const std::string&) {
    return std::nullopt;
}
std::optional<std::string> Game::tipFor(const json&) {
    return std::nullopt;
}

StatValues Game::Apprentice_GetEffectiveValue(const json& apprentice) const {
    return GetEffectiveValue(apprentice, values());
}

std::int64_t Game::Apprentice_GetFPI(const json& apprentice) const {
    return GetFPI(apprentice, values());
}

} // namespace game
