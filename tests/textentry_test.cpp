/*
 * Plays the gallery's text dialog and message box through queued touches and text, then compares
 * the line the gallery shows as the result. Targets are found by their text or key at the moment
 * of the tap, so a dialog must have been given its frames to appear before the next tap. Text
 * arrives by two routes, the on-screen keys and the window's text input, and both must end in the
 * same field in the order they were entered.
 */
#include "app.h"
#include "lib/gameglobal.h"
#include "lib/messagedialog.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#include "scene_gallery.h"
#include "support/appfixture.h"
#include "support/harness.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using platform::Point;
using platform::TouchPhase;

// The gallery in the game, driven as a player: taps, the on-screen keyboard and the window's text input.
struct TextEntry : ::testing::Test {
    support::AppFixture f;
    // The references below are bound in order of declaration, each from the one before, so f has
    // to stay first and the order must hold.
    app::App& game = *f.game;
    lib::GameGlobal& gg = game.gameGlobal();
    lib::Keyboard& kb = gg.toolkit.keyboard;
    platform::sdl::Screenshotter shots{game.platform().dirs()};

    TextEntry() {
        // An empty provider leaves the platform's fonts as they are. The fonts are set before the
        // gallery is shown, so that its texts are built with them.
        if (auto fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open()))
            game.platform().setFonts(std::move(fonts));
        app::showGallery(gg);
        f.frames(30);
    }
    void tap(Point at) {
        game.platform().input().queueTouch(TouchPhase::Began, at);
        f.frames(1);
        game.platform().input().queueTouch(TouchPhase::Ended, at);
        f.frames(1);
    }
    std::vector<platform::Text*> texts(std::string_view part) {
        return support::findTexts(game.platform().display(), part);
    }
    void tapText(std::string_view text) {
        const auto found = texts(text);
        ASSERT_FALSE(found.empty()) << text;
        tap(found.back()->contentBounds().center());
    }
    void tapKey(const std::string& value) {
        const auto& names = lib::Keyboard::kLayoutNames;
        // The open layout picks the column of keyTable, and the row gives the key. keyArea()
        // counts keys from 1, so row 0 is key 1. A value missing from the open layout fails the
        // test.
        const auto column = std::find(names.begin(), names.end(), kb.layout()) - names.begin();
        for (std::size_t i = 0; i < lib::Keyboard::keyTable.size(); ++i)
            if (lib::Keyboard::keyTable[i].values[column] == value)
                return tap(kb.keyArea(kb.layout(), static_cast<int>(i) + 1)->contentBounds().center());
        FAIL() << value;
    }
    // The window's keyboard, as SDL hands its text to the platform.
    void type(const std::string& utf8) {
        game.platform().input().queueText(utf8);
        f.frames(1);
    }
    void shoot(const std::string& name) {
        auto picture = shots.capture(game.platform().display());
        ASSERT_TRUE(picture);
        EXPECT_TRUE(platform::sdl::writePng(*picture, fs::current_path() / (name + ".png")));
    }
    std::string answer() {
        const auto found = texts("name: ");
        const auto sent = texts("sent ");
        if (!found.empty()) return found.back()->text();
        return sent.empty() ? "" : sent.back()->text();
    }
};

TEST_F(TextEntry, ANameIsTypedOnTheOnScreenKeyboardAndTheWindowsKeyboard) {
    tapText("Dialogs");
    tapText("Text dialog");
    f.frames(15);
    ASSERT_TRUE(kb.isOpen());
    tapKey("B");
    tapKey("O");
    tapKey("X");
    tapKey("DEL");
    // The keys so far leave "bo", as DEL takes back the X. The same key B types a capital once the
    // layout has changed, which gives "boB".
    tapKey("UPPERCASE");
    tapKey("B");
    type("\xE5\xA4\xAA\xE9\x83\x8E"); // 太郎: 9 bytes so far
    type("\xE3\x81\xA0");             // だ: 12
    type("\xE3\x81\xA7\xE3\x81\x99"); // です would make 18, past the name's 16: refused
    f.frames(1);
    EXPECT_FALSE(texts("boB\xE5\xA4\xAA\xE9\x83\x8E\xE3\x81\xA0").empty());
    // The first of the two refused characters would have fitted by itself, 12 + 3 = 15 bytes. Its
    // absence shows that the input is refused whole, not cut to length.
    EXPECT_TRUE(texts("\xE3\x81\xA7").empty());
    shoot("textentry_keyboard");
    // Removes one whole character, all three bytes of the last one accepted, so "!" follows
    // directly after the two before it.
    type("\b");
    type("!");
    tapKey("RETURN");
    EXPECT_FALSE(kb.isOpen());
    tapText("OK");
    f.frames(20);
    EXPECT_EQ(answer(), "name: boB\xE5\xA4\xAA\xE9\x83\x8E!");
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 0);
}

TEST_F(TextEntry, TheMessageBoxSendsATypedMessageAndAPickedPastMessageOnce) {
    // Stored before the box opens, to serve as the past messages picked from later.
    game.model().messages().AddMessage("See you in the ring");
    game.model().messages().AddMessage("Good fight!");
    tapText("Dialogs");
    tapText("Message box");
    f.frames(15);
    EXPECT_FALSE(texts("Type Message Here").empty());
    tapText("Type Message Here");
    type("Nice");
    tapKey(" ");
    tapKey("M");
    tapKey("O");
    tapKey("V");
    tapKey("E");
    tapKey("S");
    type("%");
    tapText("Send");
    f.frames(20);
    // The "%" typed last does not appear in the message sent.
    EXPECT_EQ(answer(), "sent 1: Nice moves");

    tapText("Message box");
    f.frames(15);
    const auto& box = *gg.toolkit.messageDialog.live.lock();
    // Aims 25 units to the right of the pointer's edge at its mid-height, which brings up the past
    // messages.
    tap({box.pointer->contentBounds().xMax + 25, box.pointer->contentBounds().center().y});
    f.frames(15);
    EXPECT_FALSE(texts("Good fight!").empty());
    shoot("textentry_messages");
    tapText("See you in the ring");
    f.frames(20);
    EXPECT_FALSE(texts("See you in the ring").empty());
    shoot("textentry_message_box");
    tapText("Send");
    f.frames(20);
    // The count of 2 shows that picking the past message only filled the box, and that Send alone
    // sent it.
    EXPECT_EQ(answer(), "sent 2: See you in the ring");
}

} // namespace
