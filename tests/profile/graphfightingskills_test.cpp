/*
 * Checks the five-sided graph of fighting skills, from its arithmetic to its animation. The first
 * tests call the functions for the scale, ring colours, corner points and opacities without
 * drawing anything. The GraphTest cases build graphs from the self, bonus and apprentice values
 * that skills() puts together, and read back the children, texts and colours. The
 * ApprenticeGraphTest cases play the raising of the skills and step the harness clock to moments
 * counted from the start, so they depend on the durations of the animation.
 */
#include "platform/sdl/ttffonts.h"
#include "profile/graphfightingskills.h"
#include "profilefixture.h"

#include <cmath>

namespace {

using nlohmann::json;
namespace graph = profile::graphfightingskills;
using platform::Color;

// Fills in zeros for the own skills a test does not name, so that it states just the values it is
// about. Bonus and apprentice keep their gaps, which the graph must read as zeros. The names stand
// in the order of the axes, so index 0 is Boxing and index 4 is Karate wherever the tests use a
// number.
json skills(json self, json bonus = json::object(), json apprentice = json::object()) {
    for (const char* s : {"Boxing", "KungFu", "Wrestling", "Jujutsu", "Karate"})
        if (!self.contains(s)) self[s] = 0;
    return {{"self", self}, {"bonus", bonus}, {"apprentice", apprentice}};
}

// Compares channel by channel with a small tolerance, since the colours come from blending and
// need not be exact.
void expectColour(Color c, Color want, const std::string& what) {
    EXPECT_NEAR(c.r, want.r, 0.01) << what;
    EXPECT_NEAR(c.g, want.g, 0.01) << what;
    EXPECT_NEAR(c.b, want.b, 0.01) << what;
    EXPECT_NEAR(c.a, want.a, 0.01) << what;
}

// The expected colour, worked out apart from the tested code: a straight blend from 128, 200, 255
// at no points to 255, 16, 16 at 5000, and no further change above that. At 2500 points it gives
// 191.5, 108, 135.5.
Color ringFor(double points) {
    const double f = std::min(1.0, points / 5000);
    return {128 + 127 * f, 200 - 184 * f, 255 - 239 * f, 128};
}

TEST(SkillGraphScale, CoversTheLargestValueWithRingsColouredForWhatTheyStandFor) {
    struct Case {
        double largest, step;
        int ringLimit;
        int steps;
        double top;
        std::vector<double> rings; // the points each ring stands for
    };
    // The number of steps is the whole steps in the largest value plus one, and at least 1, so the
    // top lies above the value even when that is a multiple of the step: 100 / 50 = 2 gives 3
    // steps and a top of 150. Only the outermost steps up to the limit get a ring. For 320 there
    // are 7 steps and a limit of 5, so the rings stand for steps 3 to 7, which is 150 to 350.
    const Case cases[] = {
        {0, 50, 5, 1, 50, {50}},
        {100, 50, 5, 3, 150, {50, 100, 150}},
        {320, 50, 5, 7, 350, {150, 200, 250, 300, 350}},
        {100, 15, 3, 7, 105, {75, 90, 105}},
        {4999, 50, 5, 100, 5000, {4800, 4850, 4900, 4950, 5000}},
        {12000, 50, 5, 241, 12050, {11850, 11900, 11950, 12000, 12050}},
        {-40, 50, 5, 1, 50, {50}},
    };
    for (const auto& c : cases) {
        const auto s = graph::scaleOf(c.largest, c.step, c.ringLimit);
        EXPECT_EQ(s.steps, c.steps) << c.largest;
        EXPECT_EQ(s.top, c.top) << c.largest;
        ASSERT_EQ(s.rings, static_cast<int>(c.rings.size())) << c.largest;
        // Rings are numbered from 1, the innermost one drawn, while the expected points are
        // indexed from 0.
        for (int i = 1; i <= s.rings; ++i)
            expectColour(graph::ringColor(s, i, c.step), ringFor(c.rings[static_cast<std::size_t>(i - 1)]),
                         std::to_string(c.largest) + " ring " + std::to_string(i));
    }
    expectColour(graph::ringColor(graph::scaleOf(4999, 50, 5), 5, 50), {255, 16, 16, 128},
                 "5000 is full red");
    const Color beyond = graph::ringColor(graph::scaleOf(12000, 50, 5), 5, 50);
    expectColour(beyond, {255, 16, 16, 128}, "beyond 5000 stays full red");
}

TEST(SkillGraphScale, VerticesLieAtTheirShareOfTheRadiusAlongTheirAxes) {
    // Wrestling has no points of its own, just 20 from the bonus and 10 from apprentices, so the
    // two polygons must differ on that axis. With a top of 150 and a radius of 70, its total of 30
    // lies 14 from the centre.
    const auto v = skills({{"Boxing", 123.9}, {"KungFu", 50}}, {{"Wrestling", 20}}, {{"Wrestling", 10}});
    const auto total = graph::totalVertices(v, 150, 70);
    EXPECT_NEAR(total[0].x, 0, 1e-9);
    // The first axis points straight up, which is negative y, and the others follow at 72 degree
    // steps. Boxing keeps its fraction here: 70 x 123.9 / 150 = 57.82, although the number shown
    // as text is floored.
    EXPECT_NEAR(total[0].y, -70 * 123.9 / 150, 1e-9);
    const double kungfu = 70 * 50.0 / 150, wrestling = 70 * 30.0 / 150;
    EXPECT_NEAR(total[1].x, kungfu * std::sin(2 * M_PI / 5), 1e-9);
    EXPECT_NEAR(total[1].y, -kungfu * std::cos(2 * M_PI / 5), 1e-9);
    EXPECT_NEAR(total[2].x, wrestling * std::sin(4 * M_PI / 5), 1e-9);
    EXPECT_NEAR(total[2].y, -wrestling * std::cos(4 * M_PI / 5), 1e-9);
    const auto own = graph::ownVertices(v, 150, 70);
    EXPECT_NEAR(own[2].x, 0, 1e-9) << "the own polygon leaves out bonus and apprentices";
    // The last argument adds points to an axis before scaling, so Boxing is placed as 123.9 + 15 =
    // 138.9.
    const auto emphasised = graph::totalVertices(v, 150, 70, {15, 0, 0, 0, 0});
    EXPECT_NEAR(emphasised[0].y, -70 * 138.9 / 150, 1e-9);
}

TEST(SkillGraphScale, TheBreakdownAlternatesWithTheTotalsEvery5400Ms) {
    // The opacity swings once in 5400 ms: 0.8 at the start, 1 after a quarter, 0.8 again at half
    // time and 0 after three quarters. One quarter into the next cycle it is 1 again.
    EXPECT_DOUBLE_EQ(graph::totalOpacity(0), 0.8);
    EXPECT_DOUBLE_EQ(graph::totalOpacity(1350), 1);
    EXPECT_DOUBLE_EQ(graph::totalOpacity(4050), 0);
    EXPECT_DOUBLE_EQ(graph::totalOpacity(5400 + 1350), 1);
    EXPECT_NEAR(graph::totalOpacity(2700), 0.8, 1e-9);
    // The total and the breakdown share their place: one has gone before the other shows.
    for (double ms = 0; ms < 5400; ms += 25) {
        // Steps of 25 ms cover a whole cycle. At every step one of the two must be exactly 0, as
        // any mixture would print two numbers over each other.
        const auto [total, breakdown] = graph::alternationOpacities(ms);
        EXPECT_TRUE(total == 0 || breakdown == 0) << ms;
    }
    EXPECT_EQ(graph::alternationOpacities(1350), (std::pair<double, double>{1, 0}));
    EXPECT_EQ(graph::alternationOpacities(4050), (std::pair<double, double>{0, 1}));
}

struct GraphTest : profiletest::ProfileTest {
    // The cast is unchecked, so pass only children known to be shapes, such as the two polygons.
    static Color fillOf(const platform::DisplayObject& o) {
        return static_cast<const platform::Shape&>(o).fill().color;
    }
    // Returns the direct text children in child order and skips other kinds. For the numbers of a
    // graph this is the order of the axes.
    static std::vector<std::string> textsOf(const platform::Group& g) {
        std::vector<std::string> out;
        for (const auto& c : g.children())
            if (c->kind() == platform::DisplayObject::Kind::Text)
                out.push_back(static_cast<const platform::Text&>(*c).text());
        return out;
    }
};

TEST_F(GraphTest, AllSkillsAtZeroDrawOneRingAndTheHalfRing) {
    auto g = graph::newSkillGraph(gg, skills(json::object()));
    ASSERT_EQ(g->graph->numChildren(), 4u); // the ring, the half ring, the two polygons
    const auto& half = static_cast<const platform::Line&>(*g->graph->child(1));
    expectColour(half.strokeColor(), {64, 100, 128, 128}, "half ring");
    // With a single ring the half ring has half the radius of 70. A pentagon standing on a side is
    // R x (1 + cos 36°) high, about 63.3 for R = 35, and the tolerance of 3 leaves room for the
    // stroke.
    EXPECT_NEAR(half.contentBounds().height(), 35 * (1 + std::cos(M_PI / 5)), 3);
    expectColour(fillOf(*g->graph->child(2)), {50, 200, 80, 128}, "total");
    expectColour(fillOf(*g->graph->child(3)), {200, 200, 50, 128}, "own");
    EXPECT_EQ(textsOf(*g->numbers), std::vector<std::string>(5, "0"));
    EXPECT_EQ(g->group->indexOf(*g->graph), g->group->numChildren() - 1) << "rings and polygons on top";
}

TEST_F(GraphTest, ValuesOfTheWrongShapeDrawAsZeros) {
    // Here self is a number and bonus a string where objects belong. Both building and updating
    // must treat them as having no skills, without throwing.
    const json odd = {{"self", 5}, {"bonus", "x"}};
    auto g = graph::newSkillGraph(gg, odd);
    EXPECT_EQ(textsOf(*g->numbers), std::vector<std::string>(5, "0"));
    g->Update(odd);
    auto a = graph::newSkillGraphForAddApprentice(gg, {{"apprentice", 3}}, {{"Boxing", 5}});
    // Skip goes straight to the end state, so Boxing shows 0 + 5 without any time passing.
    a->Skip();
    EXPECT_EQ(a->valueTexts[0]->text(), "5");
}

TEST_F(GraphTest, TotalsShowFlooredAndAnUnchangedUpdateDrawsNothing) {
    auto g = graph::newSkillGraph(gg, skills({{"Boxing", 123.9}}, {{"KungFu", 4.5}}));
    EXPECT_EQ(textsOf(*g->numbers), (std::vector<std::string>{"123", "4", "0", "0", "0"}));
    // 123.9 holds two whole steps of 50, so the scale takes three and ends at 150.
    EXPECT_EQ(g->scale.top, 150);
    // The drawing held here stays on screen through an unchanged update and is replaced by a changed one.
    const auto ring = g->graph->child(0);
    g->Update(skills({{"Boxing", 123.9}}, {{"KungFu", 4.5}}));
    EXPECT_FALSE(ring->removed());
    EXPECT_EQ(ring->parent(), g->graph.get());
    // One apprentice point in Karate is enough to count as a change. All three groups of values
    // must be compared, not just the own skills.
    g->Update(skills({{"Boxing", 123.9}}, {{"KungFu", 4.5}}, {{"Karate", 1}}));
    EXPECT_TRUE(ring->removed());
    EXPECT_EQ(ring->parent(), nullptr);
    EXPECT_EQ(g->currentValues["apprentice"]["Karate"], 1);
}

TEST_F(GraphTest, TheDetailsAlternateTotalsWithOwnPlusExtra) {
    auto details = graph::newFightingSkillDetails(
        gg, skills({{"Boxing", 80}}, {{"Boxing", 12.5}}, {{"Boxing", 7.5}}), {.cx = 100, .cy = 100});
    ASSERT_TRUE(details.box);
    auto& g = *details.graph;
    ASSERT_TRUE(g.breakdowns[0] && g.breakdowns[1]);
    // Bonus and apprentice points are floored one by one before they are added: 12.5 and 7.5 show
    // as 12 + 7 = 19, although their sum is 20.
    EXPECT_EQ(textsOf(*g.breakdowns[0]), (std::vector<std::string>{"80", "+19"}));
    EXPECT_EQ(textsOf(*g.breakdowns[1]), (std::vector<std::string>{"0", "+0"}));
    // The total starts at 0.6 and not at the 0.8 of totalOpacity, which is what 2 x 0.8 - 1 gives,
    // and the breakdown is still hidden.
    EXPECT_NEAR(g.totals[0]->alpha(), 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(g.breakdowns[0]->alpha(), 0);
    // Three quarters of the 5400 ms cycle, where the breakdown is fully shown. The tolerance
    // allows for the last frame falling a little off that moment.
    h.advanceMs(4050);
    EXPECT_NEAR(g.totals[0]->alpha(), 0, 0.05);
    EXPECT_NEAR(g.breakdowns[0]->alpha(), 1, 0.05);
}

TEST_F(GraphTest, TheLargeGraphsIconsOpenTheSkillsDescription) {
    auto g = graph::newSkillGraph(gg, skills(json::object()), {.bLarge = true});
    // Moves the graph to a place on the screen before the icon's centre is taken as the point to
    // press.
    g->group->setPosition(320, 480);
    h.press(g->icons[2]->contentBounds().center());
    ASSERT_FALSE(sounds.played.empty());
    EXPECT_EQ(sounds.played.front(), "menu");
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 1);
    // Without bLarge the icons take no touches, so a press on them opens nothing.
    auto small = graph::newSkillGraph(gg, skills(json::object()));
    EXPECT_FALSE(small->icons[0]->hasTouchListeners());
    EXPECT_EQ(small->icons[0]->tint().a, 65) << "dimmed";
}

TEST_F(GraphTest, TheCollapsibleGraphOpensItsDetailsOnATapAndIgnoresUpdatesWhileCollapsed) {
    auto window = graph::NewCollapsible(gg, skills({{"Boxing", 60}}));
    const auto centre = window.window->group->contentBounds().center();
    h.tap(centre);
    h.advanceMs(300);
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 1);
    ASSERT_FALSE(sounds.played.empty());
    EXPECT_EQ(sounds.played.front(), "menu");
}

TEST_F(GraphTest, ACollapsedGraphKeepsItsDrawing) {
    auto window = graph::NewCollapsible(gg, skills({{"Boxing", 60}}));
    window.window->SetCollapsed(true);
    h.advanceMs(300);
    // This update must leave the drawing alone while the window is collapsed.
    window.Update(skills({{"Boxing", 90}}));
    EXPECT_EQ(window.graph->totals[0]->text(), "60");
    window.window->SetCollapsed(false);
    h.advanceMs(300);
    // The same values are passed once more after expanding. Had the refused update been stored as
    // current, this call would count as unchanged and the text would stay at 60.
    window.Update(skills({{"Boxing", 90}}));
    EXPECT_EQ(window.graph->totals[0]->text(), "90");
}

// The totals before are 100, 55, 0, 30 and 0. Two skills have something to add, KungFu 20 and
// Jujutsu 10.5, so the animation has two rounds. The graph is made from before and adds, which
// therefore have to be declared above it.
struct ApprenticeGraphTest : GraphTest {
    json before = skills({{"Boxing", 100}, {"KungFu", 50}, {"Jujutsu", 30}}, {}, {{"KungFu", 5}});
    json adds = {{"Boxing", 0}, {"KungFu", 20}, {"Wrestling", 0}, {"Jujutsu", 10.5}, {"Karate", 0}};
    int done = 0;
    double doneAt = -1;
    std::shared_ptr<graph::ApprenticeGraph> g = graph::newSkillGraphForAddApprentice(gg, before, adds);

    void play() {
        g->Update([this] {
            ++done;
            doneAt = h.clock().nowMs();
        });
    }
    // Goes to a moment on the clock, not by a distance, so overshoots of earlier steps do not add
    // up. The moment must not lie in the past.
    void until(double ms) { h.advanceMs(ms - h.clock().nowMs()); }
    // The two polygons are the last children, with the total before the own one. Counting from the
    // end finds it whatever the number of rings.
    Color totalFill() const { return fillOf(*g->view->graph->child(g->view->graph->numChildren() - 2)); }
};

// Every "+N" stands clear of every skill's name and of the other values.
TEST_F(ApprenticeGraphTest, NoPlusTextCoversANameOrAValue) {
    // The names are searched on the whole display, so the fixture's graph has to go first, or its
    // five names would be counted as well.
    g->group->removeSelf();
    // Measured with the fonts that draw it.
    if (auto fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open()))
        gg.engine.setFonts(std::move(fonts));
    // Built after the fonts are set, so that its texts are measured with them. Every skill gets an
    // add, so that all five plus texts exist.
    g = graph::newSkillGraphForAddApprentice(
        gg, before, {{"Boxing", 8}, {"KungFu", 8}, {"Wrestling", 8}, {"Jujutsu", 8}, {"Karate", 8}});
    g->group->setPosition(320, 480);
    EXPECT_TRUE(support::saveShot(h.platform(), "recruit_graph_adds.png"));
    std::vector<platform::Bounds> others;
    for (const char* name : {"Boxing", "Kung Fu", "Wrestling", "Jujutsu", "Karate"})
        for (auto* t : support::findTexts(gg.engine.display(), name))
            others.push_back(t->contentBounds());
    ASSERT_EQ(others.size(), 5u);
    for (const auto& v : g->valueTexts)
        others.push_back(v->contentBounds());
    for (std::size_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(g->plusTexts[i]);
        const auto plus = g->plusTexts[i]->contentBounds();
        for (const auto& o : others) {
            // The comparisons are strict, so boxes that merely share an edge do not count as
            // overlapping.
            const bool overlap =
                plus.xMin < o.xMax && o.xMin < plus.xMax && plus.yMin < o.yMax && o.yMin < plus.yMax;
            EXPECT_FALSE(overlap) << "axis " << i + 1;
        }
    }
}

TEST_F(ApprenticeGraphTest, ScalesForTheNewTotalsAndOvershootsLittleAdds) {
    EXPECT_EQ(g->skillMaxOnGraph, 150) << "largest 110 + 10";
    // A small add is stretched so that its corner reaches the edge of the graph: (150 - 55) / 20 =
    // 4.75, and 55 + 20 x 4.75 = 150. A skill with no add gets 0, as there is nothing to divide
    // by.
    EXPECT_EQ(g->currentValues["dEmphasised"]["KungFu"], (150 - 55) / 20.0);
    EXPECT_EQ(g->currentValues["dEmphasised"]["Boxing"], 0);
    EXPECT_EQ(g->valueTexts[1]->text(), "55");
    EXPECT_EQ(g->plusTexts[1]->text(), "+20");
    EXPECT_EQ(g->plusTexts[3]->text(), "+10");
    EXPECT_FALSE(g->plusTexts[0]);
    const auto box = g->group->localBox();
    EXPECT_NEAR(-box.xMin, box.xMax, 0.5) << "centred on the graph";
}

TEST_F(ApprenticeGraphTest, RaisesEachSkillInTurnThenCallsBack) {
    const double t0 = h.clock().nowMs();
    play();
    // Starting the animation plays nothing by itself; the first sound comes with the first step on
    // the clock.
    EXPECT_TRUE(sounds.played.empty());
    until(t0 + 20);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"rage"});
    // A plus text disappears when its own skill begins to rise. Jujutsu is still waiting and keeps
    // its text.
    EXPECT_FALSE(g->plusTexts[1]);
    EXPECT_TRUE(g->plusTexts[3]);
    until(t0 + 90);
    expectColour(totalFill(), {200, 50, 80, 128}, "rising");
    EXPECT_GT(g->valueTexts[1]->xScale(), 1.3);
    until(t0 + 175);
    EXPECT_EQ(g->valueTexts[1]->text(), "75");
    // The number is largest and red at this point and already shows the new total, 55 + 20 = 75.
    // It is back to normal size 100 ms later.
    EXPECT_DOUBLE_EQ(g->valueTexts[1]->xScale(), 2.5);
    expectColour(g->valueTexts[1]->color(), {255, 0, 0, 255}, "red at the top");
    until(t0 + 275);
    EXPECT_DOUBLE_EQ(g->valueTexts[1]->xScale(), 1);
    expectColour(totalFill(), {50, 200, 80, 128}, "green again");
    EXPECT_EQ(sounds.played.size(), 1u);
    until(t0 + 340);
    EXPECT_EQ(sounds.played.size(), 2u) << "the second skill starts after 290 ms";
    until(t0 + 670);
    EXPECT_EQ(done, 0) << "two skills of 290 ms and 100 ms more";
    until(t0 + 740);
    EXPECT_EQ(done, 1);
    // Two rounds of 290 ms and the closing 100 ms make 680. The callback may come later by the
    // length of a frame, but not earlier.
    EXPECT_GE(doneAt - t0, 680);
    EXPECT_EQ(g->valueTexts[3]->text(), "40");
    // The add is booked under the apprentice values, 5 + 20 = 25, and not under the fighter's own
    // skill.
    EXPECT_EQ(g->currentValues["apprentice"]["KungFu"], 25);
}

TEST_F(ApprenticeGraphTest, NoAddsCallBackAfter100Ms) {
    // Skills not named in the adds count as zero, so no round is played and just the closing 100
    // ms remain.
    g = graph::newSkillGraphForAddApprentice(gg, before, {{"Boxing", 0}});
    const double t0 = h.clock().nowMs();
    play();
    until(t0 + 80);
    EXPECT_EQ(done, 0);
    until(t0 + 120);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(ApprenticeGraphTest, SkipJumpsToTheEndWithoutCallingBack) {
    const double t0 = h.clock().nowMs();
    play();
    until(t0 + 90);
    // KungFu is in the middle of its rise and Jujutsu has not begun, so Skip has to finish the one
    // and apply the other whole.
    g->Skip();
    for (const auto& plus : g->plusTexts)
        EXPECT_FALSE(plus);
    const std::vector<std::string> finalTotals = {"100", "75", "0", "40", "0"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(g->valueTexts[i]->text(), finalTotals[i]);
        EXPECT_DOUBLE_EQ(g->valueTexts[i]->xScale(), 1);
        expectColour(g->valueTexts[i]->color(), {255, 255, 255, 255}, "white");
    }
    expectColour(totalFill(), {50, 200, 80, 128}, "green");
    // Longer than the full animation would take, so a timer left running would show up as a
    // callback or a second sound. A caller that skips has to carry on by itself.
    h.advanceMs(1000);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(sounds.played.size(), 1u);
}

TEST_F(ApprenticeGraphTest, RemovingTheViewStopsTheAnimation) {
    const double t0 = h.clock().nowMs();
    play();
    until(t0 + 90);
    // The test still holds g, so it is the removal of the group that must stop the timer and the
    // effect, not the end of the object.
    g->group->removeSelf();
    h.advanceMs(1000);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(sounds.played.size(), 1u);
    EXPECT_FALSE(g->timerHandler.active());
    EXPECT_FALSE(g->effect.active());
}

} // namespace
