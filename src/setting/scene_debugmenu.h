#pragma once

// The simulator's debug menu: testers' shortcuts into the model and developers' test tools, on two tabs.
// Registered only where the debug switches are on.

#include "lib/downloadmanager.h"
#include "lib/gameglobal.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Settings;
}
namespace game {
class Game;
class Model;
} // namespace game

namespace setting {

inline constexpr const char* kDebugMenuScene = "setting.scene_debugmenu";

// The debug build's settings (config/settings.json): none of them is needed for the menu to open.
struct DebugSettings {
    // The receipt check's test transaction {receipt, signature, identifier, productIdentifier}.
    nlohmann::json testReceipt;
    std::int64_t testChampionship = 0;
    std::string trackingItem = "debug_item";
    // The content endpoints besides the production one: by label, in order.
    std::vector<std::pair<std::string, lib::ContentEndpoint>> contentEndpoints;

    // "Local" the loopback content service, "ErrorURL" an address nobody answers, "DevNetwork" only when set.
    static DebugSettings from(const platform::Settings& settings);
};

struct DebugMenuContext {
    lib::GameGlobal& gg;
    game::Game& game;
    game::Model& model;
    DebugSettings settings;
};

// The labels of a tab, top to bottom ("Tester" or "Dev").
std::vector<std::string> debugButtonLabels(const std::string& tab);
// The tabs the build switches allow, in order.
std::vector<std::string> debugTabs(const lib::BuildSwitches& switches);
// The user-id suffix of a profile button: "" for "Default", "_N" for "Profile N".
std::string profileSuffix(int profile);

void registerSceneDebugMenu(DebugMenuContext context);

} // namespace setting
