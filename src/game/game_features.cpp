// The facade's forwards to the model's features: the accessory database, the apprentice values, the
// rosters, the quest data and the tip rules.

#include "game/apprentice.h"
#include "game/game.h"

namespace game {

using nlohmann::json;

namespace {

// Passes facade calls on to the model and settles the form in which data leaves it. Where the
// model answers with a pointer, copyOf turns it into an independent copy, or into an empty
// optional for null, so callers hold no pointer into the model's tables. A few getters pass a
// const reference straight through instead, and the apprentice calculations add values() to the
// caller's data. Debug_GiveGloves is the one method with steps of its own: it creates an accessory
// here and pays it out as a reward.
std::optional<json> copyOf(const json* value) {
    return value ? std::optional<json>(*value) : std::nullopt;
}

} // namespace

void Game::InitCharacterData() {
    model_.InitCharacterData();
}

// Hands on the model's reference without a copy; a caller that wants to alter the list or keep it
// for long should copy it first.
const json& Game::GetNationalityList() const {
    return model_.GetNationalityList();
}

const json& Game::GetBaseMorvaneCharacters() {
    return model_.baseCharacters().GetMorvaneCharacters();
}

// Edits to the returned object do not reach the database, because copyOf has detached it; an
// unknown id that yields null comes back empty.
std::optional<json> Game::Accessory_GetAccessoryInfo(const std::string& characterId, const std::string& id) {
    return copyOf(model_.accessories().GetAccessoryInfo(characterId, id));
}

std::vector<json> Game::Accessory_EquipAccessory(const std::string& characterId,
                                                 const std::vector<json>& equipped, const json& accessory) {
    return model_.accessories().EquipAccessory(characterId, equipped, accessory);
}

std::vector<json> Game::Accessory_RemoveAccessory(const std::string& characterId,
                                                  const std::vector<json>& equipped, const json& accessory) {
    return model_.accessories().RemoveAccessory(characterId, equipped, accessory);
}

std::vector<json> Game::Accessory_RemoveRareAccessory(const std::string& characterId,
                                                      const std::vector<json>& equipped) {
    return model_.accessories().RemoveRareAccessory(characterId, equipped);
}

// Called on the class itself, so the comparison depends on the two arguments and on no loaded
// catalogue.
bool Game::Accessory_isSameAccessories(const json& a, const json& b) {
    return AccessoryCatalogue::isSameAccessories(a, b);
}

std::optional<json> Game::Accessory_Create(const std::string& characterId, const std::string& id,
                                           const std::optional<std::string>& variation,
                                           const std::optional<std::string>& rarity) {
    return model_.accessories().New(characterId, id, variation, rarity);
}

std::vector<std::string> Game::Demo_GetDemoAccessoryList(const std::string& characterId) {
    return model_.accessories().GetDemoAccessoryList(characterId);
}

std::optional<json> Game::GenerateRareItem(const std::string& characterId, const json& droprate) {
    return model_.accessories().GenerateRareItem(characterId, droprate);
}

StatValues Game::Apprentice_GetEffectiveValue(const json& apprentice) const {
    return GetEffectiveValue(apprentice, values());
}

std::int64_t Game::Apprentice_GetFPI(const json& apprentice) const {
    return GetFPI(apprentice, values());
}

json Game::Quest_GetAreaList() {
    return model_.quest().GetAreaList();
}

std::optional<json> Game::Quest_GetAreaInfo(const std::string& area) {
    return model_.quest().GetAreaInfo(area);
}

std::optional<std::string> Game::Quest_GetNextArea(const std::string& area) {
    return model_.quest().GetNextArea(area);
}

std::optional<json> Game::Quest_GetQuestList(const std::string& area) {
    return copyOf(model_.quest().GetQuestList(area));
}

std::optional<json> Game::Quest_GetNpcInfo(const std::string& npc) {
    return copyOf(model_.quest().GetNpcInfo(npc));
}

json Game::Debug_GetNpcList() {
    // A null list becomes an empty object, so the caller can loop over the answer without a check.
    return copyOf(model_.quest().GetNpcList()).value_or(json::object());
}

json Game::Debug_GetDemoNpcList() {
    return model_.Debug_GetDemoNpcList();
}

void Game::Debug_GiveGloves(const std::string& grade) {
    if (!debugEnabled()) return;
    const auto glove = GloveByRarity(grade);
    // The id is held as JSON and may not be a string yet; get<std::string>() would throw on
    // another type, hence the test before it is used.
    const auto character = player().GetCharacterID();
    if (!glove || !character.is_string()) return;
    // The grade serves twice: it chose the glove above and is now the rarity of the new accessory.
    // The variation is left open, and an empty result gives no reward.
    if (auto accessory = Accessory_Create(character.get<std::string>(), *glove, std::nullopt, grade))
        ApplyReward({{"accessory", *accessory}}, "tutorial");
}

} // namespace game
