#pragma once

// A dark box with the player's wins and losses by battle type.

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace profile::winlose {

// The lines of the box: "<type> : <wins and losses>" for each battle type the record's "winlose" holds among
// "SF", "SM", "TN", "RM" and "LG", in that order.
std::vector<std::string> lines(lib::GameGlobal& gg, const nlohmann::json& record);

// record: the player record ("physicalData" and "winlose" read); none without either.
std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const nlohmann::json& record);

} // namespace profile::winlose
