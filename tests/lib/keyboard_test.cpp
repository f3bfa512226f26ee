/*
 * Drives lib::Keyboard in three ways: taps on its key areas, direct calls of press, and characters
 * typed through the harness. Focusing a simulated field, or calling newKeyboard with one, opens an
 * edit; the keyboard keeps the edit's value, and the field shows it and reports phases to its
 * listener. The fixture collects those reports in events and the submit events of the platform in
 * submits. After typed input a frame has to run before the field's text is read. One test without
 * the fixture compares the key table with the picture manifest.
 */
#include "lib/keyboard.h"
#include "lib/ui.h"
#include "platform/files.h"
#include "platform/json.h"
#include "toolkit_fixture.h"

#include <algorithm>

namespace {

using platform::Point;

// A simulated field that the on-screen keyboard types into, with what its listener heard.
struct KeyboardTest : toolkittest::ToolkitTest {
    lib::Keyboard& kb = gg.toolkit.keyboard;
    std::vector<lib::TextFieldEvent> events;
    std::vector<nlohmann::json> submits;
    // Declared after submits, which its callback fills, so it is destroyed before that vector.
    platform::Subscription submitted = h.platform().events().subscribe(
        "onKeyboardSubmit", [this](const nlohmann::json& e) { submits.push_back(e); });

    std::shared_ptr<lib::SimulatedTextField> field(const std::string& text = "") {
        // The tests need members of the simulated field, such as labelText. If another kind of
        // field were made, the cast would give null and the check below would report it.
        auto f = std::dynamic_pointer_cast<lib::SimulatedTextField>(lib::newTextFieldEx(
            gg, 320, 300, 480, 80, "email", "center", 22, text,
            [this](lib::TextField&, const lib::TextFieldEvent& e) { events.push_back(e); }));
        EXPECT_TRUE(f);
        return f;
    }
    std::shared_ptr<lib::SimulatedTextField> focused(const std::string& text = "") {
        auto f = field(text);
        f->setFocus();
        // Tests rely on the keyboard being open once this frame has run.
        h.frames(1);
        return f;
    }
    // Taps the key of that value on the layout shown.
    void tapKey(const std::string& value) {
        const auto& names = lib::Keyboard::kLayoutNames;
        // The position of the current layout's name is also the column of its values in the key
        // table.
        const auto column = std::find(names.begin(), names.end(), kb.layout()) - names.begin();
        for (std::size_t i = 0; i < lib::Keyboard::keyTable.size(); ++i)
            if (lib::Keyboard::keyTable[i].values[column] == value) {
                // The table is indexed from 0, but keyArea numbers the keys from 1.
                auto* area = kb.keyArea(kb.layout(), static_cast<int>(i) + 1);
                ASSERT_TRUE(area) << value;
                h.tap(centre(*area));
                return;
            }
        FAIL() << "no key " << value << " on " << kb.layout();
    }
    void tapKeys(const std::string& letters) {
        // Letter keys are listed under their capitals, so "rocky" taps R, O, C, K, Y, and the caps
        // state decides what is typed. The cast is needed because toupper is undefined for
        // negative values.
        for (char c : letters)
            tapKey(std::string(1, c == ' ' ? ' '
                                           : static_cast<char>(std::toupper(static_cast<unsigned char>(c)))));
    }
    int count(const std::string& phase) const {
        return static_cast<int>(
            std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.phase == phase; }));
    }
};

TEST_F(KeyboardTest, TypesWhatItsKeysSayIntoTheFieldAndReturnSubmitsOnce) {
    auto f = focused();
    ASSERT_TRUE(kb.isOpen());
    const auto& abc = *kb.layouts().at("ABC");
    EXPECT_TRUE(abc.isVisible());
    EXPECT_FALSE(kb.layouts().at(".?123")->isVisible());
    // The scale is 640 / 1152, about 0.5556, and the x below equals 64 units at that scale.
    EXPECT_NEAR(abc.xScale(), 640.0 / (1024 + 128), 1e-9);
    EXPECT_NEAR(abc.x(), 35.56, 0.01);
    EXPECT_NEAR(abc.y(), 765, 0.01);

    tapKeys("rocky");
    EXPECT_EQ(f->getText(), "rocky");
    EXPECT_EQ(f->labelText->text(), "rocky");
    // With caps on, the next tap adds "A", which DEL takes away again, so the text ends as it was.
    tapKey("UPPERCASE");
    tapKeys("a");
    tapKey("DEL");
    EXPECT_EQ(f->getText(), "rocky");
    EXPECT_NE(std::find(h.audio().log().begin(), h.audio().log().end(),
                        "event data/sound/ogg/sfx/keyboard_tap.ogg"),
              h.audio().log().end());

    // The field keeps its text: a keyboard left alone reports no edits.
    const int edits = count("editing");
    // Five letters, the "A" and the DEL make seven; UPPERCASE changes no text and reports nothing.
    EXPECT_EQ(edits, 7);
    h.frames(30);
    EXPECT_EQ(count("editing"), edits);
    EXPECT_TRUE(kb.cursor()->isVisible());

    tapKey("RETURN");
    EXPECT_FALSE(kb.isOpen());
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0]["value"], "rocky");
    EXPECT_EQ(submits[0]["inputField"], f->fieldId());
    EXPECT_EQ(count("submitted"), 1);
    EXPECT_EQ(events.back().text, "rocky");
    h.advanceMs(420); // slid down and hidden
    EXPECT_NEAR(abc.y(), 1152, 1);
    EXPECT_FALSE(abc.isVisible());
    // The cursor exists only during an edit, so it is null here, whereas the layouts are merely
    // hidden.
    EXPECT_FALSE(kb.cursor());
}

TEST_F(KeyboardTest, KeysFollowCapsLayoutsAndTheUndoHistory) {
    struct Case {
        const char* start;
        std::vector<const char*> keys;
        const char* value;
    };
    // Undo steps through values, not single characters: from "ab", C and D give "abc" and "abcd",
    // two UNDOs lead back through "abc" to "", and REDO returns to "abc". With caps on, "." types
    // "?" and "," types "!" on the ABC layout only. In the case ending in " x" the first two keys
    // add nothing.
    const Case cases[] = {
        {"", {"A", ".", ","}, "a.,"},
        {"", {"UPPERCASE", "A", ".", ","}, "A?!"},
        {"", {"UPPERCASE", ".?123", ".", ","}, ".,"},
        // A switch restores the caps setting, which UPPERCASE changed.
        {"", {"UPPERCASE", ".?123", "ABC", "B"}, "B"},
        {"", {"UPPERCASE", "#+=", "123", "1"}, "1"},
        // The history starts empty, not with the starting value.
        {"ab", {"C", "UNDO"}, ""},
        {"ab", {"C", "UNDO", "REDO"}, "abc"},
        {"ab", {"C", "D", "UNDO", "UNDO", "REDO"}, "abc"},
        {"", {"C", "D", "UNDO", "E", "REDO"}, "ce"}, // typing drops what could be redone
        {"", {"DEL", "DEL", "UNDO"}, ""},
        {"", {"\xE2\x82\xAC", "\xC2\xA3", " ", "X"}, " x"},
        {"\xE3\x83\x9C\xE3\x82\xAF", {"DEL"}, "\xE3\x83\x9C"}, // a whole character goes, never a byte
        {"e\xCC\x81", {"DEL"}, "e"},
    };
    for (const auto& c : cases) {
        auto f = focused(c.start);
        // Calls press by key value, without touches or a check that the key is on the layout
        // shown.
        for (const char* key : c.keys)
            kb.press(key);
        // Compares the keyboard's own value, which needs no frame to pass and keeps leading
        // spaces.
        EXPECT_EQ(kb.value(), c.value) << c.start << " " << c.keys.size();
        kb.close();
        // Each case gets a field of its own, so this one is removed before the next is made.
        f->closeSelf();
    }
}

TEST_F(KeyboardTest, TheFieldShowsTheValueWithoutLeadingSpacesAndTheSubmitCarriesThem) {
    auto f = focused();
    tapKeys("  hi");
    EXPECT_EQ(f->getText(), "hi");
    // HIDE submits just as RETURN does. The submitted value comes from the keyboard; taken from
    // the field's text it would lose the spaces.
    tapKey("HIDE");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0]["value"], "  hi");
}

// The desktop's keyboard types through the platform's text input while an edit is open, and only then.
TEST_F(KeyboardTest, ThePhysicalKeyboardTypesDeletesAndSubmits) {
    // Typed while no edit is open, so none of it may turn up in the field later.
    h.type("lost");
    auto f = focused();
    h.type("Rocky");
    h.type("\xE6\x97\xA5\xE6\x9C\xAC"); // 日本
    h.frames(1);
    EXPECT_EQ(f->getText(), "Rocky\xE6\x97\xA5\xE6\x9C\xAC");
    // One backspace removes the last character, all three bytes of it.
    h.type("\b");
    // Tab and the delete code are ignored: after them just that one character is missing.
    h.type("\t\x7f");
    h.frames(1);
    EXPECT_EQ(f->getText(), "Rocky\xE6\x97\xA5");
    // Typed input and key presses share one history, so UNDO brings back what the backspace took.
    kb.press("UNDO");
    h.frames(1);
    EXPECT_EQ(f->getText(), "Rocky\xE6\x97\xA5\xE6\x9C\xAC");
    // Both characters arrive together; the "!" must be in the value before the newline submits it.
    h.type("!\n");
    EXPECT_FALSE(kb.isOpen());
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0]["value"], "Rocky\xE6\x97\xA5\xE6\x9C\xAC!");
    h.type("more");
    h.frames(1);
    EXPECT_EQ(f->getText(), "Rocky\xE6\x97\xA5\xE6\x9C\xAC!");
}

TEST_F(KeyboardTest, ASetOfEnabledKeysLeavesTheOthersDeadButTheCommandKeys) {
    auto f = field();
    // Opens the edit directly instead of by focus, since only this call can pass the set of
    // enabled keys.
    kb.newKeyboard({.inputField = f,
                    .enabledKeys = std::set<std::string, std::less<>>{"A", "B"},
                    .isLandscapeOrientation = true});
    h.frames(1);
    auto* a = kb.keyArea("ABC", 12);
    auto* c = kb.keyArea("ABC", 26);
    h.press(centre(*a));
    EXPECT_EQ(a->fill().color, (platform::Color{0, 255, 0, 50})); // pressed
    h.release(centre(*a));
    tapKeys("bc");
    tapKey("UPPERCASE");
    tapKeys("a");
    h.type("x");
    h.type("B");
    tapKey("DEL");
    h.frames(1);
    // A and B give "ab" while C is dead. UPPERCASE is dead as well, so the next tap adds a small
    // "a". The typed "x" is refused, the typed "B" is accepted and DEL removes it, which leaves
    // "aba".
    EXPECT_EQ(f->getText(), "aba");
    EXPECT_FALSE(kb.capsLock());
    EXPECT_EQ(a->fill().color, (platform::Color{255, 255, 0, 50})); // allowed, after a release
    // C was tapped too, but a key outside the set keeps this fainter fill.
    EXPECT_EQ(c->fill().color, (platform::Color{255, 255, 255, 10}));
    tapKey(".?123");
    EXPECT_EQ(kb.layout(), ".?123");
    tapKey("HIDE");
    EXPECT_EQ(submits.size(), 1u);
}

TEST_F(KeyboardTest, LaterOpeningsReuseTheLayoutsAndShowThemAtOnce) {
    auto f = focused();
    // A copy of the map, so the comparison further down shows that the later opening uses the same
    // layout objects.
    const auto layouts = kb.layouts();
    tapKey("HIDE");
    h.advanceMs(100); // sliding away
    kb.newKeyboard({.inputField = f, .useLayout = 2, .isLandscapeOrientation = true});
    h.advanceMs(500);
    EXPECT_EQ(kb.layouts(), layouts);
    EXPECT_EQ(kb.layout(), ".?123");
    EXPECT_TRUE(layouts.at(".?123")->isVisible()); // the slide's end hides nothing of the new edit
    EXPECT_NEAR(layouts.at(".?123")->y(), 765, 0.01);

    kb.newKeyboard({.inputField = f, .isLandscapeOrientation = true, .dx = 5, .dy = 7});
    // Checked with no time advanced: a given dx and dy place the layout at once, without a slide,
    // even though the previous edit is still open.
    EXPECT_EQ(layouts.at("ABC")->x(), 5);
    EXPECT_EQ(layouts.at("ABC")->y(), 7);
    kb.newKeyboard({.inputField = f, .isLandscapeOrientation = true, .displayOnTop = true});
    EXPECT_EQ(layouts.at("ABC")->y(), 0);
    kb.close();
    h.advanceMs(500);
    EXPECT_LT(layouts.at("ABC")->y(), -190); // the keyboard on top slides up

    // Without an input field there is nothing to edit, so no keyboard is returned or left open.
    EXPECT_EQ(kb.newKeyboard({}), nullptr);
    EXPECT_FALSE(kb.isOpen());
}

// The stand-in pictures draw each key where the keyboard takes its touches.
TEST(KeyboardPictures, ShowEveryKeyOfTheirLayoutWhereItIsTouched) {
    const auto manifest = platform::parseJson(
        platform::readWholeFile(support::sourceDir() / "data/images.manifest.json").value_or(""));
    ASSERT_TRUE(manifest);
    for (std::size_t n = 0; n < 3; ++n) {
        const std::string path = "data/ui/keyboard/keyboard-0" + std::to_string(n + 1) + ".jpg";
        const auto entry = std::find_if((*manifest)["images"].begin(), (*manifest)["images"].end(),
                                        [&](const nlohmann::json& e) { return e["path"] == path; });
        ASSERT_NE(entry, (*manifest)["images"].end()) << path;
        std::vector<nlohmann::json> drawn, touched;
        // Only the first four entries of a key, its place and size, are compared.
        for (const auto& k : (*entry)["keys"])
            drawn.push_back({k[0], k[1], k[2], k[3]});
        for (const auto& key : lib::Keyboard::keyTable)
            if (*key.values[n]) touched.push_back({key.x, key.y, key.width, key.height});
        EXPECT_EQ(drawn, touched) << path;
    }
}

TEST_F(KeyboardTest, AFieldRemovedWhileTypingClosesTheKeyboardWithoutSubmitting) {
    auto f = focused("abc");
    // f still holds the field, so the keyboard has to notice its removal from the display, not its
    // destruction.
    f->group->removeSelf();
    h.frames(2);
    EXPECT_FALSE(kb.isOpen());
    EXPECT_TRUE(submits.empty());
}

} // namespace
