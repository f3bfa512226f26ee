/*
 * Shows the title screen and decides where a touch leads. Entering runs the owner's hook, re-arms
 * the touch and starts the blink, a chain of tweens that lasts until exitScene cancels it. The end
 * of a touch on the background calls leave(), which picks the destination from the model and goes
 * there directly or by way of the movie.
 */
#include "scene_title.h"

#include "lib/sceneex.h"
#include "lib/ui.h"

namespace app {

namespace {

class SceneTitle final : public lib::SceneEx {
public:
    static constexpr double kBlinkMs = 1000;

    SceneTitle(lib::GameGlobal& gg, StartupModel& model, const Captions& captions,
               std::function<void()> willEnter)
        : SceneEx(gg), model_(model), captions_(captions), willEnter_(std::move(willEnter)) {}

    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        if (auto bg = gg.assets.background("scene_title"))
            if (auto image = lib::newFullScreenBGImage(gg, &view(), *bg))
                image->addTouchListener([this](const platform::TouchEvent& e) {
                    if (e.phase == platform::TouchPhase::Ended) leave();
                    return true;
                });
        touch_ = d.newEmbossedText(&view(), {.text = gg.Localizer.localize("Touch Screen"),
                                             .x = d.contentCenterX(),
                                             .y = d.screenOriginY() + 0.9 * d.actualContentHeight(),
                                             .fontSize = 50});
        addCaptionsAndLogo(gg, view(), captions_);
    }

    void willEnterScene(const platform::SceneEvent&) override {
        if (willEnter_) willEnter_();
        leaving_ = false;
        // The last visit may have ended in the hidden half of a blink, so the text is shown again
        // before the new chain starts.
        touch_->setVisible(true);
        blink();
    }

    void exitScene(const platform::SceneEvent&) override { blink_.cancel(); }

private:
    // A tween that changes nothing times each half of the blink.
    void blink() {
        // Each completion flips the text and starts the next tween, so it is visible for 1000 ms
        // and hidden for 1000 ms. The handle is replaced each time, which lets exitScene cancel
        // the tween now running.
        blink_ = gg.engine.tweens().to(touch_, {}, {.time = kBlinkMs, .onComplete = [this] {
                                                        touch_->setVisible(!touch_->isVisible());
                                                        blink();
                                                    }});
    }

    void leave() {
        if (leaving_) return;
        leaving_ = true;
        // Read at the moment of the touch, so a fighter gained since the scene was built counts.
        const std::string next = model_.hasFighter() ? kNewsScene : kFighterCreationScene;
        auto& scenes = gg.engine.scenes();
        // The movie receives the real destination as "from" and goes there when it ends. The
        // direct change below is for a missing tutorial or one that answers false; otherwise the
        // change of scene is left to this callback.
        auto throughMovie = [&scenes, next] {
            scenes.gotoScene("scene_intro", platform::SceneOptions{
                                                .effect = "fade", .time = 100, .params = {{"from", next}}});
        };
        if (!gg.Tutorial || !gg.Tutorial->is("IntroMovieNotWatched", throughMovie))
            scenes.gotoScene(next, platform::SceneOptions{.effect = "fade", .time = 100});
    }

    StartupModel& model_;
    const Captions& captions_;
    std::function<void()> willEnter_;
    std::shared_ptr<platform::Text> touch_;
    platform::TweenHandle blink_;
    bool leaving_ = false;
};

} // namespace

void registerSceneTitle(lib::GameGlobal& gg, StartupModel& model, Captions captions,
                        std::function<void()> willEnter) {
    // The scene keeps only a reference to the captions, so the factory owns them and must stay
    // registered while a scene it made is alive.
    auto shared = std::make_shared<const Captions>(std::move(captions));
    gg.engine.scenes().registerScene("scene_title", [&gg, &model, shared, willEnter = std::move(willEnter)] {
        return std::make_unique<SceneTitle>(gg, model, *shared, willEnter);
    });
}

} // namespace app
