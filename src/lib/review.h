#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lib {

class GameGlobal;

// What the review prompt reads and stores, so that the prompt needs no model.
struct ReviewStatus {
    std::function<bool()> answered;
    std::function<void(const std::string& status)> store;
};

// The store page of the running store target, when the game values name an http or https page for it.
std::optional<std::string> reviewPage(const nlohmann::json& gameValues, const std::string& targetStore);

// The one-time review prompt: "Yes" opens the store page (when there is one) and stores "Yes"; "No" stores
// "No". Nothing opens once the player has answered.
void Open(GameGlobal& gg, ReviewStatus status);

} // namespace lib
