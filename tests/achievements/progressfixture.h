#pragma once

#include "app.h"
#include "game/playerrecord.h"
#include "game/uid.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#include "support/appfixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace progresstest {

using nlohmann::json;

// The game on the virtual clock, its player loaded from files written beforehand, and the helpers that open a
// screen, look at its tree and take its picture.
struct ProgressTest : ::testing::Test {
    support::AppFixture f;
    lib::GameGlobal& gg = f.game->gameGlobal();
    game::Game& game = f.game->game();
    game::Player& player = f.game->model().player();
    const std::string uid = *gg.uid.GetUID();

    // A player half way through the game: money, wins of every kind, a second quest round, trophies and
    // moves received and waiting, and 1:02:05 of training.
    static json midGamePlayer() {
        return {{"name", "Ken"},
                {"dollar", 25000},
                {"winlose",
                 {{"SF", {{"win", 12}, {"lose", 5}}},
                  {"LG", {{"win", 3}, {"lose", 2}}},
                  {"TN", {{"win", 4}, {"lose", 1}}},
                  {"SP", {{"win", 6}}}}},
                {"quests", {{"round", 2}}},
                {"encodedAchievements",
                 {{"tro_02", "d"},
                  {"tro_07", "d"},
                  {"tro_08", "d"},
                  {"tro_23", "d"},
                  {"tro_40", "d"},
                  {"tro_14", 1},
                  {"tro_21", 1},
                  {"box_01", "d"},
                  {"kar_01", "d"},
                  {"box_02", 0}}}};
    }

    // Writes the record (and the physical training set's seconds) and loads it as the game does.
    void load(const json& record, std::optional<std::int64_t> trainingSeconds = std::nullopt) {
        ASSERT_TRUE(gg.json.save("savedsession_" + uid + ".json", record));
        if (trainingSeconds) {
            ASSERT_TRUE(gg.json.save(game::userFileName(game::kPhysicalDataPrefix, uid),
                                     {{"version", 2}, {"totalWorkingSec", *trainingSeconds}}));
        }
        player.LoadPlayerFromHDD();
    }
    // The player's tutorial engine, as the start-up makes it.
    void startTutorial() { f.game->platform().events().dispatch("rightAfterUIDLoaded"); }

    void open(const char* scene) {
        ASSERT_TRUE(gg.engine.scenes().gotoScene(scene));
        f.frames(2);
    }
    template <class S>
    S& current() {
        auto* s = dynamic_cast<S*>(gg.engine.scenes().currentScene());
        EXPECT_TRUE(s) << gg.engine.scenes().currentSceneName();
        return *s;
    }
    std::vector<platform::Text*> texts(std::string_view part) {
        return support::findTexts(gg.engine.display(), part);
    }
    bool shows(std::string_view part) { return !texts(part).empty(); }
    void tapAt(platform::Point at) {
        auto& input = gg.engine.input();
        input.queueTouch(platform::TouchPhase::Began, at);
        f.frames(1);
        input.queueTouch(platform::TouchPhase::Ended, at);
        f.frames(1);
    }
    void tap(const platform::DisplayObject& object) { tapAt(object.contentBounds().center()); }
    // Waits out a box's zoom.
    void settle() { f.frames(20); }
    // The OK of the box on top.
    void pressOk();

    // The real fonts, before a screen is built for its picture, so that the layout measures what is drawn.
    void useRealFonts() {
        if (auto fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open()))
            gg.engine.setFonts(std::move(fonts));
    }
    void shot(const std::string& name) { EXPECT_TRUE(support::saveShot(gg.engine, name)) << name; }
};

// The images on the stage under root whose path holds the part, visible ones only.
inline void collectImages(const platform::DisplayObject& root, std::string_view part,
                          std::vector<const platform::Image*>& out) {
    if (!root.isVisibleOnStage()) return;
    if (root.kind() == platform::DisplayObject::Kind::Image &&
        static_cast<const platform::Image&>(root).path().find(part) != std::string::npos)
        out.push_back(static_cast<const platform::Image*>(&root));
    if (root.kind() == platform::DisplayObject::Kind::Group)
        for (const auto& c : static_cast<const platform::Group&>(root).children())
            collectImages(*c, part, out);
}
inline std::vector<const platform::Image*> images(const platform::DisplayObject& root,
                                                  std::string_view part) {
    std::vector<const platform::Image*> out;
    collectImages(root, part, out);
    return out;
}

inline void ProgressTest::pressOk() {
    const auto ok = images(gg.engine.display().stage(), "data/ui/ok.png");
    ASSERT_FALSE(ok.empty());
    tap(*ok.back());
    settle();
}

// The visible texts under root that hold the part.
inline void collectTexts(const platform::DisplayObject& root, std::string_view part,
                         std::vector<const platform::Text*>& out) {
    if (!root.isVisibleOnStage()) return;
    if (root.kind() == platform::DisplayObject::Kind::Text &&
        static_cast<const platform::Text&>(root).text().find(part) != std::string::npos)
        out.push_back(static_cast<const platform::Text*>(&root));
    if (root.kind() == platform::DisplayObject::Kind::Group)
        for (const auto& c : static_cast<const platform::Group&>(root).children())
            collectTexts(*c, part, out);
}
inline bool holdsText(const platform::DisplayObject& root, std::string_view part) {
    std::vector<const platform::Text*> out;
    collectTexts(root, part, out);
    return !out.empty();
}

} // namespace progresstest
