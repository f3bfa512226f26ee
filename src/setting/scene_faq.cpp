#include "setting/scene_faq.h"

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/util.h"
#include "platform/platform.h"

namespace setting {

namespace {

class SceneFaq final : public SideScreen {
public:
    using SideScreen::SideScreen;

    void createScene(const platform::SceneEvent&) override {
        pageTop_ = titleBar("FAQ", "scene_faq");
        makeFooter();
    }

    void enterScene(const platform::SceneEvent&) override {
        enableFooter(true);
        auto& d = display();
        const platform::Bounds area{d.screenOriginX(), pageTop_, d.screenOriginX() + d.actualContentWidth(),
                                    d.screenOriginY() + d.actualContentHeight()};
        removal_.cancel();
        gg.engine.nativeUi().showWebView(lib::_GetURLOfFAQPage(gg.gameValues, gg.Localizer, gg.console),
                                         area);
        if (gg.playerStatsView) gg.playerStatsView->disableButtons(kHeaderButtons);
    }

    void exitScene(const platform::SceneEvent&) override {
        enableFooter(false);
        auto& ui = gg.engine.nativeUi();
        ui.stopWebView();
        removal_ = gg.engine.timers().performWithDelay(1, [&ui] { ui.hideWebView(); });
        ctx.game.suppressPopUp(false);
        if (gg.playerStatsView) gg.playerStatsView->enableButtons(kHeaderButtons);
    }

    // A view still waiting for its removal goes with the scene.
    void destroyScene(const platform::SceneEvent&) override {
        if (removal_) gg.engine.nativeUi().hideWebView();
        removal_.cancel();
    }

private:
    double pageTop_ = 0;
    platform::TimerHandle removal_;
};

} // namespace

void registerSceneFaq(const Context& ctx) {
    ctx.gg.engine.scenes().registerScene("setting.scene_faq",
                                         [ctx] { return std::make_unique<SceneFaq>(ctx); });
}

} // namespace setting
