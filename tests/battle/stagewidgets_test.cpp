#include "battle/battlefield.h"
#include "battle/damagepatterns.h"
#include "battle/powermeter.h"
#include "battle/skillicon.h"
#include "lib/gameglobal.h"
#include "support/appfixture.h"

#include <gtest/gtest.h>

namespace {

using battle::Battlefield;
using battle::PatternStep;
using battle::Side;

constexpr double W = 640, H = 960;

struct Widgets : ::testing::Test {
    support::AppFixture f;
    lib::GameGlobal& gg() { return f.game->gameGlobal(); }
};

// ---- the power meter ----

// The cover hides the uncharged part: (1 - ratio) of its 120 pixels, the ratio kept below 1 and above 0,
// and a lock freezes it.
TEST_F(Widgets, ThePowerMetersCoverHidesWhatIsNotChargedYet) {
    battle::PowerMeter meter(gg());
    EXPECT_NEAR(meter.group->contentBounds().width(), battle::PowerMeter::kWidth, 0.5);
    const struct {
        double ratio, shown;
    } cases[] = {{0, 0}, {0.25, 0.25}, {0.95 * 0.5, 0.475}, {1.3, 0.999}, {-2, 0}};
    for (const auto& c : cases) {
        meter.setPowerMeterRatio(c.ratio);
        EXPECT_DOUBLE_EQ(meter.powerMeterRatio, c.shown) << c.ratio;
        EXPECT_NEAR(meter.coverWidth(), (1 - c.shown) * battle::PowerMeter::kCoverWidth, 1e-6) << c.ratio;
    }
    meter.setPowerMeterRatio(0.6, true);
    meter.setPowerMeterRatio(0.1);
    EXPECT_DOUBLE_EQ(meter.powerMeterRatio, 0.6);
    EXPECT_NEAR(meter.coverWidth(), 0.4 * battle::PowerMeter::kCoverWidth, 1e-6);
}

// ---- the skill icon ----

// 100 pixels wide, the attacker's value floored beside it, the glow's opacity set from outside until the
// flash: opacity 1 fading to 0 in 200 ms while the glow grows to four times its size in 400 ms.
TEST_F(Widgets, TheSkillIconsGlowFlashesOnceFadingIn200msAndGrowingFourfoldIn400ms) {
    battle::SkillIcon icon(gg(), "Boxing", 47.8, true);
    ASSERT_TRUE(icon.glow);
    ASSERT_TRUE(icon.number);
    EXPECT_NEAR(icon.icon->contentBounds().width(), battle::SkillIcon::kSize, 0.5);
    EXPECT_EQ(icon.number->text(), "47");
    EXPECT_GT(icon.number->contentBounds().xMin, 0) << "the player's value to the right of the centre";
    EXPECT_DOUBLE_EQ(icon.glow->alpha(), 0.01);
    icon.setAlpha(0.5);
    EXPECT_DOUBLE_EQ(icon.glow->alpha(), 0.5);

    const double scale = icon.glow->xScale();
    ASSERT_TRUE(icon.canFadeOut());
    icon.fadeOut();
    EXPECT_FALSE(icon.canFadeOut()) << "once";
    EXPECT_DOUBLE_EQ(icon.glow->alpha(), 1);
    icon.update(100);
    EXPECT_NEAR(icon.glow->alpha(), 0.5, 1e-9);
    EXPECT_NEAR(icon.glow->xScale(), 1.75 * scale, 1e-9);
    icon.setAlpha(0.9);
    EXPECT_NEAR(icon.glow->alpha(), 0.5, 1e-9) << "the flash has the glow now";
    icon.update(100);
    EXPECT_NEAR(icon.glow->alpha(), 0, 1e-9);
    icon.update(200);
    EXPECT_NEAR(icon.glow->xScale(), 4 * scale, 1e-9);
    icon.offFader();
    EXPECT_FALSE(icon.glow);

    battle::SkillIcon theirs(gg(), "Karate", 12, false);
    EXPECT_LT(theirs.number->contentBounds().xMax, 0) << "the opponent's value to the left";
    EXPECT_FALSE(theirs.canFadeOut()) << "only the player's icon flashes";
    battle::SkillIcon none(gg(), "No Skill", 30, true);
    EXPECT_FALSE(none.glow);
    EXPECT_FALSE(none.number);
    EXPECT_NEAR(none.icon->contentBounds().width(), battle::SkillIcon::kSize, 1e-9);
}

// ---- the stage ----

struct Stage : Widgets {
    battle::SeededRandom cosmetic{3};
    std::shared_ptr<platform::Group> left = picture(), right = picture();
    Battlefield stage{gg(), left, right, std::string("/gym/gold_gym.jpg"), cosmetic};

    // A stand-in fighter picture 400 by 800.
    std::shared_ptr<platform::Group> picture() {
        auto& d = gg().engine.display();
        auto g = d.newGroup();
        d.newRect(g.get(), 0, 0, 400, 800);
        return g;
    }
    void run(double ms) {
        for (double t = 0; t < ms - 1e-9; t += 10)
            stage.update(10);
    }
    static PatternStep step(double dx, double dy, double duration, double stay = 0) {
        PatternStep s;
        s.kind = PatternStep::Kind::Attacker;
        s.dx = dx;
        s.dy = dy;
        s.duration = duration;
        s.stay = stay;
        return s;
    }
};

// The pictures come in from far outside to a quarter and three quarters of the width in the second part of
// the opening, at the scale that fits them under the bar, while the backdrops part to the screen's edges.
TEST_F(Stage, TheOpeningBringsBothFightersFromOutsideToTheirPlaces) {
    const double rest = std::min(W / 400, (H - 160) / 800);
    EXPECT_DOUBLE_EQ(stage.restScale(Side::Player), rest);
    EXPECT_DOUBLE_EQ(left->xScale(), rest);
    EXPECT_DOUBLE_EQ(left->x(), W / 2 - 800);
    EXPECT_DOUBLE_EQ(right->x(), W / 2 + 800);
    EXPECT_DOUBLE_EQ(left->y(), Battlefield::kPictureTop);
    EXPECT_FALSE(stage.divider()->isVisible());
    stage.show();
    run(500);
    EXPECT_DOUBLE_EQ(left->x(), W / 2 - 800) << "the first half second shows the backdrop alone";
    EXPECT_TRUE(stage.divider()->isVisible());
    run(500);
    EXPECT_NEAR(left->x(), (W / 2 - 800 + W / 4) / 2, 1e-6) << "half way, linearly";
    EXPECT_NEAR(right->x(), (W / 2 + 800 + 3 * W / 4) / 2, 1e-6);
    EXPECT_FALSE(stage.isDoneOpening());
    run(500);
    EXPECT_TRUE(stage.isDoneOpening());
    EXPECT_DOUBLE_EQ(left->x(), W / 4);
    EXPECT_DOUBLE_EQ(right->x(), 3 * W / 4);
    EXPECT_EQ(stage.maskCenter(), (platform::Point{W / 2, H / 2}));
    EXPECT_EQ(stage.backdrop(), "data/image/background/gym/gold_gym.jpg");
}

// A lunge aims at the rest place plus the step's distance towards the other side and grows the picture by
// a fifth; a hit pushes it away and shrinks it to nine tenths; a held pose returns in 150 ms.
TEST_F(Stage, MovesAimAtTheRestPlacePlusTheDistanceAndReturnAfterTheirStay) {
    stage.doneOpening();
    const double rest = stage.restScale(Side::Player);
    const struct {
        bool attack;
        Side side;
        double dx, x, scale;
    } cases[] = {
        {true, Side::Player, 60, W / 4 + 60, 1.2},     {true, Side::Enemy, 60, 3 * W / 4 - 60, 1.2},
        {true, Side::Player, -30, W / 4 - 30, 0.9},    {false, Side::Player, 40, W / 4 - 40, 0.9},
        {false, Side::Enemy, 40, 3 * W / 4 + 40, 0.9}, {false, Side::Enemy, -20, 3 * W / 4 - 20, 1.2},
        {true, Side::Enemy, 0, 3 * W / 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + (c.attack ? " attack" : " hit"));
        const auto s = step(c.dx, -10, 100, 50);
        if (c.attack)
            stage.attackCharacter(c.side, s);
        else
            stage.damageCharacter(c.side, s);
        const auto& pic = stage.character(c.side);
        run(100);
        EXPECT_NEAR(pic->x(), c.x, 1e-6);
        EXPECT_NEAR(pic->y(), Battlefield::kPictureTop - 10, 1e-6);
        EXPECT_NEAR(pic->xScale(), rest * c.scale, 1e-9);
        run(50);
        EXPECT_NEAR(pic->x(), c.x, 1e-6) << "the pose is held";
        run(150);
        EXPECT_NEAR(pic->x(), c.side == Side::Player ? W / 4 : 3 * W / 4, 1e-6);
        EXPECT_NEAR(pic->xScale(), rest, 1e-9);
    }
}

// The hit veil covers the half, red on the player's and white on the opponent's, fades on an inQuad curve
// and is gone after its time; a second flash takes the first one's place.
TEST_F(Stage, AFlashVeilsTheHitHalfAndFadesOnAnInQuadCurve) {
    stage.doneOpening();
    auto veils = [&](platform::Color colour) {
        std::vector<platform::Rect*> out;
        std::function<void(platform::DisplayObject&)> walk = [&](platform::DisplayObject& o) {
            if (auto* r = dynamic_cast<platform::Rect*>(&o); r && r->fill().color == colour) out.push_back(r);
            if (auto* g = dynamic_cast<platform::Group*>(&o))
                for (const auto& c : g->children())
                    walk(*c);
        };
        walk(*stage.group());
        return out;
    };
    const platform::Color red{255, 0, 0, 200}, white{255, 255, 255, 200};
    stage.flash(Side::Player, 200);
    stage.flash(Side::Player, 200);
    ASSERT_EQ(veils(red).size(), 1u);
    EXPECT_NEAR(veils(red)[0]->contentBounds().width(), W + 2 * Battlefield::kOverhang, 1e-6);
    run(100);
    EXPECT_NEAR(veils(red)[0]->alpha(), 0.75, 1e-9);
    run(100);
    EXPECT_TRUE(veils(red).empty());
    stage.flash(Side::Enemy, 100);
    EXPECT_EQ(veils(white).size(), 1u);
    EXPECT_TRUE(stage.flashing(Side::Enemy));
}

// At the knock-out the seam slides out on the loser's side in 500 ms and the winner walks to the middle.
TEST_F(Stage, TheKnockOutSlidesTheSeamOverTheLoser) {
    stage.doneOpening();
    const double seam = stage.divider()->width();
    stage.slideToRight();
    run(250);
    EXPECT_NEAR(stage.maskCenter().x, (W / 2 + W + seam) / 2, 1e-6);
    run(250);
    EXPECT_NEAR(stage.maskCenter().x, W + seam, 1e-6);
    EXPECT_NEAR(stage.divider()->x(), W + seam, 1e-6);
    EXPECT_NEAR(left->x(), W / 2, 1e-6);

    stage.doneOpening();
    bool done = false;
    stage.skipBattle(true, [&] { done = true; });
    EXPECT_NEAR(stage.maskCenter().x, -seam, 1e-6) << "a skipped loss: the layout at once";
    EXPECT_NEAR(right->x(), W / 2, 1e-6);
    EXPECT_TRUE(stage.fading());
    run(990);
    EXPECT_FALSE(done);
    run(20);
    EXPECT_TRUE(done);
    EXPECT_FALSE(stage.fading());
}

} // namespace
