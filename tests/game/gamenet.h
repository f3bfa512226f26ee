#pragma once

#include "gameserver/championships.h"
#include "gameserver/fighterpool.h"
#include "gameserver/goldusage.h"
#include "gameserver/postoffice.h"
#include "support/appfixture.h"
#include "support/loopbackgame.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gametest {

// A few bots of every level, so that a level window holds a known number of fighters.
class FewBots final : public gameserver::BotSource {
public:
    explicit FewBots(std::int64_t perLevel) : perLevel_(perLevel) {}
    std::vector<nlohmann::json> botsOfLevel(std::int64_t level) const override {
        std::vector<nlohmann::json> out;
        for (std::int64_t i = 0; i < perLevel_; ++i)
            out.push_back(
                {{"uid", "bot" + std::to_string(level) + "_" + std::to_string(i)},
                 {"name", "Bot"},
                 {"_level", level},
                 {"fightingSkills", {{"self", {{"Boxing", 10 * level}}}}},
                 {"physicalData", {{"self", {{"Stamina", 400}}}, {"bonus", nlohmann::json::object()}}}});
        return out;
    }
    std::optional<std::int64_t> levelOf(const std::string& uid) const override {
        if (!uid.starts_with("bot")) return std::nullopt;
        return std::stoll(uid.substr(3, uid.find('_') - 3));
    }

private:
    std::int64_t perLevel_;
};

// The running game's model against the loopback game server, whose clock follows the game's: the model's
// time is the server's, whole seconds from 2026-01-01.
struct GameNet {
    explicit GameNet(
        std::shared_ptr<const gameserver::BotSource> bots = std::make_shared<gameserver::StandInBots>()) {
        board = gameserver::registerPostOffice(*server);
        pool = gameserver::registerFighterPool(*server, board, std::move(bots));
        championships = gameserver::registerChampionships(*server, pool);
        goldUsage = gameserver::registerGoldUsage(*server);
        support::configureClient(gg().GameServer, *server, uid());
        syncServerClock();
    }

    lib::GameGlobal& gg() { return app.game->gameGlobal(); }
    // The game ends at once, as in a crash, and starts again on the same folders and server.
    void restart() {
        app.restart();
        support::configureClient(gg().GameServer, *server, uid());
        syncServerClock();
    }
    game::Model& model() { return app.game->model(); }
    std::string uid() { return *gg().uid.GetUID(); }
    std::string serverUid() { return gg().GameServer.getUserID(); }
    std::int64_t now() { return gg().gtimer.GetCurrentTime(); }

    // Runs the game, its clock standing still, until the server and the social network have answered.
    bool settle() {
        return support::runUntil(
            [&] {
                auto& s = gg().GameServer;
                return !s.busy() && s.queued() == 0 && !gg().fbManager.busy() && gg().fbManager.queued() == 0;
            },
            10, [&] { app.game->step(); });
    }
    // Moves the game's clock (and so its timers) and the server's on.
    void advanceSeconds(double s) {
        app.clock->advanceMs(s * 1000);
        app.game->step();
        syncServerClock();
    }
    void syncServerClock() { serverMs = app.clock->wallTimeMs(); }

    std::vector<gameserver::JournalEntry> sent(const std::string& command) const {
        std::vector<gameserver::JournalEntry> out;
        for (auto& e : server->journal())
            if (e.command == command) out.push_back(e);
        return out;
    }
    std::size_t count(const std::string& command) const { return sent(command).size(); }
    nlohmann::json lastData(const std::string& command) const {
        auto all = sent(command);
        return all.empty() ? nlohmann::json() : all.back().data;
    }

    support::Harness keys; // the settings the server's keys come from
    std::atomic<std::int64_t> serverMs{platform::VirtualClock::kDefaultWallStartMs};
    std::unique_ptr<gameserver::GameServer> server =
        support::startLoopbackGameServer(keys, {.clockMs = [this] { return serverMs.load(); }});
    std::shared_ptr<gameserver::PostOfficeBoard> board;
    std::shared_ptr<gameserver::FighterPool> pool;
    std::shared_ptr<gameserver::ChampionshipBoard> championships;
    std::shared_ptr<gameserver::GoldUsageBoard> goldUsage;
    support::AppFixture app{server.get()};
};

} // namespace gametest
