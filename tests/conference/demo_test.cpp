#include "../charactercreation/flowfixture.h"
#include "platform/platform.h"
#include "support/endoffight.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

using creationtest::FlowFixture;
using nlohmann::json;
namespace fs = std::filesystem;

// The profile's record files (the player record, friends, apprentices) by name, with their bytes: the ones
// that the saving lock holds back.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !(name.starts_with("savedsession_") || name.starts_with("friends") ||
                                          name.starts_with("apprentice")))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        out[name] = bytes.str();
    }
    return out;
}

struct DemoLoop : FlowFixture {
    fs::path documents() { return f.platform().dirs().documents; }
    void startDemo() {
        auto values = json::parse(f.servers.settingsText);
        values["demo"] = "on";
        f.restartWith(std::get<platform::Settings>(platform::Settings::fromText(values.dump())));
        ASSERT_TRUE(untilScene("conference.scene_title"));
        f.gg().Log.attach(&log);
    }
};

TEST_F(DemoLoop, RunsFromStartUpThroughAFightToTheSplashAndBackWithoutChangingTheProfile) {
    // A player who has a fighter, saved: the demo is to leave it as it is.
    giveFighter("pc_jiu");
    f.game->model().player().SetName("Keeper");
    f.frames(120);
    startDemo();
    const auto before = filesIn(documents());
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(f.gg().g_VersionTizenDevConference);
    EXPECT_TRUE(!f.gg().playerStatsView || !f.gg().playerStatsView->isVisible()) << "no header in the demo";
    EXPECT_TRUE(hasText("DIZ Demo Edition"));
    EXPECT_TRUE(hasText("Touch Screen"));
    shot("demo_title");

    tap({320, 480});
    ASSERT_TRUE(untilScene("conference.scene_intro"));
    ASSERT_TRUE(until([&] { return f.gg().audio.currentTrack() == "bgm_battle_02"; }));
    tap({320, 480});
    ASSERT_TRUE(untilScene("conference.scene_morvane"));
    f.frames(10);
    pickFrontCard();
    ASSERT_TRUE(untilScene("conference.scene_face"));
    EXPECT_TRUE(support::findByName(f.platform().display(), "backbutton")) << "the demo's own back arrow";
    pickFrontCard();
    ASSERT_TRUE(untilScene("conference.scene_preview"));
    EXPECT_EQ(stats("team").at(0).value("id", json()), "pc_box") << "set at once by the confirmation";

    tapText("Confirm");
    ASSERT_TRUE(until([&] { return hasText("Fight"); })) << "the opponent's card after the challenger";
    f.frames(60);
    // The card's own lesson comes first.
    tapOk();
    f.frames(30);
    tapText("Fight");
    ASSERT_TRUE(untilScene("battle.scene_battle4"));
    EXPECT_EQ(f.gg().matchmaking.value("type", ""), "Random Encounter");
    EXPECT_EQ(f.gg().battleSetting->value("noSkip", false), true);
    support::endFight(f.gg(), {{"win", false}});
    ASSERT_TRUE(untilScene("conference.scene_splash"));
    // Back to the title after ten seconds without a touch.
    f.frames(9 * 60);
    EXPECT_EQ(scene(), "conference.scene_splash");
    ASSERT_TRUE(untilScene("conference.scene_title"));
    f.frames(120);
    EXPECT_EQ(filesIn(documents()), before);
}

} // namespace
