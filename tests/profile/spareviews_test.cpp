/*
 * Checks the smaller profile views: the comparison bars, skill titles, fighting power number,
 * value boxes, win and loss records and name plate. Most tests hand a view a small JSON record and
 * read back its texts or shapes, so the numbers can be followed by hand. Missing parts matter as
 * much as present ones: depending on the view, a missing value reads as 0, drops a row or prevents
 * the view from being made. The fighting power tests instead advance the clock or tap.
 */
#include "profile/compare.h"
#include "profile/detailedfightingskills.h"
#include "profile/fightingskills.h"
#include "profile/fpi.h"
#include "profile/name.h"
#include "profile/physical.h"
#include "profile/winlose.h"
#include "profilefixture.h"

namespace {

using nlohmann::json;

struct SpareViewsTest : profiletest::ProfileTest {};

TEST_F(SpareViewsTest, TheComparisonSplitsEachBarByTheTwoSidesShares) {
    // The player's side gets 30 of 40, three quarters of the bar, in whole units. With 0 against 0
    // there is no share to work out, so the result is empty and the row draws no bar.
    EXPECT_EQ(profile::compare::playerShare(30, 10), 112);
    EXPECT_EQ(profile::compare::playerShare(0, 10), 0);
    EXPECT_FALSE(profile::compare::playerShare(0, 0));
    // The parts of a value are added before comparing: Stamina is 20 + 10 and Boxing 10 + 10 + 10.
    // Both come to 30 against the opponent's 10, which gives two bars of equal length.
    const json player = {
        {"physicalData", {{"self", {{"Stamina", 20}}}, {"bonus", {{"Stamina", 10}}}}},
        {"fightingSkills",
         {{"self", {{"Boxing", 10}}}, {"apprentice", {{"Boxing", 10}}}, {"bonus", {{"Boxing", 10}}}}}};
    const json opponent = {{"physicalData", {{"self", {{"Stamina", 10}}}}},
                           {"fightingSkills", {{"self", {{"Boxing", 10}}}}}};
    auto view = profile::compare::New(gg, player, opponent);
    std::vector<double> greens;
    // The bars are recognised by their green fill, which sets them apart from the other shapes in
    // the same group. If the second child is missing, an empty list is searched and the comparison
    // below fails without a crash.
    for (const auto& c : view->child(1)
                             ? std::static_pointer_cast<platform::Group>(view->child(1))->children()
                             : std::vector<std::shared_ptr<platform::DisplayObject>>{})
        if (c->kind() == platform::DisplayObject::Kind::Rect &&
            static_cast<platform::Rect&>(*c).fill().color.g == 255 &&
            static_cast<platform::Rect&>(*c).fill().color.r == 0)
            greens.push_back(c->width());
    EXPECT_EQ(greens, (std::vector<double>{112, 112}))
        << "two rows of 30 against 10; the rows at 0 show no bar";
    // Children are drawn in order, so the first one lies beneath those that follow.
    EXPECT_EQ(view->child(0)->kind(), platform::DisplayObject::Kind::Rect) << "the line lies behind the bars";
}

// A title counts once its trophy is marked received, and the highest value of each kind wins.
// Boxing has two at 5 and keeps the earlier t1, Karate takes t4 with 3 over 1, and KungFu drops
// out because its trophy has got but not received.
TEST_F(SpareViewsTest, TheSkillTitlesKeepTheFirstBestTitleOfEachKind) {
    const json titles = json::array({{{"id", "box_01"}, {"kind", "Boxing"}, {"name", "t1"}, {"value", 5}},
                                     {{"id", "box_02"}, {"kind", "Boxing"}, {"name", "t2"}, {"value", 5}},
                                     {{"id", "kar_01"}, {"kind", "Karate"}, {"name", "t3"}, {"value", 1}},
                                     {{"id", "kar_02"}, {"kind", "Karate"}, {"name", "t4"}, {"value", 3}},
                                     {{"id", "kun_01"}, {"kind", "KungFu"}, {"name", "t5"}, {"value", 9}}});
    const json record = {{"achievements",
                          {{"trophies",
                            {{"box_01", {{"received", true}}},
                             {"box_02", {{"received", true}}},
                             {"kar_01", {{"received", true}}},
                             {"kar_02", {{"received", true}}},
                             {"kun_01", {{"got", 1}}}}}}}};
    using Held = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(profile::heldSkillTitles(titles, record), (Held{{"Boxing", "t1"}, {"Karate", "t4"}}));
    EXPECT_EQ(profile::heldSkillTitles(titles, json::object()), Held{});
    auto box = profile::FightingSkillTitles::New(gg, titles, record);
    EXPECT_EQ(box->lines->numChildren(), 2u);
}

TEST_F(SpareViewsTest, TheFightingPowerNumberCountsUpAsItPulses) {
    auto fpi = profile::newFPIView(gg, "", 300);
    // The place the group must be at once the pulse is over, checked at the end.
    fpi->org_x = 12;
    fpi->Set(1000.7);
    // Lets the first count finish, so the second starts from a settled 1,000. The fraction of
    // 1000.7 is cut off, not rounded up.
    h.advanceMs(400);
    EXPECT_EQ(fpi->number->text(), "1,000");
    fpi->Set(1500);
    h.advanceMs(100);
    // The thousands comma has to go first, because stoi stops at it and would read 1,250 as 1.
    const auto midway = std::stoi([&] {
        std::string t = fpi->number->text();
        t.erase(std::remove(t.begin(), t.end(), ','), t.end());
        return t;
    }());
    EXPECT_GT(midway, 1000);
    EXPECT_LT(midway, 1500);
    EXPECT_GT(fpi->number->xScale(), 1);
    h.advanceMs(300);
    EXPECT_EQ(fpi->number->text(), "1,500");
    EXPECT_DOUBLE_EQ(fpi->number->yScale(), 1);
    EXPECT_EQ(fpi->number->color().g, 255);
    EXPECT_EQ(fpi->number->color().r, 255);
    EXPECT_EQ(fpi->group->x(), 12);
    EXPECT_EQ(fpi->getBasicHeight(), fpi->background->height());
}

// Disabling the shop dims the view to half and makes it ignore taps, and enabling it brings back
// the same callback without setting it again.
TEST_F(SpareViewsTest, TheFightingPowerNumberTakesTapsUntilTheShopIsDisabled) {
    int taps = 0;
    auto fpi = profile::newFPIView(gg, "0", 300, platform::Color{20, 20, 20, 255}, [&] { ++taps; });
    fpi->group->setPosition(100, 100);
    const auto at = fpi->group->contentBounds().center();
    h.tap(at);
    EXPECT_EQ(taps, 1);
    fpi->disableShop();
    h.tap(at);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(fpi->group->alpha(), 0.5);
    fpi->enableShop();
    h.tap(at);
    EXPECT_EQ(taps, 2);
}

TEST_F(SpareViewsTest, TheBoxesOfValuesAndRecordsShowWhatTheRecordHolds) {
    // The made-up language defines a single pattern for win and loss counts, so the expected texts
    // don't depend on the shipped translations.
    gg.Localizer.updateLocalizedText({{"winlose", {{"XX", "{1}-{2}"}}}});
    gg.Localizer.SetLanguage("XX"); // keys show themselves
    EXPECT_EQ(profile::PhysicalView::New(gg, json::object()), nullptr);
    // The values lie directly under physicalData here, not under self and bonus as in the
    // comparison. 42.9 is cut to 42, and the absent Defense reads as 0.
    auto physical = profile::PhysicalView::New(gg, {{"physicalData", {{"Stamina", 42.9}}}});
    ASSERT_TRUE(physical);
    EXPECT_EQ(physical->lines[0]->text(), "Stamina: 42");
    EXPECT_EQ(physical->lines[3]->text(), "Defense: 0");

    auto skills = profile::DetailedFightingSkills::New(
        gg, {{"fightingSkills", {{"self", {{"Karate", 30}}}, {"apprentice", {{"Karate", 4}}}}}});
    EXPECT_EQ(skills->lines[4]->text(), "Karate: 30 + 4");
    EXPECT_EQ(skills->lines[0]->text(), "Boxing: 0 + 0");

    EXPECT_EQ(profile::winlose::New(gg, {{"winlose", json::object()}}), nullptr);
    const json record = {
        {"physicalData", json::object()},
        {"winlose", {{"LG", {{"win", 2}}}, {"SF", {{"win", 5}, {"lose", 3}}}, {"SP", {{"win", 1}}}}}};
    // Street Fight comes first although LG sorts before SF in the record. The missing lose of LG
    // reads as 0, giving 2-0, and the SP entry adds no line.
    EXPECT_EQ(profile::winlose::lines(gg, record),
              (std::vector<std::string>{"Street Fight : 5-3", "Championship : 2-0"}));
    // The box depends on physicalData being there: without it New returned null above, and with it
    // an empty winlose shows None.
    ASSERT_TRUE(profile::winlose::New(gg, {{"physicalData", json::object()}, {"winlose", json::object()}}));
    EXPECT_TRUE(h.hasText("None"));
    auto plate = profile::name::New(gg, "Rocky");
    EXPECT_TRUE(h.hasText("Rocky"));
    EXPECT_GT(plate->numChildren(), 1u);
}

} // namespace
