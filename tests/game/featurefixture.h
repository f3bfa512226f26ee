#pragma once

#include "game/accessory.h"
#include "game/characters.h"
#include "modelfakes.h"

#include <nlohmann/json.hpp>

namespace gametest {

// The accessory database of the shipped content set, and what fighter records are made of, on a seeded
// generator and a device at UTC.
struct FeatureFixture {
    explicit FeatureFixture(std::uint64_t seed = 11) : rng(seed) {
        device.utcOffsetSeconds = 0;
        accessories.InitAccessoryDatabse(contentTable("data/characters/serverAccessories"), bases);
    }

    lib::Rng rng;
    platform::DeviceInfo device = platform::testDeviceInfo();
    platform::VirtualClock wall;
    ManualClock server;
    FakeServices services;
    nlohmann::json touch = dataTable("touch");
    nlohmann::json nationalities = dataTable("nationalities");
    nlohmann::json bases = contentTable("data/characters/baseCharactersServer");
    nlohmann::json npcGroups = dataTable("npc/charactersServer");
    game::AccessoryCatalogue accessories{{rng, device, wall, server, &services},
                                         dataTable("rareitem/rareitem")};
    game::CharacterSources sources{accessories, touch, nationalities, rng};
};

} // namespace gametest
