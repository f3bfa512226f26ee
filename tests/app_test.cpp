#include "app.h"
#include "gameserver/debugcommands.h"
#include "support/harness.h"
#include "support/loopbackcontent.h"
#include "support/loopbackgame.h"

#include <gtest/gtest.h>

namespace {

// An App on a virtual clock with the recording sound device, on the harness's folders. Its game server is
// the fake transport, or, given a loopback server, the real one.
struct AppFixture {
    support::Harness h;
    platform::VirtualClock* clock = nullptr;
    platform::RecordingAudio* audio = nullptr;
    std::unique_ptr<app::App> game;

    explicit AppFixture(const gameserver::GameServer* server = nullptr) {
        platform::PlatformOptions options;
        options.dirs = h.dirs();
        auto virtualClock = std::make_unique<platform::VirtualClock>();
        clock = virtualClock.get();
        auto recording = std::make_unique<platform::RecordingAudio>(*clock);
        audio = recording.get();
        options.audio = std::move(recording);
        options.clock = std::move(virtualClock);
        if (!server) options.httpTransport = std::make_unique<platform::FakeHttpTransport>();
        game = std::make_unique<app::App>(std::move(options), h.settings());
        if (server) support::configureClient(game->gameGlobal().GameServer, *server);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock->advanceFrames(1);
            game->step();
        }
    }
    void system(platform::SystemEvent e) {
        game->platform().input().queueSystem(e);
        frames(1);
    }
};

TEST(App, MusicPausesOnSuspendAndResumesShortlyAfterResume) {
    AppFixture f;
    auto& gg = f.game->gameGlobal();
    std::optional<lib::SoundMap> sounds;
    while (!(sounds = gg.soundData.Preload_Data())) {}
    gg.Sounds = std::move(*sounds);
    gg.audio.PlayBGM("bgm_gym");

    f.game->platform().input().queueSystem(platform::SystemEvent::Suspend);
    f.frames(1);
    EXPECT_TRUE(f.audio->isPaused(lib::Audio::kMusicChannel));
    f.game->platform().input().queueSystem(platform::SystemEvent::Resume);
    f.frames(5); // 83 ms
    EXPECT_TRUE(f.audio->isPaused(lib::Audio::kMusicChannel));
    f.frames(2);
    EXPECT_FALSE(f.audio->isPaused(lib::Audio::kMusicChannel));
    EXPECT_TRUE(f.audio->isPlaying(lib::Audio::kMusicChannel));
}

TEST(App, SocialRequestsGoWithTheAppIdOfTheSettings) {
    AppFixture f;
    auto& social = dynamic_cast<platform::StandInSocialNetwork&>(f.game->platform().social());
    f.game->gameGlobal().fbManager.Request("me", "GET", nlohmann::json::object(), {});
    f.frames(1);
    ASSERT_FALSE(social.log().empty());
    EXPECT_EQ(social.log().front(), "login " + f.h.settings().text("socialAppId").value_or("?"));
}

TEST(App, TheGameServerIsConfiguredFromTheSettings) {
    AppFixture f;
    const auto& server = f.game->gameGlobal().GameServer;
    const auto& settings = f.h.settings();
    EXPECT_EQ(server.plainAddress(), "http://" + *settings.text("gameServerHost") + ":" +
                                         std::to_string(*settings.port("gameServerPort")));
    EXPECT_EQ(server.secureAddress(), settings.text("gameServerSecureUrl"));
    EXPECT_EQ(server.clientVersionName(), "1.016.159627");
}

TEST(App, TheUsersServicesComeWithTheUserIdAndFollowTheSystemEvents) {
    support::Harness keys; // for the settings of the server's keys
    auto server = support::startLoopbackGameServer(keys);
    AppFixture f(server.get());
    auto& gg = f.game->gameGlobal();
    EXPECT_FALSE(gg.Log.attached());
    f.game->platform().events().dispatch("rightAfterUIDLoaded");
    ASSERT_TRUE(gg.eventLog);
    EXPECT_TRUE(gg.Log.attached());
    ASSERT_TRUE(gg.SecurityKey);
    const auto* log = &*gg.eventLog;
    f.game->platform().events().dispatch("rightAfterUIDLoaded"); // a start-up retry keeps them
    EXPECT_EQ(&*gg.eventLog, log);

    auto systemRecords = [&] {
        std::vector<std::string> ids;
        for (const auto& r : gg.eventLog->buffer())
            if (r["event"] == "tarvo:system") ids.push_back(r["varchar:sys_evid"]);
        return ids;
    };
    gg.activeTime->Start();
    f.frames(60 * 4);
    f.system(platform::SystemEvent::Suspend);
    f.clock->shiftWallClock(600000); // ten minutes away
    f.system(platform::SystemEvent::Resume);
    ASSERT_TRUE(support::runUntil([&] { return systemRecords().size() == 2; }, 10, [&] { f.frames(1); }));
    f.system(platform::SystemEvent::Exit);
    EXPECT_TRUE(f.game->exitRequested());

    EXPECT_EQ(systemRecords(), (std::vector<std::string>{"suspend", "resume", "exit"}));
    EXPECT_EQ(server->journal().at(0).command, "requestNTP");
    // The suspended minutes do not count.
    EXPECT_GE(gg.activeTime->Get(), 4);
    EXPECT_LT(gg.activeTime->Get(), 30);
    // The exit wrote the records.
    const auto file = gg.json.load(game::EventLog::fileName(*gg.uid.GetUID()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 3u);
}

TEST(App, ThePlayersRecordIsSavedByTheFrameOnceTheLockIsOpen) {
    AppFixture f;
    auto& player = f.game->model().player();
    player.LoadPlayerFromHDD();
    player.SetName("Ken");
    f.frames(2);
    auto& gg = f.game->gameGlobal();
    const std::string file = std::string(game::Player::kSessionPrefix) + *gg.uid.GetUID() + ".json";
    EXPECT_FALSE(gg.json.load(file)); // the start-up holds the lock
    player.LockSavingToHDD(0);
    f.frames(1);
    const auto saved = gg.json.load(file);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["name"], "Ken");
    EXPECT_EQ((*saved)["bld_ver"], 159627);

    // The event log counts play time from the player's first login.
    f.game->platform().events().dispatch("rightAfterUIDLoaded");
    player.UpdateLogin(gg.gtimer.GetCurrentTime() - 100);
    gg.Log.log("test", {});
    ASSERT_FALSE(gg.eventLog->buffer().empty());
    EXPECT_EQ(gg.eventLog->buffer().back()["_ptime"], 100);
}

TEST(App, TheModelBuildsItsFeaturesFromTheDownloadedContent) {
    support::Harness settings;
    const auto content = support::startLoopbackContent(settings.settings());
    auto server = support::startLoopbackGameServer(settings);
    AppFixture f(server.get());
    auto& gg = f.game->gameGlobal();
    f.game->platform().device().utcOffsetSeconds = 0;
    ASSERT_EQ(support::installContent(gg, *content->server, [&] { f.frames(1); }), "");
    auto& model = f.game->model();
    model.InitCharacterData();

    // The accessory database and the base roster come from the download.
    const nlohmann::json* event = model.accessories().GetAccessoryInfo("pc_box", "tshirt_event");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["sale"]["startTime"], 1766577600); // 2025-12-24 12:00 UTC
    nlohmann::json& roster = model.baseCharacters().GetMorvaneCharacters();
    ASSERT_EQ(roster.size(), 4u);
    EXPECT_FALSE(roster["pc_jiu"]["team"][0]["equippedAccessories"].empty());

    // The shop asks the database what the player may pick.
    auto& player = model.player();
    player._SetMember(roster["pc_box"]);
    const auto view = player.trophyView();
    const auto worn = player.record().team.front().GetEquippedAccessoryList();
    const auto reason = [&](const char* id) {
        const auto item = model.accessories().New("pc_box", id);
        const auto answer =
            model.accessories().IsSelectable(*view, &player.record().achievements, "pc_box", worn, *item);
        return answer["selectable"] == true ? std::string("ok") : answer["reason"].get<std::string>();
    };
    EXPECT_EQ(reason("tshirt_event"), "ok");
    EXPECT_EQ(reason("trunks_spring"), "Not In Sale Yet");
    EXPECT_EQ(reason("trunks"), "Locked"); // from level 3
    EXPECT_EQ(reason("hair_short"), "ok");

    // Quest fighters, the demo opponents and bots are made on it.
    EXPECT_TRUE(model.quest().GetQuestInfo("que_tut_03", 0, 1)->contains("middleboss"));
    EXPECT_EQ(model.Debug_GetDemoNpcList()["dpc_01"]["_FPI"], 583);
    const auto bot = model.botGenerator()._Debug_CreateRandomData(20, nlohmann::json(), "Boxing", 50);
    ASSERT_TRUE(bot);
    EXPECT_TRUE(roster.contains((*bot)["team"][0]["id"].get<std::string>()));
    EXPECT_EQ(model.GetNationalityList().size(), 26u);

    // The trophy tables fill the player's two sets; the display tables are there for the screens.
    const auto& achievements = player.record().achievements;
    for (const char* id : {"tro_02", "tro_69", "ach_09", "box_05", "exp_05", "ChampionshipUnlock"})
        EXPECT_TRUE(achievements.getInfo(id)) << id;
    EXPECT_TRUE(player.record().reviewTiming.getInfo("review_07"));
    EXPECT_EQ(model.displayTable("trophyClient").size(), 40u);
    EXPECT_EQ(model.displayTable("tipsClient").size(), 23u);

    // After a lost fight without a critical hit, that is the tip.
    gg.gameValues["TipsChanceStreetFight2Rematch"] = 1;
    const nlohmann::json lost = {
        {"win", false}, {"match", 3}, {"hpDrink", 1}, {"rageDrink", 1}, {"critical", 0}};
    EXPECT_EQ(model.getTipsAfterFight("SF", lost), "UsedCritical");
    nlohmann::json won = lost;
    won["win"] = true;
    EXPECT_FALSE(model.getTipsAfterFight("SF", won));
    EXPECT_FALSE(model.getTipsAfterFight("TN", lost));
}

TEST(App, GeneratedOpponentsGoUpOnlyFromASimulatorToAServerInItsDebugMode) {
    support::Harness keys;
    auto debugServer = support::startLoopbackGameServer(keys);
    const auto pool = gameserver::registerDebugCommands(*debugServer);
    auto plainServer = support::startLoopbackGameServer(keys);
    const auto uploads = [](const gameserver::GameServer& server) {
        const auto journal = server.journal();
        return std::count_if(journal.begin(), journal.end(),
                             [](const auto& e) { return e.command == "_debug_updatePlayerInfos"; });
    };
    for (auto* server : {debugServer.get(), plainServer.get()}) {
        AppFixture f(server);
        auto& bots = f.game->model().botGenerator();
        bots._Debug_UploadPrizeNPC();
        f.frames(10);
        EXPECT_EQ(uploads(*server), 0); // a device build has no debug tools
        f.game->platform().device().environment = platform::Environment::Simulator;
        bots._Debug_UploadPrizeNPC();
        ASSERT_TRUE(support::runUntil([&] { return bots.runningUploads() == 0; }, 20, [&] { f.frames(1); }));
        // The other server refuses the command, and the client tries again before it gives up.
        if (server == debugServer.get())
            EXPECT_EQ(uploads(*server), 1);
        else
            EXPECT_GE(uploads(*server), 1);
    }
    // Only the server in its debug mode took the prize fighters, each under its own id.
    ASSERT_EQ(pool->size(), 6u);
    EXPECT_EQ(pool->player("prz_01")->at("uid"), "prz_01");
    EXPECT_EQ(pool->player("prz_06")->at("_level"), 180);
}

} // namespace
