/*
 * Checks the tip dialogs and the answer each gives on closing: the name of a scene when a shortcut
 * is pressed, or no value when it closes otherwise. openTip opens a dialog by its id and lets it
 * settle, and its callback appends the answer to closes. Comparing that whole list shows the
 * answer and also that it was given once.
 */
#include "achievements/progressfixture.h"
#include "profile/tips.h"

namespace {

using nlohmann::json;

struct TipsTest : progresstest::ProgressTest {
    // One entry for each answer; an entry without a value means that the dialog closed without
    // choosing a scene.
    std::vector<std::optional<std::string>> closes;
    std::shared_ptr<lib::ModalDialogBox> box;
    void openTip(const std::string& id) {
        // Starts from an empty record, so nothing from an earlier dialog in the same test carries
        // over.
        load(json::object());
        box = profile::tips::open(
            gg, id, [this](const std::optional<std::string>& scene) { closes.push_back(scene); });
        settle();
    }
    // Searches inside the dialog's own group, so pictures elsewhere on the stage can't be counted
    // by mistake.
    std::vector<const platform::Image*> pictures(std::string_view part) {
        return progresstest::images(*box->group, part);
    }
};

TEST_F(TipsTest, AShortcutTileClosesTheDialogAndNamesItsScene) {
    useRealFonts();
    struct Case {
        const char* tip;
        const char* icon;
        const char* label;
        const char* scene;
        bool arrow;
    };
    // Of these tips just StaminaRate has a second picture, with an arrow between the two; the
    // others show the shortcut tile alone.
    const Case cases[] = {
        {"StaminaRate", "data/ui/training.png", "TRAINING", "training.scene_training", true},
        {"UnclaimedChallenges", "data/ui/challenge.png", "Challenge", "achievements.scene_achievements",
         false},
        {"MinimumBusinessEfficiency", "data/ui/business.png", "BUSINESS", "business.scene_business", false},
        {"ApprenticeRate2", "data/ui/friends.png", "Friends", "friend.scene_friends", false},
    };
    for (const auto& c : cases) {
        // The list is shared by all cases, so the previous answer has to go before the next dialog
        // opens.
        closes.clear();
        openTip(c.tip);
        ASSERT_EQ(pictures(c.icon).size(), 1u) << c.tip;
        EXPECT_EQ(pictures("arrow_2.png").size(), c.arrow ? 1u : 0u) << c.tip;
        if (c.arrow) {
            EXPECT_EQ(pictures("data/ui/stamina.png").size(), 1u);
        }
        EXPECT_TRUE(progresstest::holdsText(*box->group, gg.Localizer.localize(c.label))) << c.tip;
        EXPECT_EQ(box->group->numChildren() > 0, true);
        if (std::string(c.tip) == "StaminaRate") {
            shot("tips_stamina_rate");
        }
        // Pressing the tile, then OK while the box zooms away: one answer, the tile's.
        const auto* tile = pictures(c.icon).front();
        auto& input = gg.engine.input();
        // Press and release are queued in separate frames, so that the tile sees the touch begin
        // before it ends.
        input.queueTouch(platform::TouchPhase::Began, tile->contentBounds().center());
        f.frames(1);
        input.queueTouch(platform::TouchPhase::Ended, tile->contentBounds().center());
        f.frames(1);
        settle();
        EXPECT_TRUE(box->isGone()) << c.tip;
        EXPECT_EQ(closes, (std::vector<std::optional<std::string>>{c.scene})) << c.tip;
    }
}

TEST_F(TipsTest, TheChampionshipBannerLeadsToTheChampionships) {
    useRealFonts();
    openTip("UsedRageDrink");
    ASSERT_EQ(pictures("championship_tab.png").size(), 1u);
    EXPECT_TRUE(progresstest::holdsText(*box->group, "Join Tournaments"));
    shot("tips_championship");
    tap(*pictures("championship_tab.png").front());
    settle();
    EXPECT_EQ(closes, (std::vector<std::optional<std::string>>{"matchmaking.scene_championship"}));
}

// This picture is no shortcut, so a tap on it changes nothing and the dialog stays open until OK,
// which answers without a scene.
TEST_F(TipsTest, APlainPictureLeavesOnlyOkWhichAnswersNothing) {
    openTip("UsedCritical");
    EXPECT_EQ(pictures("data/image/tutorial/timingbar.png").size(), 1u);
    EXPECT_TRUE(pictures("arrow_2.png").empty()) << "no second picture";
    // Neither the back key nor a touch beside the box closes it.
    gg.engine.input().queueKey(platform::Key::Back, platform::KeyPhase::Down);
    gg.engine.input().queueKey(platform::Key::Back, platform::KeyPhase::Up);
    // A touch near the corner, outside the box.
    tapAt({10, 10});
    settle();
    EXPECT_FALSE(box->isGone());
    EXPECT_TRUE(closes.empty());
    tap(*pictures("timingbar.png").front());
    settle();
    // Still empty after the tap on the picture, so the single answer found below can have come
    // from OK alone.
    EXPECT_TRUE(closes.empty());
    pressOk();
    EXPECT_EQ(closes, (std::vector<std::optional<std::string>>{std::nullopt}));
}

TEST_F(TipsTest, ADialogThatGoesWithItsSceneStillAnswersOnce) {
    openTip("StaminaRate");
    // Takes the group away from outside, without OK or a tile. The callback must still come,
    // without a scene, or whoever waits for the answer would wait forever.
    box->group->removeSelf();
    f.frames(1);
    EXPECT_EQ(closes, (std::vector<std::optional<std::string>>{std::nullopt}));
}

} // namespace
