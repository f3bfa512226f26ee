#include "content/packer.h"
#include "game/jsonfields.h"
#include "game/postoffice.h"
#include "lib/downloadmanager.h"
#include "lib/ui.h"
#include "support/startupfixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using nlohmann::json;
using support::StartupFixture;

// The records of a class in the event log's buffer (which also holds what earlier runs left unsent).
std::vector<json> records(lib::GameGlobal& gg, const std::string& cls) {
    std::vector<json> out;
    if (!gg.eventLog) return out;
    for (const auto& r : gg.eventLog->buffer())
        if (r.value("event", "") == "tarvo:" + cls) out.push_back(r);
    return out;
}

int startRecords(lib::GameGlobal& gg) {
    int n = 0;
    for (const auto& r : records(gg, "system"))
        n += r.value("varchar:sys_evid", "") == "start";
    return n;
}

// The object of the text on the App's screen; none when it is not shown.
platform::Text* shownText(StartupFixture& f, std::string_view part) {
    auto found = support::findTexts(f.platform().display(), part);
    return found.empty() ? nullptr : found.front();
}

// Taps the button labelled so, once its box has opened.
bool tapButton(StartupFixture& f, std::string_view label) {
    if (!f.framesUntil([&] { return shownText(f, label) != nullptr; })) return false;
    f.frames(15);
    auto* text = shownText(f, label);
    if (!text) return false;
    f.tap(StartupFixture::centreOf(*text));
    return true;
}

std::string sessionFile(lib::GameGlobal& gg) {
    return "savedsession_" + gg.uid.GetUID().value_or("") + ".json";
}

TEST(StartUp, AFirstStartDownloadsTheContentAndTheNextOneNothingAndKeepsTheRecord) {
    StartupFixture f;
    ASSERT_TRUE(f.untilScene("scene_title"));
    auto& gg = f.gg();
    const int archives = f.servers.contentRequests(".arc");
    EXPECT_EQ(archives, 5);
    ASSERT_TRUE(gg.clientCharacterBase);
    EXPECT_TRUE(gg.Accessories.contains("ray"));
    const auto dlc = records(gg, "dlc");
    ASSERT_EQ(dlc.size(), 1u);
    EXPECT_EQ(dlc[0]["varchar:dlc_result"], "OK");
    EXPECT_GT(dlc[0]["int:dlc_size"].get<std::int64_t>(), 0);
    EXPECT_GE(dlc[0]["int:dlc_duration"].get<std::int64_t>(), 0);
    EXPECT_EQ(startRecords(gg), 1);
    EXPECT_EQ(f.servers.count("getFriendCode"), 1); // a new player has no code
    // The record is saved from the first frame after the start-up, with its user id and friend code.
    auto& player = f.game->model().player();
    EXPECT_EQ(player.saveLock(), 0);
    EXPECT_EQ(player.record().uid, gg.GameServer.getUserID());
    player.SetName("Ken");
    f.frames(2);
    const auto saved = gg.json.load(sessionFile(gg));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["name"], "Ken");
    const std::string code = player.GetFriendCode().value_or("");
    EXPECT_EQ(code.size(), 9u);
    const auto played = player.record().playSec;
    f.frames(121);
    EXPECT_GE(player.record().playSec, played + 2) << "the model's one-second update runs";

    // The program ends: the unsent records are written, and the next start reads them.
    f.platform().input().queueSystem(platform::SystemEvent::Exit);
    f.frames(1);
    ASSERT_TRUE(f.game->exitRequested());
    const auto dlcRecords = [&] {
        auto n = records(f.gg(), "dlc").size();
        for (const auto& r : f.servers.game->pushedLogs())
            n += r.value("event", "") == "tarvo:dlc";
        return n;
    };
    ASSERT_EQ(dlcRecords(), 1u);
    f.restart();
    ASSERT_TRUE(f.untilScene("scene_title"));
    EXPECT_EQ(f.servers.contentRequests(".arc"), archives);
    EXPECT_EQ(dlcRecords(), 1u) << "nothing was downloaded";
    EXPECT_EQ(f.servers.count("getFriendCode"), 1) << "the stored code has 9 characters";
    EXPECT_EQ(f.game->model().player().record().name, "Ken");
    EXPECT_TRUE(f.gg().clientCharacterBase);
}

TEST(StartUp, NothingIsSavedWhileTheStartUpIsShown) {
    StartupFixture f;
    // The content stage waits for its archive while the record is loaded and changed.
    f.servers.content->setFault(
        "131220/_retail/06/res/r1/char_ray.arc",
        {.kind = content::Fault::Kind::Slow, .delay = std::chrono::milliseconds(800)});
    auto& player = f.game->model().player();
    ASSERT_TRUE(f.framesUntil([&] { return shownText(f, "Downloading") != nullptr; }));
    EXPECT_EQ(startRecords(f.gg()), 1);
    player.SetName("Ken");
    f.frames(3);
    EXPECT_EQ(f.scene(), "scene_init");
    EXPECT_FALSE(f.gg().json.load(sessionFile(f.gg())));
    ASSERT_TRUE(f.untilScene("scene_title"));
    f.frames(1);
    EXPECT_TRUE(f.gg().json.load(sessionFile(f.gg())));
}

TEST(StartUp, AClockFailureOffersRetryWhichRunsEveryStageAgain) {
    StartupFixture f;
    int raised = 0;
    auto counting = f.platform().events().subscribe("rightAfterUIDLoaded", [&](const json&) { ++raised; });
    f.servers.game->addFault({.fault = gameserver::Fault::ServerError, .times = 3, .command = "requestNTP"});
    ASSERT_TRUE(f.framesUntil([&] { return shownText(f, "Network Access Error") != nullptr; }));
    EXPECT_EQ(f.scene(), "scene_init");
    EXPECT_TRUE(f.gg().activeTime && f.gg().activeTime->running()) << "the counter starts all the same";
    EXPECT_EQ(raised, 1);
    f.frames(30);
    EXPECT_EQ(startRecords(f.gg()), 0) << "the list waits at the clock";

    ASSERT_TRUE(tapButton(f, "RETRY"));
    ASSERT_TRUE(f.untilScene("scene_title"));
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(f.servers.count("requestNTP"), 4);
    EXPECT_EQ(startRecords(f.gg()), 1) << "the player files are loaded in the second run";
    f.frames(60);
    EXPECT_EQ(startRecords(f.gg()), 1) << "nothing of the start-up runs once it is left";
}

TEST(StartUp, ADownloadFailureShowsItsCodeAndItsRetryRepeatsTheContentStageOnly) {
    StartupFixture f;
    int raised = 0;
    auto counting = f.platform().events().subscribe("rightAfterUIDLoaded", [&](const json&) { ++raised; });
    const std::string manifest = "131220/_retail/06/latest.json";
    f.servers.content->setFault(manifest, {.kind = content::Fault::Kind::Missing});
    ASSERT_TRUE(f.framesUntil([&] { return shownText(f, "ERROR CODE:") != nullptr; }));
    EXPECT_EQ(shownText(f, "ERROR CODE:")->text(), "ERROR CODE:CID_CODE404");
    const auto failed = records(f.gg(), "dlc");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["int:dlc_duration"], -1);
    EXPECT_EQ(failed[0]["int:dlc_size"], -1);
    EXPECT_EQ(failed[0]["varchar:dlc_result"], "CID_CODE404");
    const double shownAt = f.clock->nowMs();

    f.servers.content->clearFaults();
    ASSERT_TRUE(tapButton(f, "RETRY"));
    ASSERT_TRUE(f.untilScene("scene_title"));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(f.servers.count("requestNTP"), 1);
    EXPECT_EQ(startRecords(f.gg()), 1);
    const auto dlc = records(f.gg(), "dlc");
    ASSERT_EQ(dlc.size(), 2u);
    EXPECT_EQ(dlc[1]["varchar:dlc_result"], "OK");
    // Counted from the first attempt of the run.
    EXPECT_GE(dlc[1]["int:dlc_duration"].get<double>(), shownAt - 1000.0 / 60 * 40);
}

// Content whose files fail their signatures is not kept: the start-up says so and fetches it again.
TEST(StartUp, ContentThatFailsItsSignaturesIsFetchedAgain) {
    StartupFixture f;
    auto salts = content::saltsFrom(f.servers.settings);
    salts.content = "not-the-salt";
    ASSERT_FALSE(content::pack(support::sourceDir() / "content", f.servers.contentRoot(), salts));
    ASSERT_TRUE(f.framesUntil([&] { return shownText(f, "ERROR CODE:") != nullptr; }));
    EXPECT_EQ(shownText(f, "ERROR CODE:")->text(), "ERROR CODE:LGG_SIG");
    EXPECT_EQ(f.scene(), "scene_init");
    const int fetched = f.servers.contentRequests(".arc");

    ASSERT_FALSE(content::pack(support::sourceDir() / "content", f.servers.contentRoot(),
                               content::saltsFrom(f.servers.settings)));
    ASSERT_TRUE(tapButton(f, "RETRY"));
    ASSERT_TRUE(f.untilScene("scene_title"));
    EXPECT_GT(f.servers.contentRequests(".arc"), fetched);
    EXPECT_TRUE(f.gg().presetHead);
}

TEST(StartUp, AMaintenanceNoticeShowsTheServersTimeAndQuitEndsTheApp) {
    StartupFixture f;
    f.servers.game->addFault({.fault = gameserver::Fault::Maintenance, .command = "requestNTP"});
    ASSERT_TRUE(f.framesUntil([&] { return shownText(f, "under maintenance") != nullptr; }));
    const std::string text = shownText(f, "under maintenance")->text();
    EXPECT_EQ(text.find("{1}"), std::string::npos) << text;
    // The server's time an hour ahead, as local date and time.
    const auto hourAhead =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() +
        3600;
    bool found = false;
    for (std::int64_t t = hourAhead - 30; t <= hourAhead + 30 && !found; ++t)
        found = text.find(f.gg().gtimer.GetFormattedTime(t)) != std::string::npos;
    EXPECT_TRUE(found) << text;
    const auto sent = f.servers.game->requestCount();
    ASSERT_TRUE(tapButton(f, "QUIT"));
    ASSERT_TRUE(f.framesUntil([&] { return f.game->exitRequested(); }, 5));
    EXPECT_EQ(f.servers.game->requestCount(), sent) << "no request leaves after a notice";
    EXPECT_EQ(f.scene(), "scene_init");
}

// After the start-up a failed request holds the queue behind the network dialog until RETRY.
TEST(StartUp, AfterTheStartUpAFailedRequestWaitsForRetry) {
    StartupFixture f;
    ASSERT_TRUE(f.untilScene("scene_title"));
    auto& server = f.gg().GameServer;
    f.servers.game->addFault({.fault = gameserver::Fault::ServerError, .times = 3, .command = "requestNTP"});
    std::optional<bool> answer;
    f.gg().gtimer.UpdateClock([&](bool ok) { answer = ok; });
    ASSERT_TRUE(f.framesUntil([&] { return shownText(f, "Network Access Error") != nullptr; }));
    EXPECT_TRUE(server.held());
    EXPECT_FALSE(answer);
    // A box opened after it, as a fight's first lesson opens, stays under it: RETRY still takes the tap.
    auto& d = f.platform().display();
    auto lesson = d.newGroup();
    d.newRect(lesson.get(), 0, 0, 600, 900)->setFillColor({40, 40, 40, 255});
    lib::newModalDialogBox(f.gg(), lesson, {.bDisableCancelButton = true});
    f.frames(30);
    ASSERT_TRUE(tapButton(f, "RETRY"));
    ASSERT_TRUE(f.framesUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
}

TEST(StartUp, ServiceTicketsAreCreditedWithoutHoldingTheStartUp) {
    StartupFixture f;
    f.frames(4); // the user id is known
    const auto uid = f.gg().GameServer.getUserID();
    ASSERT_FALSE(uid.empty());
    f.servers.board->addServiceTicket(
        uid, {{"ticketInfo", {{{"type", "gold"}, {"amount", "25"}}, {{"type", "stamina"}, {"amount", "7"}}}},
              {"note", "sorry"}});
    ASSERT_TRUE(f.untilScene("scene_title"));
    // Only the gold entries are booked.
    ASSERT_TRUE(f.framesUntil([&] { return f.game->model().player().GetBalanceOfGold().free > 0; }));
    EXPECT_EQ(f.game->model().player().GetBalanceOfGold().free, 25);

    f.frames(2); // written with the record

    // A credit that a crash kept from the record's file is handed again when the record is loaded.
    auto& gg = f.gg();
    const std::string journal = game::PostOffice::creditJournalName(*gg.uid.GetUID());
    ASSERT_TRUE(gg.json.save(
        journal,
        {{"credits",
          {{{"sticket_id", 99}, {"info", {{"ticketInfo", {{{"type", "gold"}, {"amount", 5}}}}}}}}}}));
    f.restart();
    ASSERT_TRUE(f.untilScene("scene_title"));
    EXPECT_EQ(f.game->model().player().GetBalanceOfGold().free, 30);
}

// Servers that cannot be reached end in the start-up's dialogs, not in a wait without end.
TEST(StartUp, UnreachableServersEndInTheDialogs) {
    for (bool gameServer : {true, false}) {
        StartupFixture f;
        if (gameServer)
            f.servers.game.reset();
        else
            f.servers.contentSet.reset();
        const char* text = gameServer ? "Network Access Error" : "ERROR CODE:";
        EXPECT_TRUE(f.framesUntil([&] { return shownText(f, text) != nullptr; })) << text;
        EXPECT_EQ(f.scene(), "scene_init");
    }
}

// With the content installed and both servers up, the title comes within a few frames of the ten stages.
TEST(StartUp, TheTitleComesWithinFifteenFramesOfTheTenStages) {
    StartupFixture f;
    ASSERT_TRUE(f.untilScene("scene_title"));
    f.restart();
    int frames = 0;
    while (f.scene() != "scene_title" && frames < 200) {
        f.frames(1);
        ++frames;
        // A frame of a phone at 60 frames per second.
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    EXPECT_LE(frames, 10 + 15);
    EXPECT_EQ(f.game->model().player().record().uid, f.gg().GameServer.getUserID()) << "set at the load";
    std::printf("launch to title: %d frames\n", frames);
}

// A resume before the user id is known, or in the demo mode, gets its answer: no clock update stays in
// flight, so the model's ticks that wait for the clock go on.
TEST(StartUp, AResumeDuringEarlyStartUpLeavesNoClockUpdateInFlight) {
    for (bool demo : {false, true}) {
        StartupFixture f(false, {.startUp = false});
        auto& gg = f.gg();
        if (demo) {
            gg.g_VersionTizenDevConference = true;
            gg.GameServer.debugDisableAll();
        }
        f.platform().input().queueSystem(platform::SystemEvent::Resume);
        f.frames(2);
        EXPECT_FALSE(gg.gtimer.updateInFlight()) << "demo " << demo;
        bool told = false;
        gg.gtimer.GetCurrentTime_Safe([&](std::int64_t) { told = true; });
        EXPECT_TRUE(told);
    }
}

// A scene named on the command line opens after the start-up in the simulator; a device shows the title.
TEST(StartUp, TheSimulatorOpensTheSceneAskedForInPlaceOfTheTitle) {
    for (bool simulator : {true, false}) {
        StartupFixture f(simulator, {.scene = "news.scene_news", .startUp = true});
        const std::string expected = simulator ? "news.scene_news" : "scene_title";
        EXPECT_TRUE(f.untilScene(expected)) << f.scene();
    }
}

} // namespace
