/*
 * Builds the game's shared object from the shipped data files, or from a small directory written
 * by the test, and checks what its tables and services hold afterwards. The tables are read while
 * the object is constructed, so files, device languages and settings have to be in place before
 * that. Later tests cover how the content address is put together from the build settings and how
 * pictures are looked up in two places.
 */
#include "game/statnames.h"
#include "lib/gameglobal.h"
#include "support/harness.h"
#include "support/recordinglog.h"

#include <fstream>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// These texts are required in the "US" column only, while the four keys about language and number
// format need an entry for every language.
const char* const kStartupKeys[] = {
    "Network Access Error",        "RETRY",           "Server_under_maintainance",
    "New_client_needed",           "DOWNLOAD_FAILED", "DOWNLOAD_FINISHED",
    "DOWNLOADING_LATEST_DATA_NOW", "Touch Screen"};

TEST(GameGlobal, TheShippedTablesHoldWhatTheirReadersNeed) {
    support::Harness h;
    lib::GameGlobal gg(h.platform(), h.settings());

    EXPECT_EQ(gg.gameValues["StaminaRegenerationSec"], 240);
    EXPECT_EQ(gg.gameValues["defaultValue"]["maxEnergy"], 15);
    EXPECT_EQ(gg.gameValues["ShowMatch"]["FightMoneyBaseMinModifier"], 7.25);
    EXPECT_EQ(gg.gameValues["enabledPartyTrack"], true);
    // Starts below any level so that the first row passes. Equal neighbours are accepted, falling
    // bounds are not.
    double previous = -1;
    for (const auto& row : gg.gameValues["RecruitingChance"]) {
        EXPECT_GE(row["tillLevel"].get<double>(), previous);
        previous = row["tillLevel"].get<double>();
    }

    EXPECT_EQ(gg.UiInfo.icon("EnergyDrink"), gg.UiInfo.icon("StaminaDrink"));
    for (auto stat : game::FightingSkills)
        EXPECT_TRUE(gg.UiInfo.icon(stat)) << stat;
    for (auto stat : game::PhysicalData)
        EXPECT_TRUE(gg.UiInfo.icon(stat)) << stat;
    EXPECT_EQ(gg.UiInfo.icon("Standing Strength"), "data/ui/striking.png");
    EXPECT_FALSE(gg.UiInfo.icon("Nothing"));
    EXPECT_EQ(gg.assets.background("scene_conferencetitle"), "data/ui/bg_battle.jpg");
    // A scene without an entry gives an empty result, not a default picture.
    EXPECT_FALSE(gg.assets.background("scene_home"));

    for (const char* key : {"Language Code", "Language Name List", "Numerical Separator", "Decimal Point"}) {
        const auto row = gg.Localizer.GetInAllLanguages(key);
        ASSERT_TRUE(row) << key;
        for (auto id : lib::Localizer::kLanguages)
            EXPECT_TRUE(row->contains(id)) << key << " " << id;
    }
    for (const char* key : kStartupKeys)
        EXPECT_TRUE(gg.Localizer.GetInAllLanguages(key).value_or(json())["US"].is_string()) << key;
    EXPECT_EQ(lib::FormatNumberWithCommaForMoney(gg.Localizer, 1234567), "1,234,567");
    EXPECT_EQ(lib::ValidateText(gg.prohibitedWords, "Fighter One"), 0);
}

TEST(GameGlobal, TheStartingLanguageComesFromTheShippedCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"de", "GER"}, {"pt", "Por"}, {"zh", "CHI"}, {"xx", "US"}};
    for (const auto& [code, id] : cases) {
        support::Harness h;
        h.device().uiLanguage = code;
        // An unknown locale cannot supply the language, so the result comes from the interface
        // language alone. When that is unknown too, as in the last case, "US" is left.
        h.device().localeLanguage = "xx";
        lib::GameGlobal gg(h.platform(), h.settings());
        EXPECT_EQ(gg.Localizer.GetCurrentLanguage(), id) << code;
    }
}

TEST(GameGlobal, RecordsGoToTheEventLogOnceItIsAttached) {
    support::Harness h;
    lib::GameGlobal gg(h.platform(), h.settings());
    // Loading expects a signature in the file, so this text is refused before its content matters.
    ASSERT_TRUE(
        h.files().write("bad.json", platform::BaseDirectory::Documents, "not signed at all, not at all"));
    EXPECT_FALSE(gg.json.load("bad.json")); // nowhere to go yet
    support::RecordingLog eventLog;
    gg.Log.attach(&eventLog);
    EXPECT_FALSE(gg.json.load("bad.json"));
    // Two loads failed but one record arrived: what was reported before the log was attached is
    // not delivered afterwards.
    ASSERT_EQ(eventLog.records.size(), 1u);
    EXPECT_EQ(eventLog.records[0].className, "decodeSpecial");
    // The log is declared after the game object and so destroyed before it. Without detaching, the
    // game object would be left with a pointer to a dead log.
    gg.Log.attach(nullptr);
}

TEST(GameGlobal, RecruitingChanceIsSortedByLevelBound) {
    support::TempDir resources;
    std::filesystem::create_directories(resources.path() / "data");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the game object reads it.
    std::ofstream(resources.path() / lib::DataFiles::kGameValues)
        << R"({"RecruitingChance": [{"tillLevel": 30, "chance": 0.2}, {"tillLevel": 5, "chance": 0.5},
                                    {"tillLevel": 10, "chance": 0.3}]})";
    support::Harness h({.resource = resources.path()});
    lib::GameGlobal gg(h.platform(), h.settings());
    // Whole rows move, each chance staying with its bound: 30, 5, 10 becomes 5, 10, 30. A reader
    // can then take the first row whose bound reaches the level.
    EXPECT_EQ(gg.gameValues["RecruitingChance"],
              json::parse(R"([{"tillLevel": 5, "chance": 0.5}, {"tillLevel": 10, "chance": 0.3},
                              {"tillLevel": 30, "chance": 0.2}])"));
    // Missing tables leave empty ones behind, and every lookup misses.
    EXPECT_EQ(gg.Localizer.localize("RETRY"), "RETRY");
    EXPECT_FALSE(gg.UiInfo.icon("Gold"));
}

} // namespace

namespace {

TEST(GameGlobal, TheContentServiceAndItsSaltsComeFromTheBuildSettings) {
    {
        support::Harness h;
        lib::GameGlobal gg(h.platform(), h.settings());
        // The root carries host, port and path but no protocol, which is kept apart so that the
        // manifest and the data can use different ones.
        EXPECT_EQ(gg.gameValues["CDN_INFO"], json({{"root", "127.0.0.1:8632/131220/_retail/06/"},
                                                   {"protocolForInfo", "http://"},
                                                   {"protocolForData", "http://"}}));
        // The same root with "res/" added, so both addresses follow the host and port of the
        // settings.
        EXPECT_EQ(gg.gameValues["RES_DL_INFO"]["root"], "127.0.0.1:8632/131220/_retail/06/res/");
        // Until start-up applies CDN_INFO, the manifest comes from the same host over https.
        EXPECT_EQ(gg.downloadManager.manifestEndpoint().root, "127.0.0.1:8632/131220/_retail/06/");
        EXPECT_EQ(gg.downloadManager.manifestEndpoint().protocolForInfo, "https://");
        EXPECT_EQ(gg.downloadManager.downloadsAtOnce(), 2);
        EXPECT_EQ(gg.contentSalt, h.settings().text("contentSalt"));
    }
    // Parsing returns either settings or something else, so the alternative is checked first;
    // std::get would throw on the wrong one.
    auto settings = platform::Settings::fromText(
        R"({"environment": "simulator", "saveSalt": "s", "contentServerHost": "cdn.test", "contentServerPort": 81})");
    ASSERT_TRUE(std::holds_alternative<platform::Settings>(settings));
    support::Harness h({.settings = std::get<platform::Settings>(settings)});
    lib::GameGlobal gg(h.platform(), h.settings());
    EXPECT_EQ(gg.gameValues["RES_DL_INFO"]["root"], "cdn.test:81/131220/_retail/06/res/");
    // These settings give no number of downloads, and the manager then allows 10 at once.
    EXPECT_EQ(gg.downloadManager.downloadsAtOnce(), 10);
    EXPECT_TRUE(gg.contentSalt.empty());
}

// Pictures of downloaded content come from the content base, else from the resource directory.
TEST(GameGlobal, ImagesOfDownloadedContentFallBackToTheResources) {
    support::Harness h;
    lib::GameGlobal gg(h.platform(), h.settings());
    using platform::BaseDirectory;
    // The directories are made one level at a time, the parent first.
    ASSERT_TRUE(h.files().makeDirectory("data", BaseDirectory::Documents));
    ASSERT_TRUE(h.files().makeDirectory("data/ui", BaseDirectory::Documents));
    const auto png = h.files().read("data/ui/gold.png", BaseDirectory::Resource);
    ASSERT_TRUE(png);
    // A copy of a real picture under a name that the resources do not have, so it can only be
    // found in the content base.
    ASSERT_TRUE(h.files().write("data/ui/fresh.png", BaseDirectory::Documents, *png));
    auto downloaded = gg.alternativeNewImage(nullptr, "data/ui/fresh.png");
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->base(), BaseDirectory::Documents);
    // Not present in the documents, so the second place supplies it; base() tells which of the two
    // was used.
    auto shipped = gg.alternativeNewImage(nullptr, "data/ui/gold.png");
    ASSERT_TRUE(shipped);
    EXPECT_EQ(shipped->base(), BaseDirectory::Resource);
    // Missing in both places gives null, so a caller has to test the result before using it.
    EXPECT_FALSE(gg.alternativeNewImage(nullptr, "data/ui/none.png"));
    EXPECT_EQ(gg.alternativeNewImageSheet("data/ui/gold.png")->base, BaseDirectory::Resource);
    EXPECT_FALSE(gg.alternativeNewImageSheet("data/ui/none.png"));

    // With the resources as the content base there is no second place to look.
    gg.folders.cdnDataBaseLocation = BaseDirectory::Resource;
    // The file still lies in the documents, but that directory is no longer searched.
    EXPECT_FALSE(gg.alternativeNewImage(nullptr, "data/ui/fresh.png"));
    EXPECT_EQ(gg.alternativeNewImage(nullptr, "data/ui/gold.png")->base(), BaseDirectory::Resource);
}

} // namespace
