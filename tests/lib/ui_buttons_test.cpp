/*
 * Drives the toolkit's buttons and its collapsible window with simulated touches and checks what
 * they report and how they look. A test builds a widget on the fixture's context, sends press,
 * move and release through the harness, then reads the widget's public fields and what its
 * callback recorded. The callbacks write into counters and lists of the test, so these must
 * outlive the widget. Animated states need the harness clock moved on before they are read. Sizes
 * follow from the test font, where a character is half the font size wide: "OK" at 40 is 2 * 20 =
 * 40.
 */
#include "lib/buttonwithtext.h"
#include "lib/ui.h"
#include "toolkit_fixture.h"

namespace {

using platform::Point;

struct ButtonTest : toolkittest::ToolkitTest {
    // A member and not a local of button(), because the callback runs long after button() has
    // returned; it reaches the count through the captured this.
    int released = 0;
    // A 100 by 50 button centred on (200, 200).
    std::shared_ptr<lib::ButtonEx> button(lib::ButtonExParams params = {}, bool keep = false) {
        // The rectangle has no parent and spans 150 to 250 by 175 to 225; the inside and outside
        // points of the tests are chosen against these edges.
        return lib::newButtonEx(gg, d.newRect(nullptr, 150, 175, 100, 50), std::move(params),
                                [this, keep](lib::ButtonEx&) {
                                    ++released;
                                    // The answer decides about the look: false lets the button go
                                    // back to normal, true leaves it as pressed.
                                    return keep;
                                });
    }
    std::string money() { return gg.UiInfo.icon("Money").value(); }
    std::string gold() { return gg.UiInfo.icon("Gold").value(); }
};

// The press is given up at the first move outside, not at the release. The right edge is at 250,
// so x = 260 is 10 outside; coming back to the centre does not restore the focus, and the release
// there is not counted.
TEST_F(ButtonTest, APressThatLeavesTheButtonIsLostForGood) {
    auto b = button();
    h.press({200, 200});
    EXPECT_TRUE(b->isFocus);
    EXPECT_EQ(b->group->alpha(), 0.5);
    h.move({260, 200});
    EXPECT_FALSE(b->isFocus);
    EXPECT_EQ(b->group->alpha(), 1); // the look goes as soon as the touch leaves
    h.move({200, 200});
    h.release({200, 200});
    EXPECT_EQ(released, 0);
    EXPECT_EQ(b->group->alpha(), 1);

    // Leaving costs that one press and not the button: a new press is counted again, even when
    // released exactly on the corner (250, 225).
    h.press({200, 200});
    h.release({250, 225}); // the edge counts as inside
    EXPECT_EQ(released, 1);
    EXPECT_EQ(b->group->alpha(), 1);
}

TEST_F(ButtonTest, AReleaseAnsweringTrueKeepsThePressLook) {
    auto b = button({}, true);
    h.tap({200, 200});
    EXPECT_EQ(released, 1);
    EXPECT_EQ(b->group->alpha(), 0.5);
    EXPECT_TRUE(b->isHighlighted);
}

// The shift of this look is 7.5 % of the button's size: 100 * 0.075 = 7.5 across and 50 * 0.075 =
// 3.75 down. Leaving must undo both, and the later release outside must not move the group a
// second time.
TEST_F(ButtonTest, OffsetPositionPutsTheButtonBackAsSoonAsTheTouchLeaves) {
    auto b = button({.onViewEvent = lib::ButtonViewEvent::OffsetPosition});
    h.press({200, 200});
    EXPECT_EQ(b->group->x(), 7.5);
    EXPECT_EQ(b->group->y(), 3.75);
    h.move({400, 400});
    EXPECT_EQ(b->group->x(), 0);
    EXPECT_EQ(b->group->y(), 0);
    h.release({400, 400});
    EXPECT_EQ(b->group->x(), 0);
}

TEST_F(ButtonTest, ADisabledOrDeletedButtonIsDeafUntilEnabled) {
    auto b = button();
    h.press({200, 200});
    b->disable(); // also drops the press that was held
    EXPECT_FALSE(b->isFocus);
    // A disabled button shows the same 0.5 as a pressed one, so alpha alone cannot tell the two
    // apart; isFocus above shows that the press is gone.
    EXPECT_EQ(b->group->alpha(), 0.5);
    h.release({200, 200});
    h.tap({200, 200});
    EXPECT_EQ(released, 0);
    b->enable();
    b->enable(); // never listens twice
    EXPECT_EQ(b->group->alpha(), 1);
    // One tap must raise the count by exactly one; a second listener left by the repeated enable()
    // would make it 2.
    h.tap({200, 200});
    EXPECT_EQ(released, 1);
    b->Delete();
    h.tap({200, 200});
    EXPECT_EQ(released, 1);
    // Delete() ends the listening but leaves the display object in existence, so whoever owns that
    // object still has to remove it.
    EXPECT_FALSE(b->obj->removed());
}

TEST_F(ButtonTest, GameButtonSizeLooksAndPress) {
    int pressed = 0;
    bool keep = false;
    lib::GameButton* target = nullptr;
    // The callback captures by reference, so changing keep later changes the answer of the same
    // button, and target shows that the button passes itself.
    auto b = lib::newGameButton(gg, "OK", [&](lib::GameButton& t) {
        target = &t;
        ++pressed;
        return keep;
    });
    // Fixed test metrics: "OK" at 40 is 40 wide.
    EXPECT_EQ(b->buttonHeight(), 72);
    // The label's 40 plus 48 of margin gives 88.
    EXPECT_EQ(b->buttonWidth(), 88);
    EXPECT_NEAR(b->group->contentWidth(), 88, 1e-9);
    EXPECT_NEAR(b->group->contentHeight(), 72, 1e-9);
    // The group is moved after creation, so the touches at (300, 300) also prove that the hit area
    // follows it.
    b->group->setPosition(300, 300);

    h.press({300, 300});
    EXPECT_TRUE(b->alt->isVisible());
    EXPECT_FALSE(b->bg->isVisible());
    h.release({300, 300});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(target, b.get());
    EXPECT_FALSE(b->alt->isVisible());
    keep = true;
    h.tap({300, 300});
    EXPECT_TRUE(b->alt->isVisible()); // a kept press keeps the pressed image

    b->disable();
    EXPECT_TRUE(b->disableMask->isVisible());
    h.tap({300, 300});
    // Still the two earlier presses: the tap on the disabled button added none.
    EXPECT_EQ(pressed, 2);
    b->enable();
    EXPECT_FALSE(b->disableMask->isVisible());

    auto bare = lib::newGameButton(gg, "", nullptr);
    bare->setText("Later"); // a button made without a label gets one
    // Stops the test here when there is no label, since the next line dereferences it.
    ASSERT_TRUE(bare->buttonFace->label);
    EXPECT_EQ(bare->buttonFace->label->text(), "Later");
}

// Only the texts give way when the face is too wide. The room is 200 - 48 = 152; the icon's 40 and
// 15 of spacing stay fixed, which leaves 152 - 55 = 97 for texts 400 wide in all, so both get the
// factor 97 / 400 = 0.2425.
TEST_F(ButtonTest, AFaceTooWideSqueezesItsTextsByOneFactorAndKeepsItsIcons) {
    auto b = lib::newGameButton(gg, "ABCDEFGHIJ", nullptr,
                                {.width = 200, .cost = lib::CostList{{money(), 12345678}}});
    auto& face = *b->buttonFace;
    // Label and price are 200 wide each, the price's icon 40; the room is 152.
    const double factor = (152.0 - 55) / 400;
    EXPECT_NEAR(face.label->xScale(), factor, 1e-9);
    EXPECT_NEAR(face.costText->xScale(), factor, 1e-9);
    EXPECT_NEAR(face.costIcon->contentWidth(), 40, 1e-9);
    EXPECT_NEAR(face.group->contentWidth(), 152, 1e-9);
    // After squeezing, the face must still sit in the middle of the button.
    EXPECT_NEAR(face.group->contentBounds().center().x, b->group->contentBounds().center().x, 1e-9);
    EXPECT_EQ(face.costText->text(), "12,345,678"); // in full on a new button
    // 12,345,678 is above ten million, so the money format cuts it to whole millions.
    b->setCost({{money(), 12345678}});
    EXPECT_EQ(face.costText->text(), "12 M"); // the short form afterwards

    auto withIcon = lib::newGameButton(gg, "Go", nullptr, {.icon = gold()});
    EXPECT_NEAR(withIcon->buttonFace->iconGraphic->contentWidth(), 40, 1e-9);
    // Icon 40, gap 5, label "Go" 40 and margin 48 make 133.
    EXPECT_EQ(withIcon->buttonWidth(), 40 + 5 + 40 + 48);
}

// A button shows one price at most. With {money 300, gold 5} the later gold wins; with {money 300,
// gold 0} the zero is passed over and money stays. When all prices are zero there is no cost text,
// yet the icon's group exists and is empty.
TEST_F(ButtonTest, TheCostShownIsTheLastNonZeroPrice) {
    struct Case {
        lib::CostList cost;
        std::string icon; // empty: no cost shown
        std::string text;
    };
    const Case cases[] = {
        {{{money(), 0}, {gold(), 50}}, gold(), "50"}, {{{money(), 300}, {gold(), 0}}, money(), "300"},
        {{{money(), 300}, {gold(), 5}}, gold(), "5"}, {{{money(), 0}, {gold(), 0}}, "", ""},
        {{{"data/ui/none.png", 7}}, "square", "7"},
    };
    for (const auto& c : cases) {
        auto b = lib::newGameButton(gg, "Buy", nullptr, {.cost = c.cost});
        auto& face = *b->buttonFace;
        if (c.icon.empty()) {
            EXPECT_FALSE(face.costText);
            EXPECT_EQ(face.costIcon->numChildren(), 0u);
            continue;
        }
        ASSERT_TRUE(face.costText);
        EXPECT_EQ(face.costText->text(), c.text);
        ASSERT_EQ(face.costIcon->numChildren(), 1u);
        // The child is known only by its base type; the cast to Image below holds just for the
        // cases whose icon file exists, while a missing file is drawn as a plain rectangle.
        const auto& shown = *face.costIcon->child(0);
        if (c.icon == "square")
            EXPECT_EQ(shown.kind(), platform::DisplayObject::Kind::Rect);
        else
            EXPECT_EQ(static_cast<const platform::Image&>(shown).path(), c.icon);
        EXPECT_NEAR(shown.contentHeight(), 40, 1e-9);
    }
}

// Selections count from 1, and the callback receives the number already switched to: starting at
// 1, three releases report 2, 3 and 1.
TEST_F(ButtonTest, AToggleComesBackToItsFirstObjectAfterAsManyReleases) {
    std::vector<std::shared_ptr<platform::DisplayObject>> objects;
    // The three lie on the same spot, so the same tap hits whichever one is visible at the moment.
    for (int i = 0; i < 3; ++i)
        objects.push_back(d.newRect(nullptr, 150, 175, 100, 50));
    std::vector<int> changes;
    auto t =
        lib::newToggleButton(gg, nullptr, objects, [&](lib::ToggleButton&, int i) { changes.push_back(i); });
    EXPECT_EQ(t->nItemSelected, 1);
    // Choosing the first object at creation is not reported as a change.
    EXPECT_TRUE(changes.empty());
    h.press({200, 200});
    EXPECT_EQ(t->group->alpha(), 0.8);
    h.release({200, 200});
    h.tap({200, 200});
    h.tap({200, 200});
    EXPECT_EQ(changes, (std::vector<int>{2, 3, 1}));
    EXPECT_TRUE(objects[0]->isVisible());
    EXPECT_FALSE(objects[1]->isVisible() || objects[2]->isVisible());

    // selectNext takes the number to select and wraps it into 1 to 3: 0 becomes 3 and 4 becomes 1.
    // It stays silent, so the list of changes keeps its three entries.
    t->selectNext(0); // wraps to the last, without telling
    EXPECT_EQ(t->nItemSelected, 3);
    t->selectNext(4);
    EXPECT_EQ(t->nItemSelected, 1);
    EXPECT_EQ(changes.size(), 3u);

    auto base = d.newRect(nullptr, 0, 0, 10, 10);
    // With a base object, the base becomes obj and stays in the group next to the choices: 1 + 2 =
    // 3 children. The last argument, 2, starts on the second choice, which is index 1 of the list.
    auto onBase = lib::newToggleButton(
        gg, base, {d.newRect(nullptr, 0, 0, 5, 5), d.newRect(nullptr, 0, 0, 5, 5)}, nullptr, 2);
    EXPECT_EQ(onBase->obj, base);
    EXPECT_EQ(onBase->group->numChildren(), 3u);
    EXPECT_FALSE(onBase->aListOfObj[0]->isVisible());
    EXPECT_TRUE(onBase->aListOfObj[1]->isVisible());
}

TEST_F(ButtonTest, DebugButtonSitsOnItsFrameAndPresses) {
    int pressed = 0;
    auto b = lib::newDebugButton(gg, "DEBUG", [&](lib::DebugButton&) { ++pressed; });
    // "DEBUG" at 40 is 100 by 50 in the test metrics; the frame is 16 wider and 8 higher.
    EXPECT_NEAR(b->group->contentWidth(), 116, 1e-9);
    EXPECT_NEAR(b->group->contentHeight(), 58, 1e-9);
    // The button is centred on its group's origin, so setPosition below puts its middle at the
    // tapped point.
    EXPECT_NEAR(centre(*b->group).x, 0, 1e-9);
    b->group->setPosition(320, 480);
    h.tap({320, 480});
    EXPECT_EQ(pressed, 1);
    b->setText("X");
    EXPECT_EQ(b->label->text(), "X");
}

TEST_F(ButtonTest, ClassicButtonShowsItsOverImageWhileThePressIsInside) {
    std::vector<std::string> events;
    // Both images are laid out around the origin; x and y in the parameters move them to (200,
    // 200).
    auto up = d.newRect(nullptr, -50, -25, 100, 50), down = d.newRect(nullptr, -50, -25, 100, 50);
    auto b = lib::newButton(
        gg, {.defaultObject = up,
             .over = down,
             .text = "Go",
             .emboss = true,
             .onEvent = [&](const lib::ButtonEvent& e) { events.push_back(e.phase + " " + e.id); },
             .x = 200,
             .y = 200,
             .id = "go"});
    ASSERT_EQ(b->texts.size(), 3u);        // the text, its highlight and its shadow
    EXPECT_EQ(b->texts[1]->color().a, 20); // bright text: a faint highlight, a strong shadow
    EXPECT_EQ(b->texts[2]->color().a, 128);
    h.press({200, 200});
    EXPECT_TRUE(down->isVisible());
    EXPECT_FALSE(up->isVisible());
    h.move({400, 400});
    EXPECT_FALSE(down->isVisible());
    h.release({400, 400});
    h.tap({200, 200});
    // The first press ends outside and yields no release event, which is why two presses stand
    // against one release.
    EXPECT_EQ(events, (std::vector<std::string>{"press go", "press go", "release go"}));
}

// The glow depends on the image: the gold icon has none, so blinker is null and blink(true)
// changes nothing, while the sample image has one that stays hidden until asked for.
TEST_F(ButtonTest, ButtonWithTextBlinksOnlyWithAGlowImage) {
    auto plain = lib::ButtonWithText::New(gg, gold(), "Gold", 120, 120, 20, 1);
    EXPECT_FALSE(plain->blinker);
    plain->blink(true);
    EXPECT_FALSE(plain->isBlinking());

    auto b = lib::ButtonWithText::New(gg, "data/ui/gallery/sample.png", "MENU", 120, 120, 20, 2);
    ASSERT_TRUE(b->blinker);
    EXPECT_FALSE(b->blinker->isVisible());
    EXPECT_EQ(b->blinker->blendMode(), platform::BlendMode::Add);
    const double start = h.clock().nowMs();
    b->blink(true);
    EXPECT_TRUE(b->blinker->isVisible());
    EXPECT_EQ(b->blinker->alpha(), 0.35);
    // The values fit a wave around 0.35 with a period of 2000 ms, so 2500 reads the same as 500.
    // The tolerance covers the clock stopping up to a frame late.
    for (auto [ms, alpha] : {std::pair{500.0, 0.7}, {1000.0, 0.35}, {1500.0, 0.0}, {2500.0, 0.7}}) {
        at(start, ms);
        EXPECT_NEAR(b->blinker->alpha(), alpha, 0.05) << ms;
    }
    b->blink(false);
    EXPECT_FALSE(b->blinker->isVisible());
    EXPECT_FALSE(b->isBlinking());

    b->setHighlight(true);
    ASSERT_TRUE(b->highlight);
    // The highlight is made on demand and put at index 0, so it is drawn behind the rest;
    // switching it off drops the object instead of hiding it.
    EXPECT_EQ(b->group->child(0), b->highlight);
    EXPECT_NEAR(b->highlight->contentWidth(), 90, 1e-9);
    b->setHighlight(false);
    EXPECT_FALSE(b->highlight);
    b->setDisable(true);
    EXPECT_TRUE(b->disableMask->isVisible());
    b->setDisable(false);
    EXPECT_FALSE(b->disableMask->isVisible());
    EXPECT_EQ(b->content->children().back(), b->txt); // the caption on top
}

struct WindowTest : ButtonTest {
    std::vector<std::string> phases;
    // touchForm picks how the window is collapsed: by holding a touch on its 200 by 100 content,
    // or by a mini button of its own. The 40 by 40 rectangle becomes the max button.
    std::shared_ptr<lib::CollapsibleWindow> window(bool touchForm) {
        return lib::newCollapsibleWindow(
            gg, block(200, 100), d.newRect(nullptr, 0, 0, 40, 40), {.bEnableTouchToCollapse = touchForm},
            [this](lib::CollapsibleWindow&, const std::string& p) { phases.push_back(p); });
    }
};

// A touch let go after 300 ms is a plain press. A held one starts collapsing between 470 and 510
// ms, and from then on its release no longer counts as a press.
TEST_F(WindowTest, TheTouchFormReportsAShortTouchAndCollapsesOnAHeldOne) {
    auto w = window(true);
    h.press({100, 50});
    h.advanceMs(300);
    h.release({100, 50});
    // Waits well past the hold time, so a collapse wrongly started by the short touch would show.
    h.advanceMs(400);
    EXPECT_EQ(phases, (std::vector<std::string>{"onPressed"}));
    EXPECT_FALSE(w->IsCollapsed());

    phases.clear();
    const double start = h.clock().nowMs();
    h.press({100, 50}); // delivered with the next frame: the hold counts from there
    const double pressed = h.clock().nowMs();
    at(pressed, 470);
    EXPECT_TRUE(phases.empty());
    at(pressed, 510);
    EXPECT_EQ(phases, (std::vector<std::string>{"beginMin"}));
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"decide"}));
    at(start, 600);
    h.release({100, 50});
    at(pressed, 670);
    EXPECT_EQ(phases, (std::vector<std::string>{"beginMin", "endMin"})); // nothing for the end of the touch
    // endMin is reported before IsCollapsed() turns true, so a listener cannot rely on the new
    // state inside that call.
    EXPECT_FALSE(w->IsCollapsed());
    at(pressed, 710);
    EXPECT_TRUE(w->IsCollapsed());
}

TEST_F(WindowTest, TheButtonFormShrinksIntoTheMaxButtonAndGrowsBack) {
    auto w = window(false);
    ASSERT_TRUE(w->miniButton);
    EXPECT_NEAR(w->miniButton->group->contentBounds().xMax, 200, 1e-9);
    h.tap(centre(*w->miniButton->group));
    EXPECT_TRUE(w->bOnMinimizing);
    // The refused call adds no phase but still plays its sound, which gives three sounds at the
    // end: the mini button, this call and the max button.
    w->SetCollapsed(true); // refused while it runs, but still heard
    h.advanceMs(200);
    EXPECT_TRUE(w->IsCollapsed());
    EXPECT_FALSE(w->bOnMinimizing);
    EXPECT_FALSE(w->miniButton->group->isVisible());
    // Scales are the max button's size over the content's: 40 / 200 = 0.2 and 40 / 100 = 0.4.
    EXPECT_NEAR(w->frame->xScale(), 0.2, 1e-9);
    EXPECT_NEAR(w->frame->yScale(), 0.4, 1e-9);
    EXPECT_NEAR(w->frame->alpha(), 0.3, 1e-9);
    // Shrunk onto the max button, which stands by its bottom centre at the content's bottom centre.
    const auto frame = w->frame->contentBounds(), max = w->maxButton->group->contentBounds();
    EXPECT_NEAR(frame.yMax, 100, 1e-9);
    EXPECT_NEAR(max.yMax, 100, 1e-9);
    EXPECT_NEAR(frame.center().x, max.center().x, 1e-9);

    h.tap(centre(*w->maxButton->group));
    // Growing back clears the collapsed state at once, before the animation has run, unlike
    // shrinking, which sets it at the end.
    EXPECT_FALSE(w->IsCollapsed());
    h.advanceMs(140);
    EXPECT_EQ(w->frame->xScale(), 1);
    EXPECT_EQ(w->frame->alpha(), 1);
    EXPECT_NEAR(w->frame->contentBounds().yMax, 100, 1e-9);
    EXPECT_EQ(phases, (std::vector<std::string>{"beginMin", "endMin", "beginMax", "endMax"}));
    EXPECT_EQ(sounds.played, (std::vector<std::string>(3, "decide")));
}

} // namespace
