#include "lib/ui.h"
#include "support/appfixture.h"
#include "support/stagewatch.h"

#include <gtest/gtest.h>

namespace {

struct Watched : support::AppFixture {
    lib::GameGlobal& gg = game->gameGlobal();
    platform::Display& display = game->platform().display();
    support::StageWatch watch{gg};

    Watched() {
        for (const char* name : {"test.first", "test.second"})
            game->platform().scenes().registerScene(name, [] { return std::make_unique<platform::Scene>(); });
        go("test.first");
    }
    void go(const std::string& name) {
        game->platform().scenes().gotoScene(name);
        frames(1);
    }
    // The watch's word over a second.
    std::optional<std::string> look() {
        std::optional<std::string> found;
        for (int i = 0; i < 60; ++i) {
            frames(1);
            if (auto s = watch.look(); s && !found) found = s;
        }
        return found;
    }
};

TEST(StageWatch, WhatAScreenLeavesOnTheStageIsFoundOnceTheNextOneHasSettled) {
    Watched w;
    EXPECT_FALSE(w.look());
    // A picture without a parent, over the screen that made it: the screen's business while it shows.
    auto picture = w.display.newImage(nullptr, "data/ui/glove_lv01.png");
    ASSERT_TRUE(picture);
    EXPECT_FALSE(w.look());
    EXPECT_EQ(support::screenOverlays(w.gg).size(), 1u);

    // A box open over the change: nothing is judged until it has closed.
    auto box = lib::newModalDialogBox(w.gg, w.display.newGroup(), {});
    w.go("test.second");
    EXPECT_FALSE(w.look());
    box->closeSelf();
    const auto stray = w.look();
    ASSERT_TRUE(stray);
    EXPECT_NE(stray->find("left on the stage by test.first, still there on test.second"), std::string::npos)
        << *stray;
    EXPECT_NE(stray->find("glove_lv01.png"), std::string::npos) << *stray;
    EXPECT_EQ(stray->find("modalDialogBox"), std::string::npos) << "the box has gone: " << *stray;

    // Gone, or made by the screen that shows now: nothing to say.
    picture->removeSelf();
    auto own = w.display.newGroup();
    EXPECT_FALSE(w.look());
    w.go("test.first");
    EXPECT_TRUE(w.look()) << "the second screen's group stayed";
}

} // namespace
