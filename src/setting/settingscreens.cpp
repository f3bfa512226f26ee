#include "setting/settingscreens.h"

#include "lib/gameglobal.h"
#include "platform/platform.h"
#include "quest/tutorial.h"
#include "setting/scene_faq.h"
#include "setting/scene_language.h"
#include "setting/scene_option.h"
#include "setting/scene_setting.h"

namespace setting {

namespace {

// The opening movie until it is built: a dark screen that goes back to the scene `from` when touched or
// after two seconds, as the movie does when it ends.
class MovieStandIn final : public lib::SceneEx {
public:
    MovieStandIn(lib::GameGlobal& gg, Hud& hud) : SceneEx(gg), hud_(hud) {}

    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        d.newRect(&view(), d.screenOriginX(), d.screenOriginY(), d.actualContentWidth(),
                  d.actualContentHeight())
            ->setFillColor({0, 0, 0, 255});
        d.newText(
            &view(),
            {.text = "Opening movie", .x = d.contentCenterX(), .y = d.contentCenterY(), .fontSize = 40});
        view().addTouchListener([this](const platform::TouchEvent& e) {
            if (e.phase == platform::TouchPhase::Ended) end();
            return true;
        });
    }

    void willEnterScene(const platform::SceneEvent&) override { hud_.SetHeaderMode(false); }

    void enterScene(const platform::SceneEvent& e) override {
        from_ = e.params.value("from", "");
        timer_ = gg.engine.timers().performWithDelay(2000, [this] { end(); });
    }

    void exitScene(const platform::SceneEvent&) override { timer_.cancel(); }

private:
    void end() {
        if (from_.empty() || gg.engine.scenes().currentSceneName() != "scene_intro") return;
        timer_.cancel();
        gg.engine.scenes().gotoScene(from_, platform::SceneOptions{.effect = "fade2", .time = 1000});
    }

    Hud& hud_;
    std::string from_;
    platform::TimerHandle timer_;
};

} // namespace

SettingScreens::SettingScreens(lib::GameGlobal& gg, game::Game& game) : hud_(gg) {
    const Context ctx{gg, game, hud_};
    registerSceneOption(ctx);
    registerSceneSetting(ctx);
    registerSceneLanguage(ctx);
    registerSceneFaq(ctx);
    quest::registerPracticeStandIn(gg);
    auto& scenes = gg.engine.scenes();
    if (!scenes.isRegistered("scene_intro"))
        scenes.registerScene("scene_intro", [&gg, this] { return std::make_unique<MovieStandIn>(gg, hud_); });
}

} // namespace setting
