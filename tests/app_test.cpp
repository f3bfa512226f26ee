/*
 * Runs the whole App on a virtual platform, with clock, audio, social network and game server
 * replaced by controllable ones, and checks how its parts are wired together. Time moves only when
 * a test runs frames or shifts the clock, so delays and payments can be pinned to a frame or a
 * second. Two steps gate much of the behaviour: the "rightAfterUIDLoaded" event brings in the
 * user's services, and LockSavingToHDD(0) lets the next frame write the player's files. Tests that
 * need an earlier run's data save it before the player is loaded or the App is made.
 */
#include "app.h"
#include "game/apprentice.h"
#include "gameserver/debugcommands.h"
#include "gameserver/postoffice.h"
#include "lib/quitdialog.h"
#include "lib/ui.h"
#include "support/appfixture.h"
#include "support/harness.h"
#include "support/loopbackcontent.h"
#include "support/loopbackgame.h"
#include "support/recordinglog.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using support::AppFixture;

// The simulator's jump to a scene takes away the boxes left open, over the screen or in a hidden view: a
// person could not leave a screen under one, and one left behind would cover the screens after. The boxes a
// person sees are those under no hidden group.
TEST(App, TheSimulatorsJumpToASceneTakesTheOpenBoxesAway) {
    AppFixture f(nullptr, {.simulator = true});
    f.frames(10);
    auto& gg = f.game->gameGlobal();
    auto& stage = f.game->platform().display().stage();
    // Boxes the start-up may have opened are counted first, so the checks below measure just the
    // two added here.
    const auto before = lib::modalDialogBoxesIn(stage, false).size();
    auto hidden = f.game->platform().display().newGroup();
    const std::shared_ptr<lib::ModalDialogBox> boxes[] = {lib::newModalDialogBox(gg, nullptr),
                                                          lib::newModalDialogBox(gg, nullptr)};
    // One box sits in a group that is then hidden, so the jump has to find boxes by walking the
    // stage and not by what is on screen. The flag true leaves such boxes out of the count, false
    // includes them.
    hidden->insert(boxes[1]->group);
    hidden->setVisible(false);
    f.frames(30);
    EXPECT_EQ(lib::modalDialogBoxesIn(stage, false).size(), before + 2);
    EXPECT_EQ(lib::modalDialogBoxesIn(stage, true).size(), before + 1);
    ASSERT_TRUE(app::gotoSceneForDebugging(*f.game, "news.scene_news"));
    f.frames(30);
    EXPECT_EQ(f.game->platform().scenes().currentSceneName(), "news.scene_news");
    for (const auto& box : boxes)
        EXPECT_TRUE(box->isGone());
    // The toolkit's own value has to return to 0 along with the boxes; were it left behind, it
    // would still report a box after all of them are gone.
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 0);
}

TEST(App, MusicPausesOnSuspendAndResumesShortlyAfterResume) {
    AppFixture f;
    auto& gg = f.game->gameGlobal();
    std::optional<lib::SoundMap> sounds;
    // Preload_Data gives an empty result until the loading is complete, so it is called again
    // until the map arrives. The map must be in gg.Sounds before the music is asked for by name.
    while (!(sounds = gg.soundData.Preload_Data())) {}
    gg.Sounds = std::move(*sounds);
    gg.audio.PlayBGM("bgm_gym");

    f.game->platform().input().queueSystem(platform::SystemEvent::Suspend);
    f.frames(1);
    EXPECT_TRUE(f.audio->isPaused(lib::Audio::kMusicChannel));
    f.game->platform().input().queueSystem(platform::SystemEvent::Resume);
    f.frames(5); // 83 ms
    EXPECT_TRUE(f.audio->isPaused(lib::Audio::kMusicChannel));
    // Seven frames after the resume are about 117 ms, so the restart has to fall after 83 ms and
    // no later than that. A changed delay moves both frame counts.
    f.frames(2);
    EXPECT_FALSE(f.audio->isPaused(lib::Audio::kMusicChannel));
    EXPECT_TRUE(f.audio->isPlaying(lib::Audio::kMusicChannel));
}

TEST(App, SocialRequestsGoWithTheAppIdOfTheSettings) {
    AppFixture f;
    // The cast is to a reference, so it throws if the platform holds another kind of network, and
    // the test fails before reading a log.
    auto& social = dynamic_cast<platform::StandInSocialNetwork&>(f.game->platform().social());
    f.game->gameGlobal().fbManager.Request("me", "GET", nlohmann::json::object(), {});
    f.frames(1);
    ASSERT_FALSE(social.log().empty());
    // The login comes first in the log although only a request was made: the request has to log in
    // before it is sent, and that login carries the id.
    EXPECT_EQ(social.log().front(), "login " + f.h.settings().text("socialAppId").value_or("?"));
}

TEST(App, TheGameServerIsConfiguredFromTheSettings) {
    AppFixture f;
    const auto& server = f.game->gameGlobal().GameServer;
    const auto& settings = f.h.settings();
    EXPECT_EQ(server.plainAddress(), "http://" + *settings.text("gameServerHost") + ":" +
                                         std::to_string(*settings.port("gameServerPort")));
    // The setting is optional and is compared as it is, so a missing one fails here instead of
    // being dereferenced.
    EXPECT_EQ(server.secureAddress(), settings.text("gameServerSecureUrl"));
    // The last part, 159627, is the number that the saved player record carries as "bld_ver"
    // further down.
    EXPECT_EQ(server.clientVersionName(), "1.016.159627");
}

TEST(App, TheUsersServicesComeWithTheUserIdAndFollowTheSystemEvents) {
    support::Harness keys; // for the settings of the server's keys
    // Declared before the fixture, which gets a plain pointer to it, so the server outlives the
    // App that talks to it.
    auto server = support::startLoopbackGameServer(keys);
    AppFixture f(server.get());
    auto& gg = f.game->gameGlobal();
    EXPECT_FALSE(gg.Log.attached());
    f.game->platform().events().dispatch("rightAfterUIDLoaded");
    ASSERT_TRUE(gg.eventLog);
    EXPECT_TRUE(gg.Log.attached());
    ASSERT_TRUE(gg.SecurityKey);
    // The addresses are kept to compare identity: a second dispatch that built new objects would
    // lose the records already in the buffer.
    const auto* log = &*gg.eventLog;
    const auto* settings = &*gg.GameSettings;
    ASSERT_TRUE(gg.Tutorial);
    // A start-up retry keeps them, and makes the user's tutorial engine again from the user's file (shown
    // where the tutorial is tested through the App).
    f.game->platform().events().dispatch("rightAfterUIDLoaded");
    EXPECT_EQ(&*gg.eventLog, log);
    EXPECT_EQ(&*gg.GameSettings, settings);
    EXPECT_TRUE(gg.Tutorial);

    // Picks the ids of the system records out of the buffer in the order they were logged, passing
    // over records of other kinds.
    auto systemRecords = [&] {
        std::vector<std::string> ids;
        for (const auto& r : gg.eventLog->buffer())
            if (r["event"] == "tarvo:system") ids.push_back(r["varchar:sys_evid"]);
        return ids;
    };
    gg.activeTime->Start();
    // At 60 frames a second this is four seconds of play, the lower bound for the active time
    // checked below.
    f.frames(60 * 4);
    f.system(platform::SystemEvent::Suspend);
    f.clock->shiftWallClock(600000); // ten minutes away
    f.system(platform::SystemEvent::Resume);
    // The records need not be there right after the resume, so frames are run until both have come
    // or the limit is reached. Exit follows only then, which keeps the order suspend, resume, exit
    // certain.
    ASSERT_TRUE(support::runUntil([&] { return systemRecords().size() == 2; }, 10, [&] { f.frames(1); }));
    f.system(platform::SystemEvent::Exit);
    EXPECT_TRUE(f.game->exitRequested());

    EXPECT_EQ(systemRecords(), (std::vector<std::string>{"suspend", "resume", "exit"}));
    EXPECT_EQ(server->journal().at(0).command, "requestNTP");
    // The suspended minutes do not count.
    EXPECT_GE(gg.activeTime->Get(), 4);
    // Had the ten minutes been counted, the value would be above 600; the room up to 30 is for the
    // frames spent waiting for the records.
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
    // The new name is waiting to be saved, but frames alone must not write it while the lock is
    // held.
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
    // No frame runs between this call and the log entry, so the clock stands still and the play
    // time comes out as exactly 100.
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
    // The expected sale start is given in UTC, so the device's offset is set to 0 before the
    // content is read.
    f.game->platform().device().utcOffsetSeconds = 0;
    // An empty string means success; otherwise the text is the error and shows up in the failure.
    // The content has to be installed before InitCharacterData, which builds the roster and
    // accessories checked below.
    ASSERT_EQ(support::installContent(gg, *content->server, [&] { f.frames(1); }), "");
    auto& model = f.game->model();
    model.InitCharacterData();

    // The accessory database and the base roster come from the download.
    const nlohmann::json* event = model.accessories().GetAccessoryInfo("pc_box", "tshirt_event");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["sale"]["startTime"], 1766577600); // 2025-12-24 12:00 UTC
    nlohmann::json& roster = model.baseCharacters().GetMorvaneCharacters();
    ASSERT_EQ(roster.size(), 5u);
    EXPECT_FALSE(roster["pc_jiu"]["team"][0]["equippedAccessories"].empty());

    // The shop asks the database what the player may pick.
    auto& player = model.player();
    // The player has to be a pc_box fighter here, because the accessories asked about below are
    // made for that character.
    player._SetMember(roster["pc_box"]);
    // Turns the answer into one word to compare: "ok" when selectable, else the reason given. The
    // reason is read only for a refusal.
    const auto reason = [&](const char* id) {
        const auto answer = player.IsAccessorySelectable(*model.accessories().New("pc_box", id));
        return answer["selectable"] == true ? std::string("ok") : answer["reason"].get<std::string>();
    };
    EXPECT_EQ(reason("tshirt_event"), "ok");
    EXPECT_EQ(reason("trunks_spring"), "Not In Sale Yet");
    EXPECT_EQ(reason("trunks"), "Locked"); // from level 3
    EXPECT_EQ(reason("hair_short"), "ok");

    // Quest fighters, the demo opponents and bots are made on it.
    EXPECT_TRUE(model.quest().GetQuestInfo("que_tut_03", 0, 1)->contains("middleboss"));
    EXPECT_EQ(model.Debug_GetDemoNpcList()["dpc_01"]["_FPI"], 583);
    // The fighter is random, so the check is that its id belongs to the roster and not which one
    // it is.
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
    // Both drinks are at 1 and critical alone is at 0, so just one tip fits. The same numbers with
    // a win, or with "TN" for the mode, must give none.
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
    // The pool is kept to look at what the server took in. Both servers get a pool and a post
    // office, and the debug commands are the single difference between them.
    const auto pool =
        gameserver::registerFighterPool(*debugServer, gameserver::registerPostOffice(*debugServer));
    gameserver::registerDebugCommands(*debugServer, pool);
    auto plainServer = support::startLoopbackGameServer(keys);
    gameserver::registerFighterPool(*plainServer, gameserver::registerPostOffice(*plainServer));
    // Counts the upload commands a server received, refused ones included, since the journal is
    // what is searched. It is held in a local first so that begin and end belong to the same list.
    const auto uploads = [](const gameserver::GameServer& server) {
        const auto journal = server.journal();
        return std::count_if(journal.begin(), journal.end(),
                             [](const auto& e) { return e.command == "_debug_updatePlayerInfos"; });
    };
    for (auto* server : {debugServer.get(), plainServer.get()}) {
        AppFixture f(server);
        auto& bots = f.game->model().botGenerator();
        bots._Debug_UploadPrizeNPC();
        // Gives a wrongly started upload time to reach the server, so that the 0 below means
        // something.
        f.frames(10);
        EXPECT_EQ(uploads(*server), 0); // a device build has no debug tools
        // Switched on the running App: the upload has to ask the device at the moment of the call
        // and not remember the answer from the start.
        f.game->platform().device().environment = platform::Environment::Simulator;
        bots._Debug_UploadPrizeNPC();
        // Waits for the uploads to finish, retries included; a count taken earlier could miss one.
        ASSERT_TRUE(support::runUntil([&] { return bots.runningUploads() == 0; }, 20, [&] { f.frames(1); }));
        // The other server refuses the command, and the client tries again before it gives up.
        if (server == debugServer.get())
            EXPECT_EQ(uploads(*server), 1);
        else
            EXPECT_GE(uploads(*server), 1);
    }
    // Only the server in its debug mode took the prize fighters into its pool, each under its own id.
    ASSERT_TRUE(pool->fighter("prz_01") && pool->fighter("prz_06"));
    EXPECT_FALSE(pool->fighter("prz_07"));
    EXPECT_EQ(pool->fighter("prz_01")->at("uid"), "prz_01");
    EXPECT_EQ(pool->fighter("prz_06")->at("_level"), 180);
}

TEST(App, TheModelsApprenticesAndBusinessesKeepTheirOwnFilesAndPayAndCost) {
    AppFixture f;
    auto& gg = f.game->gameGlobal();
    auto& model = f.game->model();
    auto& player = model.player();
    const std::string uid = *gg.uid.GetUID();
    using nlohmann::json;
    // An earlier run: two units, and a payment counter that a shorter cycle has left behind.
    ASSERT_TRUE(gg.json.save("savedsession_" + uid + ".json", {{"name", "Ken"}, {"dollar", 1000}}));
    ASSERT_TRUE(gg.json.save("businesses_" + uid + ".json",
                             {{"_version", 1},
                              {"business", {{"biz_0001", {{"own", 2}, {"efficiency", 100}}}}},
                              {"secSinceLastPaid", 9000},
                              {"businessMultiplier", 0}}));
    player.LoadPlayerFromHDD();
    const auto& r = player.record();
    EXPECT_EQ(player.GetPlayerStats("income"), 200);
    EXPECT_EQ(r.business->GetBusinessInfo("biz_0001", 0)->next->price, 661);

    // The uid is a number here on purpose: the apprentice is later found and saved under the text
    // "2002", so the conversion happens on the way in.
    json fighter = {{"name", "Ryu"}, {"uid", 2002}, {"team", {{{"id", "pc_ryu"}}}}};
    fighter["fightingSkills"]["self"] = {
        {"Boxing", 20}, {"KungFu", 33}, {"Wrestling", 7}, {"Jujutsu", 6}, {"Karate", 0}};
    // AddApprentice reports success as 0, and the player's maximum is passed in because the
    // apprentices do not hold it themselves.
    ASSERT_EQ(
        model.apprentices().AddApprentice(game::MakeApprentice(fighter, gg.gameValues), r._nMaxApprentices),
        0);
    player.UpdateDollar(0, 0); // the budget pass
    EXPECT_EQ(r.expenditure, 30);
    // The values fit 15 percent of the fighter's own skill, rounded down: 33 gives 4.95 and so 4,
    // 7 gives 1.05 and so 1, 6 gives 0.9 and so 0.
    EXPECT_EQ(
        player.GetFightingSkills().apprentice,
        (game::StatValues{{"Boxing", 3}, {"KungFu", 4}, {"Wrestling", 1}, {"Jujutsu", 0}, {"Karate", 0}}));
    EXPECT_TRUE(model.apprentices().isApprentice("2002"));

    const std::string apprentices = "apprentices_" + uid + ".json";
    f.frames(2);
    EXPECT_FALSE(gg.json.load(apprentices)); // the start-up holds the lock
    // One lock covers the apprentices' file as well as the player's own record, so opening it here
    // releases both.
    player.LockSavingToHDD(0);
    f.frames(1);
    const auto saved = gg.json.load(apprentices);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["apprentices"][0]["uid"], "2002");

    // The payment that was due comes with the next second, less the upkeep.
    const std::int64_t now = gg.gtimer.GetCurrentTime();
    // The two calls are one second apart, and together they pay exactly once. The 9000 seconds on
    // the counter do not turn into several payments: it goes back to 0.
    player.UpdatePlayerEverySec(now);
    player.UpdatePlayerEverySec(now + 1);
    EXPECT_EQ(r.dollar, 1000 + 200 - 30);
    const auto businesses = gg.json.load("businesses_" + uid + ".json");
    ASSERT_TRUE(businesses);
    EXPECT_EQ((*businesses)["secSinceLastPaid"], 0);
    EXPECT_EQ((*businesses)["businessMultiplier"], 1);
}

TEST(App, TheModelsTablesAndTheRecordsOperationsReachTheSavedRecord) {
    AppFixture f;
    auto& gg = f.game->gameGlobal();
    auto& model = f.game->model();
    auto& player = model.player();
    player.LoadPlayerFromHDD();
    player.LockSavingToHDD(0);
    EXPECT_FALSE(player.record().ai.is_null()); // a row of the shipped tap-timing table
    EXPECT_EQ(player.GetGymList()["max"]["level"], 8);
    ASSERT_TRUE(player.GetLimitBreakInfo("Stamina"));

    player.UpdateDollar(1000, 0, "shop");
    // The result is dereferenced at once, so a limit break that cannot be looked up would end the
    // test here and not in a check.
    ASSERT_TRUE(player.BuyLimitBreak("Stamina")->ok());
    EXPECT_EQ(player.UpgradeGym().status, game::kNotUnlocked);
    player.UpdateGold(5, "Tutorial");
    // The real roster and business set: a business bought, an apprentice recruited and released once.
    ASSERT_TRUE(player.BuyBusiness("biz_0001").ok());
    nlohmann::json fighter = {{"name", "Ryu"}, {"uid", "2002"}, {"team", {{{"id", "pc_ryu"}}}}};
    fighter["fightingSkills"]["self"] = {
        {"Boxing", 20}, {"KungFu", 33}, {"Wrestling", 7}, {"Jujutsu", 6}, {"Karate", 0}};
    const auto ryu = game::MakeApprentice(fighter, gg.gameValues);
    player.AddApprentice(ryu);
    EXPECT_TRUE(player.isApprentice("2002"));
    // The first release succeeds and the second is refused, so releasing the same apprentice again
    // cannot change the record twice.
    EXPECT_TRUE(player.RemoveApprentice(ryu));
    EXPECT_FALSE(player.RemoveApprentice(ryu));
    f.frames(1);
    const auto uid = *gg.uid.GetUID();
    const auto saved = gg.json.load(std::string(game::Player::kSessionPrefix) + uid + ".json");
    ASSERT_TRUE(saved);
    // The terms add up to 1050. The check reads the file and not the live record, so each change
    // above has to survive the saving too.
    EXPECT_EQ((*saved)["dollar"], 1000 - 150 - 600 + 800);
    EXPECT_EQ((*saved)["limitbreak"], (nlohmann::json{{"Stamina", 1}}));
    EXPECT_EQ((*saved)["gold"], 5);
    EXPECT_EQ(player.GetReceiptsOfGold().size(), 1u);

    // The message log reads the user's file whenever the user id becomes known.
    gg.json.save("messages_" + uid + ".json", {"gg", "again?"});
    f.game->platform().events().dispatch("rightAfterUIDLoaded");
    EXPECT_EQ(model.messages().GetMessages(), (std::vector<std::string>{"gg", "again?"}));
}

// An App on the harness's folders whose device says "simulator" or "device".
std::unique_ptr<app::App> appOn(support::Harness& h, bool simulator,
                                const std::function<void(platform::PlatformOptions&)>& more = {}) {
    auto v = support::virtualPlatform(h);
    auto& o = v.options;
    o.httpTransport = std::make_unique<platform::FakeHttpTransport>();
    auto device = platform::testDeviceInfo();
    device.environment = simulator ? platform::Environment::Simulator : platform::Environment::Device;
    o.device = device;
    // Runs last, so a test can replace anything set above, the device and transport included,
    // before the App takes the options over.
    if (more) more(o);
    return std::make_unique<app::App>(std::move(o), h.settings());
}

TEST(App, TheBuildSwitchesFollowTheEnvironment) {
    for (bool simulator : {false, true}) {
        support::Harness h;
        auto game = appOn(h, simulator, [](platform::PlatformOptions& o) {
            // The audio needs the clock the options already hold, and its state has to be set
            // before the App is built, since the mix mode is chosen while it starts.
            auto audio = std::make_unique<platform::RecordingAudio>(*o.clock);
            audio->setHasMixModes(true);
            audio->setOtherAudioPlaying(true);
            o.audio = std::move(audio);
        });
        const auto& s = game->gameGlobal().switches;
        EXPECT_EQ(s.g_bEnableTesterDebugFeatures, simulator);
        EXPECT_EQ(s.g_bEnableDevDebugFeatures, simulator);
        EXPECT_EQ(s.g_bEnablePrintOut, simulator);
        EXPECT_FALSE(s.g_bEnableProfiler);
        EXPECT_TRUE(s.g_bEnablePurgeSceneOnSuspend && s.g_bEnablePurgeSceneWhenLowMemery &&
                    s.g_bEnableShoppingGold && s.g_bEnableFacebookConnect && s.g_bEnableTrackingShoppingByPT);
        EXPECT_EQ(game->gameGlobal().gameValues["enabledPartyTrack"], true);
        EXPECT_TRUE(game->platform().nativeUi().statusBarHidden());
        // Another app's music plays on.
        EXPECT_EQ(dynamic_cast<platform::RecordingAudio&>(game->platform().audio()).mixMode(),
                  platform::MixMode::Ambient);
    }
}

// The content of the resource directory stands in for the download only in the simulator.
TEST(App, ContentInTheResourcesIsUsedOnlyInTheSimulator) {
    support::TempDir resource("fc-resource");
    namespace fs = std::filesystem;
    // The shipped resources, with a roster folder's accessory file among them. The folders on the way to it
    // are the test's own, so that the file is not written into the shipped ones.
    const fs::path source = support::sourceDir() / "data";
    // Parents come before children: each turn makes a real folder and links its entries, leaving
    // out the folders that a later turn or the line after the loop makes for real. Were "char"
    // linked as a whole, "ray" would lie inside the shipped tree.
    for (const fs::path folder : {"", "image", "image/char"}) {
        fs::create_directories(resource.path() / "data" / folder);
        for (const auto& entry : fs::directory_iterator(source / folder))
            if (const auto name = entry.path().filename(); name != "image" && name != "char" && name != "ray")
                fs::create_symlink(entry.path(), resource.path() / "data" / folder / name);
    }
    fs::create_directories(resource.path() / "data/image/char/ray");
    std::ofstream(resource.path() / "data/image/char/ray/accessories.json") << "{}";
    for (bool simulator : {false, true}) {
        // Both environments see the same prepared folder, so a difference in the result comes from
        // the device alone. The folder is declared outside the loop and outlives both Apps.
        support::Harness h({.resource = resource.path()});
        auto game = appOn(h, simulator);
        auto& gg = game->gameGlobal();
        EXPECT_EQ(gg.bUsingLocalResources, simulator);
        EXPECT_EQ(gg.folders.cdnDataBaseLocation,
                  simulator ? platform::BaseDirectory::Resource : platform::BaseDirectory::Documents);
    }
}

TEST(App, SuspendAndLowMemoryPurgeTheScenesAndExitEmptiesTheTemporaryFolder) {
    AppFixture f;
    auto& scenes = f.game->platform().scenes();
    int resumed = 0;
    // Counts one announcement for each Resume sent below, so two turns have to give 2.
    auto listening = f.game->platform().events().subscribe("applicationResumed",
                                                           [&](const nlohmann::json&) { ++resumed; });
    for (auto event : {platform::SystemEvent::Suspend, platform::SystemEvent::LowMemory}) {
        // Visiting the login scene and then leaving it keeps it loaded but no longer current,
        // which is the state a purge acts on. The assertion below makes sure it was there to be
        // removed.
        scenes.gotoScene("charactercreation.scene_login", platform::SceneOptions{});
        scenes.gotoScene("news.scene_news", platform::SceneOptions{});
        ASSERT_TRUE(scenes.scene("charactercreation.scene_login"));
        f.system(event);
        EXPECT_FALSE(scenes.scene("charactercreation.scene_login"));
        EXPECT_TRUE(scenes.scene("news.scene_news")) << "the current scene stays";
        f.system(platform::SystemEvent::Resume);
        scenes.gotoScene("charactercreation.scene_login", platform::SceneOptions{});
    }
    EXPECT_EQ(resumed, 2);
    auto& files = f.game->platform().files();
    // The folder must hold something before the exit, or finding it empty would prove nothing.
    ASSERT_TRUE(files.write("picture.png", platform::BaseDirectory::Temporary, "x"));
    f.system(platform::SystemEvent::Exit);
    EXPECT_TRUE(files.list("", platform::BaseDirectory::Temporary).empty());
}

// The stored switches apply from the start, and the reminders read the model.
TEST(App, TheUsersSettingsApplyAtStartAndTheRemindersFollowThem) {
    for (int notifications : {1, 2}) {
        support::Harness h;
        {
            support::RecordingLog log;
            // Uses the same salt setting as the App, so that the App accepts the file. It is
            // written and closed before the App is made, because the switches are read at the
            // start.
            lib::JsonFiles files(h.files(), h.settings().text("saveSalt").value_or(""), log);
            ASSERT_TRUE(
                files.save("settings.json", {{"bgm", 2}, {"sound", 2}, {"notifications", notifications}}));
        }
        auto game = appOn(h, false);
        auto& gg = game->gameGlobal();
        ASSERT_TRUE(gg.GameSettings);
        // A stored 2 means off: music and sound both come out at volume 0, and in the second turn
        // the reminders stay unscheduled as well.
        EXPECT_EQ(gg.audio.bgmMasterVolumeSetting(), 0);
        EXPECT_EQ(gg.audio.SEMasterVolume(), 0);
        auto& player = game->model().player();
        player.LoadPlayerFromHDD();
        // Spent stamina gives the reminders something to announce, so the setting alone decides
        // between one notification and none.
        ASSERT_TRUE(player.UpdateStamina(-3));
        gg.localNotifications.setNotifications();
        EXPECT_EQ(game->platform().notifications().scheduled().size(), notifications == 1 ? 1u : 0u);
    }
}

TEST(App, TheHeaderShowsTheFighterWhenAskedAndTheTitlesBackKeyAsksToQuit) {
    AppFixture f;
    auto& gg = f.game->gameGlobal();
    // The App has to fill in both; calling an unset SetHeaderMode below would fail in a less
    // readable way.
    ASSERT_TRUE(gg.playerStatsView && gg.SetHeaderMode);
    EXPECT_FALSE(gg.playerStatsView->isVisible());
    f.game->model().player().SetName("Ken");
    gg.SetHeaderMode(true);
    f.frames(1);
    EXPECT_TRUE(gg.playerStatsView->isVisible());
    EXPECT_EQ(f.game->header().getFrameHeight(), 126);

    f.game->platform().scenes().gotoScene("scene_title", platform::SceneOptions{});
    f.game->platform().input().queueKey(platform::Key::Back, platform::KeyPhase::Down);
    // The key is only queued, so frames have to run before the scene can take it and the dialog
    // can open.
    f.frames(20);
    EXPECT_TRUE(lib::quitdialog::isOpen(gg));
}

} // namespace
