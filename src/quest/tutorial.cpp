#include "quest/tutorial.h"

#include "lib/gameglobal.h"
#include "lib/sceneex.h"
#include "platform/platform.h"

namespace quest {

namespace {

constexpr const char* kStandIn = "quest.scene_practice_standin";
constexpr double kFightMs = 3000;

class PracticeStandIn final : public lib::SceneEx {
public:
    using SceneEx::SceneEx;

    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        d.newRect(&view(), d.screenOriginX(), d.screenOriginY(), d.actualContentWidth(),
                  d.actualContentHeight())
            ->setFillColor({30, 10, 10, 255});
        d.newEmbossedText(&view(), {.text = "Practice battle",
                                    .x = d.contentCenterX(),
                                    .y = d.contentCenterY(),
                                    .font = platform::kSystemFontBold,
                                    .fontSize = 48});
        view().addTouchListener([this](const platform::TouchEvent& e) {
            if (e.phase == platform::TouchPhase::Ended) close();
            return true;
        });
    }

    void enterScene(const platform::SceneEvent& e) override {
        returnScene_ = e.params.value("returnScene", "");
        end_ = gg.engine.timers().performWithDelay(kFightMs, [this] { close(); });
    }

    void exitScene(const platform::SceneEvent&) override { end_.cancel(); }

private:
    // The fight's close handler: back to the return scene, whatever the fight's result.
    void close() {
        if (returnScene_.empty() || gg.engine.scenes().currentSceneName() != kStandIn) return;
        end_.cancel();
        gg.engine.scenes().gotoScene(
            returnScene_,
            platform::SceneOptions{.effect = "fade2", .time = 200, .params = {{"fromTutorial", true}}});
    }

    std::string returnScene_;
    platform::TimerHandle end_;
};

} // namespace

bool startBattleTutorial(lib::GameGlobal& gg, game::Game&) {
    auto& scenes = gg.engine.scenes();
    const std::string returnScene = scenes.currentSceneName();
    gg.matchmaking["type"] = "Tutorial";
    gg.playBattleBGM();
    scenes.gotoScene(kStandIn, platform::SceneOptions{
                                   .effect = "fade", .time = 200, .params = {{"returnScene", returnScene}}});
    return true;
}

void registerPracticeStandIn(lib::GameGlobal& gg) {
    gg.engine.scenes().registerScene(kStandIn, [&gg] { return std::make_unique<PracticeStandIn>(gg); });
}

} // namespace quest
