/*
 * Shows the demo's title with a blinking prompt and leaves for the intro movie at a tap, and
 * registers the scenes of the demo loop. Creating the title sets the demo flag and removes the
 * header; entering it locks the saving, purges the battle scene and fades the music. Blinking runs
 * from willEnterScene() to exitScene() as a chain of tweens, each starting the next.
 */
#include "conference/scene_title.h"

#include "game/game.h"
#include "platform/platform.h"
#include "scene_intro.h"

namespace conference {

namespace {

// The length of one phase, so a full blink of shown and hidden takes two seconds.
constexpr double kBlinkMs = 1000;
constexpr const char* kLogo = "data/ui/kvr_logo.png";

class DemoTitle final : public lib::SceneEx {
public:
    explicit DemoTitle(const charactercreation::Context& c) : SceneEx(c.gg), ctx_(c) {}

    void createScene(const platform::SceneEvent&) override {
        gg.g_VersionTizenDevConference = true;
        if (gg.playerStatsView) gg.playerStatsView->removeSelf();
        auto& d = gg.engine.display();
        // The tap listener hangs on the background, so it exists only when both the path and the
        // picture were found.
        if (auto path = gg.assets.background("scene_conferencetitle"))
            if (auto bg = lib::newFullScreenBGImage(gg, &view(), *path))
                bg->addTouchListener([this](const platform::TouchEvent& e) {
                    if (e.phase == platform::TouchPhase::Ended) leave();
                    return true;
                });
        touch_ = d.newEmbossedText(&view(), {.text = gg.Localizer.localize("Touch Screen"),
                                             .x = d.contentCenterX(),
                                             .y = 0.9 * d.contentHeight(),
                                             .fontSize = 50});
        // The black copy is made first and set 4 units further right, so it lies behind the
        // coloured caption as a shadow. With a content area of 1000 by 600, the caption's right
        // edge is at 880, the copy's at 884, and both are centred on y 384.
        const double right = d.contentWidth() - 120, y = 0.64 * d.contentHeight();
        auto copy = d.newText(&view(), {.text = "DIZ Demo Edition", .fontSize = 36, .color = {0, 0, 0, 255}});
        lib::placeBox(*copy, platform::ReferencePoint::CenterRight, right + 4, y);
        auto caption = d.newEmbossedText(
            &view(), {.text = "DIZ Demo Edition", .fontSize = 36, .color = {100, 230, 255, 255}});
        lib::placeBox(*caption, platform::ReferencePoint::CenterRight, right, y);
        // Origin plus actual size gives the visible screen's far corner, so the logo keeps 8 units
        // from the real edges even where the screen is larger than the content area.
        if (auto logo = d.newImageRect(&view(), kLogo, 80, 80))
            lib::placeBox(*logo, platform::ReferencePoint::BottomRight,
                          d.screenOriginX() + d.actualContentWidth() - 8,
                          d.screenOriginY() + d.actualContentHeight() - 8);
    }

    void willEnterScene(const platform::SceneEvent&) override {
        // The loop can come back to this same object, so the tap guard is cleared. The prompt is
        // shown again because the last blink may have stopped while it was hidden.
        leaving_ = false;
        touch_->setVisible(true);
        blink();
    }

    // After the start-up has left, which unlocks the saving as it goes.
    void enterScene(const platform::SceneEvent&) override {
        ctx_.game.Game_LockSavingToHDD(1);
        gg.engine.scenes().purgeScene("battle.scene_battle4");
        gg.audio.FadeOutBGM(500);
    }

    void exitScene(const platform::SceneEvent&) override { blink_.cancel(); }

private:
    void blink() {
        // blink_ is replaced on each round and holds the pending tween, so one cancel in
        // exitScene() ends the chain.
        blink_ = gg.engine.tweens().to(touch_, {}, {.time = kBlinkMs, .onComplete = [this] {
                                                        touch_->setVisible(!touch_->isVisible());
                                                        blink();
                                                    }});
    }

    void leave() {
        // Further taps during the fade are ignored, so the scene change is requested once per
        // visit.
        if (leaving_) return;
        leaving_ = true;
        gg.engine.scenes().gotoScene(
            "conference.scene_intro",
            platform::SceneOptions{
                .effect = "fade", .time = 100, .params = {{"from", "conference.scene_morvane"}}});
    }

    charactercreation::Context ctx_;
    std::shared_ptr<platform::Text> touch_;
    platform::TweenHandle blink_;
    bool leaving_ = false;
};

} // namespace

void registerScenes(const charactercreation::Context& c, profile::opponent::OpponentCards& cards) {
    // The factory copies the context, since it is called after this function has returned. The
    // game objects the context refers to must still be alive then.
    c.gg.engine.scenes().registerScene("conference.scene_title",
                                       [c] { return std::make_unique<DemoTitle>(c); });
    app::registerSceneIntro(c.gg, "conference.scene_intro", 500);
    registerCardScreens(c, cards);
    registerSceneSplash(c.gg);
}

} // namespace conference
