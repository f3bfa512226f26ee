#include "tutorialfixture.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

namespace {

using platform::Point;
using tutorialtest::firsttime;
using tutorialtest::json;
using tutorialtest::test;
using tutorialtest::TutorialTest;

// Builds one step. A null argument leaves its key out, which differs from an empty value: row("x")
// has no condition and holds, while row("x", json::array()) has an empty list of groups and does
// not.
json row(const char* id, json condition = nullptr, const char* message = nullptr,
         const char* next = nullptr) {
    json r = {{"ID", id}};
    if (!condition.is_null()) r["condition"] = std::move(condition);
    if (message) r["message"] = message;
    if (next) r["action"] = {{"command", "test"}, {"operand", next}};
    return r;
}

// One group with one test: the step holds until it has fired. The outer array is the list of
// alternatives, the inner one the tests that must hold together.
json once() {
    return json::array({json::array({firsttime()})});
}

// Follows one step through its whole life: shown, logged, closed, asked again, saved, loaded by a
// second make(), reset, and finally loaded from the older file.
TEST_F(TutorialTest, AFirstTimeStepShowsItsMessageOnceAndStaysFiredAcrossAReload) {
    rows = {row("1stFight", once(), "1stFight"), row("quiet", once())};
    auto& t = make();
    int continued = 0;
    EXPECT_TRUE(t.is("1stFight", [&] { ++continued; }));
    settle();
    EXPECT_TRUE(h.hasText("practice")) << "the localised text of the message key";
    EXPECT_EQ(continued, 0) << "the continuation waits for the player";
    // An ASSERT, because the next lines index the first record.
    ASSERT_EQ(records.of("tutorial").size(), 1u);
    EXPECT_EQ(records.of("tutorial")[0].fields, (json{{"varchar:tut_id", "1stFight"}}));
    EXPECT_TRUE(records.of("tutorial")[0].withScene);
    closeMessage();
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(t.currentDialog());
    EXPECT_FALSE(t.is("1stFight", [&] { ++continued; }));
    EXPECT_EQ(continued, 1);
    // The file names the fired step alone: "quiet" was never fired and has no entry, which is why
    // it still holds after the reload.
    EXPECT_EQ(gg.json.load(stateFile()), (json{{"1stFight", {{"firsttime", false}}}}));

    // The next start of the app.
    auto& again = make();
    EXPECT_FALSE(again.isPositive("1stFight"));
    EXPECT_TRUE(again.isPositive("quiet"));
    again.reset("1stFight");
    EXPECT_TRUE(again.isPositive("1stFight"));

    // Without a file of its own the user's progress comes from the older shared file.
    ASSERT_TRUE(h.files().remove(stateFile(), platform::BaseDirectory::Documents));
    // "gone" has no row of its own, so its saved entry must not bring a step into being.
    // "1stFight" has no entry here and therefore counts as not yet fired.
    ASSERT_TRUE(gg.json.save(tutorial::Tutorial::kOlderStateFile,
                             {{"quiet", {{"firsttime", false}}}, {"gone", {{"firsttime", false}}}}));
    auto& older = make();
    EXPECT_FALSE(older.isPositive("quiet"));
    EXPECT_TRUE(older.isPositive("1stFight"));
    EXPECT_FALSE(older.scripts().contains("gone"));
}

TEST_F(TutorialTest, AStepWithoutAMessageRunsItsContinuationAtOnceAndOnlyOnce) {
    // With a single row the array is spelled out: a brace list around one json value can be taken
    // as that value itself instead of an array of one.
    rows = json::array({row("1stHomeScreen", once())});
    auto& t = make();
    int ran = 0;
    // Starts as true so that the false checked below can come from nothing but the inner call.
    bool again = true;
    // A continuation that asks for its own step again does not fire it a second time.
    EXPECT_TRUE(t.is("1stHomeScreen", [&] {
        ++ran;
        again = t.is("1stHomeScreen", [&] { ++ran; });
    }));
    // Both lambdas raise the same counter, so 1 shows that the outer one ran and the inner one did
    // not. The step must be marked as fired before its continuation is called.
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(again);
    EXPECT_FALSE(t.currentDialog());
    EXPECT_TRUE(records.of("tutorial").empty()) << "only a shown message is logged";
}

TEST_F(TutorialTest, UnknownStepsAnswerFalseAndSayWhy) {
    rows = {row("known"), {{"message", "no id"}}};
    auto& t = make();
    bool ran = false;
    EXPECT_FALSE(t.is("1stNowhere", [&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(consoleHas("no tutorial ID 1stNowhere found"));
    EXPECT_FALSE(t.isPositive("1stNowhere"));
    EXPECT_EQ(t.scripts().size(), 1u) << "a row without an id is skipped";
}

TEST_F(TutorialTest, ConditionsReadThePlayerWithCaseFreeWordsAndExactIds) {
    player.level = 7;
    // Figures behind the cases below: the losses of SF and TN add up to 2 + 4 = 6, income is 300 -
    // 120 = 180, and TN has no "win" entry, so "tnwin" reads as 0. There is no guard figure at
    // all, and that reads as 0 too.
    player.stats = {{"NoCriticalInARow", 5},
                    {"income", 300},
                    {"expenditure", 120},
                    {"winlose", {{"SF", {{"win", 3}, {"lose", 2}}}, {"TN", {{"lose", 4}}}}}};
    player.apprentices = {.nMaxApprentices = 5, .nApprentices = 2, .nActiveApprentice = 1};
    player.gloves = 3;
    player.training.maxedOut = {{"Stamina", true}};
    // "shared" is a trophy here and a step in the rows below, with opposite answers: the trophy is
    // not received, the step holds. Comparing it with "false" therefore tells which of the two is
    // looked up first.
    player.trophies = {{"tro_01", {{"receivable", false}, {"received", true}}},
                       {"shared", {{"receivable", true}, {"received", false}}}};
    // One condition and the answer expected of it. The text serves as the id of the step and as
    // the failure message.
    struct Case {
        const char* what;
        json condition; // null: the row has none
        bool holds;
    };
    // Groups are alternatives and the tests inside a group must all hold. That explains the two
    // empty cases: no group at all gives nothing that could hold, while a group without tests has
    // nothing that fails. An operator that is not known does not block a step: "~" against level
    // 99 holds although the level is 7.
    const Case cases[] = {
        {"no condition", nullptr, true},
        {"an empty list of groups", json::array(), false},
        {"an empty group", json::array({json::array()}), true},
        {"a word in any case", json::array({json::array({test(">=", "Level", 7)})}), true},
        {"level below", json::array({json::array({test("<", "LEVEL", 7)})}), false},
        {"critical streak", json::array({json::array({test("=", "nocriticals", 5)})}), true},
        {"no guard figure: 0", json::array({json::array({test("=", "noguards", 0)})}), true},
        {"losses of every type", json::array({json::array({test("=", "lose", 6)})}), true},
        {"street wins", json::array({json::array({test("=", "SFwin", 3)})}), true},
        {"a type without wins", json::array({json::array({test("=", "tnwin", 0)})}), true},
        {"income less expenditure", json::array({json::array({test("=", "income", 180)})}), true},
        {"apprentices", json::array({json::array({test("=", "apprentice", 2)})}), true},
        {"active apprentices", json::array({json::array({test("=", "activeApprentice", 1)})}), true},
        {"gloves", json::array({json::array({test(">", "totalgloves", 2)})}), true},
        {"stamina at its ceiling", json::array({json::array({test("=", "staminamaxout", "true")})}), true},
        {"cleared is false", json::array({json::array({test("=", "cleared", "False")})}), true},
        {"a number against a truth value", json::array({json::array({test("=", 1, "true")})}), false},
        {"ordering a truth value", json::array({json::array({test(">", "true", 0)})}), false},
        {"a trophy received", json::array({json::array({test("=", "tro_01", "true")})}), true},
        {"a trophy id in another case", json::array({json::array({test("=", "TRO_01", "true")})}), false},
        {"a step that holds", json::array({json::array({test("=", "open", "true")})}), true},
        {"a step id in another case", json::array({json::array({test("=", "Open", "true")})}), false},
        {"a step that does not hold", json::array({json::array({test("=", "closed", "false")})}), true},
        {"trophy before step", json::array({json::array({test("=", "shared", "false")})}), true},
        {"an unknown operator", json::array({json::array({test("~", "level", 99)})}), true},
        {"AND within a group", json::array({json::array({test(">=", "level", 1), test(">=", "level", 99)})}),
         false},
        {"OR across groups",
         json::array({json::array({test(">=", "level", 99)}), json::array({test(">=", "level", 1)})}), true},
    };
    // Steps the cases refer to by id: "open" and "shared" have no condition and hold, "closed" has
    // an empty list of groups and does not.
    rows = {row("open"), row("closed", json::array()), row("shared")};
    // Each text becomes a row id, so the texts must differ from each other and from the three ids
    // above for every case to be judged on its own row.
    for (const auto& c : cases)
        rows.push_back(row(c.what, c.condition));
    auto& t = make();
    for (const auto& c : cases)
        EXPECT_EQ(t.isPositive(c.what), c.holds) << c.what;
}

// The second step compares the first with "cleared", which stands for false. While the first is
// unfired the test reads true != false and holds; once fired it reads false != false and fails.
TEST_F(TutorialTest, AStepThatAsksAfterAnotherHoldsExactlyWhileItDoes) {
    rows = {row("1stQuestAreaFinished", once()),
            row("1stTournamentNotFinished",
                json::array({json::array({test("!=", "1stQuestAreaFinished", "cleared")})}))};
    auto& t = make();
    EXPECT_TRUE(t.isPositive("1stTournamentNotFinished"));
    // Had the isPositive() calls before this one used up the step, is() would answer false here.
    EXPECT_TRUE(t.is("1stQuestAreaFinished"));
    EXPECT_FALSE(t.isPositive("1stTournamentNotFinished"));
}

TEST_F(TutorialTest, AnActionChainsTheNextMessageWithTheSameContinuation) {
    // "second" can fire once; "never" has an empty list of groups, so the action of "lone" leads
    // to a step that does not hold.
    rows = {row("first", once(), "1stFight", "second"), row("second", once(), "2ndFight"),
            row("lone", once(), "1stFight", "never"), row("never", json::array())};
    auto& t = make();
    std::vector<std::string> log;
    EXPECT_TRUE(t.is("first", [&] { log.push_back("continued"); }));
    const auto firstBox = t.currentDialog();
    closeMessage();
    EXPECT_TRUE(log.empty()) << "the chained message comes first";
    ASSERT_TRUE(t.currentDialog());
    EXPECT_NE(t.currentDialog(), firstBox);
    // The chained step counts as fired as soon as its message is up, before the player closes it.
    EXPECT_FALSE(t.isPositive("second"));
    closeMessage();
    EXPECT_EQ(log, (std::vector<std::string>{"continued"}));

    // A next step that does not hold: the continuation runs right after the first message.
    EXPECT_TRUE(t.is("lone", [&] { log.push_back("lone"); }));
    closeMessage();
    EXPECT_EQ(log, (std::vector<std::string>{"continued", "lone"}));
    EXPECT_FALSE(t.currentDialog());
}

// The way through is a, then b, then a again. The third stop is refused although a still holds, so
// two messages are closed and the continuation handed to a runs once.
TEST_F(TutorialTest, ActionsThatLeadBackStopAndTheContinuationRuns) {
    // Locks keep firing while they hold: two that name each other would show their messages for ever.
    rows = {row("a", nullptr, "1stFight", "b"), row("b", nullptr, "2ndFight", "a")};
    auto& t = make();
    int ran = 0;
    EXPECT_TRUE(t.is("a", [&] { ++ran; }));
    closeMessage();
    closeMessage();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(t.currentDialog());
    EXPECT_TRUE(consoleHas("lead back to a"));
    // The path starts and ends with the same id, so the step that closes the loop can be read from
    // it.
    EXPECT_EQ(t.findCycle(), (std::vector<std::string>{"a", "b", "a"}));
}

TEST_F(TutorialTest, AConditionThatLeadsBackToItselfDoesNotHoldAndIsReportedOnce) {
    // If a loop merely gave false as the value of "ping", then "caller", which asks for ping =
    // false, would hold. It must fail as well, so the loop has to fail the whole condition and not
    // just one operand.
    rows = {row("ping", json::array({json::array({test("=", "pong", "true")})})),
            row("pong", json::array({json::array({test("=", "ping", "false")})})),
            row("caller", json::array({json::array({test("=", "ping", "false")})}))};
    auto& t = make();
    // This report comes from make() itself, before any step is asked. The console is cleared
    // afterwards so that the count below covers the lines written when a condition is evaluated.
    EXPECT_TRUE(consoleHas("lead back to each other and do not hold: ping -> pong -> ping"));
    console.clear();
    EXPECT_FALSE(t.isPositive("ping"));
    EXPECT_FALSE(t.isPositive("ping"));
    EXPECT_FALSE(t.isPositive("caller")) << "a loop anywhere below gives false, whatever it compares with";
    // "ping" has been asked twice directly and once by way of "caller", yet the line may appear a
    // single time.
    EXPECT_EQ(std::count_if(console.begin(), console.end(),
                            [](const auto& l) { return l.find("condition of ping leads back") != l.npos; }),
              1);
    bool ran = false;
    EXPECT_FALSE(t.is("ping", [&] { ran = true; }));
    EXPECT_FALSE(ran);
}

// Three situations for the same call: no message open, a message open, and a message the player is
// already closing. The counter goes up by one in each, but only the second has to wait for the
// box.
TEST_F(TutorialTest, ForceCloseRunsOnClosedAtOnceWithoutAMessageAndDropsTheStepsContinuation) {
    rows = {row("1stFight", once(), "1stFight"), row("2ndFight", once(), "2ndFight")};
    auto& t = make();
    int closed = 0;
    // With nothing open the callback runs inside the call, so no settle() is needed before the
    // check.
    t.forceCloseDialogBox([&] { ++closed; });
    EXPECT_EQ(closed, 1);

    bool continued = false;
    ASSERT_TRUE(t.is("1stFight", [&] { continued = true; }));
    settle();
    t.forceCloseDialogBox([&] { ++closed; });
    EXPECT_EQ(closed, 1) << "after the closing zoom";
    settle();
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 0);
    EXPECT_FALSE(t.currentDialog());
    // Gives a continuation that was merely postponed time to show itself before its absence is
    // checked.
    h.advanceMs(1000);
    EXPECT_FALSE(continued);

    // The player has pressed OK and the box is still shrinking: nothing left to close.
    ASSERT_TRUE(t.is("2ndFight", [&] { continued = true; }));
    settle();
    // The tap starts the player's own close. There is no settle() after it, so the next call meets
    // a box that is already on its way out.
    h.tap(centre(*t.currentDialog()->getBottomButton(1)->group));
    t.forceCloseDialogBox([&] { ++closed; });
    // Checked before settle(): the callback does not wait for the shrinking box, unlike in the
    // second situation above.
    EXPECT_EQ(closed, 3);
    settle();
    EXPECT_TRUE(continued) << "the player's close runs the step's own continuation";
}

TEST_F(TutorialTest, ClosingAnOlderMessageKeepsTheNewerOneAsTheOpenMessage) {
    rows = {row("under", once(), "1stFight"), row("over", once(), "2ndFight")};
    auto& t = make();
    ASSERT_TRUE(t.is("under"));
    const auto under = t.currentDialog();
    ASSERT_TRUE(t.is("over"));
    const auto over = t.currentDialog();
    settle();
    // Closes the lower box directly while the newer one lies over it. If the end of any box
    // cleared the current message, "over" would be lost and the forced close below would leave it
    // on screen.
    under->closeSelf();
    settle();
    EXPECT_EQ(t.currentDialog(), over);
    bool closed = false;
    t.forceCloseDialogBox([&] { closed = true; });
    settle();
    EXPECT_TRUE(closed);
    // The count returns to 0 only if both boxes have been taken off it, the one closed directly
    // and the one closed by force.
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 0);
}

TEST_F(TutorialTest, AnArrowSitsOnItsObjectAndBobsTowardTheMiddleOfTheScreen) {
    auto& t = make();
    // A button to the lower right of the middle (320, 480), in a group that is moved.
    auto screen = d.newGroup();
    screen->setPosition(100, 200);
    // The corner (400, 500) plus the group's offset (100, 200) plus half the size (30, 20) gives
    // that centre. The moved group makes a mix-up of local and screen coordinates visible.
    auto button = d.newRect(screen.get(), 400, 500, 60, 40); // centre (530, 720) on screen
    // The tip on the button's edge toward the middle, where the line from its centre leaves it: its top edge
    // (20 up, 20 * 210 / 240 left), so that the arrow leaves its label free.
    const Point c{530 - 20.0 * 210 / 240, 700};
    auto arrow = t.putArrow(*button);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->parent(), screen.get());
    EXPECT_EQ(screen->children().back(), arrow) << "above the object's siblings";
    // The arrow lives in the button's group, so its position is the screen point less the group's
    // offset: (412.5, 500).
    EXPECT_NEAR(arrow->x(), c.x - 100, 1e-9);
    EXPECT_NEAR(arrow->y(), c.y - 200, 1e-9);
    // The vertical difference is given as target minus middle and the horizontal one is negated,
    // which makes atan2(240, -210), about 131.2 degrees, and a rotation of about -131.2.
    const double angle = -180 * std::atan2(720 - 480.0, -(530 - 320.0)) / std::numbers::pi;
    EXPECT_NEAR(arrow->rotation(), angle, 1e-9);

    const auto& image = static_cast<const platform::Image&>(*arrow->child(0));
    EXPECT_EQ(image.path(), tutorial::Tutorial::kArrowImage);
    const auto box = image.localBox();
    // Tip and tail are the middles of the image's upper and lower edge in its own coordinates,
    // mapped to the screen, so rotation and bob are both contained in the result.
    auto tip = [&] { return image.localToContent({(box.xMin + box.xMax) / 2, box.yMin}); };
    auto tail = [&] { return image.localToContent({(box.xMin + box.xMax) / 2, box.yMax}); };
    // Unit vector from the button's centre (530, 720) to the middle of the screen.
    const Point toMiddle{(320 - 530.0) / std::hypot(320 - 530.0, 480 - 720.0),
                         (480 - 720.0) / std::hypot(320 - 530.0, 480 - 720.0)};
    // Signed distance from the resting tip, measured toward the middle: 0 at rest, positive when
    // the arrow has moved away from the button.
    auto along = [&](Point p) { return (p.x - c.x) * toMiddle.x + (p.y - c.y) * toMiddle.y; };
    EXPECT_NEAR(tip().x, c.x, 1e-6);
    EXPECT_NEAR(tip().y, c.y, 1e-6);
    EXPECT_LT(tail().x, c.x) << "up and to the left";
    EXPECT_LT(tail().y, c.y);
    EXPECT_NEAR(along(tail()), box.height(), 1e-6) << "the body lies on the line to the middle";

    const double start = h.clock().nowMs();
    at(start, 250);
    // One bob takes 1000 ms and reaches 100 units. The expected value uses the clock's actual
    // reading, so it stays right if the time is not exactly 250; at exactly 250 it would be 50.
    EXPECT_NEAR(along(tip()), 50 - 50 * std::cos(2 * std::numbers::pi * (h.clock().nowMs() - start) / 1000),
                1e-6);
    at(start, 500);
    EXPECT_NEAR(along(tip()), 100, 1e-6) << "the farthest point, half a second in";
    at(start, 1000);
    EXPECT_NEAR(along(tip()), 0, 1e-6);

    // An object over the middle of the screen gets the tip on its centre.
    auto middle = d.newRect(nullptr, 220, 380, 200, 200);
    auto over = t.putArrow(*middle);
    EXPECT_NEAR(over->x(), 320, 1e-9);
    EXPECT_NEAR(over->y(), 480, 1e-9);
}

// Where the way toward the middle would lay the arrow over another label, it comes from a side where it
// covers none over the whole of its bob, and stays on the screen. Two layouts of the road: a row of value
// bars with a panel's line above them, and a menu button in the lower right corner under a panel of labels.
TEST_F(TutorialTest, AnArrowComesFromASideWhereItCoversNoOtherLabel) {
    auto& t = make();
    // The bounds are given as left, top, right, bottom; the first target is thus 502 wide and 46
    // high.
    struct Layout {
        const char* what;
        platform::Bounds target;
        std::vector<std::pair<const char*, Point>> labels; // text and its centre
    };
    const Layout layouts[] = {
        {"the first of four bars",
         {108, 378, 610, 424},
         {{"Stamina", {170, 401}},
          {"No training running", {320, 245}},
          {"Standing Strength", {240, 516}},
          {"Ground Strength", {230, 631}}}},
        {"a button in the corner",
         {485, 705, 635, 835},
         {{"Jujutsu", {414, 668}},
          {"Wrestling", {578, 668}},
          {"16", {552, 631}},
          {"BATTLE", {400, 808}},
          {"News", {52, 922}}}},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.what);
        auto screen = d.newGroup();
        const auto& b = layout.target;
        auto target = d.newRect(screen.get(), b.xMin, b.yMin, b.width(), b.height());
        std::vector<platform::Bounds> others;
        // Within this loop "at" is the centre of a label and hides the helper at(start, ms) that
        // is called further down.
        for (const auto& [text, at] : layout.labels) {
            auto label = d.newText(screen.get(), {.text = text, .fontSize = 24});
            label->setPosition(at.x, at.y);
            // A label centred on the target belongs to it and may be covered: "Stamina" at (170,
            // 401) lies inside the first bar. In the corner layout no label does, so all five
            // count.
            if (!b.contains(at)) others.push_back(label->contentBounds());
        }
        // Put on after the labels are in place, since the side it comes from depends on them.
        auto arrow = t.putArrow(*target);
        ASSERT_TRUE(arrow);
        const auto& image = static_cast<const platform::Image&>(*arrow->child(0));
        const double start = h.clock().nowMs();
        // The outward half of the bob is enough: the way back passes the same positions.
        for (const double ms : {0.0, 125.0, 250.0, 375.0, 500.0}) {
            at(start, ms);
            // An upright box around the turned image, so it can be larger than the visible arrow
            // and the checks are on the strict side.
            const auto drawn = image.contentBounds();
            EXPECT_GE(drawn.xMin, 0) << ms;
            EXPECT_LE(drawn.xMax, d.contentWidth()) << ms;
            EXPECT_GE(drawn.yMin, 0) << ms;
            EXPECT_LE(drawn.yMax, d.contentHeight()) << ms;
            for (const auto& other : others)
                EXPECT_FALSE(drawn.xMin < other.xMax && other.xMin < drawn.xMax && drawn.yMin < other.yMax &&
                             other.yMin < drawn.yMax)
                    << ms << " ms: over a label at " << other.xMin << "," << other.yMin;
        }
        // A full period later the arrow is back at rest, the moment at which its tip has to touch
        // the target.
        at(start, 1000);
        const auto box = image.localBox();
        const Point tip = image.localToContent({(box.xMin + box.xMax) / 2, box.yMin});
        // Two parts are needed: the tip lies on one of the four edge lines, and within the
        // target's bounds. The first alone would accept a point on the extension of an edge,
        // beside the target.
        const bool onEdge = (std::abs(tip.x - b.xMin) < 1e-6 || std::abs(tip.x - b.xMax) < 1e-6 ||
                             std::abs(tip.y - b.yMin) < 1e-6 || std::abs(tip.y - b.yMax) < 1e-6) &&
                            tip.x >= b.xMin - 1e-6 && tip.x <= b.xMax + 1e-6 && tip.y >= b.yMin - 1e-6 &&
                            tip.y <= b.yMax + 1e-6;
        EXPECT_TRUE(onEdge) << "the tip on the target's edge: " << tip.x << "," << tip.y;
        t.removeArrow();
        screen->removeSelf();
    }
}

TEST_F(TutorialTest, RemoveArrowTakesOneOrAll) {
    auto& t = make();
    auto a = d.newRect(nullptr, 10, 10, 20, 20);
    auto b = d.newRect(nullptr, 600, 10, 20, 20);
    auto c = d.newRect(nullptr, 10, 900, 20, 20);
    // The handles are kept so that removed() can still be asked after the arrows have left the
    // screen.
    const auto first = t.putArrow(*a), second = t.putArrow(*b), third = t.putArrow(*c);
    t.removeArrow(second);
    EXPECT_TRUE(second->removed());
    // The remaining arrows keep the order in which they were put on.
    EXPECT_EQ(t.arrows(), (std::vector<lib::TutorialSteps::Arrow>{first, third}));
    t.removeArrow();
    EXPECT_TRUE(first->removed());
    EXPECT_TRUE(third->removed());
    EXPECT_TRUE(t.arrows().empty());

    // An arrow that went with its screen is forgotten; none is put on an object that is gone.
    auto screen = d.newGroup();
    auto inside = d.newRect(screen.get(), 10, 10, 20, 20);
    t.putArrow(*inside);
    screen->removeSelf();
    // The arrow has to be forgotten after one frame; the test does not demand it inside
    // removeSelf().
    h.frames(1);
    EXPECT_TRUE(t.arrows().empty());
    // The variable still holds the object although its screen is gone, so putArrow() has to notice
    // the removal and give back nothing.
    EXPECT_FALSE(t.putArrow(*inside));
}

TEST_F(TutorialTest, ADamagedStateFileIsSetAsideAndTheOlderFileRead) {
    rows = {row("seen", once()), row("new", once())};
    // The object breaks off after the key, so parsing fails. The older file written next is intact
    // and marks "seen" as fired.
    ASSERT_TRUE(h.files().write(stateFile(), platform::BaseDirectory::Documents, "{\"seen\": garbage"));
    ASSERT_TRUE(gg.json.save(tutorial::Tutorial::kOlderStateFile, {{"seen", {{"firsttime", false}}}}));
    auto& t = make();
    EXPECT_FALSE(t.isPositive("seen"));
    EXPECT_TRUE(h.files().exists(stateFile() + ".damaged", platform::BaseDirectory::Documents));
    ASSERT_FALSE(records.of("loadFile").empty());
    EXPECT_EQ(records.of("loadFile").back().fields["varchar:aside"], stateFile() + ".damaged");
    EXPECT_TRUE(t.is("new"));
    // Firing "new" writes the whole state, so the entry taken over from the older file now stands
    // in the user's own file as well.
    EXPECT_EQ(gg.json.load(stateFile()),
              (json{{"seen", {{"firsttime", false}}}, {"new", {{"firsttime", false}}}}));
}

// The frame that shows a step goes on while the disk's thread writes the state down.
TEST_F(TutorialTest, TheStateIsWrittenOffTheFrame) {
    rows = json::array({row("step", once())});
    auto& t = make();
    std::mutex mutex;
    std::vector<std::thread::id> syncedOn;
    h.files().onSync([&](std::string_view what, std::string_view name) {
        std::lock_guard lock(mutex);
        if (what == "file" && name.find(stateFile()) != std::string_view::npos)
            syncedOn.push_back(std::this_thread::get_id());
    });
    EXPECT_TRUE(t.is("step"));
    h.frames(2);
    EXPECT_EQ(gg.json.load(stateFile()), (json{{"step", {{"firsttime", false}}}}));
    std::lock_guard lock(mutex);
    ASSERT_FALSE(syncedOn.empty());
    for (const auto id : syncedOn)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(TutorialTest, AFailedWriteIsTriedAgainASecondLater) {
    rows = json::array({row("step", once())});
    auto& t = make();
    // Both names are blocked, so the save fails whether it opens the file itself or the temporary
    // one.
    h.files().failOpenForWriting(stateFile());
    h.files().failOpenForWriting(lib::JsonFiles::temporaryName(stateFile()));
    EXPECT_TRUE(t.is("step"));
    EXPECT_FALSE(gg.json.load(stateFile()));
    EXPECT_FALSE(t.isPositive("step")) << "the state in memory stands";
    // A little over a second, so that one retry falls due while the faults are still set. It must
    // fail without ending the retries.
    h.advanceMs(1100);
    EXPECT_FALSE(gg.json.load(stateFile())) << "still failing";
    h.files().clearFaults();
    // Nothing fires or asks a step after the faults are cleared, so the file found below can come
    // from the repeated attempt alone.
    h.advanceMs(1100);
    EXPECT_EQ(gg.json.load(stateFile()), (json{{"step", {{"firsttime", false}}}}));
}

} // namespace
