/*
 * Runs the player code over signed JSON files instead of the in-memory storage, to check what
 * loading does when a saved file no longer fits its signature. The tests save a good record,
 * damage the main file, the backup or both, and then start a new player on the same files. The
 * loaded name, the log entries and the files left behind show the outcome.
 */
#include "game/player.h"
#include "lib/jsonExtension.h"
#include "playerfixture.h"
#include "support/harness.h"
#include "support/recordinglog.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

constexpr const char* kFile = "savedsession_tst_device.json";
constexpr const char* kBackup = "_savedsession_tst_device.json";
constexpr auto kDocuments = platform::BaseDirectory::Documents;

// The player code on the app's signed files.
struct SignedFiles : gametest::PlayerFixture {
    std::string read(const std::string& name) { return h.files().read(name, kDocuments).value_or(""); }
    void write(const std::string& name, const std::string& text) { h.files().write(name, kDocuments, text); }
    // A saved record, as an earlier run left it.
    std::string saveRecord(const std::string& name) {
        auto& p = started(&files);
        p.SetName(name);
        // Saving happens on the frame, so the name must be set before it and the file read after
        // it.
        p.onFrame();
        return read(kFile);
    }
    static std::string edited(std::string text) {
        // The search text is 10 characters long, so the edit keeps the length and spoils just the
        // signature. Text without it would make replace() throw.
        text.replace(text.find("\"dollar\":0"), 10, "\"dollar\":9");
        return text;
    }

    support::Harness h;
    support::RecordingLog log;
    // Built from h and log, then used by storage, which files uses in turn: the declaration order
    // must stay.
    lib::JsonFiles signedFiles{h.files(), "test-salt", log};
    game::JsonFilesStorage storage{signedFiles};
    game::ModelEnv files{gameValues, storage, clock, events, timers, services};
};

} // namespace

TEST(PlayerFiles, AnEditedFileGivesWayToItsBackup) {
    SignedFiles f;
    const std::string good = f.saveRecord("Ken");
    f.write(kBackup, good);
    f.write(kFile, SignedFiles::edited(good));

    auto& p = f.started(&f.files);
    EXPECT_EQ(p.record().name, "Ken");
    EXPECT_EQ(f.log.of("decodeSpecial").size(), 1u);
    EXPECT_TRUE(f.log.of("loadFile").empty());
}

TEST(PlayerFiles, WhenNeitherReadsBothAreSetAsideAndNothingIsOverwritten) {
    SignedFiles f;
    const std::string bad = SignedFiles::edited(f.saveRecord("Ken"));
    f.write(kFile, bad);
    // The extra letter tells the two damaged files apart once they are set aside.
    f.write(kBackup, bad + "x");

    auto& p = f.started(&f.files);
    EXPECT_EQ(p.record().name, ""); // a fresh player
    const auto aside = f.log.of("loadFile");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].fields, (json{{"varchar:error", "set aside"},
                                     {"varchar:filename", kFile},
                                     {"varchar:aside", std::string(kFile) + ".damaged"}}));
    p.SetName("Ryu");
    p.onFrame();
    EXPECT_EQ(f.read(std::string(kFile) + ".damaged"), bad);
    EXPECT_EQ(f.read(std::string(kBackup) + ".damaged"), bad + "x");
    EXPECT_NE(f.read(kFile).find("Ryu"), std::string::npos);

    // A second damaged file takes the next free name.
    f.write(kFile, "garbage");
    f.started(&f.files);
    EXPECT_EQ(f.read(std::string(kFile) + ".damaged2"), "garbage");
    EXPECT_EQ(f.read(std::string(kFile) + ".damaged"), bad);
}
