/*
 * Builds the option menu: a column of buttons, each tied to a SceneOption method through a table,
 * and the player ID line at the bottom. createScene makes the parts once, enterScene refreshes the
 * ID and may hold back the model's pop-ups, and exitScene stores the settings and ends a running
 * hold. A press on the ID line starts a timer, and holding_ tells the timer's callback whether to
 * go on to the receipts.
 */
#include "setting/scene_option.h"

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/util.h"
#include "platform/platform.h"
#include "quest/tutorial.h"
#include "setting/credit.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace setting {

namespace {

constexpr double kHoldMs = 3000;
constexpr const char* kOptionScene = "setting.scene_option";

platform::SceneOptions slideLeft() {
    return {.effect = "slideLeft", .time = 200};
}

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, and a plain char may be negative for bytes above 127.
std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

class SceneOption final : public SideScreen {
public:
    using SideScreen::SideScreen;

    void createScene(const platform::SceneEvent&) override {
        background("scene_option");
        const double top = titleBar("Option", "scene_option");
        makeFooter("scene_home");
        makeEntries(top);
        makeIdLine();
    }

    void willEnterScene(const platform::SceneEvent&) override {
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
    }

    void enterScene(const platform::SceneEvent&) override {
        gg.engine.scenes().purgeScene("battle.scene_battle4");
        enableFooter(true);
        gg.audio.PlayBGM("bgm_gym");
        if (gg.Tutorial) gg.Tutorial->is("1stSettingsScreen");
        // On a device the model's pop-ups wait while the menu is shown.
        if (!opensPagesInBrowser(gg)) ctx.game.suppressPopUp(true);
        // Set at every entry, so a code that was absent when the scene was built shows up later.
        // Without a code the line is just "PlayerID:"; a code "AB12" reads "PlayerID:ab12".
        idLine_->setText("PlayerID:" + lowerCase(ctx.game.Player_GetFriendCode().value_or("")));
    }

    void exitScene(const platform::SceneEvent&) override {
        enableFooter(false);
        // Ends a hold that is still running; otherwise the timer could fire after the player has
        // left and pull them to the receipts. Clearing holding_ also lets the next press start a
        // hold, as onIdTouch ignores a press while it is set.
        holding_ = false;
        holdTimer_.cancel();
        if (gg.GameSettings) gg.GameSettings->Save();
        // The FAQ page lifts the hold itself when it is left; every other screen must not keep it.
        if (gg.engine.scenes().currentSceneName() != "setting.scene_faq") ctx.game.suppressPopUp(false);
    }

private:
    // One menu button. The label serves as localisation key and as the name of the button's group;
    // press is a member pointer, so the table needs no instance and can be constexpr.
    struct Entry {
        const char* label;
        const char* sound;
        void (SceneOption::*press)();
    };

    void makeEntries(double top) {
        // Static because each button's callback keeps a reference to its entry and runs long after
        // this method has returned.
        static constexpr Entry kEntries[] = {
            {"Settings", "menu", &SceneOption::openSettings},
            {"FAQ", "menu", &SceneOption::openFaq},
            {"Credit", "menu", &SceneOption::openCredit},
            {"Play Movie", "decide", &SceneOption::playMovie},
            {"Receipts", "menu", &SceneOption::openReceipts},
            {"Battle Tutorial", "decide", &SceneOption::practice},
        };
        const double width = 0.8 * display().actualContentWidth();
        double y = top + 30;
        for (const Entry& e : kEntries) {
            auto button = lib::newGameButton(gg, localize(e.label),
                                             [this, &e](lib::GameButton&) {
                                                 gg.audio.Play(e.sound);
                                                 (this->*e.press)();
                                             },
                                             {.width = width});
            view().insert(button->group);
            // y is the top edge of the button while the group is placed by its centre, hence the
            // half height. With top = 100 and buttons 70 high, the first starts at 130 and is
            // centred at 165, and the second starts at 130 + 70 + 16 = 216.
            button->group->setPosition(display().contentCenterX(), y + button->buttonHeight() / 2);
            button->group->setName(e.label);
            y += button->buttonHeight() + 16;
            buttons_.push_back(std::move(button));
        }
    }

    void makeIdLine() {
        auto& d = display();
        idLine_ = d.newText(&view(), {.text = "PlayerID:",
                                      .x = d.contentCenterX(),
                                      .y = d.screenOriginY() + d.actualContentHeight() - 40,
                                      .fontSize = 28});
        idLine_->setName("PlayerID");
        idLine_->addTouchListener([this](const platform::TouchEvent& e) { return onIdTouch(e); });
    }

    bool onIdTouch(const platform::TouchEvent& e) {
        switch (e.phase) {
        case platform::TouchPhase::Began:
            // A second finger during a hold neither restarts the timer nor takes over the focus.
            if (holding_) break;
            holding_ = true;
            // With the focus on the line, the end of this touch arrives here even if the finger
            // has slid off the text.
            gg.engine.input().setFocus(idLine_, e.id);
            holdTimer_ = gg.engine.timers().performWithDelay(kHoldMs, [this] { onHeld(); });
            break;
        case platform::TouchPhase::Moved: break;
        case platform::TouchPhase::Ended:
        case platform::TouchPhase::Cancelled:
            holding_ = false;
            gg.engine.input().clearFocus(e.id);
            break;
        }
        return true;
    }

    // Runs kHoldMs after a press and goes on to the receipts if holding_ is still set; a release,
    // a cancel or leaving the screen clears it.
    void onHeld() {
        holdTimer_ = {};
        if (!holding_) return;
        gg.audio.Play("menu");
        gg.engine.scenes().gotoScene("setting.scene_receipt", slideLeft());
    }

    void openSettings() { gg.engine.scenes().gotoScene("setting.scene_setting", slideLeft()); }
    // Opening the browser does not change the scene, so exitScene does not run. enterScene makes
    // the same test and holds no pop-ups in that case, so none are left waiting.
    void openFaq() {
        if (opensPagesInBrowser(gg))
            gg.engine.nativeUi().openUrl(lib::_GetURLOfFAQPage(gg.gameValues, gg.Localizer, gg.console));
        else
            gg.engine.scenes().gotoScene("setting.scene_faq", slideLeft());
    }
    void openCredit() { credit::open(gg); }
    void playMovie() {
        // The music fades over the same 200 ms as the scene change; enterScene starts the menu
        // music again on return.
        gg.audio.FadeOutBGM(200);
        gg.engine.scenes().gotoScene(
            "scene_intro",
            platform::SceneOptions{.effect = "fade", .time = 200, .params = {{"from", kOptionScene}}});
    }
    void openReceipts() { gg.engine.scenes().gotoScene("setting.scene_receipt", slideLeft()); }
    void practice() { quest::startBattleTutorial(gg, ctx.game); }

    // Holds the button objects, as the view is given just their groups.
    std::vector<std::shared_ptr<lib::GameButton>> buttons_;
    std::shared_ptr<platform::Text> idLine_;
    bool holding_ = false;
    platform::TimerHandle holdTimer_;
};

} // namespace

bool opensPagesInBrowser(const lib::GameGlobal& gg) {
    return gg.engine.device().isSimulator();
}

void registerSceneOption(const Context& ctx) {
    ctx.gg.engine.scenes().registerScene(kOptionScene, [ctx] { return std::make_unique<SceneOption>(ctx); });
}

} // namespace setting
