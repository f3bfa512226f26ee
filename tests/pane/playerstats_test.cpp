#include "hudfixture.h"
#include "lib/ui.h"
#include "pane/playerstats.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using platform::Color;

constexpr Color kWhite{255, 255, 255, 255};

struct HeaderTest : hudtest::HudTest {
    double rage = 0;
    int goldShops = 0;
    std::vector<platform::Point> skillDialogs;
    std::shared_ptr<pane::PlayerStats> header = pane::PlayerStats::New(
        gg,
        {.openGoldShop = [this] { ++goldShops; },
         .openSkillPointDialog = [this](platform::Point p) { skillDialogs.push_back(p); }},
        [this] { return rage; });
};

// What a text shows at the height of a change, and once it is over.
struct Look {
    Color color;
    double scale;
};
Look lookOf(const platform::Text& t) {
    return {t.color(), t.xScale()};
}

TEST(ChangeStrength, RisesHoldsAndFalls) {
    EXPECT_NEAR(pane::changeStrength(0), 0.01, 1e-9);
    EXPECT_NEAR(pane::changeStrength(0.23), 1, 0.01);
    EXPECT_EQ(pane::changeStrength(0.5), 1);
    EXPECT_NEAR(pane::changeStrength(0.77), 1, 0.01);
    EXPECT_LT(pane::changeStrength(0.9), 0.6);
}

TEST(Countdown, HoursMinutesAndSeconds) {
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {3725, "1:2:05"}, {125, "2:05"}, {4500, "1:15:00"}, {300, "5:00"}, {59, "0:59"}, {0, "0:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(pane::formatCountdown(seconds), text) << seconds;
}

// Gold from nothing and from 0 shows at once; from more than 0 it counts over 250 ms, green and swelling
// to 1.65 times on a rise, pink and 1.1 times on a fall, and ends white at its size.
TEST_F(HeaderTest, GoldShowsChangesAsTheCountersDo) {
    auto& gold = *header->GOLDSTATS;
    auto& text = *gold.valueText;
    struct Case {
        double from, to;
        bool animated;
        Look middle;
    };
    const std::vector<Case> cases{{-1, 0, false, {kWhite, 1}},
                                  {0, 500, false, {kWhite, 1}},
                                  {500, 600, true, {{64, 255, 64, 255}, 1.65}},
                                  {600, 550, true, {{255, 128, 128, 255}, 1.1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        ASSERT_EQ(gold.count.currentValue, c.from);
        const double start = h.clock().nowMs();
        gold.Set(c.to);
        at(start, 125);
        const Look middle = lookOf(text);
        EXPECT_EQ(middle.color, c.middle.color);
        EXPECT_NEAR(middle.scale, c.middle.scale, 1e-9);
        if (c.animated) {
            const double shown = std::stod(text.text());
            EXPECT_GT(shown, std::min(c.from, c.to));
            EXPECT_LT(shown, std::max(c.from, c.to));
        } else {
            EXPECT_EQ(text.text(), std::to_string(static_cast<int>(c.to)));
        }
        at(start, 300);
        EXPECT_EQ(text.text(), std::to_string(static_cast<int>(c.to)));
        EXPECT_EQ(lookOf(text).color, kWhite);
        EXPECT_EQ(text.xScale(), 1);
    }
    // The same count again starts nothing.
    gold.Set(550);
    EXPECT_FALSE(gold.count.animHandle.active());
}

// The fighting power counts up to every new value in green, its first one from 0 and a fall too.
TEST_F(HeaderTest, FightingPowerCountsUpInGreenEvenWhenItFalls) {
    auto& fpi = *header->FPI;
    for (const auto& [from, to] : std::vector<std::pair<double, double>>{{0, 1200}, {1200, 1100}}) {
        const double start = h.clock().nowMs();
        fpi.Set(to + 0.7); // cut to a whole number
        at(start, 125);
        EXPECT_EQ(fpi.valueText->color(), (Color{64, 255, 64, 255})) << to;
        at(start, 300);
        EXPECT_EQ(fpi.valueText->text(), lib::FormatNumberWithComma(gg.Localizer, to));
        EXPECT_EQ(fpi.currentValue, to);
    }
    EXPECT_EQ(fpi.valueText->text(), "1,100");
    EXPECT_EQ(fpi.group()->x(), fpi.org_x);
}

// Energy 5 of 20: the countdown the caller chose while the meter is not full, the label once it is; a value
// above the maximum shows the maximum; a change after the first value counts over 200 ms.
TEST_F(HeaderTest, GaugeShowsValueMaximumAndCountdown) {
    auto& energy = *header->ENERGYSTATS;
    struct Case {
        double value, maximum, shown, toFull;
        std::string valueText, line;
    };
    const std::vector<Case> cases{{5, 20, 299.5, 4500, "5", "5:00"},
                                  {5, 20, 4500, 4500, "5", "1:15:00"},
                                  {20, 20, 0, 0, "20", gg.Localizer.localize("Energy")},
                                  {25, 20, 0, 0, "20", gg.Localizer.localize("Energy")}};
    for (const auto& c : cases) {
        energy.Set(c.value, c.maximum, c.shown, c.toFull);
        h.advanceMs(300);
        EXPECT_EQ(energy.valueText->text() + "/" + energy.maxText->text(), c.valueText + "/20") << c.value;
        EXPECT_EQ(energy.line->text(), c.line) << c.value;
    }
    // 20 to 7: a fall, counting down in whole numbers.
    energy.Set(7, 20, 10, 100);
    h.advanceMs(100);
    EXPECT_EQ(energy.valueText->color(), (Color{255, 128, 128, 255}));
    EXPECT_EQ(energy.valueText->text().find('.'), std::string::npos);
    h.advanceMs(150);
    EXPECT_EQ(energy.valueText->text(), "7");
}

// The dollars' line: the next pay-out and its countdown, in pulsing red when it is a loss; the label,
// steady and white, while no pay-out is due.
TEST_F(HeaderTest, MoneyLineShowsThePayOutOrTheLabel) {
    auto& money = *header->MONEYSTATS;
    money.Set(2000, -1500, 89.2);
    EXPECT_EQ(money.line->text(), "-1,500  1:30");
    EXPECT_EQ(money.line->color(), (Color{255, 0, 0, 255}));
    h.advanceMs(250);
    EXPECT_NEAR(money.line->alpha(), 1, 0.02) << "a quarter into the pulse";
    h.advanceMs(500);
    EXPECT_NEAR(money.line->alpha(), 0.5, 0.02);
    EXPECT_TRUE(money.tween.active());

    money.Set(2000, -1500, 0);
    EXPECT_EQ(money.line->text(), gg.Localizer.localize("Dollar"));
    EXPECT_EQ(money.line->color(), kWhite);
    EXPECT_EQ(money.line->alpha(), 1);
    EXPECT_FALSE(money.tween.active());

    money.Set(2000, 250, 30);
    EXPECT_EQ(money.line->text(), "+250  0:30");
    EXPECT_FALSE(money.tween.active()) << "a gain is steady";
    EXPECT_EQ(money.valueText->text(), "2,000");
}

// Names without an element are skipped; a disabled element is dimmed and takes no tap, and enabling it
// twice listens once.
TEST_F(HeaderTest, DisableAndEnableButtonsByName) {
    header->disableButtons({"BATTLETICKETSTATS", "GOLDSTATS", "FPI"});
    EXPECT_EQ(header->GOLDSTATS->group()->alpha(), 0.5);
    EXPECT_EQ(header->FPI->group()->alpha(), 0.5);
    EXPECT_EQ(header->MONEYSTATS->group()->alpha(), 1);
    tapOn(*header->GOLDSTATS->group());
    EXPECT_EQ(goldShops, 0);

    header->enableButtons({"GOLDSTATS", "GOLDSTATS", "BATTLETICKETSTATS"});
    EXPECT_EQ(header->GOLDSTATS->group()->alpha(), 1);
    EXPECT_EQ(header->GOLDSTATS->group()->touchListenersInSubtree(), 1);
    tapOn(*header->GOLDSTATS->group());
    EXPECT_EQ(goldShops, 1);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"menu"});
}

// Ratio 0 hides the bar and keeps the ratio; above 1 fills it; a rise grows in 200 ms, a fall is at once.
TEST_F(HeaderTest, ExperienceBar) {
    auto& rank = *header->RANK;
    rank.SetRatio(0.4);
    EXPECT_TRUE(rank.bar->isVisible());
    EXPECT_DOUBLE_EQ(rank.drawnRatio(), 0.4);
    rank.SetRatio(0);
    EXPECT_FALSE(rank.bar->isVisible());
    EXPECT_EQ(rank.currentRatio, 0.4);
    rank.SetRatio(1.2);
    EXPECT_TRUE(rank.bar->isVisible());
    h.advanceMs(100);
    EXPECT_GT(rank.drawnRatio(), 0.4);
    EXPECT_LT(rank.drawnRatio(), 1);
    h.advanceMs(150);
    EXPECT_DOUBLE_EQ(rank.drawnRatio(), 1);
    EXPECT_EQ(rank.bar->fill().color, pane::RankBox::kBarColor);
    rank.SetRatio(0.1);
    EXPECT_DOUBLE_EQ(rank.drawnRatio(), 0.1);
    // A short bar keeps round ends inside the frame's, not a square corner sticking out of its end.
    EXPECT_EQ(rank.bar->kind(), platform::DisplayObject::Kind::RoundedRect);
    EXPECT_DOUBLE_EQ(rank.bar->cornerRadius(), pane::RankBox::kBarHeight / 2);
    EXPECT_DOUBLE_EQ(rank.bar->xScale(), 1) << "it grows in length: a stretch would square its ends";
    const auto frame = rank.group()->contentBounds(), bar = rank.bar->contentBounds();
    EXPECT_GE(bar.xMin, frame.xMin + 8 - 1e-9);
    EXPECT_LE(bar.yMax, frame.yMax + 1e-9);
}

TEST_F(HeaderTest, GlowWhileSkillPointsWait) {
    auto& rank = *header->RANK;
    rank.SetBonusPoint(3);
    EXPECT_TRUE(rank.glow->isVisible());
    std::vector<double> alphas;
    for (int i = 0; i < 72; ++i) { // 1.2 s
        h.frames(1);
        alphas.push_back(rank.glow->alpha());
    }
    EXPECT_NEAR(*std::min_element(alphas.begin(), alphas.end()), 0.2, 0.02);
    EXPECT_NEAR(*std::max_element(alphas.begin(), alphas.end()), 0.8, 0.02);
    rank.SetBonusPoint(0);
    EXPECT_FALSE(rank.glow->isVisible());
    EXPECT_EQ(rank.glow->alpha(), 0.5);
}

// The level box opens the skill-point dialog only when its tutorial step fires; the others open their help
// texts out of their lower edge, and every tap on the header stops there.
TEST_F(HeaderTest, TapsOpenHelpTheShopOrTheSkillPoints) {
    header->RANK->SetRank(12);
    EXPECT_EQ(header->RANK->text->text(), gg.Localizer.localize("Level") + " 12");
    tapOn(*header->RANK->group());
    EXPECT_TRUE(skillDialogs.empty());
    EXPECT_TRUE(sounds.played.empty());
    tutorial->holding.insert("BonusPointAllocationUnlocked");
    tapOn(*header->RANK->group());
    ASSERT_EQ(skillDialogs.size(), 1u);
    EXPECT_EQ(skillDialogs[0].x, centre(*header->RANK->group()).x);

    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 0);
    tapOn(*header->ENERGYSTATS->group());
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 1);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"menu", "menu"}));

    // The background takes what no element takes.
    int below = 0;
    auto under = d.newRect(nullptr, 0, 0, 640, 960);
    under->addTouchListener([&](const platform::TouchEvent&) { return ++below, true; });
    header->toFront();
    h.tap({320, 120});
    EXPECT_EQ(below, 0);
}

// Removed for the rest of the run, the header stays where it was and ignores what it is asked.
TEST_F(HeaderTest, ARemovedHeaderStaysInert) {
    header->setY(-20);
    header->setVisible(true);
    header->RANK->SetBonusPoint(2);
    header->removeSelf();
    EXPECT_TRUE(header->removed());
    EXPECT_FALSE(header->isVisible());
    header->setVisible(true);
    EXPECT_FALSE(header->isVisible());
    EXPECT_EQ(header->y(), -20);
    EXPECT_EQ(header->getFrameHeight(), 126);
    header->disableButtons({"RANK"});
    header->localize();
    header->putArrowOnRank();
    EXPECT_TRUE(tutorial->arrowsOn.empty());
    EXPECT_EQ(h.platform().tweens().activeCount(), 0u) << "no pulse runs on for a day";
}

TEST_F(HeaderTest, ArrowOnTheLevelBox) {
    header->putArrowOnRank();
    ASSERT_EQ(tutorial->arrowsOn.size(), 1u);
    EXPECT_EQ(tutorial->arrowsOn[0], header->RANK->group().get());
    EXPECT_TRUE(header->RANK->arrow);
}

TEST_F(HeaderTest, LayoutAcrossTheScreen) {
    // Four columns from 10 right of the left edge; the rage gauge's right edge on the right edge.
    const double width = d.actualContentWidth(), col = (width - 20) / 4;
    EXPECT_NEAR(header->ENERGYSTATS->group()->contentBounds().xMin, d.screenOriginX() + 10, 0.5);
    EXPECT_NEAR(header->GOLDSTATS->group()->x(), d.screenOriginX() + 10 + 3 * col, 1e-9);
    EXPECT_NEAR(header->RAGEBAR->group->contentBounds().xMax, d.screenOriginX() + width, 0.5);
    EXPECT_NEAR(header->dispBG->contentBounds().height(), 126, 1e-9);
}

TEST_F(HeaderTest, RageGaugeShowsTheMeterAtOnceWithABigStep) {
    rage = 0.5;
    header->RAGEBAR->Update(1000);
    EXPECT_EQ(header->RAGEBAR->gauge().cachedRage(), 0.5);
    rage = 1;
    for (int i = 0; i < 4; ++i)
        header->RAGEBAR->Update(1000);
    EXPECT_GT(header->RAGEBAR->gauge().frame(), 1) << "the flames run";
}

} // namespace
