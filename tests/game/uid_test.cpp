/*
 * Checks how a user id is put together from a platform and store prefix and a device id. InitUID
 * prefers the id stored in a file and otherwise takes the device's own and stores it; GetUID adds
 * the prefix. The Uid objects of one test share the same files, so a second run() acts as a
 * restart of the app.
 */
#include "game/uid.h"
#include "support/harness.h"
#include "support/recordinglog.h"

#include <gtest/gtest.h>

namespace {

struct UidTest : ::testing::Test {
    support::Harness h;
    support::RecordingLog log;
    // Members are built in the order of their declaration, so h and log must stand before files.
    lib::JsonFiles files{h.files(), h.settings().text("saveSalt").value(), log};
    std::vector<std::string> printed;
    lib::Console console{[this](std::string_view line) { printed.emplace_back(line); }};

    void SetUp() override {
        h.device().platformName = "Android";
        h.device().targetStore = "google";
        h.device().deviceId = "a1b2c3";
    }
    // Each run of the app makes its own.
    game::Uid run() { return game::Uid(files, h.device(), console); }
};

// On Android the store decides and its letter case matters: google gives ggl_, Google gives upn_.
// Tizen gives tzn_ with either store, and pairs not recognised fall back to upn_.
TEST(UidPrefix, PlatformAndStoreMatrix) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"iPhone OS", "apple", "ios_"}, {"Mac OS X", "none", "osx_"},   {"Win", "none", "win_"},
        {"Android", "google", "ggl_"},  {"Android", "samsung", "sam_"}, {"Android", "amazon", "amz_"},
        {"Android", "nook", "nok_"},    {"Android", "ouya", "ouy_"},    {"Android", "gameStick", "gst_"},
        {"Android", "none", "upn_"},    {"Android", "Google", "upn_"},  {"Tizen", "tizen", "tzn_"},
        {"Tizen", "google", "tzn_"},    {"Linux", "google", "upn_"},    {"", "", "upn_"},
    };
    for (const auto& [platformName, store, prefix] : cases)
        EXPECT_EQ(game::UidPrefix(platformName, store), prefix) << platformName << " " << store;
}

TEST_F(UidTest, TheFirstDeviceIdStaysWithTheInstallation) {
    auto first = run();
    ASSERT_TRUE(first.InitUID());
    EXPECT_EQ(first.GetUID(), "ggl_a1b2c3");
    EXPECT_EQ(files.load(game::Uid::kFile), "a1b2c3");

    // The device now reports another id, but the stored one must win.
    h.device().deviceId = "other";
    auto later = run();
    ASSERT_TRUE(later.InitUID());
    EXPECT_EQ(later.GetUID(), "ggl_a1b2c3");
    // The prefix is worked out at every call, so another store build is another user.
    h.device().targetStore = "samsung";
    EXPECT_EQ(later.GetUID(), "sam_a1b2c3");
    later._Debug_SetSuffix("_3");
    EXPECT_EQ(later.GetUID(), "sam_a1b2c3_3");
    EXPECT_TRUE(printed.empty());
}

TEST_F(UidTest, ADamagedTagIsReplacedByThePlatformsId) {
    // Written directly, past JsonFiles, so that the 32 hex digits at the end do not fit the text
    // before them.
    ASSERT_TRUE(h.files().write(game::Uid::kFile, platform::BaseDirectory::Documents,
                                "\"edited\"0123456789abcdef0123456789abcdef"));
    auto uid = run();
    ASSERT_TRUE(uid.InitUID());
    EXPECT_EQ(uid.GetUID(), "ggl_a1b2c3");
    EXPECT_EQ(files.load(game::Uid::kFile), "a1b2c3");
}

TEST_F(UidTest, WithoutAnyDeviceIdThereIsNoUser) {
    h.device().deviceId = "";
    auto uid = run();
    EXPECT_FALSE(uid.GetUID());
    EXPECT_EQ(printed.size(), 1u); // asked before InitUID
    EXPECT_FALSE(uid.InitUID());
    // A failed start must store nothing, or an empty id would stay with the installation.
    EXPECT_FALSE(h.files().exists(game::Uid::kFile, platform::BaseDirectory::Documents));
    // GetUID runs InitUID itself once an id appears.
    h.device().deviceId = "late";
    EXPECT_EQ(uid.GetUID(), "ggl_late");
}

} // namespace
