#pragma once

#include "setting/sidescreen.h"

#include <functional>
#include <string>
#include <vector>

namespace setting {

// One row of the settings screen: the settings key (also its label's key), the keys of its states in state
// order (counted from 1), the device models that leave it out, and what a change does at once.
struct SettingRow {
    std::string name;
    std::vector<std::string> options;
    std::vector<std::string> excluded;
    std::function<void(lib::GameGlobal& gg, int state)> action;
};

// The six rows, top to bottom.
const std::vector<SettingRow>& settingRows();

// The settings screen ("setting.scene_setting"): every press stores the row's new state, writes
// "settings.json" and applies it at once.
void registerSceneSetting(const Context& ctx);

} // namespace setting
