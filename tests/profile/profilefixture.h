#pragma once

#include "game/accessory.h"
#include "game/appearance.h"
#include "lib/gameglobal.h"
#include "lib/toolkit_fixture.h"
#include "platform/files.h"
#include "platform/json.h"
#include "support/harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace profiletest {

// A plain JSON file of the repository's content set.
inline nlohmann::json contentFile(const std::string& path) {
    const auto text = platform::readWholeFile(support::sourceDir() / "content" / path);
    auto json = text ? platform::parseJson(*text) : std::nullopt;
    return json.value_or(nlohmann::json());
}

// The character data of the content set, as start-up loads it after a download.
inline void loadContentSet(lib::GameGlobal& gg) {
    gg.clientCharacterBase = contentFile("data/characters/baseCharactersClient.json");
    gg.clientAccessoryData = contentFile("data/characters/clientAccessories.json");
    for (const auto& folder : contentFile("data/characters/character_list.json")) {
        const std::string dir = "data/image/char/" + folder.get<std::string>() + "/";
        gg.Accessories[folder] = contentFile(dir + "accessories.json");
        gg.Icon[folder] = contentFile(dir + "icon/accessories.json");
        gg.Boundaries[folder] = contentFile(dir + "portraits.json");
    }
}

// An accessory of the content set; a rare glove when given a rarity and boosters.
inline nlohmann::json item(const std::string& id, const std::string& variation) {
    return {{"id", id}, {"variation", variation}, {"identifier", id}};
}

// The ray fighter of the content set in a T-shirt, trunks, gloves, hair and a face.
inline game::AppearanceData rayInFullKit() {
    return {"pc_box",
            {item("head_a", "head02"), item("hair_short", "black"), item("tshirt", "red"),
             item("trunks", "blue"), item("common_gloves", "lv1")}};
}

// The toolkit's test context with the content set's character data and accessory database.
struct ProfileTest : toolkittest::ToolkitTest {
    struct NoonClock final : game::ServerClock {
        std::int64_t GetCurrentTime() const override { return 1'700'000'000; }
    } serverClock;
    game::AccessoryCatalogue rules{{gg.random, h.device(), h.clock(), serverClock},
                                   gg.json.loadDefault("data/rareitem/rareitem.json").value_or(nlohmann::json())};

    ProfileTest() {
        loadContentSet(gg);
        rules.InitAccessoryDatabse(contentFile("data/characters/serverAccessories.json"),
                                   contentFile("data/characters/baseCharactersServer.json"));
    }
    bool printed(const std::string& line) const {
        return std::find(console.begin(), console.end(), line) != console.end();
    }
};

} // namespace profiletest
