// Purchases with gold and drink use. Stand-ins until those rules are built.

#include "game/game.h"

namespace game {

using nlohmann::json;

void Game::Shop_Gold(std::int64_t, std::int64_t, const json&) {}
void Game::Shop_Gold_WithCheck(std::int64_t, std::int64_t, const json&,
                               std::function<void(const std::string&)> callback) {
    if (callback) callback("error");
}
std::int64_t Game::Shop_Money(std::int64_t, std::int64_t price) {
    return price;
}
std::int64_t Game::Shop_StaminaDrink(std::int64_t, std::int64_t price) {
    return price;
}
std::int64_t Game::Shop_SpiritDrink(std::int64_t, std::int64_t price) {
    return price;
}
std::int64_t Game::Shop_HPDrink(std::int64_t, std::int64_t price) {
    return price;
}
std::int64_t Game::Shop_RageDrink(std::int64_t, std::int64_t price) {
    return price;
}
bool Game::Use_StaminaDrink() {
    return false;
}
bool Game::Use_SpiritDrink() {
    return false;
}
bool Game::Use_HalfSpiritDrink() {
    return false;
}
bool Game::Use_HPDrink() {
    return false;
}
bool Game::Use_RageDrink() {
    return false;
}

} // namespace game
