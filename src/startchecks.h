#pragma once

#include "platform/settings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace app {

// What keeps the settings from serving a start, one line for each fault, naming the setting and never its
// value: the save salt, ports that are no port, and the game server's keys where it has an address. Empty
// when they serve.
std::vector<std::string> settingsFaults(const platform::Settings& settings);

// Whether a file can be made in the folder (tried with a file of its own, removed again).
bool canWriteIn(const std::filesystem::path& folder);

} // namespace app
