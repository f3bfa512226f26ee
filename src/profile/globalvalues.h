#pragma once

#include "lib/gameglobal.h"
#include "platform/directories.h"

#include <optional>
#include <string>

namespace profile {

// The downloaded character data's files, relative to the content base.
inline constexpr const char* kCharacterListFile = "data/characters/character_list.json";
inline constexpr const char* kClientAccessoriesFile = "data/characters/clientAccessories.json";
inline constexpr const char* kBaseCharactersClientFile = "data/characters/baseCharactersClient.json";
inline constexpr const char* kPresetHeadFile = "data/presethead.json";

// Loads the downloaded character data from `base` into the context: for every folder of the character list,
// its accessory placements, icon placements and portrait crops (each falling back to the resource copy), and
// the shared accessory, base-character and face-preset tables. Files are signed with the content salt; one
// that is missing or damaged leaves its entry or field absent. Earlier per-folder entries are dropped.
void LoadGameGlobals(lib::GameGlobal& target, platform::BaseDirectory base);

// Why the loaded content cannot be played, if it cannot: "LGG_SIG" when the character list, a shared table
// or one of the model's two tables (the accessory database, the base roster) is missing or fails its
// signature, "LGG_ROSTER" when the roster offers no character to choose that has a picture folder (in the
// base or the resources), which would leave the fighter's creation with nobody and no way on. Call it after
// LoadGameGlobals with the same base.
std::optional<std::string> CheckGameGlobals(lib::GameGlobal& target, platform::BaseDirectory base);

} // namespace profile
