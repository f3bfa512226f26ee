/*
 * Drives the message box the way a player does: showing it, typing into it, and picking an earlier
 * message from its list. The text field is made when the box is first shown, as a native field or
 * a simulated one drawn by the toolkit, and the box's getText() answers with or without it. The
 * tests therefore check both kinds of field, and also what survives when the field is missing,
 * hidden by a pop-up or removed. The last test covers the shortening of long messages in the list
 * and needs no box.
 */
#include "lib/messagedialog.h"
#include "lib/tableView2.h"
#include "toolkit_fixture.h"

namespace {

using lib::messagedialog::MessageBox;
using platform::Point;

struct MessageBoxTest : toolkittest::ToolkitTest {
    lib::Keyboard& kb = gg.toolkit.keyboard;
    std::vector<std::string> past;

    MessageBoxTest() {
        // The box asks for the list through this callback, so a test may change past after the box
        // is built and the next picker shows the change.
        gg.toolkit.messageDialog.pastMessages = [this] { return past; };
    }
    // Whether native fields are available must be settled before setVisible(true), because that
    // call makes the field and so fixes its kind.
    std::shared_ptr<MessageBox> shown(bool native = false) {
        gg.engine.nativeUi().textFields().available = native;
        auto box = lib::messagedialog::New(gg);
        box->group->setPosition(50, 600);
        box->setVisible(true);
        return box;
    }
    // Throws when no native field is open, so call it only after shown(true).
    std::shared_ptr<platform::NativeTextField> nativeField() {
        return gg.engine.nativeUi().textFields().open().at(0);
    }
    // The wait lets the dialog finish opening, so that the next tap reaches a row.
    void openPicker(MessageBox& box) {
        h.tap(centre(*box.picture->group));
        h.advanceMs(200);
    }
    // A count of open dialogs despite its name, which is why it is compared with numbers.
    int opened() const { return gg.toolkit.ui.bModalDialogBoxOpend; }
    // Returns the first text found in the row's group, or an empty string when it has none. The
    // cast relies on the row's content being a group.
    static std::string text(const lib::ListItem& row) {
        const auto& g = static_cast<const platform::Group&>(*row.content.object);
        for (const auto& c : g.children())
            if (c->kind() == platform::DisplayObject::Kind::Text)
                return static_cast<const platform::Text&>(*c).text();
        return "";
    }
};

TEST_F(MessageBoxTest, AFieldNeverShownIsNeverMadeAndSaysNothing) {
    auto box = lib::messagedialog::New(gg);
    EXPECT_FALSE(box->textbox->txtField);
    EXPECT_FALSE(box->getText());
    // Removal is final even for a box that was never shown: the setVisible(true) after it makes no
    // field.
    box->onRemoved();
    box->setVisible(true);
    EXPECT_FALSE(box->textbox->txtField);
}

TEST_F(MessageBoxTest, TheHintGivesWayToTheTypedMessageOnTheSimulatedField) {
    auto box = shown();
    auto& field = *box->textbox->txtField;
    EXPECT_TRUE(field.isSimulated());
    // The field itself does hold the hint as its text; it is the box that must tell a hint from a
    // message, as its getText() shows below.
    EXPECT_EQ(field.getText(), "Type Message Here");
    EXPECT_EQ(field.center(), (Point{50 + 206, 600}));
    EXPECT_FALSE(box->textbox->pointer->isVisible());
    EXPECT_FALSE(box->getText()); // the hint is not a message
    h.tap(field.center());
    EXPECT_TRUE(kb.isOpen());
    // Every keystroke stays: the box marks the simulated field as typed into too.
    h.type("Good");
    // The percent sign is filtered out as it is typed, so the three pieces add up to "Good
    // fight!".
    h.type(" fi%ght");
    h.type("!");
    h.frames(1);
    EXPECT_EQ(box->getText(), "Good fight!");
    auto& sim = static_cast<lib::SimulatedTextField&>(field);
    EXPECT_EQ(sim.labelText->color(), (platform::Color{0, 0, 0, 255}));
    // A line feed submits: it closes the keyboard and does not become part of the message.
    h.type("\n");
    EXPECT_FALSE(kb.isOpen());
    // Focusing again keeps the message.
    h.tap(field.center());
    h.frames(1);
    EXPECT_EQ(box->getText(), "Good fight!");
}

TEST_F(MessageBoxTest, OnTheNativeFieldTheHintBecomesOneSpaceAndFilteredCharactersGo) {
    auto box = shown(true);
    auto native = nativeField();
    EXPECT_EQ(native->text(), "Type Message Here");
    EXPECT_EQ(native->textColor, (platform::Color{0, 0, 0, 128}));
    // Focus swaps the hint for a single space, and from then on that space counts as the message.
    native->playerTaps();
    EXPECT_EQ(native->text(), " ");
    EXPECT_EQ(box->getText(), " ");
    // playerTypes() hands over the field's whole new content, not an addition: " a%b" becomes "
    // ab", and the next call replaces that.
    native->playerTypes(" a%b");
    EXPECT_EQ(native->text(), " ab");
    native->playerTypes(" a@#$^&=~");
    EXPECT_EQ(native->text(), " a");

    // 64 bytes at most: a change past them is undone whole.
    const std::string full(64, 'x');
    native->playerTypes(full);
    // With the extra character the content is 65 bytes, so the field goes back to the 64 it held
    // before.
    native->playerTypes(full + "y");
    EXPECT_EQ(native->text(), full);
    native->playerTypes("x" + full);
    EXPECT_EQ(native->text(), full);
    native->playerSubmits();
    EXPECT_FALSE(native->focused());
}

TEST_F(MessageBoxTest, GetTextCutsToWholeCharactersWithin64Bytes) {
    auto box = shown(true);
    auto native = nativeField();
    native->playerTaps();
    // 21 three-byte characters are 63 bytes, then a two-byte one would end at 65.
    std::string text;
    for (int i = 0; i < 21; ++i)
        text += "\xE3\x81\x82";
    // The text is 65 bytes long. A cut at byte 64 would split the last character, so getText()
    // drops it whole and returns 63 bytes.
    box->textbox->setText(text + "\xC3\xA9");
    EXPECT_EQ(box->getText(), text);
}

TEST_F(MessageBoxTest, PopUpsHideTheFieldAndShowItAgainUntilTheBoxIsRemoved) {
    auto box = shown();
    auto& field = *box->textbox->txtField;
    h.tap(field.center());
    h.type("gg");
    h.platform().events().dispatch("level_up_effect", {{"phase", "began"}});
    EXPECT_FALSE(field.isVisible());
    EXPECT_FALSE(kb.isOpen());
    // The console line proves that the box's listener ran; the end of the test counts these lines
    // to prove that it no longer does.
    EXPECT_EQ(console.back(), "level_up_effect: began");
    h.platform().events().dispatch("level_up_effect", {{"phase", "ended"}});
    EXPECT_TRUE(field.isVisible());
    EXPECT_EQ(box->getText(), "gg");

    box->setVisible(false); // hiding keeps the field and its text
    EXPECT_TRUE(box->textbox->txtField);
    box->setVisible(true);
    box->onRemoved();
    EXPECT_FALSE(box->textbox->txtField);
    // The text outlives the field: the box keeps what was typed when removal takes the field away.
    EXPECT_EQ(box->getText(), "gg");
    const auto lines = console.size();
    h.platform().events().dispatch("level_up_effect", {{"phase", "began"}});
    EXPECT_EQ(console.size(), lines);
}

TEST_F(MessageBoxTest, ThePickerListsPastMessagesNewestFirstAndPutsThePickInTheBox) {
    for (int i = 1; i <= 9; ++i)
        past.push_back("message " + std::to_string(i));
    past.push_back(std::string(46, 'm'));
    // This list is the current target before the picker opens. The picker puts its own list in
    // that place and has to give it back however it is closed.
    auto screenList =
        lib::tableView2::newList(gg, {.data = {1, 2}, .callback = [&](const nlohmann::json&, lib::ListView&) {
                                          return lib::RowContent{.object = block(100, 40)};
                                      }});
    auto box = shown();
    openPicker(*box);
    EXPECT_EQ(opened(), 1);
    auto list = lib::tableView2::currentTarget2(gg);
    ASSERT_NE(list, screenList);
    // Ten messages and the empty row, which comes last.
    ASSERT_EQ(list->rows().size(), 11u);
    EXPECT_EQ(text(*list->rows()[0]), std::string(45, 'm') + "...");
    EXPECT_EQ(text(*list->rows()[1]), "message 9");
    EXPECT_EQ(list->rows()[10]->data, nullptr); // the empty row
    EXPECT_EQ(list->bottom, 200);
    int inView = 0;
    for (const auto& row : list->rows())
        inView += row->group->isVisible() ? 1 : 0;
    // Only the rows within the list's window are visible; the other seven exist but are hidden.
    EXPECT_EQ(inView, 4);

    // Row 1 is "message 9", as row 0 holds the newest and longest one. The wait covers the closing
    // of the dialog, which must end before the count and the list are back.
    h.tap(centre(*list->rows()[1]->group));
    h.advanceMs(300);
    EXPECT_EQ(opened(), 0);
    EXPECT_EQ(box->getText(), "message 9");
    EXPECT_EQ(static_cast<lib::SimulatedTextField&>(*box->textbox->txtField).labelText->color(),
              (platform::Color{0, 0, 0, 255}));
    EXPECT_EQ(lib::tableView2::currentTarget2(gg), screenList);

    // With no past messages only the empty row shows, and a tap on it does nothing. Closing leaves the text
    // as it was and restores the list too.
    past.clear();
    openPicker(*box);
    auto picker = lib::tableView2::currentTarget2(gg);
    ASSERT_EQ(picker->rows().size(), 1u);
    // The empty row carries no message, so the dialog stays open and has to be closed with the
    // back key.
    h.tap(centre(*picker->rows()[0]->group));
    h.advanceMs(300);
    EXPECT_EQ(opened(), 1);
    h.key(platform::Key::Back);
    h.advanceMs(300);
    EXPECT_EQ(opened(), 0);
    EXPECT_EQ(box->getText(), "message 9");
    EXPECT_EQ(lib::tableView2::currentTarget2(gg), screenList);
    EXPECT_NE(picker, screenList);
}

// A message picked before the first show is kept by the box, and the field made later starts with
// it instead of the hint.
TEST_F(MessageBoxTest, APickWithoutAFieldWaitsForIt) {
    past = {"See you in the ring"};
    auto box = lib::messagedialog::New(gg);
    openPicker(*box);
    h.tap(centre(*lib::tableView2::currentTarget2(gg)->rows()[0]->group));
    h.advanceMs(300);
    EXPECT_EQ(box->getText(), "See you in the ring");
    box->setVisible(true);
    EXPECT_EQ(box->textbox->txtField->getText(), "See you in the ring");
}

// Up to 45 bytes a message is shown as it is. Beyond that, characters are kept while their first
// byte, counted from 1, is at most 45, and "..." is added because of the length alone: a one-byte
// letter and fifteen three-byte characters make 46 bytes, so all sixteen stay and still get the
// dots.
TEST(MessageRows, ALongMessageKeepsTheCharactersThatBeginWithinItsFirst45Bytes) {
    struct Case {
        std::string message, shown;
    };
    const std::string ja = "\xE3\x81\x82"; // three bytes
    std::string fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen += ja;
    const Case cases[] = {
        {std::string(45, 'a'), std::string(45, 'a')},
        {std::string(46, 'a'), std::string(45, 'a') + "..."},
        {fifteen, fifteen},                     // exactly 45 bytes
        {"a" + fifteen, "a" + fifteen + "..."}, // the last begins at byte 44 and stays whole
        {"abc" + fifteen, "abc" + fifteen.substr(0, 42) + "..."}, // the last begins at byte 46: it goes
    };
    for (const auto& c : cases)
        EXPECT_EQ(lib::messagedialog::shortened(c.message), c.shown) << c.message.size();
}

} // namespace
