#pragma once

#include "app.h"
#include "game/game.h"
#include "gamenet.h"
#include "modelfakes.h"
#include "support/recordinglog.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace gametest {

// The running game against the loopback game server, its player with a fighter, seen through the facade,
// with the event log's records kept. The server's pool holds no bots unless asked for.
struct FacadeFixture {
    GameNet net;
    support::RecordingLog log;

    explicit FacadeFixture(std::shared_ptr<const gameserver::BotSource> bots = std::make_shared<FewBots>(0))
        : net(std::move(bots)) {
        gg().Log.attach(&log);
        player().LoadPlayerFromHDD();
        game().Player_SetCharacter(nlohmann::json{
            {"team", {{{"id", "pc_box"}, {"equippedAccessories", nlohmann::json::array()}}}},
            {"physicalData",
             {{"self",
               {{"Stamina", 600}, {"Standing Strength", 60}, {"Ground Strength", 40}, {"Defense", 50}}}}},
            {"fightingSkills",
             {{"self",
               {{"Boxing", 80}, {"KungFu", 30}, {"Wrestling", 20}, {"Jujutsu", 20}, {"Karate", 40}}}}}});
        player().UpdateFull();
    }
    ~FacadeFixture() { gg().Log.attach(nullptr); }
    // The accessory database of the shipped content set, as the download would bring it.
    void installShippedAccessories() {
        model().accessories().InitAccessoryDatabse(contentTable("data/characters/serverAccessories"),
                                                   contentTable("data/characters/baseCharactersServer"));
    }
    // A crash and a new start of the game, which loads the player's files as the start-up would.
    void restart() {
        net.restart();
        gg().Log.attach(&log);
        net.app.game->platform().events().dispatch("rightAfterUIDLoaded");
        player().LoadPlayerFromHDD();
    }

    game::Game& game() { return net.app.game->game(); }
    game::Model& model() { return net.model(); }
    game::Player& player() { return net.model().player(); }
    const game::PlayerRecord& record() { return player().record(); }
    lib::GameGlobal& gg() { return net.gg(); }
    nlohmann::json& values() { return gg().gameValues; }
    void frames(int n) { net.app.frames(n); }
    bool settle() { return net.settle(); }
};

} // namespace gametest
