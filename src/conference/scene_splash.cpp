/*
 * Shows one picture and returns to the title at the end of a touch or when the timer runs out,
 * whichever comes first. The timer starts as the scene is about to enter and is cancelled on
 * leaving, so it cannot fire over a later scene.
 */
#include "conference/scene_title.h"
#include "platform/platform.h"

#include <algorithm>

namespace conference {

namespace {

constexpr double kBackMs = 10000;
constexpr const char* kPicture = "data/ui/splash_screen.jpg";

// The end screen: back to the title at a touch or after ten seconds.
class Splash final : public lib::SceneEx {
public:
    using SceneEx::SceneEx;

    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        auto picture = d.newImage(&view(), kPicture);
        // Without the picture there is no touch listener, and the timer alone leads back.
        if (!picture) return;
        // The smaller ratio keeps the whole picture visible. A 1000 by 500 picture in an area of
        // 1500 by 1000 gives 1.5 and 2, so it is drawn at 1500 by 750.
        const double factor =
            std::min(d.actualContentWidth() / picture->width(), d.actualContentHeight() / picture->height());
        picture->setScale(factor);
        picture->setPosition(d.contentCenterX(), d.contentCenterY());
        picture->addTouchListener([this](const platform::TouchEvent& e) {
            if (e.phase == platform::TouchPhase::Ended) back();
            return true;
        });
    }

    void willEnterScene(const platform::SceneEvent&) override {
        // A tween without target values serves as a plain timer.
        timer_ = gg.engine.tweens().to(view_ptr(), {}, {.time = kBackMs, .onComplete = [this] { back(); }});
    }

    void enterScene(const platform::SceneEvent&) override {
        gg.engine.scenes().purgeScene("battle.scene_battle4");
    }
    void exitScene(const platform::SceneEvent&) override { timer_.cancel(); }

private:
    std::shared_ptr<platform::DisplayObject> view_ptr() { return view().shared_from_this(); }
    void back() {
        // Cancelling first keeps a touch from being followed by a second scene change from the
        // timer.
        timer_.cancel();
        gg.engine.scenes().gotoScene("conference.scene_title",
                                     platform::SceneOptions{.effect = "fade", .time = 400});
    }

    platform::TweenHandle timer_;
};

} // namespace

void registerSceneSplash(lib::GameGlobal& gg) {
    gg.engine.scenes().registerScene("conference.scene_splash",
                                     [&gg] { return std::make_unique<Splash>(gg); });
}

} // namespace conference
