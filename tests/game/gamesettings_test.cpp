/*
 * Checks how the settings are read, applied and saved, on a harness with its own files.
 * Constructing the settings loads the file or the defaults and passes them to the volume controls
 * and the localizer; Set changes memory only, and Save writes when something changed. A second
 * object on the same files plays the next run.
 */
#include "game/gamesettings.h"
#include "support/harness.h"
#include "support/recordinglog.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

const json kTable = {{"Language Code", {{"US", "en"}, {"FR", "fr"}}}};

// Members are built in the order they are declared: the files need the harness and the log, and
// the localizer needs the files.
struct GameSettingsTest : ::testing::Test {
    support::Harness h;
    support::RecordingLog log;
    lib::JsonFiles files{h.files(), h.settings().text("saveSalt").value(), log};
    lib::Localizer localizer{kTable, h.device(), h.nativeUi(), h.platform().timers(), files};
    // No volume is ever -1, so a value still at -1 shows that the control was not called.
    double seVolume = -1, bgmVolume = -1;
    game::VolumeControls volumes{[this](double v) { seVolume = v; }, [this](double v) { bgmVolume = v; }};

    std::string raw() {
        return h.files().read(game::GameSettings::kFile, platform::BaseDirectory::Documents).value_or("");
    }
};

TEST_F(GameSettingsTest, NewInstallationReadsDefaultsAndOneForAnythingElse) {
    game::GameSettings settings(files, localizer, volumes);
    EXPECT_EQ(settings.Get("Tips"), 1);
    EXPECT_EQ(settings.Get("count_down_mode"), 1);
    EXPECT_EQ(settings.Get("language"), "default");
    EXPECT_EQ(seVolume, 1);
    EXPECT_EQ(bgmVolume, 1);
    EXPECT_EQ(localizer.GetCurrentLanguage(), "US");
}

TEST_F(GameSettingsTest, ChangesAreWrittenOnceBySave) {
    game::GameSettings settings(files, localizer);
    settings.Set("bgm", 2);
    settings.Set("language", "FR");
    EXPECT_FALSE(h.files().exists(game::GameSettings::kFile, platform::BaseDirectory::Documents));
    settings.Save();
    const auto written =
        h.files().modificationTime(game::GameSettings::kFile, platform::BaseDirectory::Documents);
    // Puts the file's time back to 1000, so that a needless second write would show as a newer
    // time.
    ASSERT_TRUE(
        h.files().setModificationTime(game::GameSettings::kFile, platform::BaseDirectory::Documents, 1000));
    settings.Save(); // nothing changed since
    EXPECT_EQ(h.files().modificationTime(game::GameSettings::kFile, platform::BaseDirectory::Documents),
              1000);
    EXPECT_TRUE(written);

    // The next run starts from the file: music off, French.
    game::GameSettings next(files, localizer, volumes);
    EXPECT_EQ(next.Get("bgm"), 2);
    EXPECT_EQ(next.Get("sound"), 1); // kept from the defaults
    // A stored 2 means off and gives volume 0, while 1 gives full volume.
    EXPECT_EQ(bgmVolume, 0);
    EXPECT_EQ(seVolume, 1);
    EXPECT_EQ(localizer.GetCurrentLanguage(), "FR");
}

TEST_F(GameSettingsTest, ADamagedFileGivesTheDefaultsAndAFailedSaveTriesAgain) {
    ASSERT_TRUE(files.save(game::GameSettings::kFile, {{"sound", 2}}));
    std::string bytes = raw();
    // One changed byte is enough for the whole file to be refused.
    bytes[2] = 'X';
    ASSERT_TRUE(h.files().write(game::GameSettings::kFile, platform::BaseDirectory::Documents, bytes));
    game::GameSettings settings(files, localizer, volumes);
    EXPECT_EQ(settings.Get("sound"), 1);
    EXPECT_EQ(seVolume, 1);

    settings.Set("sound", 2);
    // Writing goes through a temporary file, so the fault is set on that name. The failed save
    // must keep the change marked as unsaved, or the next one would write nothing.
    h.files().failOpenForWriting(lib::JsonFiles::temporaryName(game::GameSettings::kFile));
    settings.Save();
    h.files().clearFaults();
    settings.Save();
    EXPECT_EQ(files.load(game::GameSettings::kFile).value_or(json())["sound"], 2);
}

} // namespace
