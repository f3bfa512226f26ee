// The facade's forwards that copy, log or reach beyond the player code.

#include "game/game.h"
#include "game/jsonfields.h"

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

// Passes calls on to the player object, the model's tables and the services in gg_, mostly with a
// single call per method. The few that do more turn an answer into a value the caller can keep,
// write a log line or post news. Where a method both changes the player and reports it, the change
// comes first and the report second. No state is kept here.
json Game::Player_GetPlayerApprenticeList() {
    json list = json::array();
    for (const auto& a : player().GetApprenticeList())
        list.push_back(a.toJson());
    return list;
}

FightingSkillSummary Game::Player_GetCurrentFightingSkills() {
    return player().GetFightingSkills(SkillMode::Current);
}

std::optional<LimitBreakStep> Game::Player_GetLimitBreakInfo(const std::string& value) {
    const LimitBreakStep* step = player().GetLimitBreakInfo(value);
    // The step is copied out of the player's data, so the caller holds no pointer into it; a null
    // pointer becomes an empty optional.
    return step ? std::optional<LimitBreakStep>(*step) : std::nullopt;
}

RageMeter Game::Player_GetRageMeter() {
    return player().GetRageMeter();
}

std::vector<json> Game::Player_GetSpareGloves() {
    return player().getSpareGloves();
}

std::vector<json> Game::Player_GetPurchasedAccessories() {
    return player().GetPurchasedAccessories();
}

PurchaseResult Game::Player_PurchaseAccessory(const json& accessory) {
    return player().BuyAccessory(accessory);
}

void Game::Player_SetCharacter(const json& properties) {
    player()._SetMember(properties);
}

void Game::Player_SetName(const std::string& name, std::optional<bool> firstNaming) {
    player().SetName(name);
    // An empty optional does not compare equal to false, so a caller that leaves firstNaming out
    // gets no log line; only an explicit false does.
    if (firstNaming == false) log("shop_name", json::object());
}

void Game::Player_ResetAppearance(const AppearanceData& appearance) {
    player().ResetAppearance(appearance);
    log("shop_character", {{"varchar:chr_id", appearance.id}});
}

int Game::Player_AddRival(const json& uid) {
    const int answer = player().AddRival(uid);
    // The news goes out only when AddRival answers 0; any other answer goes back to the caller
    // without a post.
    if (answer == 0) gg_.postOffice.PostNews({jf::idText(uid)}, {{"type", "Rival"}});
    return answer;
}

void Game::Player_InvalidateChampionshipRank(std::int64_t id) {
    player().SetChampionshipRank(id, -1);
}

std::optional<RankInfo> Game::Player_GetCurrentRankInfo() {
    return model_.rankTitle().getRankInfo(player().GetCurrentRank());
}

// The first argument is ignored; the list depends on the player alone.
void Game::Friend_GetFriendsList(const json&, std::function<void(const json& list)> callback) {
    player().GetFriendsList(std::move(callback));
}

void Game::Game_ClearInternalNetCache() {
    gg_.postOffice.ClearCache();
    model_.championship().ClearCache();
    model_.opponents().ClearCache();
}

const std::vector<std::string>& Game::Message_GetMessages() const {
    return model_.messages().GetMessages();
}

std::optional<Game::RequestId>
Game::PostOffice_GetLatestNews(std::function<void(const std::optional<json>&)> callback) {
    return gg_.postOffice.GetCurrentNews(std::move(callback));
}

std::int64_t Game::RankTitle_GetRankFromPoint(std::int64_t points) const {
    return model_.rankTitle().getRankFromPoint(points);
}

std::optional<RankInfo> Game::RankTitle_GetRankInfo(std::int64_t rank) const {
    return model_.rankTitle().getRankInfo(rank);
}

std::int64_t Game::GetMaximumExp() const {
    return model_.growth().GetMaximumExp();
}

std::optional<std::int64_t> Game::GetLastEndedTime() const {
    // Empty in two cases: there is no activeTime object, or it has no last end time to give.
    return gg_.activeTime ? gg_.activeTime->GetLastEndTime() : std::nullopt;
}

void Game::GetOpponentsByUIDs(const std::vector<json>& uids, ListCallback callback) {
    model_.opponents().GetOpponentsByUIDs(uids, std::move(callback));
}

} // namespace game
