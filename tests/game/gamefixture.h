#pragma once

#include "app.h"
#include "game/game.h"
#include "gameserver/postoffice.h"
#include "support/appfixture.h"
#include "support/loopbackgame.h"
#include "support/recordinglog.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace gametest {

// An App whose player has a fighter, seen through its facade, with the event log's records kept. Given a
// loopback game server, the App talks to it.
struct FacadeFixture {
    std::unique_ptr<support::AppFixture> app;
    support::RecordingLog log;

    explicit FacadeFixture(const gameserver::GameServer* server = nullptr)
        : app(std::make_unique<support::AppFixture>(server)) {
        gg().Log.attach(&log);
        player().LoadPlayerFromHDD();
        game().Player_SetCharacter(
            {{"team", {{{"id", "pc_box"}, {"equippedAccessories", nlohmann::json::array()}}}},
             {"physicalData",
              {{"self",
                {{"Stamina", 600}, {"Standing Strength", 60}, {"Ground Strength", 40}, {"Defense", 50}}}}},
             {"fightingSkills",
              {{"self",
                {{"Boxing", 80}, {"KungFu", 30}, {"Wrestling", 20}, {"Jujutsu", 20}, {"Karate", 40}}}}}});
        player().UpdateFull();
    }
    ~FacadeFixture() { gg().Log.attach(nullptr); }

    game::Game& game() { return app->game->game(); }
    game::Player& player() { return app->game->model().player(); }
    const game::PlayerRecord& record() { return player().record(); }
    lib::GameGlobal& gg() { return app->game->gameGlobal(); }
    nlohmann::json& values() { return gg().gameValues; }
    void frames(int n) { app->frames(n); }
};

// The loopback game server with the message board, for tests that follow requests to it.
struct LoopbackServer {
    support::Harness keys; // the settings that hold the server's keys
    std::unique_ptr<gameserver::GameServer> server = support::startLoopbackGameServer(keys);
    std::shared_ptr<gameserver::PostOfficeBoard> board = gameserver::registerPostOffice(*server);
};

} // namespace gametest
