#include "lib/tableView.h"
#include "lib/tableView2.h"
#include "toolkit_fixture.h"

namespace {

using lib::ListView;
using platform::Point;

constexpr double kRowH = 100;
constexpr double kRowW = 300;

struct ListTest : toolkittest::ToolkitTest {
    std::vector<int> released; // the items tapped
    // What lies under the lists: it hears the touches that no row takes.
    std::vector<platform::TouchPhase> below;
    std::shared_ptr<platform::Rect> under = d.newRect(nullptr, 0, 0, 640, 960);
    std::vector<std::shared_ptr<platform::Rect>> overs;

    ListTest() {
        under->addTouchListener([this](const platform::TouchEvent& e) {
            below.push_back(e.phase);
            return true;
        });
    }

    static nlohmann::json items(int n) {
        auto a = nlohmann::json::array();
        for (int i = 1; i <= n; ++i)
            a.push_back(i);
        return a;
    }
    // Rows of 300 by 100 with a hidden highlight; every tap answers true.
    lib::ListOptions options(int n, std::optional<double> bottom = {}) {
        lib::ListOptions o;
        o.data = items(n);
        o.callback = [this](const nlohmann::json&, ListView&) -> std::optional<lib::RowContent> {
            auto g = block(kRowW, kRowH);
            auto over = d.newRect(g.get(), 0, 0, kRowW, kRowH);
            over->setVisible(false);
            overs.push_back(over);
            return lib::RowContent{.object = g, .over = over, .defaultObject = g->child(0)};
        };
        o.onRelease = [this](const platform::TouchEvent&, const nlohmann::json& item) {
            released.push_back(item.get<int>());
            return true;
        };
        o.bottom = bottom;
        return o;
    }
    std::shared_ptr<ListView> clipped(int n, double window = 500) {
        return lib::tableView2::newList(gg, options(n, window));
    }
    std::shared_ptr<ListView> screen(int n) {
        auto o = options(n);
        o.top = 100;
        o.bottom = 60;
        return lib::tableView::newList(gg, o);
    }
    double y(const ListView& l) const { return l.group->y(); }
    void settle() {
        for (int i = 0; i < 300 && (gg.toolkit.tableView2.scrolling() || gg.toolkit.tableView.scrolling() ||
                                    platform().tweens().activeCount() > 0);
             ++i)
            h.frames(1);
    }
    platform::Platform& platform() { return h.platform(); }
};

TEST_F(ListTest, BuildsRowsInReverseChildOrderAndLeavesOutItemsWithoutContent) {
    auto o = options(4);
    auto make = o.callback;
    o.callback = [make](const nlohmann::json& item, ListView& l) -> std::optional<lib::RowContent> {
        if (item == 2) return std::nullopt;
        return make(item, l);
    };
    auto list = lib::tableView::newList(gg, o);
    ASSERT_EQ(list->rows().size(), 3u);
    EXPECT_EQ(list->group->child(0), list->rows().back()->group); // the last item's row is child 1
    EXPECT_EQ(list->child(1)->id, 4);
    EXPECT_EQ(list->child(3)->id, 1);
    EXPECT_EQ(list->child(4), nullptr);
    EXPECT_EQ(list->rows()[1]->id, 3); // item 2 made no row but keeps its number
    EXPECT_EQ(list->rows()[1]->group->y(), kRowH);
    EXPECT_EQ(y(*list), 20); // the default top margin
    EXPECT_EQ(list->bottom, 48);
    EXPECT_EQ(lib::tableView::currentTarget(gg), list);

    auto empty = lib::tableView2::newList(gg, {});
    EXPECT_TRUE(empty->rows().empty());
    EXPECT_EQ(empty->bottom, 960);
    empty->updatePositions(false);
    settle();
    EXPECT_EQ(y(*empty), 0);
}

TEST_F(ListTest, TheListFollowsTheFingerFromTheFirstMovement) {
    auto list = clipped(20);
    h.press({100, 450});
    h.move({100, 447}); // within the tap distance, yet the list moves
    EXPECT_EQ(y(*list), -3);
    h.move({100, 250});
    EXPECT_EQ(y(*list), -200);
    EXPECT_TRUE(gg.toolkit.tableView2.dragging());
    // A finger that stops keeps the last measured speed for the flick.
    h.frames(3);
    EXPECT_NEAR(gg.toolkit.tableView2.velocity(), -197 / platform::kFrameMs, 1e-9);
    h.release({100, 250});
    EXPECT_TRUE(released.empty());
    EXPECT_FALSE(gg.toolkit.tableView2.dragging());
}

TEST_F(ListTest, AFlickCoastsWithMomentumToAStop) {
    auto list = clipped(100);
    h.drag({100, 450}, {100, 250}, 4); // 50 pixels a frame
    const double atRelease = y(*list);
    EXPECT_EQ(atRelease, -200);
    // The release's frame ticks once already, with no time elapsed.
    const double v0 = -50 / platform::kFrameMs;
    EXPECT_NEAR(gg.toolkit.tableView2.velocity(), 0.9 * v0, 1e-9);
    h.frames(1);
    EXPECT_EQ(y(*list), std::floor(-200 + 0.81 * v0 * platform::kFrameMs));
    int ticks = 1;
    while (gg.toolkit.tableView2.scrolling() && ticks < 200) {
        h.frames(1);
        ++ticks;
    }
    EXPECT_FALSE(gg.toolkit.tableView2.scrolling());
    EXPECT_EQ(gg.toolkit.tableView2.velocity(), 0);
    // Ten per cent less speed per tick, each step rounded down: about 8 times the finger's last step, in
    // about 55 ticks.
    const double coasted = y(*list) - atRelease;
    EXPECT_LE(coasted, 8.1 * -50);
    EXPECT_GE(coasted, 8.1 * -50 - 60);
    EXPECT_NEAR(ticks, 55, 3);
    EXPECT_EQ(y(*list), std::floor(y(*list)));
    const double rest = y(*list);
    h.frames(10);
    EXPECT_EQ(y(*list), rest);
}

// Beyond either end the list moves at half the finger's speed and snaps back in 400 ms.
TEST_F(ListTest, TheRubberBandHoldsBothEndsOfBothKinds) {
    struct Case {
        const char* what;
        bool clippedKind;
        double startY; // where the list is put before the drag
        double finger; // the drag's travel in 5 steps of a fifth
        double limit;
    };
    // Clipped: 10 rows in a window of 500: limits 0 and -500. Screen: 10 rows, top 100, bottom 60: limits 100
    // and 960 - 60 - 1000 = -100.
    const Case cases[] = {
        {"clipped, top", true, 0, 100, 0},
        {"clipped, bottom", true, -500, -100, -500},
        {"screen, top", false, 100, 100, 100},
        {"screen, bottom", false, -100, -100, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = c.clippedKind ? clipped(10) : screen(10);
        list->group->setY(c.startY);
        list->updatePositions(false); // culls the clipped list where it now stands
        h.drag({100, 400}, {100, 400 + c.finger}, 5);
        // The first step leaves from the limit at full speed; the four after it go at half.
        const double step = c.finger / 5;
        EXPECT_EQ(y(*list), c.startY + step + 4 * step / 2);
        const double start = h.clock().nowMs();
        at(start, 200);
        EXPECT_NE(y(*list), c.limit);
        EXPECT_LT(std::abs(y(*list) - c.limit), std::abs(step * 3)); // quadratic ease-out: mostly done
        at(start, 417);
        EXPECT_EQ(y(*list), c.limit);
        EXPECT_FALSE(gg.toolkit.tableView2.scrolling());
        list->group->removeSelf();
    }
}

TEST_F(ListTest, ListsShorterThanTheirRoomRestAtTheTop) {
    auto s = screen(2); // 200 high, top 100: always dragged at half speed
    h.drag({100, 150}, {100, 50}, 5);
    EXPECT_EQ(y(*s), 50);
    settle();
    EXPECT_EQ(y(*s), 100);

    auto c = clipped(2);
    for (double finger : {60.0, -60.0}) {
        h.drag({100, 150}, {100, 150 + finger}, 3);
        settle();
        EXPECT_EQ(y(*c), 0) << finger;
    }
}

TEST_F(ListTest, ATapOnARowCallsItsReleaseAndADragThatStartsOnItDoesNot) {
    auto list = clipped(10);
    h.press({100, 150});
    EXPECT_FALSE(overs[1]->isVisible()); // not yet 66 ms
    h.frames(4);
    EXPECT_TRUE(overs[1]->isVisible());
    EXPECT_FALSE(list->rows()[1]->content.defaultObject->isVisible());
    h.release({100, 150});
    EXPECT_EQ(released, std::vector<int>{2});
    EXPECT_FALSE(overs[1]->isVisible());
    EXPECT_TRUE(list->rows()[1]->content.defaultObject->isVisible());

    // A quick tap calls the row without the highlight ever showing.
    h.tap({100, 250});
    EXPECT_EQ(released, (std::vector<int>{2, 3}));
    EXPECT_FALSE(overs[2]->isVisible());

    // Exactly 10 pixels keeps the highlight, yet it is no tap; beyond 10 the highlight goes.
    h.press({100, 150});
    h.move({100, 160});
    h.frames(4);
    EXPECT_TRUE(overs[1]->isVisible());
    h.move({100, 161});
    EXPECT_FALSE(overs[1]->isVisible());
    h.move({100, 160});
    h.release({100, 160});
    EXPECT_EQ(released.size(), 2u);
    settle();

    // A drag that starts on a row is no tap, even when it comes back to where it began.
    list->group->setY(0);
    h.press({100, 150});
    h.move({100, 300});
    h.move({100, 150});
    h.release({100, 150});
    EXPECT_EQ(released.size(), 2u);
    EXPECT_TRUE(below.empty());
}

TEST_F(ListTest, ACancelledTouchInsideTheRowIsATapAndTheReleaseAnswerIsTheHandlers) {
    auto o = options(3);
    o.onRelease = [this](const platform::TouchEvent&, const nlohmann::json& item) {
        released.push_back(item.get<int>());
        return item == 1;
    };
    lib::tableView2::newList(gg, o);
    auto& input = platform().input();
    const double now = h.clock().nowMs();
    using P = platform::TouchPhase;
    EXPECT_TRUE(input.deliverTouch(P::Began, {100, 50}, 0, now));
    EXPECT_TRUE(input.deliverTouch(P::Cancelled, {104, 55}, 0, now));
    EXPECT_TRUE(input.deliverTouch(P::Began, {100, 150}, 0, now));
    EXPECT_FALSE(input.deliverTouch(P::Ended, {100, 150}, 0, now)); // the callback answered false
    EXPECT_EQ(released, (std::vector<int>{1, 2}));
}

// A clipped row hands its touches on to its own parts; a screen row does not.
TEST_F(ListTest, ClippedRowsForwardTheirTouchesToTheirParts) {
    std::vector<platform::TouchPhase> parts;
    for (bool clippedKind : {true, false}) {
        auto o = options(3);
        auto make = o.callback;
        o.callback = [&, make](const nlohmann::json& item, ListView& l) {
            auto row = make(item, l);
            row->subtouch = [&](const platform::TouchEvent& e) { parts.push_back(e.phase); };
            return row;
        };
        o.top = 0;
        auto list = clippedKind ? lib::tableView2::newList(gg, o) : lib::tableView::newList(gg, o);
        h.tap({100, 50});
        h.drag({100, 50}, {100, 80}, 1);
        settle();
        using P = platform::TouchPhase;
        EXPECT_EQ(parts,
                  clippedKind ? (std::vector<P>{P::Began, P::Ended, P::Began, P::Moved}) : std::vector<P>{});
        EXPECT_EQ(released.size(), 1u);
        list->group->removeSelf();
        parts.clear();
        released.clear();
    }
}

TEST_F(ListTest, CulledRowsAreParkedHiddenAndNeverHit) {
    auto list = clipped(10, 300); // rows 4 to 10 lie at or below the window
    const auto& rows = list->rows();
    EXPECT_TRUE(rows[2]->group->isVisible());
    EXPECT_FALSE(rows[3]->group->isVisible());
    EXPECT_EQ(rows[3]->group->y(), 0);
    EXPECT_EQ(rows[3]->realY, 300);
    EXPECT_EQ(list->totalHeight, 1000);

    h.tap({100, 350}); // where row 4 would be: the touch goes through
    h.tap({100, 50});  // row 1, not the culled rows parked over it
    EXPECT_EQ(released, std::vector<int>{1});
    EXPECT_EQ(below.size(), 2u);

    h.press({100, 250});
    h.move({100, 100}); // a drag culls on every tick
    h.frames(1);
    EXPECT_FALSE(rows[0]->group->isVisible()); // its bottom edge at -50 < 0
    EXPECT_TRUE(rows[3]->group->isVisible());
    EXPECT_EQ(rows[3]->group->y(), 300);
    EXPECT_TRUE(rows[4]->group->isVisible()); // its top edge at 250 within the window
    EXPECT_FALSE(rows[5]->group->isVisible());
    h.release({100, 100});
    settle();
    h.tap({100, 260});
    EXPECT_EQ(released.back(), list->rows()[std::size_t((260 - y(*list)) / kRowH)]->id);
}

// The screen list hides the rows off the screen before each frame is drawn, wherever the list was moved
// (a drag, or its owner), so that they are neither drawn nor hit.
TEST_F(ListTest, TheScreenListCullsTheRowsOffTheScreen) {
    auto list = screen(30); // from y 100, one row per 100 pixels
    const auto& rows = list->rows();
    auto shown = [&] {
        std::vector<int> ids;
        for (const auto& r : rows)
            if (r->group->isVisible()) ids.push_back(r->id);
        return ids;
    };
    const std::vector<int> first = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(shown(), first); // row 9 reaches from 900 to 1000, row 10 starts below the screen
    h.press({100, 550});
    h.move({100, 150}); // the list is now at -300
    h.frames(1);
    const std::vector<int> scrolled = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    EXPECT_EQ(shown(), scrolled);
    h.release({100, 150});
    settle();

    list->group->setY(100);
    h.frames(1);
    EXPECT_EQ(shown(), first);
    list->group->setY(-300);
    h.frames(1);
    EXPECT_EQ(shown(), scrolled);
    h.tap({100, 950}); // row 13's lower part
    EXPECT_EQ(released, std::vector<int>{13});
    list->group->setY(100);
    h.frames(1);
    // A hidden row stays hidden; the ones below move up into its place.
    EXPECT_TRUE(list->hideItem(30)); // item 1
    list->updatePositions(false);
    h.frames(1);
    EXPECT_EQ(shown(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// A long list makes the rows of its first two screens at once and the others a slice per frame after, each
// under the last; a row's callback runs once per item, and cleaning up ends the build. A short one is made
// whole at once.
TEST_F(ListTest, ALongListIsBuiltInSlices) {
    for (bool clippedKind : {false, true}) {
        SCOPED_TRACE(clippedKind ? "clipped" : "screen");
        int made = 0;
        auto o = options(100, clippedKind ? std::optional<double>(500) : std::nullopt);
        auto make = o.callback;
        o.callback = [&made, make](const nlohmann::json& item, ListView& l) {
            ++made;
            return make(item, l);
        };
        auto list = clippedKind ? lib::tableView2::newList(gg, o) : lib::tableView::newList(gg, o);
        // Two windows of 500, or two screens of 960.
        const int first = clippedKind ? 10 : 20;
        EXPECT_EQ(list->rows().size(), std::size_t(first));
        EXPECT_FALSE(list->built());
        h.frames(1);
        EXPECT_EQ(list->rows().size(), std::size_t(first + ListView::kRowsPerFrame));
        EXPECT_EQ(list->child(1)->id, first + ListView::kRowsPerFrame);
        h.frames(20);
        EXPECT_TRUE(list->built());
        EXPECT_EQ(made, 100);
        ASSERT_EQ(list->rows().size(), 100u);
        for (std::size_t i = 0; i < 100; ++i) {
            const auto& r = *list->rows()[i];
            EXPECT_EQ(r.id, static_cast<int>(i) + 1);
            EXPECT_EQ(clippedKind ? r.realY : r.group->y(), 100.0 * static_cast<double>(i)) << i;
        }
        if (clippedKind) {
            EXPECT_EQ(list->totalHeight, 10000);
        }
        EXPECT_FALSE(list->rows().back()->group->isVisible());

        // Rows still to come go under the enabled ones after a re-layout; a clean-up stops the build.
        auto again = clippedKind ? lib::tableView2::newList(gg, o) : lib::tableView::newList(gg, o);
        EXPECT_TRUE(again->hideItem(static_cast<int>(again->rows().size()))); // item 1
        again->updatePositions(false);
        h.frames(1);
        const auto& next = *again->rows()[static_cast<std::size_t>(first)];
        EXPECT_EQ(clippedKind ? next.realY : next.group->y(), 100.0 * (first - 1));
        made = 0;
        again->cleanUp();
        h.frames(3);
        EXPECT_EQ(made, 0);
        EXPECT_TRUE(again->built());
        lib::ListView::drop(list);
        lib::ListView::drop(again);
        auto shortList = clippedKind ? lib::tableView2::newList(gg, options(ListView::kRowsAtOnce, 500))
                                     : lib::tableView::newList(gg, options(ListView::kRowsAtOnce));
        EXPECT_TRUE(shortList->built());
        EXPECT_EQ(shortList->rows().size(), std::size_t(ListView::kRowsAtOnce));
        lib::ListView::drop(shortList);
    }
}

// A screen list whose rows can be made again holds the content of the rows near the screen only, however
// long it is, and makes a row again in its place as it comes back near.
TEST_F(ListTest, ARemadeLongListHoldsOnlyTheRowsNearTheScreen) {
    auto o = options(1000);
    o.top = 100;
    o.bottom = 60;
    o.remake = true;
    int made = 0;
    auto make = o.callback;
    o.callback = [&made, make](const nlohmann::json& item, ListView& l) {
        ++made;
        return make(item, l);
    };
    auto list = lib::tableView::newList(gg, o);
    h.frames(130);
    ASSERT_TRUE(list->built());
    const auto& rows = list->rows();
    ASSERT_EQ(rows.size(), 1000u);
    const auto held = [&] {
        std::vector<int> ids;
        for (const auto& r : rows)
            if (r->holdsContent()) ids.push_back(r->id);
        return ids;
    };
    const auto range = [](int from, int to) {
        std::vector<int> ids;
        for (int i = from; i <= to; ++i)
            ids.push_back(i);
        return ids;
    };
    // Rows within a screen below hold on; the later ones gave their content up once they were placed more
    // than two screens below.
    EXPECT_EQ(held(), range(1, 28));
    EXPECT_EQ(made, 1000);
    EXPECT_EQ(rows[500]->contentHeight(), kRowH); // a row without content keeps its place in the layout

    // Scrolled to the end, the last row is made again and rests at the bottom margin.
    list->group->setY(-200'000);
    list->updatePositions(false);
    settle();
    EXPECT_EQ(y(*list), 960 - 60 - 100'000);
    const auto& last = *rows.back();
    ASSERT_TRUE(last.holdsContent());
    EXPECT_TRUE(last.group->isVisible());
    EXPECT_EQ(last.content.object->contentBounds().yMax, 960 - 60);
    EXPECT_EQ(held(), range(982, 1000)); // within a screen of the view, and one made on the way in
    EXPECT_EQ(made, 1000 + 19);
    h.tap({100, 850});
    EXPECT_EQ(released, std::vector<int>{1000});

    // Back at the top, the first rows hold their content again where they were built.
    list->group->setY(100);
    h.frames(1);
    EXPECT_EQ(held(), range(1, 19));
    ASSERT_TRUE(rows.front()->holdsContent());
    EXPECT_EQ(rows.front()->content.object->contentBounds().yMin, 100);
    h.tap({100, 150});
    EXPECT_EQ(released, (std::vector<int>{1000, 1}));
}

TEST_F(ListTest, HiddenRowsLeaveTheLayoutButNotTheScrollRange) {
    auto list = clipped(6, 300);
    EXPECT_TRUE(list->hideItem(5)); // child 5 is item 2
    EXPECT_FALSE(list->hideItem(5));
    EXPECT_FALSE(list->hideItem(7));
    list->updatePositions(false);
    const auto& rows = list->rows();
    EXPECT_FALSE(rows[1]->group->isVisible());
    EXPECT_EQ(rows[1]->realY, 0);
    EXPECT_EQ(rows[2]->realY, 100);
    EXPECT_EQ(rows[2]->group->y(), 100);
    EXPECT_EQ(list->totalHeight, 600);
    h.tap({100, 150});
    EXPECT_EQ(released, std::vector<int>{3});

    // Scrolled to the far end the window shows the built height's end: one row's room is empty.
    list->group->setY(-500);
    list->updatePositions(false);
    settle();
    EXPECT_EQ(y(*list), 300 - 600);

    // Animated, the rows tween there in 200 ms and the culling leaves them alone meanwhile.
    list->group->setY(0);
    list->updatePositions(false);
    settle();
    EXPECT_TRUE(list->showItem(5));
    EXPECT_FALSE(list->showItem(5));
    list->updatePositions(true);
    EXPECT_TRUE(rows[2]->tween);
    h.advanceMs(100);
    EXPECT_GT(rows[2]->group->y(), 100);
    EXPECT_LT(rows[2]->group->y(), 200);
    h.advanceMs(117);
    EXPECT_EQ(rows[2]->group->y(), 200);
    EXPECT_FALSE(rows[2]->tween);

    // Hiding a row while it tweens stops it where it is; the next re-layout parks it.
    list->updatePositions(false);
    rows[3]->setNewY(0);
    h.advanceMs(100);
    EXPECT_TRUE(rows[3]->hide());
    const double stopped = rows[3]->group->y();
    h.advanceMs(200);
    EXPECT_EQ(rows[3]->group->y(), stopped);
    list->updatePositions(false);
    EXPECT_EQ(rows[3]->group->y(), 0);

    // A list re-laid while another one is active still places its own rows.
    auto other = clipped(2);
    EXPECT_TRUE(list->showItem(3));
    list->updatePositions(false);
    EXPECT_TRUE(rows[3]->group->isVisible());
    EXPECT_EQ(rows[3]->group->y(), 300);
    EXPECT_EQ(lib::tableView2::currentTarget2(gg), other);
}

TEST_F(ListTest, ASecondListTakesOverFromTheFirst) {
    auto first = clipped(10);
    first->group->setX(320); // side by side
    auto second = clipped(10);
    EXPECT_EQ(lib::tableView2::currentTarget2(gg), second);
    h.drag({400, 300}, {400, 250}, 2); // a row of the first list moves the second
    EXPECT_EQ(y(*first), 0);
    EXPECT_EQ(y(*second), -50);
    settle();
    h.tap({400, 150});
    EXPECT_EQ(released, std::vector<int>{2}); // its own row answers the tap

    first->activate();
    h.drag({100, 300}, {100, 250}, 2);
    EXPECT_EQ(y(*first), -50);
    settle();

    // A dialog's list over the screen's: pushed before, popped after.
    lib::tableView2::push_currentTarget2(gg);
    auto dialog = clipped(3);
    dialog->group->setX(1000);
    dialog->group->removeSelf();
    lib::tableView2::pop_currentTarget2(gg);
    EXPECT_EQ(lib::tableView2::currentTarget2(gg), first);
    lib::tableView2::pop_currentTarget2(gg); // nothing pushed: no list is active
    EXPECT_EQ(lib::tableView2::currentTarget2(gg), nullptr);
    first->activate();

    // The other module keeps its own active list.
    auto screenList = screen(3);
    EXPECT_EQ(lib::tableView2::currentTarget2(gg), first);

    // Cleaning up a list that is not the active one still leaves the module without one: touches on rows
    // then go through.
    second->cleanUp();
    EXPECT_TRUE(second->rows().empty());
    EXPECT_EQ(lib::tableView2::currentTarget2(gg), nullptr);
    EXPECT_EQ(console.back(), "tableView cleanUp");
    below.clear();
    h.tap({400, 200});
    EXPECT_EQ(below.size(), 2u);
    EXPECT_EQ(released.size(), 1u);
    first->deactivate();
}

TEST_F(ListTest, ANoticeBadgeSitsAtTheRowsTopRightCorner) {
    auto list = clipped(2);
    auto& row = *list->rows()[0];
    row.putNotice("UNLOCKED");
    auto badge = row.notice;
    ASSERT_TRUE(badge);
    EXPECT_EQ(row.group->children().back(), badge); // above the content
    EXPECT_EQ(badge->referencePoint(), platform::ReferencePoint::TopRight);
    EXPECT_EQ(badge->x(), kRowW);
    EXPECT_EQ(badge->y(), 0);
    // The toolkit's pulsing badge.
    const auto& picture = static_cast<const platform::Image&>(*badge->child(0));
    EXPECT_EQ(picture.path(), "data/ui/unlocked_v2.png");
    h.advanceMs(500);
    EXPECT_GT(picture.xScale(), 1.05);
    row.putNotice("UNLOCKED");
    EXPECT_EQ(row.notice, badge);
    row.putNotice("LIMITEDTIME");
    EXPECT_NE(row.notice, badge);
    EXPECT_TRUE(badge->removed());
    row.putNotice("SOMETHING");
    EXPECT_EQ(row.currentNotice, "SOMETHING");
    EXPECT_FALSE(row.notice);
    row.putNotice("LIMITEDTIME");
    row.putNotice(std::nullopt);
    EXPECT_FALSE(row.notice);
    EXPECT_EQ(row.group->numChildren(), 1u);
}

} // namespace
