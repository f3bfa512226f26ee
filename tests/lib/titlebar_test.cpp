/*
 * Checks the tab bar, its badges, the title label and the help button by building them, tapping at
 * points taken from their own bounds and reading back positions, masks and sounds. A tap on a tab
 * goes to the screen's handler, whose answer decides whether the masks move and the menu sound
 * plays. Layout is measured against a content width of 640, with a separate wider harness for the
 * bands beside it. Tab numbers passed to the bar and its handler count from 1, while the tabs
 * vector counts from 0.
 */
#include "lib/ui.h"
#include "pane/infobutton.h"
#include "pane/warningicon.h"
#include "toolkit_fixture.h"

namespace {

using platform::Point;

struct BarTest : toolkittest::ToolkitTest {
    std::vector<int> selected;

    // The texts are made without a parent, and the list is handed on to the bar that will show
    // them.
    std::vector<lib::TabItem> labels(int n) {
        std::vector<lib::TabItem> items;
        for (int i = 1; i <= n; ++i)
            items.push_back({d.newText(nullptr, {.text = "Tab" + std::to_string(i), .fontSize = 30})});
        return items;
    }
    // Tests the mask pointer first, since a tab may have none; such a tab counts as not darkened.
    static std::vector<bool> darkened(const lib::TabBar& bar) {
        std::vector<bool> out;
        for (const auto& t : bar.tabs)
            out.push_back(t.mask && t.mask->isVisible());
        return out;
    }
    static Point middle(const lib::TabBar::Tab& t) { return t.box->contentBounds().center(); }
};

TEST_F(BarTest, FiveTabsInRowsOfThreeLeaveAGreyFillerOneTabWide) {
    auto bar = lib::newTabBar(gg, labels(5), 2, {}, {.nItemsInRow = 3});
    ASSERT_EQ(bar->tabs.size(), 5u);
    // A row of three splits 640 into tabs 213.33 wide. The fifth tab, i = 4, is in column 4 % 3 =
    // 1 and row 4 / 3 = 1, so it starts at x = 213.33, y = h.
    const double w = 640.0 / 3, h = lib::TabBar::kMinHeight;
    for (int i = 0; i < 5; ++i) {
        const auto box = bar->tabs[i].box->contentBounds();
        EXPECT_NEAR(box.xMin, w * (i % 3), 1e-9) << i;
        EXPECT_NEAR(box.yMin, h * (i / 3), 1e-9) << i;
        EXPECT_NEAR(box.width(), w, 1e-9) << i;
        // The item sits in the middle of its tab, 4 below the centre.
        EXPECT_NEAR(bar->tabs[i].item->contentBounds().center().y, box.center().y + 4, 1e-9) << i;
    }
    ASSERT_TRUE(bar->filler);
    const auto filler = bar->filler->contentBounds();
    // Two tabs stand in the second row, so the filler takes its third column, from 426.67 to 640.
    EXPECT_NEAR(filler.xMin, 2 * w, 1e-9);
    EXPECT_NEAR(filler.yMin, h, 1e-9);
    EXPECT_NEAR(filler.width(), w, 1e-9);
    EXPECT_EQ(bar->filler->tint(), lib::TabBar::kFillerTint);
    EXPECT_EQ(darkened(*bar), (std::vector<bool>{true, false, true, true, true}));
    EXPECT_FALSE(lib::newTabBar(gg, labels(3), 1)->filler);
}

TEST_F(BarTest, ATabBecomesActiveOnlyWhenTheScreenAnswersFalse) {
    std::optional<bool> answer;
    // The handler reads answer by reference, so one bar can be tried with all three replies. An
    // empty reply and true both leave the active tab and the sound alone; false accepts the tab.
    auto bar = lib::newTabBar(gg, labels(3), 1, [&](int index, lib::ButtonEx&) -> std::optional<bool> {
        selected.push_back(index);
        return answer;
    });
    for (std::optional<bool> a : {std::optional<bool>{}, std::optional<bool>{true}}) {
        answer = a;
        h.tap(middle(bar->tabs[2]));
        EXPECT_EQ(darkened(*bar), (std::vector<bool>{false, true, true}));
        EXPECT_TRUE(sounds.played.empty());
    }
    answer = false;
    h.tap(middle(bar->tabs[2]));
    EXPECT_EQ(darkened(*bar), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"menu"}));
    // The handler is called for the refused taps too, with 3 for tabs[2].
    EXPECT_EQ(selected, (std::vector<int>{3, 3, 3}));
    // Without a handler every tab is taken; a tab without a mask never darkens.
    auto items = labels(2);
    items[0].bNoMask = true;
    auto plain = lib::newTabBar(gg, std::move(items), 2);
    h.tap(middle(plain->tabs[1]));
    EXPECT_EQ(darkened(*plain), (std::vector<bool>{false, false}));
    EXPECT_EQ(plain->GetItem(1), plain->tabs[0].item.get());
    // One past the last of two tabs gives null, so callers must test the result.
    EXPECT_EQ(plain->GetItem(3), nullptr);
}

TEST_F(BarTest, ABadgeShowsAtTheTabsTopRightAndPulses) {
    auto bar = lib::newTabBar(gg, labels(3), 1);
    auto& tab = bar->tabs[1];
    bar->putNotice(2, "UNLOCKED", true);
    // Held separately from the tab, so its identity and later its removal can be checked after the
    // tab has let go of it.
    const auto first = tab.notice;
    bar->putNotice(2, "UNLOCKED", true);
    EXPECT_EQ(tab.notice, first); // one badge
    ASSERT_TRUE(first);
    const auto box = tab.box->contentBounds(), badge = first->contentBounds();
    EXPECT_NEAR(badge.xMax, box.xMax, 1e-9);
    EXPECT_NEAR(badge.yMin, box.yMin, 1e-9);
    const auto& image = *first->child(0);
    EXPECT_EQ(static_cast<const platform::Image&>(image).path(), "data/ui/unlocked_v2.png");
    // The scale is 1.2 at 500 and again at 1500, so the pulse repeats instead of running once.
    at(0, 500);
    EXPECT_NEAR(image.xScale(), 1.2, 0.01);
    EXPECT_NEAR(image.contentBounds().center().x, badge.center().x, 1e-9); // about its centre
    at(0, 1500);
    EXPECT_NEAR(image.yScale(), 1.2, 0.01); // and again

    bar->putNotice(2, "LIMITEDTIME", true);
    EXPECT_TRUE(first->removed());
    EXPECT_EQ(static_cast<const platform::Image&>(*tab.notice->child(0)).path(), "data/ui/unlocked_box.png");
    // Turning a notice off clears the badge even though the name differs from the one showing.
    bar->putNotice(2, "ANYTHING", false);
    EXPECT_FALSE(tab.notice);
    EXPECT_FALSE(tab.currentnotice);
    bar->putNotice(2, "SOMETHING", true); // recorded, no badge
    EXPECT_FALSE(tab.notice);
    EXPECT_EQ(tab.currentnotice, "SOMETHING");
    EXPECT_EQ(static_cast<const platform::Image&>(*pane::warningicon::New(gg)->child(0)).path(),
              "data/ui/unlocked.png");
}

TEST_F(BarTest, ADisabledBarSwallowsTouchesOnEveryTabAlsoInTheBand) {
    // A square screen leaves bands beside the 640 wide content. It needs its own GameGlobal, as gg
    // belongs to the fixture's harness.
    support::Harness wide({.screenWidth = 960, .screenHeight = 960});
    lib::GameGlobal g(wide.platform(), wide.settings());
    std::vector<lib::TabItem> items;
    for (int i = 0; i < 2; ++i)
        items.push_back({wide.display().newText(nullptr, {.text = "T"})});
    int taps = 0;
    auto bar = lib::newTabBar(g, std::move(items), 1, [&](int, lib::ButtonEx&) -> std::optional<bool> {
        ++taps;
        return false;
    });
    const double band = wide.display().bandWidth();
    EXPECT_NEAR(bar->tabs[0].box->contentBounds().xMin, -band, 1e-9);
    bar->disable();
    bar->disable(); // once
    // The negative x puts this point in the left band, outside the content but inside the first
    // tab, which reaches out to -band.
    const Point leftEdge{-band + 20, 30};
    wide.tap(leftEdge);
    wide.tap(middle(bar->tabs[1]));
    EXPECT_EQ(taps, 0);
    // The mask must cover both bands as well, or a touch at leftEdge would still reach the first
    // tab.
    EXPECT_NEAR(bar->disableMask->contentBounds().xMin, -band, 1e-9);
    EXPECT_NEAR(bar->disableMask->contentBounds().width(), 640 + 2 * band, 1e-9);
    // One enable undoes both disable calls, so they are not counted.
    bar->enable();
    wide.tap(leftEdge);
    EXPECT_EQ(taps, 1);
}

TEST_F(BarTest, TheTitleIsSqueezedIntoTheRoomBesideTheHelpButton) {
    struct Case {
        std::optional<lib::InfoAction> info;
        std::shared_ptr<platform::DisplayObject> right;
        // Width left for the title out of 400. What stands on the right is taken off twice, which
        // keeps the title centred at 320: the help button leaves 400 - 100 = 300, and a 30 wide
        // object leaves 400 - 60 - 16 = 324.
        double room;
    };
    // Long enough to overfill the room in every row, so the width measured is that of the squeezed
    // text.
    const std::string longTitle(60, 'W');
    gg.Localizer.updateLocalizedText({{"HELP_KEY", {{"US", "Some help."}}}, {"EMPTY_KEY", {{"US", ""}}}});
    const Case cases[] = {
        {std::nullopt, nullptr, 400},
        {lib::InfoAction{std::string("HELP_KEY")}, nullptr, 400 - 2 * 50},
        {lib::InfoAction{std::string("EMPTY_KEY")}, block(30, 30), 400}, // neither the button nor the object
        {std::nullopt, block(30, 30), 400 - 2 * 30 - 16},
    };
    for (const auto& c : cases) {
        auto t = lib::newTitleLabel(gg, longTitle, c.info, c.right);
        EXPECT_NEAR(t->room, c.room, 1e-9);
        EXPECT_NEAR(t->text->contentBounds().width(), c.room, 1e-9); // squeezed, not cut
        EXPECT_NEAR(t->shadow->contentBounds().width(), c.room, 1e-9);
        EXPECT_NEAR(t->group->contentBounds().center().x, 320, 1e-9);
        EXPECT_NEAR(t->group->contentBounds().yMin, 0, 1e-9);
    }
    auto t = lib::newTitleLabel(gg, "Short", lib::InfoAction{std::string("HELP_KEY")});
    // The button ends at the right edge of the full 400, at 320 + 200 = 520, and not next to the
    // short title.
    EXPECT_NEAR(t->infoButton->contentBounds().xMax, 320 + 400 / 2.0, 1e-9);
    EXPECT_NEAR(t->text->xScale(), 1, 1e-9);
    EXPECT_EQ(t->text->font().name, platform::kSystemFontBold);
    EXPECT_EQ(t->shadow->color(), (platform::Color{0, 0, 0, 255}));
}

TEST_F(BarTest, TheHelpButtonOpensItsTextUnlessThePressSlidesOff) {
    gg.Localizer.updateLocalizedText({{"HELP_KEY", {{"US", "Some help."}}}});
    auto t = lib::newTitleLabel(gg, "Title", lib::InfoAction{std::string("HELP_KEY")});
    const Point help = centre(*t->infoButton);
    h.press(help);
    // Leaving the button cancels the press for good: the release comes back over it and still
    // opens nothing.
    h.move({help.x - 200, help.y});
    h.release(help);
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 0);
    EXPECT_TRUE(sounds.played.empty());
    h.tap(help);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"menu"}));
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 1);
    h.advanceMs(200);
    EXPECT_TRUE(h.hasText("help")); // the text of the key, laid out in words

    int calls = 0;
    // An action given as a function is called by the tap, in place of a text key to show.
    auto own = pane::infobutton::New(gg, lib::InfoAction{std::function<void()>([&] { ++calls; })});
    h.advanceMs(200);
    // The help dialog opened above has not been closed, so the new button is raised over it to
    // receive the tap.
    own->toFront();
    h.tap(centre(*own));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(pane::infobutton::New(gg, lib::InfoAction{std::string("")}));
}

} // namespace
