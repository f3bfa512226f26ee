#include "../charactercreation/flowfixture.h"
#include "battle/scene_battle4.h"
#include "game/jsonfields.h"
#include "platform/platform.h"
#include "support/endoffight.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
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

// The ids of the accessories a team member wears.
std::set<std::string> wornIds(const json& member) {
    std::set<std::string> ids;
    for (const auto& worn : member.value("equippedAccessories", json::array()))
        ids.insert(game::jsonfields::idText(worn.value("id", json())));
    return ids;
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
    // Dressed in the demo's accessories, the priced ones too, though the visitor owns none of them.
    const auto demoIds = f.game->game().Demo_GetDemoAccessoryList("pc_box");
    ASSERT_GE(demoIds.size(), 3u);
    const auto worn = wornIds(stats("team").at(0));
    for (const auto& id : demoIds)
        EXPECT_TRUE(worn.contains(id)) << id;
    EXPECT_TRUE(f.game->game().Player_GetPurchasedAccessories().empty());
    const auto& stage = f.platform().display().stage();
    EXPECT_FALSE(support::findImages(stage, "/ray/hair_short_").empty()) << "the fighter shown wears them";
    EXPECT_FALSE(support::findImages(stage, "/ray/gloves_uncommon_").empty());
    shot("demo_preview");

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
    // The fighter set up from the opponent: half as many levels again, and the battle drinks.
    const auto opponentLevel = f.gg().opponent.value("_level", 0.0);
    ASSERT_GT(opponentLevel, 0);
    EXPECT_EQ(stats("_level"), static_cast<std::int64_t>(std::floor(1.5 * opponentLevel)));
    EXPECT_EQ(stats("HPDrink"), 999);
    EXPECT_EQ(stats("RageDrink"), 999);
    EXPECT_EQ(wornIds(stats("team").at(0)), worn) << "still dressed for the fight";

    // A first-time visitor can drink: the rage drink fills the meter and the slot offers the demo moves.
    // The fight needs no server: frames on the virtual clock alone, for as long as the fight lasts.
    auto fight = [&]() -> battle::SceneBattle4* {
        auto& scenes = f.platform().scenes();
        return scenes.currentSceneName() == "battle.scene_battle4" && !scenes.inTransition()
                   ? static_cast<battle::SceneBattle4*>(scenes.currentScene())
                   : nullptr;
    };
    auto fightUntil = [&](const std::function<bool(battle::SceneBattle4&)>& done) {
        for (int i = 0; i < 60 * 60; ++i) {
            auto* running = fight();
            if (!running) return false;
            if (done(*running)) return true;
            f.frames(1);
        }
        return false;
    };
    auto rage = [](battle::SceneBattle4& s) -> battle::BattleButton* {
        const auto& bar = s.hud().bar;
        return bar ? bar->rageButton.get() : nullptr;
    };
    // The fight's own lessons come up on the way; the visitor reads each and closes it.
    auto closeLesson = [&] {
        const auto ok = support::findImages(stage, "data/ui/ok.png");
        if (f.gg().toolkit.ui.bModalDialogBoxOpend == 0 || ok.empty()) return false;
        f.frames(30); // opened
        if (const auto shown = support::findImages(stage, "data/ui/ok.png"); !shown.empty())
            tap(shown.back()->contentBounds().center());
        return true;
    };
    ASSERT_TRUE(fightUntil([&](battle::SceneBattle4& s) {
        if (closeLesson()) return false;
        return rage(s) && rage(s)->enabled() && !s.controller().paused();
    })) << "the rage drink's button comes on";
    tap(rage(*fight())->group->contentBounds().center());
    ASSERT_TRUE(fightUntil([&](battle::SceneBattle4&) {
        closeLesson(); // the button's own lesson, then the drink
        return stats("RageDrink") == 998;
    })) << "one drink used";
    ASSERT_TRUE(fightUntil([](battle::SceneBattle4& s) { return !s.controller().plates().empty(); }))
        << "the slot opens";
    for (const auto& plate : fight()->controller().plates())
        EXPECT_TRUE(plate.id.starts_with("demo_")) << plate.id;
    f.frames(30);
    shot("demo_slot");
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
