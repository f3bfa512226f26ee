/*
 * Drives text fields and the text dialog built around one, through taps, typing and a clock the
 * tests move by hand, then checks the resulting events, text and geometry. A field is either a
 * native platform field or a simulated one drawn by the toolkit, depending on whether native
 * fields are available. Simulated fields share one keyboard, so focusing one takes it from
 * another. The dialog makes its field some time after it is created, so tests advance the clock
 * before touching the field, and again after closing before they read the count of open dialogs.
 */
#include "lib/ui.h"
#include "toolkit_fixture.h"

namespace {

using platform::Key;
using platform::Point;

struct TextFieldTest : toolkittest::ToolkitTest {
    // A reference, so reads see the keyboard's present state whichever field holds it.
    lib::Keyboard& kb = gg.toolkit.keyboard;
    std::vector<std::string> phases;
    std::vector<std::string> submitted;

    // Keeps the phase and drops the text, so tests that check text use a listener of their own. It
    // writes through this, so the fixture must outlive the field.
    lib::TextFieldListener record() {
        return [this](lib::TextField&, const lib::TextFieldEvent& e) { phases.push_back(e.phase); };
    }
    int opened() const { return gg.toolkit.ui.bModalDialogBoxOpend; }
    // The callback records the answer and leaves the dialog open, so a test that needs it gone has
    // to close it.
    std::shared_ptr<lib::TextDialog> dialog(lib::TextDialogOptions options = {},
                                            const std::string& text = "") {
        auto d = lib::newTextDialog(
            gg, text, "Your name", "OK",
            [this](const std::string& t, lib::TextDialog&) { submitted.push_back(t); }, options);
        h.advanceMs(200); // opened: the field is made
        return d;
    }
    void tapButton(lib::TextDialog& d) { h.tap(centre(*d.button->group)); }
    // A name dialog that refuses the first name it is given and closes on the second.
    std::shared_ptr<lib::TextDialog> nameDialog() {
        // The clock is not advanced here, unlike in dialog(): the caller must let 200 ms pass
        // before using the field.
        return lib::newTextDialog(gg, "Rocky", "Your name", "OK",
                                  [this](const std::string& t, lib::TextDialog& dlg) {
                                      submitted.push_back(t);
                                      // Tested after the push, so 1 means the first answer of the
                                      // whole test. A second name dialog in the same test would
                                      // not refuse its first name.
                                      if (submitted.size() == 1) return dlg.show(); // refused: asked again
                                      dlg.closeSelf();
                                  });
    }
};

TEST_F(TextFieldTest, FieldsOfBothKindsAreAsHighAsTheirKindSays) {
    struct Case {
        bool native;
        double size, h, height;
    };
    // A simulated field ignores the height asked for and takes the font size plus 16: 22 gives 38
    // although 80 was asked, and 20 gives 36 although 10 was asked. A native field is 80 high in
    // both rows.
    for (const Case c : {Case{false, 22, 80, 38}, Case{false, 20, 10, 36}, Case{true, 22, 30, 80},
                         Case{true, 20, 200, 80}}) {
        // Has to be set before the field is made, since creation picks the kind.
        gg.engine.nativeUi().textFields().available = c.native;
        auto f = lib::newTextFieldEx(gg, 10, 20, 300, c.h, "default", "center", c.size, "hi", record());
        EXPECT_EQ(f->isSimulated(), !c.native);
        if (c.native) {
            auto open = gg.engine.nativeUi().textFields().open();
            ASSERT_EQ(open.size(), 1u);
            // The native field takes (10, 20) as its top left corner: 10 + 300 = 310 and 20 + 80 =
            // 100. The simulated one takes the same point as its centre.
            EXPECT_EQ(open[0]->box(), (platform::Bounds{10, 20, 310, 100}));
            EXPECT_EQ(open[0]->text(), "hi");
        } else {
            auto& sim = static_cast<lib::SimulatedTextField&>(*f);
            EXPECT_NEAR(sim.rect->height(), c.height, 1e-9);
            EXPECT_NEAR(sim.rect->width(), 300, 1e-9);
            EXPECT_EQ(f->center(), (Point{10, 20}));
        }
        f->closeSelf();
        EXPECT_TRUE(gg.engine.nativeUi().textFields().open().empty());
    }
}

TEST_F(TextFieldTest, TheSimulatedTextBoxWrapsWhiteTextInADarkFrameOfTheHeightGiven) {
    auto box = std::static_pointer_cast<lib::SimulatedTextField>(
        lib::newTextBoxEx(gg, 320, 300, 400, 200, "default", "left", 20, "", record()));
    EXPECT_NEAR(box->rect->height(), 200, 1e-9);
    EXPECT_EQ(box->rect->fill().color, (platform::Color{64, 64, 64, 64}));
    EXPECT_EQ(box->labelText->color(), (platform::Color{255, 255, 255, 255}));
    // Lines wrap at the width given for the box.
    EXPECT_EQ(box->labelText->wrapWidth(), 400);
    h.tap({320, 300});
    EXPECT_TRUE(box->hasKeyboard());
    EXPECT_EQ(phases, (std::vector<std::string>{"began"}));
}

TEST_F(TextFieldTest, ATapOnTheSimulatedFieldDarkensItAndOpensTheKeyboard) {
    auto f = std::static_pointer_cast<lib::SimulatedTextField>(
        lib::newTextFieldEx(gg, 320, 300, 400, 80, "email", "center", 22, "", record()));
    h.press({320, 300});
    // Half of 255 in the colour channels while the finger is down, with alpha left full. The
    // keyboard waits for the release, which also restores the colour.
    EXPECT_EQ(f->rect->fill().color, (platform::Color{127.5, 127.5, 127.5, 255}));
    EXPECT_FALSE(kb.isOpen());
    h.release({320, 300});
    EXPECT_EQ(f->rect->fill().color, (platform::Color{255, 255, 255, 255}));
    EXPECT_TRUE(f->hasKeyboard());
    EXPECT_EQ(phases, (std::vector<std::string>{"began"}));
    f->setFocus(); // open already: only "began" again
    EXPECT_EQ(phases.size(), 2u);
    // A text set from elsewhere becomes the keyboard's value.
    f->setText("abc");
    EXPECT_EQ(kb.value(), "abc");
    f->loseFocus();
    EXPECT_FALSE(kb.isOpen());
}

// Each field hears only its own submit, and only while it has the keyboard, however often it was focused.
TEST_F(TextFieldTest, ASubmitReachesOnlyTheFocusedFieldAndOnlyOnce) {
    std::vector<std::string> heard;
    const auto listener = [&](const std::string& who) {
        return [&heard, who](lib::TextField&, const lib::TextFieldEvent& e) {
            if (e.phase == "submitted") heard.push_back(who + ":" + e.text);
        };
    };
    auto a = lib::newTextFieldEx(gg, 320, 200, 400, 80, "email", "center", 22, "", listener("a"));
    auto b = lib::newTextFieldEx(gg, 320, 400, 400, 80, "email", "center", 22, "", listener("b"));
    // Focused twice before anything is typed: if the first focus left a submit handler behind,
    // "a:x" would be heard twice.
    a->setFocus();
    a->loseFocus();
    a->setFocus();
    h.type("x\n");
    EXPECT_EQ(heard, (std::vector<std::string>{"a:x"}));
    a->setFocus();
    b->setFocus();  // takes the keyboard over
    a->loseFocus(); // no longer a's edit: it stays open for b
    EXPECT_TRUE(kb.isOpen());
    h.type("y\n");
    EXPECT_EQ(heard, (std::vector<std::string>{"a:x", "b:y"}));
    a->closeSelf();
    b->setFocus();
    // Only the number of entries is checked: a is closed, so b's submit adds exactly one.
    h.type("\n");
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(TextFieldTest, FocusingAgainKeepsWhatWasTyped) {
    auto f = lib::newTextFieldEx(gg, 320, 300, 400, 80, "email", "center", 22, "Ro", record());
    f->setFocus();
    h.type("cky");
    f->loseFocus();
    f->setFocus();
    // Frames pass before the text is read, so a late overwrite by the reopened keyboard would show
    // too. Going back to the starting "Ro" would lose the typed "cky".
    h.frames(2);
    EXPECT_EQ(f->getText(), "Rocky");
}

TEST_F(TextFieldTest, TheNativeFieldRelaysThePlatformsEvents) {
    gg.engine.nativeUi().textFields().available = true;
    std::vector<lib::TextFieldEvent> events;
    auto f = lib::newTextFieldEx(gg, 0, 0, 480, 40, "email", "center", 22, "",
                                 [&](lib::TextField&, const lib::TextFieldEvent& e) { events.push_back(e); });
    auto native = gg.engine.nativeUi().textFields().open().at(0);
    EXPECT_EQ(native->inputType, "email");
    f->setCenter({320, 384});
    EXPECT_EQ(native->box().center(), (Point{320, 384}));
    // Nothing has called setFocus, yet the first event is "began": the platform's own editing
    // starts the sequence.
    native->playerTypes("Bo");
    native->playerSubmits();
    f->loseFocus();
    // Stops the test here on a wrong count, because the lines below index four events.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].phase, "began");
    EXPECT_EQ(events[1].phase, "editing");
    EXPECT_EQ(events[1].text, "Bo");
    EXPECT_EQ(events[2].phase, "submitted");
    EXPECT_EQ(events[3].phase, "ended");
    EXPECT_EQ(f->getText(), "Bo");
    f.reset(); // dropping it takes the native field away
    EXPECT_TRUE(gg.engine.nativeUi().textFields().open().empty());
}

TEST_F(TextFieldTest, TheTextDialogMakesItsFieldOnceOpenAndSubmitsWithItsButton) {
    auto d = nameDialog();
    // Null until the dialog has opened, so code that gets a new dialog must not use its field at
    // once.
    EXPECT_FALSE(d->field);
    h.advanceMs(200);
    ASSERT_TRUE(d->field);
    EXPECT_EQ(d->field->center(), (Point{320, 384}));
    EXPECT_TRUE(d->field->isVisible());
    EXPECT_TRUE(d->touchCover->isVisible());
    EXPECT_TRUE(kb.isOpen());
    EXPECT_FALSE(d->box->closeButton);

    // While the keyboard is up a tap beside the field only puts it away.
    h.tap({320, 120});
    EXPECT_TRUE(submitted.empty());
    EXPECT_FALSE(kb.isOpen());
    EXPECT_FALSE(d->touchCover->isVisible());
    h.key(Key::Back); // no close button: the back key does nothing
    h.advanceMs(200);
    EXPECT_EQ(opened(), 1);

    // This first answer is refused, so the callback's show() brings back the field and the
    // keyboard with it.
    tapButton(*d);
    EXPECT_EQ(submitted, (std::vector<std::string>{"Rocky"}));
    EXPECT_TRUE(d->field->isVisible()); // shown again by show
    EXPECT_TRUE(kb.isOpen());
    // A tap on the button while the keyboard is up puts it away and submits at once.
    tapButton(*d);
    EXPECT_EQ(submitted, (std::vector<std::string>{"Rocky", "Rocky"}));
    h.advanceMs(300);
    EXPECT_EQ(opened(), 0);
}

TEST_F(TextFieldTest, TheTextDialogsReturnKeyPutsTheKeyboardAwayAndTheButtonSubmits) {
    auto d = nameDialog();
    h.advanceMs(200);
    ASSERT_TRUE(d->field);
    tapButton(*d);
    EXPECT_EQ(submitted, (std::vector<std::string>{"Rocky"}));
    EXPECT_TRUE(d->field->isVisible()); // shown again by show
    EXPECT_TRUE(kb.isOpen());
    // The backspace removes the "y" and the "o" takes its place: "Rocky", "Rock", "Rocko". The
    // Return that follows submits nothing; the new name arrives with the button.
    h.type("\bo");
    h.type("\n"); // Return puts the keyboard away
    EXPECT_FALSE(kb.isOpen());
    tapButton(*d);
    EXPECT_EQ(submitted.back(), "Rocko");
    h.advanceMs(300);
    EXPECT_EQ(opened(), 0);
    // The test still holds the dialog, but closing has released its field.
    EXPECT_TRUE(d->field == nullptr);
}

TEST_F(TextFieldTest, TheTextDialogRefusesTextLongerThanItsLimitInBytes) {
    struct Case {
        const char* start;
        // Each entry goes to the keyboard in one call, so the limit is tested after each step.
        std::vector<const char*> typed;
        const char* text;
    };
    // With a limit of 9, "12345678" and then "9" fit exactly and the "0" is dropped. In the last
    // row three characters of three bytes fill the nine bytes, and a fourth would make twelve.
    const Case cases[] = {
        {"", {"12345678", "9", "0"}, "123456789"},
        {"", {"123456789012"}, ""},
        // A text too long already may be shortened but not lengthened.
        {"1234567890", {"1"}, "1234567890"},
        {"1234567890", {"\b"}, "123456789"},
        {"",
         {"\xE3\x83\x9C\xE3\x82\xAF\xE3\x82\xB5", "\xE3\x83\xBC"},
         "\xE3\x83\x9C\xE3\x82\xAF\xE3\x82\xB5"},
    };
    for (const auto& c : cases) {
        auto d = dialog({.maxTextLength = 9}, c.start);
        for (const char* t : c.typed)
            h.type(t);
        h.frames(1);
        EXPECT_EQ(d->field->getText(), c.text) << c.start << " " << c.typed.size();
        // Closed and given time to go, so the next row's typing meets one dialog.
        d->closeSelf();
        h.advanceMs(300);
    }
    // Lengths are in bytes: eight two-byte letters are sixteen.
    auto d = dialog({.maxTextLength = 16});
    h.type("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    // The sixteen bytes already typed sit exactly at the limit, so this letter would be the
    // seventeenth and is refused.
    h.type("a");
    h.frames(1);
    EXPECT_EQ(d->field->getText().size(), 16u);
}

TEST_F(TextFieldTest, WithCancelTheCloseButtonClosesTheDialogWithoutSubmitting) {
    auto d = dialog({.bEnableCancel = true});
    ASSERT_TRUE(d->box->closeButton);
    h.type("Bob");
    h.tap(centre(*d->box->closeButton)); // the keyboard goes first
    EXPECT_FALSE(kb.isOpen());
    EXPECT_EQ(opened(), 1);
    // With the keyboard gone, the second tap on the same button closes the dialog.
    h.tap(centre(*d->box->closeButton));
    h.advanceMs(300);
    EXPECT_EQ(opened(), 0);
    EXPECT_TRUE(submitted.empty());
    EXPECT_FALSE(kb.isOpen());

    d = dialog({.bEnableCancel = true});
    // A single press of Back closes the dialog, where the close button needed two taps after
    // typing.
    h.key(Key::Back);
    h.advanceMs(300);
    EXPECT_EQ(opened(), 0);
    EXPECT_TRUE(submitted.empty());
}

} // namespace
