/*
 * Opens the modal dialogs on a simulated screen, works them with taps and the back key, and checks
 * size, pages, sounds and what runs on closing. Callbacks write labels into a log, so both the
 * choice and its moment can be checked. Opening and closing are animated: a callback belongs to
 * the end of the closing animation, so tests let time pass before they expect it and check that
 * nothing ran earlier. A counter in the toolkit tells how many dialogs are open.
 */
#include "lib/composetext.h"
#include "lib/confirmationdialog.h"
#include "lib/notificationdialog.h"
#include "lib/questdialog.h"
#include "lib/quitdialog.h"
#include "lib/tutorialdialog.h"
#include "toolkit_fixture.h"

namespace {

using platform::Key;
using platform::Point;

struct DialogTest : toolkittest::ToolkitTest {
    std::vector<std::string> log;

    int opened() const { return gg.toolkit.ui.bModalDialogBoxOpend; }
    // The text is captured by value, since the callback runs long after the caller's temporary
    // string is gone.
    std::function<void()> note(const std::string& what) {
        return [this, what] { log.push_back(what); };
    }
    // Waits out the opening animation.
    void settle() { h.advanceMs(200); }
    // Taps the screen position of the button and not the object, so a disabled or covered button
    // behaves as it would for a player. Buttons count from 1.
    void tapButton(lib::ModalDialogBox& box, int index) { h.tap(centre(*box.getBottomButton(index)->group)); }
    // Tells the button's present role by its picture. The cast assumes that the first child of the
    // icon group is an image; a button without an icon gives an empty string.
    static std::string icon(lib::GameButton& b) {
        const auto& images = b.buttonFace->iconGraphic->children();
        return images.empty() ? "" : static_cast<const platform::Image&>(*images[0]).path();
    }
    static bool enabled(lib::GameButton& b) { return b.isListening(); }
    std::string threePages() {
        // Lines of 50 on pages of 512 hold ten: 21 lines make three pages.
        std::string s;
        for (int i = 0; i < 21; ++i)
            s += "line\n";
        return s;
    }
};

TEST_F(DialogTest, ANotificationIsAtLeast480By260AndOkClosesIt) {
    struct Case {
        double w, h, frameW, frameH;
    };
    // The frame adds 64 to the content in both directions: 600 by 300 becomes 664 by 364. Content
    // of 10 by 10 would give 74 by 74 and is raised to the minimum.
    for (const Case c : {Case{10, 10, 480, 260}, Case{600, 300, 664, 364}}) {
        auto box = lib::notificationdialog::open(gg, block(c.w, c.h));
        settle();
        EXPECT_NEAR(box->frame->contentWidth(), c.frameW, 1e-9);
        EXPECT_NEAR(box->frame->contentHeight(), c.frameH, 1e-9);
        EXPECT_FALSE(box->closeButton);
        // The box must be gone before the next one opens, as opened() below counts all of them.
        box->closeSelf();
        settle();
    }
    auto box = lib::notificationdialog::open(gg, lib::ComposedText::New(gg, "Saved.", {.width = 400})->group,
                                             note("closed"));
    settle();
    h.key(Key::Back); // no close button: the key is swallowed and the box stays
    settle();
    EXPECT_EQ(opened(), 1);
    EXPECT_EQ(icon(*box->getBottomButton(1)), "data/ui/ok.png");
    tapButton(*box, 1);
    EXPECT_TRUE(log.empty()); // after the closing animation
    settle();
    EXPECT_EQ(log, (std::vector<std::string>{"closed"}));
    EXPECT_EQ(opened(), 0);
}

TEST_F(DialogTest, AConfirmationKeepsItsChoicesInTheOrderGiven) {
    auto box = lib::confirmationdialog::open(
        gg, block(300, 80), {{"Yes", note("yes")}, {"No", note("no")}, {"Later", note("later")}});
    settle();
    std::vector<double> xs;
    for (const char* label : {"Yes", "No", "Later"}) {
        ASSERT_EQ(h.findTexts(label).size(), 1u) << label;
        xs.push_back(h.findTexts(label)[0]->contentBounds().center().x);
    }
    EXPECT_LT(xs[0], xs[1]);
    EXPECT_LT(xs[1], xs[2]);
    // The labels differ in width, so the midpoint of the outer two is not exactly the centre of
    // the row; hence the wide tolerance.
    EXPECT_NEAR((xs[0] + xs[2]) / 2, 320, 30); // the row is centred under the content
    ASSERT_TRUE(box->closeButton);

    h.tap(h.findTexts("No")[0]->contentBounds().center());
    // One sound so far, from the tap on "No". The choice itself waits in the box until the closing
    // animation is over.
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"decide"}));
    h.tap(h.findTexts("Yes")[0]->contentBounds().center()); // disabled while the box closes
    EXPECT_TRUE(log.empty());
    settle();
    EXPECT_EQ(log, (std::vector<std::string>{"no"}));
}

TEST_F(DialogTest, AConfirmationClosedByTheBackKeyOrItsCloseButtonRunsNoChoice) {
    // Closes one box by key and one by button; the shared log must stay empty for both, so leaving
    // a confirmation never counts as its single choice.
    lib::confirmationdialog::open(gg, block(300, 80), {{"OK", note("ok")}});
    settle();
    h.key(Key::Back);
    settle();
    EXPECT_EQ(opened(), 0);
    auto box = lib::confirmationdialog::open(gg, block(300, 80), {{"OK", note("ok")}});
    settle();
    h.tap(centre(*box->closeButton));
    settle();
    EXPECT_EQ(opened(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(DialogTest, PagedDialogsWalkTheirPagesWithTheBottomButtons) {
    for (bool quest : {true, false}) {
        SCOPED_TRACE(quest ? "quest" : "tutorial");
        log.clear();
        // Both kinds are opened with the same text and callback, so one body checks that they page
        // alike.
        auto open = [&](const std::string& text) {
            return quest ? lib::questdialog::open(gg, text, note("closed"))
                         : lib::tutorialdialog::open(gg, text, note("closed"));
        };
        // One page: OK at once, back disabled.
        auto one = open("Just one page.");
        settle();
        EXPECT_EQ(icon(*one->getBottomButton(1)), "data/ui/ok.png");
        EXPECT_FALSE(enabled(*one->getBottomButton(2)));
        EXPECT_FALSE(one->closeButton);
        EXPECT_NEAR(one->frame->contentWidth(), 600, 1e-9);
        tapButton(*one, 1);
        settle();
        EXPECT_EQ(log, (std::vector<std::string>{"closed"}));

        auto box = open(threePages());
        settle();
        auto& ok = *box->getBottomButton(1);
        auto& back = *box->getBottomButton(2);
        EXPECT_EQ(icon(ok), "data/ui/forward.png");
        // The walk is page 1, 2, 1, 2, 3. Button 1 goes forward until the last page turns it into
        // OK; button 2 goes back and is disabled on page 1.
        tapButton(*box, 1);
        EXPECT_EQ(icon(ok), "data/ui/forward.png"); // page 2 of 3
        EXPECT_TRUE(enabled(back));
        tapButton(*box, 2);
        EXPECT_FALSE(enabled(back)); // page 1
        tapButton(*box, 1);
        tapButton(*box, 1);
        EXPECT_EQ(icon(ok), "data/ui/ok.png"); // the last page
        h.key(Key::Back);                      // no close button: swallowed
        settle();
        EXPECT_EQ(opened(), 1);
        // The page turns before this may have made sounds of their own; only the closing tap is to
        // be counted.
        sounds.played.clear();
        tapButton(*box, 1);
        EXPECT_EQ(sounds.played, (std::vector<std::string>{"decide"}));
        settle();
        EXPECT_EQ(opened(), 0);
        EXPECT_EQ(log, (std::vector<std::string>{"closed", "closed"}));
    }
}

TEST_F(DialogTest, TheQuestDialogSlidesInFromTheRightAndOutToTheLeftOfAnyScreen) {
    // Needs a harness and context of its own, since the fixture's screen is already made. The
    // content is 640 wide, which leaves (960 - 640) / 2 = 160 on each side.
    support::Harness wide({.screenWidth = 960, .screenHeight = 960}); // bands of 160 beside the content
    lib::GameGlobal g(wide.platform(), wide.settings());
    const double band = wide.display().bandWidth();
    ASSERT_NEAR(band, 160, 1e-9);
    auto box = lib::questdialog::open(g, "A story.");
    // The way is the whole visible width, 640 + 320 = 960, so the box starts centred at 320 + 960
    // = 1280. With a width of 600 its left edge is then at 980, beyond the visible edge at 800.
    const double travel = 640 + 2 * band;
    EXPECT_NEAR(box->frameGroup->x(), 320 + travel, 1e-9);
    EXPECT_EQ(static_cast<const platform::Image&>(*box->frame->child(0)).path(),
              "data/ui/color_box/UI_dialogue_box_yellow.png");
    wide.advanceMs(200);
    EXPECT_NEAR(box->frameGroup->x(), 320, 1e-9);
    EXPECT_NEAR(box->frameGroup->xScale(), 1, 1e-9);
    box->closeSelf();
    // Read before the closing animation has ended, while the box still exists: it has gone more
    // than 768 of the 960 to the left.
    wide.advanceMs(150);
    EXPECT_LT(box->frameGroup->x(), 320 - 0.8 * travel);
}

TEST_F(DialogTest, ATutorialLinkRaisesItsEventAndLeavesTheDialogOpen) {
    // Two counters, because a refusal must be seen as such: the second event has a subscriber here
    // and would be counted if the link raised it.
    int practiceEnds = 0, others = 0;
    auto a =
        h.platform().events().subscribe("FINISH PRACTICE", [&](const nlohmann::json&) { ++practiceEnds; });
    auto b = h.platform().events().subscribe("playerUpdated", [&](const nlohmann::json&) { ++others; });
    auto box = lib::tutorialdialog::open(
        gg, "<ref=\"FINISH PRACTICE\">Finish</ref>\n<ref=\"playerUpdated\">Cheat</ref>\n"
            "<button=\"FINISH PRACTICE\" width=200>OK</button>");
    settle();
    EXPECT_EQ(static_cast<const platform::Image&>(*box->frame->child(0)).path(),
              "data/ui/color_box/UI_dialogue_box_red.png");
    h.tap(h.findTexts("Finish")[0]->contentBounds().center());
    h.tap(h.findTexts("Cheat")[0]->contentBounds().center()); // not an event a tutorial text may raise
    h.tap(h.findTexts("OK")[0]->contentBounds().center());
    // One from the text link and one from the button, which share the event name. Neither tap
    // closes the dialog.
    EXPECT_EQ(practiceEnds, 2);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(console,
              (std::vector<std::string>{"tutorialdialog: no screen hears the link event \"playerUpdated\""}));
    EXPECT_EQ(opened(), 1);
    EXPECT_FALSE(box->isAlreadyBeingClosed);
}

TEST_F(DialogTest, ATutorialTextWithNothingToShowOpensNothing) {
    // A text of blanks gives no page, so no box is returned and the callback runs at once: a
    // caller waiting for the dialog's end still goes on. The call below shows that the callback
    // may be left out.
    EXPECT_FALSE(lib::tutorialdialog::open(gg, " \n", note("closed")));
    EXPECT_EQ(log, (std::vector<std::string>{"closed"}));
    EXPECT_EQ(opened(), 0);
    EXPECT_FALSE(lib::tutorialdialog::open(gg, ""));
}

TEST_F(DialogTest, ATutorialDialogGrowsOutOfTheGivenPoint) {
    auto fromPoint = lib::tutorialdialog::open(gg, "Help", {}, {.colorType = "blue", .cx = 100, .cy = 50});
    EXPECT_NEAR(fromPoint->frameGroup->x(), 100, 1e-9);
    EXPECT_NEAR(fromPoint->frameGroup->y(), 50, 1e-9);
    // A start point needs both coordinates. With cx alone the dialog grows from the centre, x =
    // 320, and not from 100.
    auto fromCentre = lib::tutorialdialog::open(gg, "Help", {}, {.cx = 100});
    EXPECT_NEAR(fromCentre->frameGroup->x(), 320, 1e-9);
    settle();
    EXPECT_NEAR(fromPoint->frameGroup->x(), 320, 1e-9);
}

TEST_F(DialogTest, TheBackKeyClosesTheQuitDialogOnceAndTheAppRuns) {
    // The screen's key handling (the fixture's) was there first; the dialog's listener is asked before it.
    auto box = lib::quitdialog::Open(gg);
    // While the dialog is open a second call returns the same box, so repeated key presses cannot
    // stack dialogs.
    EXPECT_EQ(lib::quitdialog::Open(gg), box); // one at a time
    EXPECT_EQ(h.findTexts("Do you want to quit the game?", false).size(), 1u);
    h.key(Key::Back); // even while it opens
    EXPECT_TRUE(box->isAlreadyBeingClosed);
    EXPECT_FALSE(lib::quitdialog::isOpen(gg));
    settle();
    EXPECT_EQ(opened(), 0);
    EXPECT_FALSE(h.nativeUi().quitRequested());
    EXPECT_TRUE(console.empty()); // not closed a second time by the queue
    // Closed, it no longer takes the key.
    bool screenGotIt = false;
    auto screen =
        h.platform().input().addKeyListener([&](const platform::KeyEvent&) { return screenGotIt = true; });
    h.key(Key::Back);
    EXPECT_TRUE(screenGotIt);
}

TEST_F(DialogTest, ConfirmQuitsOnceTheQuitDialogHasClosedAndTheCloseButtonDoesNot) {
    auto box = lib::quitdialog::Open(gg);
    settle();
    // Closing without confirming has to be waited out too: a quit would be requested at the end of
    // the animation, not at the tap.
    h.tap(centre(*box->closeButton));
    EXPECT_FALSE(lib::quitdialog::isOpen(gg));
    settle();
    EXPECT_EQ(opened(), 0);
    EXPECT_FALSE(h.nativeUi().quitRequested());

    lib::quitdialog::Open(gg);
    settle();
    h.tap(h.findTexts("Confirm")[0]->contentBounds().center());
    EXPECT_FALSE(h.nativeUi().quitRequested());
    settle();
    EXPECT_TRUE(h.nativeUi().quitRequested());
}

} // namespace
