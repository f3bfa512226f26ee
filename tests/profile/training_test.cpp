/*
 * Checks how training values become bar widths, a shared scale and drawn bars, first through the
 * plain functions and then through a live box, window and single bar. trainingView builds the JSON
 * the drawing tests feed in; its largest limit, 320, puts their bars on a scale of 400. Those
 * tests keep hold of one object and look at what it kept, redrew or stopped after an update or a
 * removal, so the order of steps within a test matters.
 */
#include "profile/stats.h"
#include "profile/training.h"
#include "profilefixture.h"

namespace {

using nlohmann::json;
using profile::BarInputs;
using profile::BarWidths;

TEST(ValueBarWidths, FollowTheValueTheTrainingAndTheLimit) {
    struct Case {
        const char* what;
        BarInputs in;
        double width, scale;
        // Pixels as current, rate, animated, limit. Where a value trains, animated is current plus
        // rate, and the strip keeps at least one pixel: at the limit the 98 pixels split into 97 +
        // 1, and falling from nothing still shows 1.
        BarWidths widths;
    };
    // A width is value * width / scale: 100 on 400 over 195 pixels is 48.75, expected as 49. The
    // strip follows the remaining rate, not the whole one: 30 gives 14.6, so 15. It is cut at the
    // limit when rising (110 - 100 leaves 10, so 5 pixels) and at the floor when falling (50 - 40
    // leaves 10, again 5).
    const Case cases[] = {
        {"no training", {.current = 100, .limit = 200}, 195, 400, {49, 0, 0, 49}},
        {"rising below the limit", {100, 200, 50, 30, {}}, 195, 400, {49, 15, 64, 34}},
        {"rising beyond the limit is held at it", {100, 110, 50, 30, {}}, 195, 400, {49, 5, 54, 0}},
        {"rising at the limit", {200, 200, 50, 30, {}}, 195, 400, {97, 1, 98, 0}},
        {"falling takes the end of the value", {100, 200, -50, -30, 70}, 195, 400, {34, 15, 49, 49}},
        {"falling bounded by its floor", {50, 200, -50, -30, 40}, 195, 400, {20, 5, 25, 73}},
        {"falling from nothing", {0, 200, -50, -30, 0}, 195, 400, {0, 1, 1, 96}},
        {"the opponent card's values", {300, 300, 0, 0, {}}, 195, 400, {147, 0, 0, 0}},
        {"a scale of nothing fills nothing", {100, 200, 50, 30, {}}, 195, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto w = profile::barWidths(c.in, c.width, c.scale);
        EXPECT_EQ(w.current, c.widths.current) << c.what;
        EXPECT_EQ(w.rate, c.widths.rate) << c.what;
        EXPECT_EQ(w.animated, c.widths.animated) << c.what;
        EXPECT_EQ(w.limit, c.widths.limit) << c.what;
    }
}

TEST(ValueBarWidths, ReadTheTrainingViewOfAValue) {
    const json values = {{"current", {{"self", {{"Stamina", 80}}}}},
                         {"limit", {{"self", {{"Stamina", 120}}}}},
                         {"trainingRate", {{"Stamina", -10}}},
                         {"remainingRate", {{"Stamina", -4}}},
                         {"min", {{"Stamina", 78}}}};
    const auto in = BarInputs::of(values, "Stamina");
    EXPECT_EQ(in.current, 80);
    EXPECT_EQ(in.limit, 120);
    EXPECT_EQ(in.trainingRate, -10);
    EXPECT_EQ(in.remainingRate, -4);
    EXPECT_EQ(in.min, 78);
    // A name missing from the view reads as 0 and leaves the floor unset, which is different from
    // a floor of 0.
    const auto other = BarInputs::of(values, "Defense");
    EXPECT_EQ(other.current, 0);
    EXPECT_FALSE(other.min);
}

// A limit that equals a step stays on it, so 400 gives 400 while 401 already needs 800. A limit
// past the steps, such as 7300, is its own scale.
TEST(StatsScale, StepsUpToTheLargestLimit) {
    for (auto [limit, scale] : std::initializer_list<std::pair<double, double>>{{0, 200},
                                                                                {150, 200},
                                                                                {320, 400},
                                                                                {400, 400},
                                                                                {401, 800},
                                                                                {1500, 1500},
                                                                                {5000, 5000},
                                                                                {7300, 7300}})
        EXPECT_EQ(profile::statsScale(limit), scale) << limit;
}

json trainingView(double stamina, double rate = 0, double remaining = 0) {
    json v = {{"current", {{"self", json::object()}}},
              {"limit", {{"self", json::object()}}},
              {"trainingRate", json::object()},
              {"remainingRate", json::object()},
              {"min", json::object()}};
    const std::pair<const char*, double> limits[] = {
        {"Stamina", 150}, {"Standing Strength", 320}, {"Ground Strength", 90}, {"Defense", 40}};
    // Standing Strength therefore starts at 320 / 2 = 160, the number the box test reads back. The
    // floors of 0 leave room for a falling strip.
    for (const auto& [name, limit] : limits) {
        v["current"]["self"][name] = limit / 2;
        v["limit"]["self"][name] = limit;
        v["min"][name] = 0;
    }
    // Set after the loop, which also writes Stamina (150 / 2) and would otherwise overwrite the
    // argument.
    v["current"]["self"]["Stamina"] = stamina;
    v["trainingRate"]["Stamina"] = rate;
    v["remainingRate"]["Stamina"] = remaining;
    return v;
}

struct StatsTest : profiletest::ProfileTest {
    json gym = {{"max", {{"Stamina", 1}, {"Standing Strength", 1}, {"Ground Strength", 1}, {"Defense", 1}}}};
};

TEST_F(StatsTest, TheBoxDrawsEveryValueOnOneScaleAndRedrawsOnlyWhatChanged) {
    auto box = profile::StatsBox::New(gg, gym);
    box->Update(trainingView(75));
    // The reference is used across later updates, so the box has to keep its bar objects and
    // change them in place.
    auto& stamina = *box->bars.at("Stamina");
    EXPECT_EQ(stamina.potential, 400) << "limits 150, 320, 90 and 40";
    EXPECT_EQ(stamina.pixelCurrent, 37);
    EXPECT_EQ(box->textNumber.at("Stamina").text->text(), "75");
    EXPECT_EQ(box->textNumber.at("Standing Strength").text->text(), "160");
    // Holding the drawn bar lets the test compare identity: a redraw with equal widths would still
    // show up as another object.
    const auto drawn = stamina.currentBar;
    box->Update(trainingView(75));
    EXPECT_EQ(stamina.currentBar, drawn) << "the same values draw nothing";
    EXPECT_FALSE(drawn->removed());
    EXPECT_FALSE(stamina.animatedBar);

    box->Update(trainingView(75, 10, 6));
    ASSERT_TRUE(stamina.animatedBar);
    EXPECT_EQ(stamina.pixelRate, 3);
    EXPECT_GT(stamina.animatedBar->xScale(), 0) << "rising arrows run right";
    const int frame = stamina.arrowFrame();
    h.frames(3);
    // The strip moves one step per frame through 1 to 16 and wraps: from 15, three frames lead to
    // (14 + 3) % 16 + 1 = 2.
    EXPECT_EQ(stamina.arrowFrame(), (frame - 1 + 3) % 16 + 1);
    box->Update(trainingView(75, -10, -6));
    EXPECT_LT(stamina.animatedBar->xScale(), 0) << "falling arrows are mirrored";
    // Four steps share one picture column, counted backwards when falling: steps 1 to 4 show
    // column 15, steps 13 to 16 column 12.
    EXPECT_EQ(stamina.animatedBar->region()->u, 15 - (stamina.arrowFrame() - 1) / 4);
}

TEST_F(StatsTest, AValueAboveTheScaleWidensItForTheBarsBelow) {
    auto box = profile::StatsBox::New(gg, gym);
    auto v = trainingView(75);
    // Only the current value goes past the scale; the limit stays 320, so the scale starts at 400.
    // The bar with the 1000 is itself still drawn on 400, and the wider scale reaches the one
    // after it.
    v["current"]["self"]["Standing Strength"] = 1000;
    box->Update(v);
    EXPECT_EQ(box->bars.at("Stamina")->potential, 400);
    EXPECT_EQ(box->bars.at("Standing Strength")->potential, 400);
    EXPECT_EQ(box->bars.at("Ground Strength")->potential, 1000);
}

TEST_F(StatsTest, TheWindowTakesUpdatesOnlyWhileOpenAndATapGoesToTheCaller) {
    int pressed = 0;
    auto window = profile::newStatsWindow(gg, gym, [&] { ++pressed; });
    window.Update(trainingView(75));
    EXPECT_EQ(window.graph->textNumber.at("Stamina").text->text(), "75");
    const auto centre = window.graph->group->contentBounds().center();
    h.tap(centre);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(window.window->IsCollapsed());
    // A press held for 800 ms folds the window, where the short tap above only ran the callback.
    h.press(centre);
    h.advanceMs(800);
    h.release(centre);
    h.advanceMs(300);
    ASSERT_TRUE(window.window->IsCollapsed());
    window.Update(trainingView(90));
    EXPECT_EQ(window.graph->textNumber.at("Stamina").text->text(), "75");
}

TEST_F(StatsTest, TheArrowStripStopsWithItsBar) {
    auto bar = profile::ValueBar::New(gg, "Stamina", 195, 25);
    bar->update(trainingView(75, 10, 6), 400, 1);
    ASSERT_TRUE(bar->animatedBar);
    const int frame = bar->arrowFrame();
    // The test still owns the bar, so its step can be read after the view is gone. A listener left
    // running would have moved it by two.
    bar->group->removeSelf();
    h.frames(2);
    EXPECT_EQ(bar->arrowFrame(), frame) << "no frame listener outlives the view";
}

} // namespace
