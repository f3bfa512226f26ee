// Joining championships and their prizes. Stand-ins until those rules are built.

#include "game/game.h"

namespace game {

using nlohmann::json;

std::optional<PurchaseResult> Game::Championship_Join(const json&, std::function<void(int)> callback) {
    if (callback) callback(-2);
    return PurchaseResult{};
}
std::optional<json> Game::createGloveForChampionship(const json&) {
    return std::nullopt;
}
std::optional<ChampionshipPrizePackage> Game::dequeueFinishedChampionship() {
    return std::nullopt;
}

} // namespace game
