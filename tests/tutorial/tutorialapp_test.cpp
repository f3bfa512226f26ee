#include "scene_gallery.h"
#include "support/appfixture.h"
#include "tutorialfixture.h"

#ifdef FC_HAVE_SDL
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#endif

namespace {

using tutorialtest::json;

// The user's engine comes with the user id and answers the model: while "1stUpgradedTraining" holds, a
// finished training skips its rest period.
TEST(TutorialInTheApp, IsMadeWithTheUserIdAndAnswersTheModel) {
    support::AppFixture f;
    auto& gg = f.game->gameGlobal();
    auto& player = f.game->model().player();
    auto& services = f.game->model().env().services;
    player.LoadPlayerFromHDD();
    player.UpdateDollar(1000, 0, "shop");
    EXPECT_FALSE(gg.Tutorial);
    EXPECT_FALSE(services.isTutorialPositive("1stUpgradedTraining"));

    f.game->platform().events().dispatch("rightAfterUIDLoaded");
    ASSERT_TRUE(gg.Tutorial);
    EXPECT_TRUE(services.isTutorialPositive("1stUpgradedTraining"));
    EXPECT_GT(static_cast<tutorial::Tutorial&>(*gg.Tutorial).scripts().size(), 100u) << "the shipped table";

    auto trainOnce = [&] {
        EXPECT_TRUE(player.EngageTraining("ite_101").ok());
        f.clock->shiftWallClock(61000); // a minute's training
        player.UpdatePlayerEverySec(gg.gtimer.GetCurrentTime());
        return player.GetCurrentTrainingData().trainingState;
    };
    EXPECT_EQ(trainOnce(), game::TrainingState::Idle);
    EXPECT_TRUE(gg.Tutorial->is("1stUpgradedTraining"));
    EXPECT_FALSE(services.isTutorialPositive("1stUpgradedTraining"));
    EXPECT_EQ(trainOnce(), game::TrainingState::Rest);

    // A start-up retry makes the engine again, from the user's file: what fired only in memory is gone.
    f.game->platform().events().dispatch("rightAfterUIDLoaded");
    EXPECT_FALSE(gg.Tutorial->isPositive("1stUpgradedTraining"));
    EXPECT_TRUE(gg.Tutorial->isPositive("1stFight"));
}

#ifdef FC_HAVE_SDL
// A tutorial message over the widget gallery, with the arrow on one of its buttons.
TEST(TutorialInTheApp, AMessageAndAnArrowOverTheGallery) {
    support::AppFixture f;
    auto& gg = f.game->gameGlobal();
    if (auto fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open()))
        f.game->platform().setFonts(std::move(fonts));
    app::showGallery(gg);
    f.game->platform().events().dispatch("rightAfterUIDLoaded");
    f.frames(30);
    const auto labels = support::findTexts(f.game->platform().display(), "Dialogs");
    ASSERT_FALSE(labels.empty());
    auto arrow = gg.Tutorial->putArrow(*labels.back());
    ASSERT_TRUE(arrow);
    f.frames(15); // a quarter of the way out
    ASSERT_TRUE(platform::sdl::saveScreenshot(f.game->platform(), "tutorial_arrow.png"));

    auto& engine = static_cast<tutorial::Tutorial&>(*gg.Tutorial);
    ASSERT_TRUE(engine.is("1stFight"));
    auto box = engine.currentDialog();
    ASSERT_TRUE(box);
    f.frames(30);
    // Where a step points at a button of its own message.
    gg.Tutorial->putArrow(*box->getBottomButton(1)->group);
    f.frames(20);
    ASSERT_TRUE(platform::sdl::saveScreenshot(f.game->platform(), "tutorial_message.png"));
    EXPECT_EQ(engine.arrows().size(), 2u);
}
#endif

} // namespace
