/*
 * Starts the built game as a child process, headless and for a limited number of frames, and
 * judges it from outside: by exit code, console output, the files it leaves and the requests its
 * servers counted. MainTest covers the command line, the settings and the lock on the documents
 * folder; ProgramStartTest adds loopback servers, whose settings text it writes to a file for the
 * program. Taps are given beforehand as a JSON input file, with button positions measured by
 * opening the same dialog in this process. Runs within one test share the fixture's folders, so a
 * later run starts from what an earlier one stored.
 */
#include "lib/downloadui.h"
#include "platform/profilelock.h"
#include "platform/sdl/screenshot.h"
#include "scene_init.h"
#include "support/harness.h"
#include "support/process.h"
#include "support/recordinglog.h"
#include "support/startupfixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The real game, started on folders of its own.
struct MainTest : ::testing::Test {
    // Members are initialised in the order of declaration, so dir has to stand before docs and
    // tmp, which are built from its path. Those two are just names at first: the folders appear
    // when the game or a test creates them.
    support::TempDir dir{"fc-main"};
    fs::path docs = dir.path() / "docs";
    fs::path tmp = dir.path() / "tmp";

    // The unnamed stream is destroyed at the end of its statement, so the text is flushed and the
    // file closed before a child process is told its path.
    fs::path settingsFile(const std::string& name, const std::string& text) {
        const fs::path file = dir.path() / name;
        std::ofstream(file) << text;
        return file;
    }
    // The test's arguments follow the common ones. Its environment entries come before the fixed
    // ones, so a test that passes FC_SETTINGS hands over two entries of that name, its own first;
    // the settings test needs that first one to take effect.
    support::ProgramResult run(std::vector<std::string> args, std::vector<std::string> env = {}) {
        args.insert(args.begin(), {FC_GAME_BINARY, "--headless", "--frames", "3"});
        // Keep the person's own settings and folders out of the test.
        env.push_back("FC_SETTINGS=");
        // With the home moved here and no XDG folders named, the game falls back to .local/share
        // and .cache below this folder, which the first test checks.
        env.push_back("HOME=" + (dir.path() / "home").string());
        env.push_back("XDG_DATA_HOME=");
        env.push_back("XDG_CACHE_HOME=");
        // The game finds its resources in the folder it starts in.
        return support::runProgram(args, env, support::sourceDir());
    }
};

// A long, recognisable salt: the tests search the output for its beginning to see that an error
// message does not quote it.
constexpr const char* kSecret = "5e02d43aef7026a2201584d929fd3b2669e15808";

TEST_F(MainTest, StartsOnTheGivenProfileFoldersAndPrintsNoSetting) {
    const auto good = settingsFile("good.json", std::string(R"({"saveSalt": ")") + kSecret + "\"}");
    auto r = run({"--settings", good.string(), "--documents", docs.string(), "--temporary", tmp.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The empty output is the proof that no setting is printed: the salt, or any other line on the
    // console, would fail here.
    EXPECT_EQ(r.output, "");
    EXPECT_TRUE(fs::is_directory(tmp));
    EXPECT_TRUE(fs::exists(docs / "device.id")); // the profile is a device of its own
    // Without folders on the command line the game uses the home's data and cache folders.
    r = run({"--settings", good.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir.path() / "home/.local/share/fightcareer/device.id"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "home/.cache/fightcareer/tmp"));
}

// Three runs for the order of the sources: the environment names the file when no flag does, the
// flag wins when both do, and a file that the flag names but that does not exist is an error.
TEST_F(MainTest, SettingsPathComesFromTheFlagBeforeTheEnvironment) {
    // The salt is well formed and the stray commas come after it, so a parser that quotes the text
    // around the error could give the salt away.
    const auto broken = settingsFile("broken.json", std::string(R"({"saveSalt": ")") + kSecret + "\" ,,}");
    const auto good = settingsFile("good.json", R"({"saveSalt": "00112233"})");
    const std::vector<std::string> folders = {"--documents", docs.string(), "--temporary", tmp.string()};

    // A copy, so that the settings flag can be added for the second run while the folders stay the
    // same.
    auto args = folders;
    auto r = run(args, {"FC_SETTINGS=" + broken.string()});
    EXPECT_EQ(r.exitCode, 1);
    // The name in the message shows which file was tried: the one from the environment.
    EXPECT_NE(r.output.find("broken.json"), std::string::npos) << r.output;
    // The first ten characters are enough to look for, so a message that cuts the salt short is
    // caught too.
    EXPECT_EQ(r.output.find(std::string(kSecret).substr(0, 10)), std::string::npos) << r.output;

    // The environment still names the broken file, so exit code 0 can only mean that the flag's
    // file was read instead.
    args.insert(args.end(), {"--settings", good.string()});
    r = run(args, {"FC_SETTINGS=" + broken.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;

    // The game does not quietly go on with its default settings when the named file is missing; it
    // stops and names the file.
    r = run({"--settings", (dir.path() / "missing.json").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("missing.json"), std::string::npos) << r.output;
}

TEST_F(MainTest, SettingsWithoutTheSaveSaltAreRefused) {
    // This is valid JSON, so the refusal comes from the missing key and not from the parser. The
    // message has to name that key.
    const auto bare = settingsFile("bare.json", "{}");
    auto r = run({"--settings", bare.string(), "--documents", docs.string(), "--temporary", tmp.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("saveSalt"), std::string::npos) << r.output;
}

TEST_F(MainTest, TheRepositorySettingsServeByDefault) {
    auto r = run({"--documents", docs.string(), "--temporary", tmp.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // A flag without its value is an error of the command line, with exit code 2, kept apart from
    // the 1 for settings that cannot be used.
    r = run({"--documents"});
    EXPECT_EQ(r.exitCode, 2);
}

// Entry names of a folder, sorted.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> out;
    // The overloads with an error code do not throw. A folder that is missing or cannot be read
    // gives an empty list, so a caller cannot tell it from an empty folder.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    // The order in which a folder lists its entries is unspecified; sorting lets the tests compare
    // with fixed lists.
    std::sort(out.begin(), out.end());
    return out;
}

// Two copies of the game on one documents folder would overwrite each other's saves: the second stops,
// naming the folder, before it reads or writes anything; a copy that crashed leaves no lock behind.
TEST_F(MainTest, OneRunningGamePerDocumentsFolder) {
    const auto good = settingsFile("good.json", std::string(R"({"saveSalt": ")") + kSecret + "\"}");
    const std::vector<std::string> profile = {"--settings",  good.string(), "--documents",
                                              docs.string(), "--temporary", tmp.string()};
    const platform::Directories dirs{.resource = support::sourceDir(), .documents = docs, .temporary = tmp};
    // The lock is a file in the documents folder, so the folder has to exist before the lock is
    // taken.
    ASSERT_TRUE(platform::createRoots(dirs));
    {
        // Held here as a running copy holds it.
        const auto held = platform::ProfileLock::take(dirs);
        // The result is a variant, and holding a ProfileLock means success. The lock lives until
        // the end of this block, which has to close before the background copy starts, as that
        // copy needs the folder free.
        ASSERT_TRUE(std::holds_alternative<platform::ProfileLock>(held));
        const auto r = run(profile);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find("the documents folder " + docs.string() + " is in use by another copy"),
                  std::string::npos)
            << r.output;
        // The lock file is the one entry allowed. A device.id beside it would show that the
        // refused copy had gone on with its start.
        EXPECT_EQ(entriesOf(docs), std::vector<std::string>{platform::kProfileLockFile})
            << "nothing read or written";
        EXPECT_TRUE(entriesOf(platform::ownTemporaryFolder(dirs)).empty());
    }

    // The huge frame count keeps this copy running until it is killed. The fixture's run() would
    // not do, since it asks for 3 frames and returns only with the program's result.
    std::vector<std::string> args = {FC_GAME_BINARY, "--headless", "--frames", "100000000"};
    args.insert(args.end(), profile.begin(), profile.end());
    auto first = support::BackgroundProgram::start(args);
    ASSERT_TRUE(first);
    // The device id is the first thing a copy writes, once it holds the folder.
    for (int i = 0; i < 500 && !fs::exists(docs / "device.id"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop above waits at most 500 times 20 ms, that is 10 seconds. This check tells a copy
    // that did not start in time from a lock that does not work.
    ASSERT_TRUE(fs::exists(docs / "device.id"));
    // The same refusal as above, but now the lock belongs to another process instead of this one.
    auto r = run(profile);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find(docs.string()), std::string::npos) << r.output;

    // SIGKILL cannot be caught, so the copy has no chance to clean up, as in a crash. The run
    // after it, on the same folders, must start normally.
    first->stop(SIGKILL);
    r = run(profile);
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// ---- the program against both loopback servers ----

// Where a dialog's button is: the same code and the same text metrics as the headless program.
platform::Point buttonOf(const std::function<void(lib::GameGlobal&)>& open, std::string_view label) {
    // The dialog is opened on a harness and game globals of its own, apart from the program under
    // test; all that is taken from here is the position.
    support::Harness h;
    lib::GameGlobal gg(h.platform(), h.settings());
    open(gg);
    // The dialog gets 30 frames to open and settle before its texts are measured.
    h.frames(30);
    const auto found = h.findTexts(label);
    // Without a match the point lies outside the picture's range of coordinates; the calling test
    // then fails on its own checks, because its button is not pressed.
    if (found.empty()) return {-1, -1};
    return found.front()->contentBounds().center();
}

// Builds one step of the input file: a tap at frame 200 becomes an object with "frame": 200 and
// the two coordinates in an array under "tap".
std::string tapAt(int frame, platform::Point at) {
    return "{\"frame\": " + std::to_string(frame) + ", \"tap\": [" + std::to_string(at.x) + ", " +
           std::to_string(at.y) + "]}";
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    // The search goes on one character after each hit, so overlapping matches count as well: "aa"
    // is found twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The real program, started headless in the simulator environment (so that its console says where it goes)
// against the test's loopback servers, on folders of its own.
struct ProgramStartTest : ::testing::Test {
    // One set of servers answers all the runs of a test, so the request counts add up from run to
    // run. Tests with two runs compare with the total.
    support::LoopbackServers servers{true};
    support::TempDir dir{"fc-program"};
    fs::path docs = dir.path() / "docs";

    // The program ends by itself after the given number of frames, whatever it has reached, so a
    // test has to allow enough of them for the scene it waits for. The extra arguments go last.
    support::ProgramResult run(int frames, std::vector<std::string> more = {}) {
        const fs::path settings = dir.path() / "settings.json";
        std::ofstream(settings) << servers.settingsText;
        std::vector<std::string> args = {FC_GAME_BINARY, "--headless",
                                         "--frames",     std::to_string(frames),
                                         "--settings",   settings.string(),
                                         "--documents",  docs.string(),
                                         "--temporary",  (dir.path() / "tmp").string()};
        args.insert(args.end(), more.begin(), more.end());
        // The language is fixed because the taps are aimed at English labels. LANGUAGE, LC_ALL and
        // LC_MESSAGES take precedence over LANG, so a value from the person's own environment has
        // to be blanked.
        return support::runProgram(args,
                                   {"FC_SETTINGS=", "HOME=" + dir.path().string(), "LANG=en_US.UTF-8",
                                    "LANGUAGE=", "LC_ALL=", "LC_MESSAGES="},
                                   support::sourceDir());
    }
    // Joins the steps into one JSON array and returns the flag with the file's path, ready to be
    // passed to run() as extra arguments. Without steps the file holds an empty array, which is
    // still valid JSON.
    std::vector<std::string> inputs(const std::vector<std::string>& steps) {
        const fs::path file = dir.path() / "input.json";
        std::ofstream out(file);
        out << "[";
        for (std::size_t i = 0; i < steps.size(); ++i)
            out << (i ? ", " : "") << steps[i];
        out << "]";
        return {"--input", file.string()};
    }
    // A run whose clock request meets a maintenance notice, and the player taps its QUIT.
    support::ProgramResult quitOnAMaintenanceNotice() {
        // The fault has to be in place before the program starts, as the clock request belongs to
        // its start-up.
        servers.game->addFault({.fault = gameserver::Fault::Maintenance, .command = "requestNTP"});
        const auto quit = buttonOf(
            [](lib::GameGlobal& gg) {
                // The end of the maintenance is set one hour ahead, 3,600,000 ms. It serves to lay
                // out the dialog here; the program shows the notice its server sends.
                app::showSystemNotice(
                    gg, {{"type", "maintenance"}, {"time", gg.engine.clock().wallTimeMs() + 3600000}});
            },
            "QUIT");
        return run(600, inputs({tapAt(200, quit)}));
    }
    // The user id, from the record's file name.
    std::string uid() const {
        // This iterator throws when the folder is missing, so a run has to have created the
        // documents folder first.
        for (const auto& e : fs::directory_iterator(docs)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with("savedsession_") && name.ends_with(".json"))
                return name.substr(13, name.size() - 13 - 5);
        }
        // Without a record the callers build a name that has no id in it, and their check of the
        // loaded value fails.
        return "";
    }
    // Reads a record with the game's own file class and the salt of the servers' settings. The
    // result is empty when the file cannot be loaded, so the tests check it before they use it.
    std::optional<nlohmann::json> stored(const std::string& file) {
        support::Harness h;
        support::RecordingLog log;
        platform::Files files(platform::Directories{
            .resource = support::sourceDir(), .documents = docs, .temporary = dir.path() / "tmp"});
        lib::JsonFiles json(files, servers.settings.text("saveSalt").value_or(""), log);
        return json.load(file);
    }
    // Writes a record the way the game does, so that the next run accepts a changed one. It takes
    // no profile lock, so it belongs between two runs and not beside a running program.
    bool store(const std::string& file, const nlohmann::json& value) {
        support::RecordingLog log;
        platform::Files files(platform::Directories{
            .resource = support::sourceDir(), .documents = docs, .temporary = dir.path() / "tmp"});
        lib::JsonFiles json(files, servers.settings.text("saveSalt").value_or(""), log);
        return json.save(file, value);
    }
};

TEST_F(ProgramStartTest, TheFirstStartDownloadsTheContentTheSecondNothingAndTheRecordCarriesOver) {
    auto r = run(300);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(occurrences(r.output, "gotoScene scene_title"), 1) << r.output;
    EXPECT_EQ(servers.contentRequests(".arc"), 6);
    const auto first = stored("savedsession_" + uid() + ".json");
    ASSERT_TRUE(first) << "saved after the start-up";
    EXPECT_EQ((*first)["fcode"].get<std::string>().size(), 9u);
    // A name the next run must load, and a build it must write over.
    auto changed = *first;
    changed["name"] = "Ken";
    changed["bld_ver"] = 1;
    ASSERT_TRUE(store("savedsession_" + uid() + ".json", changed));

    r = run(300);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(occurrences(r.output, "gotoScene scene_title"), 1) << r.output;
    // The count covers both runs: the six archives of the first run and none from the second.
    EXPECT_EQ(servers.contentRequests(".arc"), 6) << "nothing new to download";
    // Again a total of both runs: the first asked for the friend code, the second took it from the
    // record.
    EXPECT_EQ(servers.count("getFriendCode"), 1);
    const auto second = stored("savedsession_" + uid() + ".json");
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)["fcode"], (*first)["fcode"]);
    EXPECT_EQ((*second)["name"], "Ken") << "the second run went on from the stored record";
    EXPECT_EQ((*second)["bld_ver"], 159627) << "and saved it after its start-up";
}

TEST_F(ProgramStartTest, ATouchOnTheTitleLeadsANewPlayerThroughTheMovieAndAReturningOneToTheNews) {
    const platform::Point middle{320, 480};
    // The first tap starts from the title, the second ends the movie; 120 frames remain for the
    // next scene to come up.
    auto r = run(520, inputs({tapAt(200, middle), tapAt(400, middle)}));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto intro = r.output.find("gotoScene scene_intro");
    const auto creation = r.output.find("gotoScene charactercreation.scene_login");
    ASSERT_NE(intro, std::string::npos) << r.output;
    ASSERT_NE(creation, std::string::npos) << "the touch ends the movie: " << r.output;
    // Both names appear in the output, so their positions give the order of the scenes.
    EXPECT_LT(intro, creation);

    // Now with a fighter, and the movie seen.
    ASSERT_TRUE(store("appearance_" + uid() + ".json",
                      {{"id", "pc_box"}, {"equippedAccessories", nlohmann::json::array()}}));
    r = run(300, inputs({tapAt(200, middle)}));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("gotoScene news.scene_news"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("gotoScene scene_intro"), std::string::npos) << r.output;
}

TEST_F(ProgramStartTest, AClockFailureOffersRetryWhichRunsEveryStageAgain) {
    // Three failures use up the first attempt, and the request after RETRY succeeds.
    servers.game->addFault({.fault = gameserver::Fault::ServerError, .times = 3, .command = "requestNTP"});
    const auto retry = buttonOf([](lib::GameGlobal& gg) { app::newNetworkErrorDialog(gg, {}); }, "RETRY");
    const auto r = run(400, inputs({tapAt(200, retry)}));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(occurrences(r.output, "rightAfterUIDLoaded"), 2) << r.output;
    EXPECT_EQ(occurrences(r.output, "Fight Career 1.016"), 2) << "the banner stage too";
    EXPECT_EQ(occurrences(r.output, "gotoScene scene_title"), 1) << r.output;
    // The three that failed and the one after RETRY. As the stages ran just twice, the first
    // attempt made its three requests without asking the player.
    EXPECT_EQ(servers.count("requestNTP"), 4);
}

TEST_F(ProgramStartTest, ADownloadFailureOffersRetryWhichRepeatsTheContentStageOnly) {
    servers.content->setFault("131220/_retail/06/latest.json",
                              {.kind = content::Fault::Kind::Missing, .times = 3});
    const auto retry =
        buttonOf([](lib::GameGlobal& gg) { lib::DownloadUi(gg).ShowErrorAndRetry({}); }, "RETRY");
    const auto r = run(400, inputs({tapAt(200, retry)}));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(occurrences(r.output, "rightAfterUIDLoaded"), 1) << r.output;
    EXPECT_EQ(occurrences(r.output, "gotoScene scene_title"), 1) << r.output;
    // As with the clock: three requests that failed and one after RETRY.
    EXPECT_EQ(servers.contentRequests("latest.json"), 4);
    // A single clock request shows that RETRY did not go back to the stages before the content.
    EXPECT_EQ(servers.count("requestNTP"), 1);
}

TEST_F(ProgramStartTest, AMaintenanceNoticeEndsTheProgramWhenThePlayerQuits) {
    const auto r = quitOnAMaintenanceNotice();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // A run that merely reaches its last frame also ends with exit code 0, so this line of output
    // is what shows that QUIT ended it.
    EXPECT_NE(r.output.find("system event: exit"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("gotoScene scene_title"), std::string::npos) << r.output;
    EXPECT_EQ(servers.game->requestCount(), 1u) << "nothing is sent after the notice";
}

// The game empties only its own folder inside the temporary folder given: a user's file and links there,
// and what the links point to, stay when it exits.
TEST_F(ProgramStartTest, OnExitTheGameEmptiesOnlyItsOwnTemporaryFiles) {
    const fs::path tmp = dir.path() / "tmp";
    const fs::path own = platform::ownTemporaryFolder({.documents = docs, .temporary = tmp});
    // A second folder outside the profile. If the clean-up followed a link, the loss would show
    // here.
    support::TempDir outside("fc-outside");
    std::ofstream(outside.path() / "victim") << "keep";
    fs::create_directories(own);
    std::ofstream(tmp / "notes.txt") << "mine";
    fs::create_symlink(outside.path() / "victim", tmp / "file_link");
    fs::create_directory_symlink(outside.path(), tmp / "folder_link");
    // A leftover in the game's own folder, which has to go although this run did not create it.
    std::ofstream(own / "_nrtmp7") << "left by a crash";

    const auto r = quitOnAMaintenanceNotice();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The run must have ended through the game's own exit, otherwise the checks of the clean-up
    // below would say nothing about it.
    ASSERT_NE(r.output.find("system event: exit"), std::string::npos) << r.output;
    EXPECT_EQ(entriesOf(tmp), (std::vector<std::string>{"file_link", "folder_link", "notes.txt"}))
        << "the game's own folder went, emptied";
    EXPECT_EQ(platform::readWholeFile(tmp / "notes.txt"), "mine");
    EXPECT_TRUE(fs::is_symlink(tmp / "file_link"));
    EXPECT_EQ(entriesOf(outside.path()), std::vector<std::string>{"victim"});
    EXPECT_EQ(platform::readWholeFile(outside.path() / "victim"), "keep");
}

// Links planted in both folders, dangling or live, at every name the game writes through on a start (the
// temporary files of the saves, their backups, the download's files) are dropped and never written through.
TEST_F(ProgramStartTest, PlantedLinksInBothFoldersAreNeverWrittenThrough) {
    // The first run fills the documents folder, and the links below take their names from the real
    // files in it.
    ASSERT_EQ(run(300).exitCode, 0);
    const std::string session = "savedsession_" + uid() + ".json";
    const auto before = stored(session);
    ASSERT_TRUE(before);
    support::TempDir outside("fc-outside");
    std::ofstream(outside.path() / "victim") << "keep";
    for (const auto& name : entriesOf(docs)) {
        // symlink_status looks at the entry itself and not at a link's target. The list of names
        // was finished before the loop, so links added here are not visited.
        if (!fs::is_regular_file(fs::symlink_status(docs / name)) || name == platform::kProfileLockFile)
            continue;
        // This link dangles: a write through it would create a new file outside, which the list of
        // that folder would show.
        fs::create_symlink(outside.path() / (name + ".tmp"), docs / lib::JsonFiles::temporaryName(name));
        // A backup that exists already keeps its place, since a link cannot be created on a taken
        // name. The others point to the victim, whose text would change if it were written
        // through.
        if (!fs::exists(docs / lib::JsonFiles::backupName(name)))
            fs::create_symlink(outside.path() / "victim", docs / lib::JsonFiles::backupName(name));
    }
    // Everything is fetched again, through the temporary files.
    fs::remove(docs / lib::kDownloadInfoFile);
    const fs::path own = platform::ownTemporaryFolder({.documents = docs, .temporary = dir.path() / "tmp"});
    fs::create_directories(own);
    // Odd numbers get a dangling link and even ones a live link: _nrtmp1 points to a name that
    // does not exist outside, _nrtmp2 to the victim.
    for (int id = 1; id <= 12; ++id)
        fs::create_symlink(id % 2 ? outside.path() / ("_nrtmp" + std::to_string(id))
                                  : outside.path() / "victim",
                           own / ("_nrtmp" + std::to_string(id)));
    // Request counts go on over both runs, so the number before the second run is kept for
    // comparison.
    const int archives = servers.contentRequests(".arc");

    const auto r = run(300);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(occurrences(r.output, "gotoScene scene_title"), 1) << r.output;
    EXPECT_EQ(servers.contentRequests(".arc"), archives + 6) << "downloaded again";
    EXPECT_EQ(entriesOf(outside.path()), std::vector<std::string>{"victim"});
    EXPECT_EQ(platform::readWholeFile(outside.path() / "victim"), "keep");
    const auto after = stored(session);
    ASSERT_TRUE(after) << "saved inside, in a file of its own";
    EXPECT_FALSE(fs::is_symlink(docs / session));
    // With symlink_status a dangling link counts as existing. A plain exists() follows the link
    // and would miss one that was left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(docs / lib::JsonFiles::temporaryName(session))));
    EXPECT_EQ((*after)["fcode"], (*before)["fcode"]);
    EXPECT_TRUE(stored(lib::kDownloadInfoFile));
}

// The pictures the program draws of the download dialog and of the title.
TEST_F(ProgramStartTest, TheDownloadDialogAndTheTitleLookRight) {
    // One slow archive keeps the download going, so that the dialog is still up when the picture
    // is taken.
    servers.content->setFault("131220/_retail/06/res/r1/char_ray.arc",
                              {.kind = content::Fault::Kind::Slow, .delay = std::chrono::milliseconds(3000)});
    // The pictures go to the folder the tests run in, not to the temporary one, so they can be
    // looked at afterwards.
    const fs::path download = fs::current_path() / "program_download.png";
    auto r = run(90, {"--screenshot", download.string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto picture = platform::sdl::readPng(download);
    ASSERT_TRUE(picture);
    const auto box = picture->at(320, 330); // the blue dialog
    // The test compares channels instead of an exact colour: blue has to exceed red by more than
    // 60.
    EXPECT_GT(box.b, box.r + 60) << box.r << "," << box.g << "," << box.b;

    // The slow answer is taken away and a full run completes the download, so that the next start
    // has nothing to fetch and reaches the title early.
    servers.content->clearFaults();
    ASSERT_EQ(run(300).exitCode, 0);
    // A second start reaches the title within a few dozen frames; "Touch Screen" shows for its first second.
    const fs::path title = fs::current_path() / "program_title.png";
    r = run(60, {"--screenshot", title.string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    picture = platform::sdl::readPng(title);
    ASSERT_TRUE(picture);
    // The background's sun, and the white captions at the bottom ("Touch Screen" blinks).
    const auto sun = picture->at(448, 307);
    // A warm yellow or orange: strong red, middling green, little blue.
    EXPECT_TRUE(sun.r > 200 && sun.g > 130 && sun.b < 120) << sun.r << "," << sun.g << "," << sun.b;
    // Counts the nearly white pixels in a field of 240 by 50, that is 12,000. More than 300 of
    // them are taken as the captions, without tying the test to the exact shape of the letters.
    int white = 0;
    for (int y = 910; y < 960; ++y)
        for (int x = 200; x < 440; ++x) {
            const auto c = picture->at(x, y);
            white += c.r > 220 && c.g > 220 && c.b > 220;
        }
    EXPECT_GT(white, 300);
}

// The simulator's --scene: the option menu after the start-up, under the header.
TEST_F(ProgramStartTest, TheSceneFlagOpensTheOptionMenuAfterTheStartUp) {
    const fs::path shot = fs::current_path() / "program_option.png";
    const auto r = run(360, {"--scene", "setting.scene_option", "--screenshot", shot.string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("gotoScene setting.scene_option"), std::string::npos) << r.output;
    // The scene given by the flag takes the title's place; the title must not come up before it.
    EXPECT_EQ(r.output.find("gotoScene scene_title"), std::string::npos) << r.output;
    const auto picture = platform::sdl::readPng(shot);
    ASSERT_TRUE(picture);
    // The header's blue frame across the top, dimmed by the cover of the help box a first visit opens.
    const auto bar = picture->at(320, 60);
    EXPECT_GT(bar.b, bar.r + 20) << bar.r << "," << bar.g << "," << bar.b;
}

} // namespace
