/*
 * Registers scenes that show a web page in a native view below the title bar. createScene measures
 * where the page starts, enterScene shows it, and exitScene stops it at once but hides it slightly
 * later. The timer handle removal_ joins these steps, so that re-entry or destruction can overtake
 * the pending hiding.
 */
#include "setting/scene_faq.h"

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/util.h"
#include "platform/platform.h"

namespace setting {

namespace {

class SceneWebPage final : public SideScreen {
public:
    SceneWebPage(const Context& ctx, WebPage page) : SideScreen(ctx), page_(std::move(page)) {}

    void createScene(const platform::SceneEvent&) override {
        pageTop_ = titleBar(page_.title, page_.help);
        makeFooter();
    }

    void enterScene(const platform::SceneEvent&) override {
        enableFooter(true);
        auto& d = display();
        const platform::Bounds area{d.screenOriginX(), pageTop_, d.screenOriginX() + d.actualContentWidth(),
                                    d.screenOriginY() + d.actualContentHeight()};
        // A hide still pending from the last exit would otherwise take away the view shown next.
        removal_.cancel();
        gg.engine.nativeUi().showWebView(page_.url(gg), area);
        if (gg.playerStatsView) gg.playerStatsView->disableButtons(kHeaderButtons);
    }

    void exitScene(const platform::SceneEvent&) override {
        enableFooter(false);
        auto& ui = gg.engine.nativeUi();
        ui.stopWebView();
        // Captures the native UI and not the scene, so the callback doesn't depend on this object.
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
    WebPage page_;
    double pageTop_ = 0;
    platform::TimerHandle removal_;
};

} // namespace

void registerWebPage(const Context& ctx, WebPage page) {
    // The name is copied before page is moved into the factory, which leaves the source's strings
    // unspecified.
    const std::string name = page.scene;
    ctx.gg.engine.scenes().registerScene(
        name, [ctx, page = std::move(page)] { return std::make_unique<SceneWebPage>(ctx, page); });
}

void registerSceneFaq(const Context& ctx) {
    registerWebPage(
        ctx,
        {.scene = "setting.scene_faq", .title = "FAQ", .help = "scene_faq", .url = [](lib::GameGlobal& gg) {
             return lib::_GetURLOfFAQPage(gg.gameValues, gg.Localizer, gg.console);
         }});
}

} // namespace setting
