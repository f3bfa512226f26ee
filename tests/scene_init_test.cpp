#include "content/packer.h"
#include "game/jsonfields.h"
#include "game/postoffice.h"
#include "lib/downloadmanager.h"
#include "lib/ui.h"
#include "support/startupfixture.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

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
    EXPECT_EQ(archives, 6);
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

namespace fs = std::filesystem;

// Takes connections into its backlog and never answers them.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 64) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The servers' settings with these changes.
platform::Settings settingsWith(const StartupFixture& f, const json& changes) {
    json j = json::parse(f.servers.settingsText);
    j.update(changes);
    return std::get<platform::Settings>(platform::Settings::fromText(j.dump()));
}

// A server that takes the connection and never answers: the start-up's three attempts give up within
// seconds of the game's clock and end in the dialog; the requests of play keep the transport's wait.
TEST(StartUp, AServerThatNeverAnswersEndsInTheDialogWithinSeconds) {
    for (bool gameServer : {true, false}) {
        SCOPED_TRACE(gameServer ? "game server" : "content service");
        StartupFixture f;
        // With the friend code stored, only the clock asks the game server before the content stage.
        if (!gameServer) {
            ASSERT_TRUE(f.untilScene("scene_title"));
        }
        SilentServer silent;
        ASSERT_NE(silent.port(), 0);
        json changes = {{"startupTimeoutMs", 2500}};
        if (gameServer) {
            changes["gameServerPort"] = silent.port();
            changes["gameServerSecureUrl"] = "http://127.0.0.1:" + std::to_string(silent.port());
        } else {
            changes["contentServerPort"] = silent.port();
        }
        f.restartWith(settingsWith(f, changes));
        // Counted from the user id, after the sounds, whose preloading takes real time.
        std::optional<double> start;
        auto uid = f.platform().events().subscribe("rightAfterUIDLoaded", [&](const json&) {
            if (!start) start = f.clock->nowMs();
        });
        const char* text = gameServer ? "Network Access Error" : "ERROR CODE:";
        ASSERT_TRUE(f.framesUntil([&] { return shownText(f, text) != nullptr; }, 30)) << text;
        ASSERT_TRUE(start);
        const double waited = f.clock->nowMs() - *start;
        EXPECT_GE(waited, 3 * 2500) << "each of the three attempts waits its time";
        EXPECT_LT(waited, 10000);
        EXPECT_EQ(f.scene(), "scene_init");
        if (!gameServer) {
            EXPECT_EQ(shownText(f, "ERROR CODE:")->text(), "ERROR CODE:CID_CODEERR");
        }
    }

    // Once the start-up is left, a request waits as long as the transport lets it.
    StartupFixture f;
    ASSERT_TRUE(f.untilScene("scene_title"));
    SilentServer silent;
    f.gg().GameServer.setServerAddress("127.0.0.1", silent.port());
    std::optional<bool> answer;
    f.gg().gtimer.UpdateClock([&](bool ok) { answer = ok; });
    f.frames(15 * 60);
    EXPECT_FALSE(answer);
    EXPECT_FALSE(shownText(f, "Network Access Error"));
}

// The records of a class, still in the log's buffer or already uploaded to the server.
std::vector<json> logged(StartupFixture& f, const std::string& cls) {
    auto out = records(f.gg(), cls);
    for (const auto& r : f.servers.game->pushedLogs())
        if (r.value("event", "") == "tarvo:" + cls) out.push_back(r);
    return out;
}

// The size of the served archive that holds the file.
std::int64_t archiveSizeOf(StartupFixture& f, const std::string& file) {
    std::ifstream in(f.servers.contentRoot() / content::fileListPath("r1"), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (const auto& e : json::parse(text.substr(0, text.size() - 32)))
        for (const auto& name : e["files"])
            if (e["dir"].get<std::string>() + name.get<std::string>() == file) return e["arcSize"];
    return -1;
}

// A copy of the repository's content set, to change before it is packed.
struct ContentCopy {
    support::TempDir dir{"fc-content-copy"};
    ContentCopy() { fs::copy(support::sourceDir() / "content", dir.path(), fs::copy_options::recursive); }
    void edit(const std::string& file, const std::function<void(json&)>& change) {
        const fs::path p = dir.path() / file;
        json value = json::parse(std::ifstream(p));
        change(value);
        std::ofstream(p, std::ios::trunc) << value.dump(2);
    }
    void serve(StartupFixture& f) {
        ASSERT_FALSE(
            content::pack(dir.path(), f.servers.contentRoot(), content::saltsFrom(f.servers.settings)));
    }
};

// Signed content of which no fighter can be made is refused like damaged content, and fetched again.
TEST(StartUp, ARosterWithNobodyToChooseIsRefusedWithTheDownloadDialog) {
    const std::pair<const char*, std::function<void(ContentCopy&)>> cases[] = {
        {"an empty roster",
         [](ContentCopy& c) {
             c.edit("data/characters/baseCharactersServer.json", [](json& v) { v = json::object(); });
         }},
        {"nobody selectable",
         [](ContentCopy& c) {
             c.edit("data/characters/baseCharactersClient.json", [](json& v) {
                 for (auto& [id, entry] : v.items())
                     entry["selectable"] = false;
             });
         }},
        // Its card would be empty: a Character Select with nothing to choose.
        {"the only one selectable has no pictures", [](ContentCopy& c) {
             c.edit("data/characters/baseCharactersClient.json", [](json& v) {
                 for (auto& [id, entry] : v.items())
                     entry["selectable"] = id == "pc_box";
                 v["pc_box"]["filename"] = "nobody";
             });
         }}};
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        StartupFixture f;
        ContentCopy bad;
        change(bad);
        bad.serve(f);
        ASSERT_TRUE(f.framesUntil([&] { return shownText(f, "ERROR CODE:") != nullptr; }));
        EXPECT_EQ(shownText(f, "ERROR CODE:")->text(), "ERROR CODE:LGG_ROSTER");
        EXPECT_TRUE(shownText(f, "RETRY"));
        f.frames(20);
        if (what == cases[0].first) {
            EXPECT_TRUE(support::saveShot(f.platform(), "startup_roster_refused"));
        }
        EXPECT_EQ(f.scene(), "scene_init");

        ContentCopy good;
        good.serve(f);
        ASSERT_TRUE(tapButton(f, "RETRY"));
        ASSERT_TRUE(f.untilScene("scene_title"));
        EXPECT_EQ(f.game->model().baseCharacters().GetMorvaneCharacters().size(), 5u);
    }
}

// An installed file that was removed, cut or written over is found at the next start and its archive fetched
// again through the download dialog; the game is whole afterwards.
TEST(StartUp, ADamagedContentFileIsFetchedAgainAtTheNextStart) {
    const auto cut = [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); };
    const auto overwrite = [](const fs::path& p) {
        std::fstream io(p, std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(static_cast<std::streamoff>(fs::file_size(p) / 2));
        io.put('#'); // the same size, other bytes
    };
    const auto removeIt = [](const fs::path& p) { fs::remove(p); };
    // A folder with a file and links out in it, which go without what they point to being touched.
    support::TempDir outside("fc-outside");
    std::ofstream(outside.path() / "victim") << "keep";
    const auto putFolder = [&](const fs::path& p) {
        fs::remove(p);
        fs::create_directories(p / "inner");
        std::ofstream(p / "inner/stray") << "x";
        fs::create_symlink(outside.path() / "victim", p / "victim");
        fs::create_directory_symlink(outside.path(), p / "out");
    };
    const std::tuple<const char*, std::string, std::function<void(const fs::path&)>> cases[] = {
        {"removed", "data/characters/character_list.json", removeIt},
        {"cut", "data/characters/serverAccessories.json", cut},
        {"written over", "data/characters/baseCharactersServer.json", overwrite},
        {"a character's file written over", "data/image/char/ray/portraits.json", overwrite},
        {"a folder in its place", "data/characters/clientAccessories.json", putFolder},
    };
    for (const auto& [what, file, damage] : cases) {
        SCOPED_TRACE(what);
        StartupFixture f;
        ASSERT_TRUE(f.untilScene("scene_title"));
        const fs::path installed = f.h.dirs().documents / file;
        const std::string whole = platform::readWholeFile(installed).value_or("");
        ASSERT_FALSE(whole.empty());
        const int archives = f.servers.contentRequests(".arc");
        damage(installed);

        f.restart();
        ASSERT_TRUE(f.framesUntil([&] { return shownText(f, "Downloading") != nullptr; }));
        ASSERT_TRUE(f.untilScene("scene_title"));
        EXPECT_EQ(f.servers.contentRequests(".arc"), archives + 1) << "only the damaged file's archive";
        EXPECT_EQ(platform::readWholeFile(installed), whole);
        auto& gg = f.gg();
        // The download of the one archive, through the download dialog of the start-up.
        const auto dlc = logged(f, "dlc");
        EXPECT_TRUE(std::any_of(dlc.begin(), dlc.end(), [&, &file = file](const json& r) {
            return r.value("varchar:dlc_result", "") == "OK" &&
                   r.value("int:dlc_size", std::int64_t{0}) == archiveSizeOf(f, file);
        }));
        const auto found = logged(f, "downloadmanager");
        EXPECT_EQ(std::count_if(found.begin(), found.end(),
                                [&, &file = file](const json& r) {
                                    return r.value("varchar:error", "") == "CIF_DAMAGED" &&
                                           r.value("varchar:file", "") == file;
                                }),
                  1);
        // The whole game: the context's tables, the roster and the accessory database.
        EXPECT_TRUE(gg.clientAccessoryData && gg.clientCharacterBase && gg.presetHead);
        EXPECT_EQ(gg.Accessories.size(), 5u);
        EXPECT_EQ(f.game->model().baseCharacters().GetMorvaneCharacters().size(), 5u);
        EXPECT_FALSE(f.game->model().accessories().GetDefaultAccessories("pc_box").empty());
    }
    EXPECT_EQ(platform::readWholeFile(outside.path() / "victim"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), {}), 1);
}

// The player's files are never written through a link in the documents folder, dangling or live: a record,
// its temporary file or its backup that is a link is replaced by a file of its own, and a save into a linked
// folder fails.
TEST(StartUp, NoSaveFollowsALinkOutOfTheDocumentsFolder) {
    StartupFixture f;
    ASSERT_TRUE(f.untilScene("scene_title"));
    support::TempDir outside("fc-outside");
    std::ofstream(outside.path() / "victim") << "keep";
    auto& gg = f.gg();
    const fs::path docs = f.h.dirs().documents;
    const std::string session = sessionFile(gg);
    fs::remove(docs / session);
    fs::create_symlink(outside.path() / "victim", docs / session);
    fs::create_directory_symlink(outside.path(), docs / "out");
    // The names a save passes through on its way: a dangling temporary file and a live backup.
    fs::create_symlink(outside.path() / "record", docs / lib::JsonFiles::temporaryName(session));
    fs::create_symlink(outside.path() / "victim", docs / lib::JsonFiles::backupName(session));

    auto& player = f.game->model().player();
    player.SetName("Ken");
    f.frames(2);
    EXPECT_EQ(platform::readWholeFile(outside.path() / "victim"), "keep");
    EXPECT_FALSE(fs::is_symlink(docs / session));
    EXPECT_EQ(gg.json.load(session).value_or(json())["name"], "Ken");
    EXPECT_FALSE(fs::exists(fs::symlink_status(docs / lib::JsonFiles::temporaryName(session))));

    EXPECT_FALSE(gg.json.save("out/settings.json", json{{"a", 1}}));
    EXPECT_FALSE(gg.engine.files().makeDirectory("out/folder", platform::BaseDirectory::Documents));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(outside.path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"victim"});
}

} // namespace
