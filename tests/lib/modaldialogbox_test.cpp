/*
 * Follows modal dialog boxes from opening to being gone, on a simulated clock with simulated
 * touches and keys. A box that opens is counted, joins the back button queue and enters the cover
 * stack, which tells listening boxes below that they are covered. Each way of closing has to undo
 * all of that exactly once, so the tests keep checking the count and the queue after the back key,
 * the close button, closeSelf(), an event or the loss of the scene. Opening and closing take time,
 * and much of what is checked depends on which of the two is under way.
 */
#include "lib/sceneex.h"
#include "lib/ui.h"
#include "toolkit_fixture.h"

namespace {

using platform::Key;
using platform::Point;

struct BoxTest : toolkittest::ToolkitTest {
    // Callbacks write here in the order they run, so one comparison checks both which of them ran
    // and when.
    std::vector<std::string> log;

    // The cancel callback logs the box's name. It belongs to the player's ways of closing, such as
    // the back key or the close button; closeSelf() and the closing event do not run it.
    std::shared_ptr<lib::ModalDialogBox> open(lib::ModalDialogBoxOptions o = {},
                                              const std::string& name = "box") {
        return lib::newModalDialogBox(gg, block(200, 100), std::move(o),
                                      [this, name] { log.push_back(name + ":cancel"); });
    }
    int opened() const { return gg.toolkit.ui.bModalDialogBoxOpend; }
    std::size_t queued() const { return gg.toolkit.backButtonQueue.size(); }
    // The options keep a reference to the given log, so the log must outlive the box. Being
    // static, the function writes to the caller's vector and not to the fixture's own.
    static lib::ModalDialogBoxOptions overlay(std::vector<std::string>& log, const std::string& name) {
        lib::ModalDialogBoxOptions o;
        o.onOverlay = [&log, name](const lib::OverlayEvent& e) { log.push_back(name + ":" + e.phase); };
        return o;
    }
};

TEST_F(BoxTest, ADefaultBoxIsBlueSizedToItsContentAndClosesByTheBackKeyOnceOpen) {
    auto box = open();
    EXPECT_EQ(box->id, 1);
    EXPECT_EQ(opened(), 1);
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(static_cast<const platform::Image&>(*box->frame->child(0)).path(),
              "data/ui/color_box/UI_dialogue_box_blue.png");
    const auto& background = static_cast<const platform::Rect&>(*box->group->child(0));
    EXPECT_NEAR(background.fill().color.a, 0.75 * 255, 1e-9);
    ASSERT_TRUE(box->closeButton);

    // Opening takes 170 ms. At 100 the back key is consumed without effect; after 70 more the
    // frame has its full size, the content's 200 by 100 plus 32 on each side.
    h.advanceMs(100);
    h.key(Key::Back); // still opening: swallowed
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_FALSE(box->isAlreadyBeingClosed);
    h.advanceMs(70);
    const auto frame = box->frame->contentBounds();
    EXPECT_NEAR(frame.width(), 264, 1e-9);
    EXPECT_NEAR(frame.height(), 164, 1e-9);
    EXPECT_NEAR(frame.center().x, 320, 1e-9);

    h.key(Key::Back);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"cancel"}));
    EXPECT_TRUE(box->isAlreadyBeingClosed);
    // Closed by the back key, a box leaves the queue at once, while the count and the cancel
    // callback wait for the end of the closing animation.
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(opened(), 1); // a closing box still counts
    EXPECT_TRUE(log.empty());
    h.advanceMs(170);
    EXPECT_EQ(opened(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"box:cancel"}));
    EXPECT_TRUE(box->group->removed());
    EXPECT_EQ(lib::newModalDialogBox(gg, block(10, 10))->id, 2); // ids are never reused
}

TEST_F(BoxTest, TheCloseButtonClosesOnAReleaseOnIt) {
    lib::ModalDialogBoxOptions o;
    o.onStartClosing = [&] { log.push_back("startClosing"); };
    o.onClosed = [&] { log.push_back("closed"); };
    auto box = open(std::move(o));
    h.tap(centre(*box->closeButton)); // under the opening blocker
    EXPECT_TRUE(log.empty());
    h.advanceMs(200);
    // Measured again now that the box is open; the tap above used the button's place during the
    // opening.
    const Point close = centre(*box->closeButton);

    h.press(close);
    EXPECT_EQ(box->closeButton->alpha(), 0.5);
    // Sliding off gives up the press for good: the release that follows is back on the button and
    // still does not close the box.
    h.move({close.x + 100, close.y});
    EXPECT_EQ(box->closeButton->alpha(), 1);
    h.release(close);
    EXPECT_TRUE(log.empty());

    h.tap(close);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"cancel"}));
    h.advanceMs(200);
    // onStartClosing runs as the closing begins, then the cancel callback, and onClosed comes
    // last.
    EXPECT_EQ(log, (std::vector<std::string>{"startClosing", "box:cancel", "closed"}));
    EXPECT_EQ(opened(), 0);
    EXPECT_EQ(queued(), 0u);
}

TEST_F(BoxTest, StackedBoxesTakeTheBackKeyNewestFirstAndTellTheCoverStack) {
    struct Case {
        bool middleListens;
        std::vector<std::string> told; // after each of: B opens, C opens, C closes, B closes
    };
    // Only boxes with an onOverlay handler are told, and each is told once while it stays covered.
    // If B does not listen, C opening over it changes nothing for A, and A hears "closed" only
    // when B goes too. If B listens, C's coming and going is reported to B alone.
    const Case cases[] = {
        {false, {"A:open", "", "", "A:closed"}},
        {true, {"A:open", "B:open", "B:closed", "A:closed"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> told;
        // Returns what was reported since the last call and empties the list, so each check sees
        // the events of its own step.
        auto say = [&] {
            std::string s;
            for (const auto& t : std::exchange(told, {}))
                s += t;
            return s;
        };
        auto a = open(overlay(told, "A"));
        h.advanceMs(200);
        auto b = open(c.middleListens ? overlay(told, "B") : lib::ModalDialogBoxOptions{});
        h.advanceMs(200);
        EXPECT_EQ(say(), c.told[0]);
        auto cc = open();
        h.advanceMs(200);
        EXPECT_EQ(say(), c.told[1]);
        EXPECT_EQ(opened(), 3);
        // The ids stand in opening order, lowest box first.
        EXPECT_EQ(gg.toolkit.ui.coverStack.openIds(), (std::vector<int>{a->id, b->id, cc->id}));

        h.key(Key::Back);
        h.advanceMs(200);
        EXPECT_TRUE(cc->isGone());
        EXPECT_EQ(say(), c.told[2]);
        h.key(Key::Back);
        h.advanceMs(200);
        EXPECT_TRUE(b->isGone());
        EXPECT_FALSE(a->isAlreadyBeingClosed);
        EXPECT_EQ(say(), c.told[3]);
        EXPECT_EQ(opened(), 1);
        EXPECT_EQ(queued(), 1u);
        // No box covers A any longer, so its own closing reports nothing.
        a->closeSelf();
        h.advanceMs(200);
        EXPECT_EQ(say(), "");
        EXPECT_EQ(opened(), 0);
        // The next case starts with the same toolkit, so no listener may be left over from this
        // one.
        EXPECT_EQ(gg.toolkit.ui.coverStack.listenerCount(), 0u);
    }
}

// A scene that adds nothing of its own; the test below needs one only for its view.
struct Plain final : lib::SceneEx {
    using SceneEx::SceneEx;
};

TEST_F(BoxTest, ABoxRemovedWithItsSceneReleasesEverythingOnce) {
    auto& scenes = h.scenes();
    for (const char* name : {"s", "t"})
        scenes.registerScene(name, [this] { return std::make_unique<Plain>(gg); });
    std::vector<std::string> told;
    auto below = open(overlay(told, "below"));
    scenes.gotoScene("s");
    lib::ModalDialogBoxOptions o;
    o.eventToClose = "CloseDLG";
    o.onClosed = [&] { log.push_back("closed"); };
    auto inScene = open(std::move(o));
    // Puts the box into the scene's view, so that purging the scene removes the box without
    // closeSelf() being called.
    scenes.scene("s")->view().insert(inScene->group);
    h.advanceMs(200);
    EXPECT_EQ(told, (std::vector<std::string>{"below:open"}));

    // A purge on suspend or low memory takes the box with the scene's view.
    scenes.gotoScene("t");
    ASSERT_TRUE(scenes.purgeScene("s"));
    EXPECT_TRUE(inScene->group->removed());
    // The removal alone must do all the clearing up: one box fewer in the count and the queue, the
    // box below told that it is uncovered, and the listener for the closing event dropped.
    EXPECT_EQ(opened(), 1);
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(told, (std::vector<std::string>{"below:open", "below:closed"}));
    EXPECT_EQ(h.platform().events().listenerCount("CloseDLG"), 0u);
    // Closing a removed box, directly or by its event, must do nothing: the count stays at 1 and
    // no callback runs.
    inScene->closeSelf();
    h.platform().events().dispatch("CloseDLG");
    h.advanceMs(200);
    EXPECT_EQ(opened(), 1);
    EXPECT_TRUE(log.empty());

    // The back key goes to the live box, not to the dead one.
    h.key(Key::Back);
    h.advanceMs(200);
    EXPECT_TRUE(below->isGone());
    EXPECT_EQ(opened(), 0);
    // The box below was closed by the back key and logged its cancel, which must not mix with the
    // checks that follow.
    log.clear();

    // Removed while it closes: counted off once.
    auto closing = open();
    h.advanceMs(200);
    closing->closeSelf();
    // The count drops with the removal, and the time that then passes must not take it down a
    // second time.
    closing->group->removeSelf();
    EXPECT_EQ(opened(), 0);
    h.advanceMs(200);
    EXPECT_EQ(opened(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{})); // no callbacks for a box that never finished closing
}

TEST_F(BoxTest, ClosingTwiceOnlySaysSo) {
    int closed = 0;
    auto box = open();
    h.advanceMs(200);
    box->closeSelf([&] { ++closed; });
    h.advanceMs(50);
    // The second call comes while the first is still closing the box. It prints a line and drops
    // its callback, so closed ends at 1.
    box->closeSelf([&] { ++closed; });
    h.advanceMs(200);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(console, (std::vector<std::string>{"ModalDialogBox: This has been closed already!"}));
    EXPECT_EQ(opened(), 0);
}

TEST_F(BoxTest, ABoxThatBeganClosingWhileOpeningIsNotReArmedForTheBackKey) {
    auto box = open();
    h.advanceMs(50);
    box->closeSelf();
    // At 170 ms the opening would have ended and made the box ready for the back key. Closing
    // began at 50, so that step must not happen, and the key makes no sound.
    h.advanceMs(120); // past the opening time, still closing
    h.key(Key::Back);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(queued(), 1u); // it leaves the queue when it is gone
    h.advanceMs(100);
    EXPECT_EQ(queued(), 0u);
    EXPECT_TRUE(log.empty());
}

TEST_F(BoxTest, ABoxKeptOpenByItsHandlerLeavesTheQueueAndTheNextBackKeyGoesOn) {
    auto older = open({}, "older");
    int asked = 0;
    lib::ModalDialogBoxOptions o;
    // Returning true tells the box that the handler dealt with the key and that it should stay
    // open; this handler does so each time.
    o.onPhysicalButtonPressed = [&] { return ++asked > 0; };
    auto keeper = open(std::move(o), "keeper");
    h.advanceMs(200);
    h.key(Key::Back);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"cancel"}));
    EXPECT_FALSE(keeper->isAlreadyBeingClosed);
    EXPECT_FALSE(gg.toolkit.backButtonQueue.contains(*keeper));
    // The keeper is still open but no longer queued, so this press passes it by and closes the
    // older box.
    h.key(Key::Back);
    h.advanceMs(200);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(older->isGone());
    EXPECT_EQ(log, (std::vector<std::string>{"older:cancel"}));
    // Being out of the queue does not stop a box from being closed by code.
    keeper->closeSelf();
    h.advanceMs(200);
    EXPECT_EQ(opened(), 0);
    EXPECT_EQ(queued(), 0u);
}

TEST_F(BoxTest, WithoutACloseButtonTheBackKeyIsSwallowedUnlessAllowed) {
    for (bool allowed : {false, true}) {
        lib::ModalDialogBoxOptions o;
        o.bDisableCancelButton = true;
        o.bCloseWithPhysicalButton = allowed;
        auto box = open(std::move(o));
        EXPECT_FALSE(box->closeButton);
        h.advanceMs(200);
        // The result is true in both rounds: the queue has consumed the key whether or not the box
        // closes.
        EXPECT_TRUE(gg.toolkit.backButtonQueue.onListen()); // the screen's BACK route is not used
        EXPECT_EQ(box->isAlreadyBeingClosed, allowed);
        h.advanceMs(200);
        // When the key was not allowed to close it, the box is still open and has to be closed
        // here before the next round and the final count.
        if (!allowed) box->closeSelf();
        h.advanceMs(200);
    }
    EXPECT_EQ(opened(), 0);
}

TEST_F(BoxTest, BottomButtonsHangUnderTheFrameAndUpdateAfterEveryPress) {
    lib::ModalDialogBoxOptions o;
    for (const char* align : {"left", "center", "right"})
        o.buttomButtons.push_back(
            {.icon = gg.UiInfo.icon("Gold").value(),
             .onSelected = [this, align](lib::GameButton&) { log.push_back(std::string("sel ") + align); },
             .onUpdate = [this, align](lib::GameButton&) { log.push_back(align); },
             .align = align});
    o.fixedWidth = 400;
    o.fixedHeight = 200;
    auto box = open(std::move(o));
    // Each button's onUpdate also runs once while the box is being built, before any press.
    EXPECT_EQ(log, (std::vector<std::string>{"left", "center", "right"}));
    h.advanceMs(200);
    const auto frame = box->frame->contentBounds();
    // The outer buttons are centred 120 in from the frame's edges, and all three 25 below its
    // bottom.
    const double xs[] = {frame.xMin + 120, frame.center().x, frame.xMax - 120};
    // getBottomButton() counts from 1; 0 and 4 lie outside the three buttons and give nothing.
    for (int i = 1; i <= 3; ++i) {
        const Point c = centre(*box->getBottomButton(i)->group);
        EXPECT_NEAR(c.x, xs[i - 1], 1e-9);
        EXPECT_NEAR(c.y, frame.yMax + 25, 1e-9);
    }
    EXPECT_FALSE(box->getBottomButton(0));
    EXPECT_FALSE(box->getBottomButton(4));

    log.clear();
    h.tap(centre(*box->getBottomButton(2)->group));
    // The pressed button's onSelected runs first and then onUpdate for all three, so every button
    // can show what the press changed.
    EXPECT_EQ(log, (std::vector<std::string>{"sel center", "left", "center", "right"}));
}

TEST_F(BoxTest, AWideFrameKeepsItsCloseButtonOnTheScreen) {
    lib::ModalDialogBoxOptions o;
    o.fixedWidth = 700;
    auto box = open(std::move(o));
    h.advanceMs(200);
    // Centred at 320, a frame 700 wide ends at 670, beyond the screen's 640. The button is held at
    // the screen's edge while the frame keeps its place.
    EXPECT_NEAR(box->closeButton->contentBounds().xMax, 640, 1e-9);
    EXPECT_NEAR(box->frame->contentBounds().center().x, 320, 1e-9);
}

TEST_F(BoxTest, TouchesAndEventsThatClose) {
    struct Case {
        const char* what;
        std::function<void(lib::ModalDialogBoxOptions&)> set;
        std::function<void(lib::ModalDialogBox&)> act;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"background, allowed",
         [](auto& o) { o.bEnableCancelWithBGMask = true; },
         [this](auto&) {
             h.tap({20, 20});
         },
         {"box:cancel"}},
        {"background, not allowed",
         [](auto&) {},
         [this](auto&) {
             h.tap({20, 20});
         },
         {}},
        {"frame, allowed",
         [](auto& o) { o.bEnableCancelWithFrame = true; },
         [this](auto& box) {
             h.tap({box.frame->contentBounds().xMin + 10, centre(*box.frame).y});
         },
         {"box:cancel"}},
        {"app-wide event",
         [](auto& o) { o.eventToClose = "closeOpponentView"; },
         [this](auto&) { h.platform().events().dispatch("closeOpponentView"); },
         {"gone"}},
    };
    // Counts touches that reach a rectangle laid under the boxes. It has to stay 0: a box takes
    // even those touches that do not close it.
    int underneath = 0;
    d.newRect(nullptr, 0, 0, 640, 960)->addTouchListener([&](const platform::TouchEvent&) {
        ++underneath;
        return true;
    });
    for (const auto& c : cases) {
        log.clear();
        lib::ModalDialogBoxOptions o;
        // Logs "gone" only if no cancel came before it, which separates a box closed by its event
        // from one the player cancelled.
        o.onClosed = [this] {
            if (log.empty()) log.push_back("gone");
        };
        c.set(o);
        auto box = open(std::move(o));
        h.advanceMs(200);
        c.act(*box);
        h.advanceMs(200);
        EXPECT_EQ(log, c.expected) << c.what;
        // The case is already checked, so a box that rightly stayed open can be closed now; the
        // "gone" this logs is cleared at the start of the next round.
        if (!box->isGone()) box->closeSelf();
        h.advanceMs(200);
    }
    EXPECT_EQ(underneath, 0);
}

TEST_F(BoxTest, TheBoxGrowsOutOfItsAnimationCentreToItsPlace) {
    lib::ModalDialogBoxOptions o;
    o.animationCenter = Point{100, 100};
    o.center = Point{320, 300};
    int openedCalls = 0;
    o.onOpened = [&] { ++openedCalls; };
    auto box = open(std::move(o));
    // The box starts at animationCenter at a tenth of its size and reaches center at full size
    // after 170 ms, when onOpened runs once.
    EXPECT_EQ(box->frameGroup->x(), 100);
    EXPECT_NEAR(box->frameGroup->xScale(), 0.1, 1e-9);
    h.advanceMs(170);
    EXPECT_EQ(box->frameGroup->x(), 320);
    EXPECT_EQ(box->frameGroup->y(), 300);
    EXPECT_EQ(box->frameGroup->xScale(), 1);
    EXPECT_EQ(openedCalls, 1);
}

} // namespace
