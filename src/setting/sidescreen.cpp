#include "setting/sidescreen.h"

#include "lib/gameglobal.h"
#include "platform/platform.h"

#include <algorithm>

namespace setting {

namespace {

constexpr double kFooterSize = 56;

class FooterStandIn final : public Footer {
public:
    void enableButtons(const std::vector<std::string>& ids) override { each(ids, true); }
    void disableButtons(const std::vector<std::string>& ids) override { each(ids, false); }

    std::map<std::string, std::shared_ptr<lib::GameButton>> buttons;

private:
    void each(const std::vector<std::string>& ids, bool on) {
        for (const auto& id : ids)
            if (auto it = buttons.find(id); it != buttons.end())
                on ? it->second->enable() : it->second->disable();
    }
};

// A press of BACK or HOME: nothing while a scene change runs.
void follow(lib::GameGlobal& gg, const lib::SceneEx::Route& route) {
    if (lib::getIfOnTransition(gg)) return;
    auto& scenes = gg.engine.scenes();
    const std::string target = route.scene.value_or(scenes.previousSceneName());
    gg.audio.Play("menu");
    scenes.gotoScene(target, platform::SceneOptions{.effect = route.effect, .time = 120});
}

} // namespace

double HudStandIn::headerBottom() const {
    return gg_.engine.display().screenOriginY() + kHeaderHeight;
}

void HudStandIn::disableHeaderButtons(const std::vector<std::string>& ids) {
    disabledHeaderButtons.insert(ids.begin(), ids.end());
}

void HudStandIn::enableHeaderButtons(const std::vector<std::string>& ids) {
    for (const auto& id : ids)
        disabledHeaderButtons.erase(id);
}

std::shared_ptr<Footer> HudStandIn::NewFooter_1(lib::SceneEx& scene, std::optional<std::string> backScene) {
    auto& gg = gg_;
    auto& d = gg.engine.display();
    auto footer = std::make_shared<FooterStandIn>();
    auto group = d.newGroup(&scene.view());
    scene.BACK = lib::SceneEx::Route{std::move(backScene), "slideRight"};
    scene.HOME = lib::SceneEx::Route{"scene_home", "slideRight"};
    const double left = d.screenOriginX(), right = left + d.actualContentWidth();
    struct Spec {
        const char* id;
        std::optional<lib::SceneEx::Route> lib::SceneEx::*route;
        double x;
    };
    for (const Spec& s :
         {Spec{"BACK", &lib::SceneEx::BACK, left + 56}, Spec{"HOME", &lib::SceneEx::HOME, right - 56}}) {
        auto* owner = &scene;
        auto button = lib::newGameButton(
            gg, gg.Localizer.localize(s.id),
            [&gg, owner, route = s.route](lib::GameButton&) { follow(gg, *(owner->*route)); },
            {.height = 26, .width = 100});
        group->insert(button->group);
        button->group->setName(s.id);
        button->group->setPosition(s.x, kFooterSize / 2);
        button->disable();
        footer->buttons.emplace(s.id, std::move(button));
    }
    group->setY(headerBottom());
    scene.footer = group;
    return footer;
}

void SideScreen::background(const std::string& shortName) {
    const auto path = gg.assets.background(shortName);
    if (!path) return;
    if (auto bg = lib::newFullScreenBGImage(gg, &view(), *path)) bg->setFillColor({128, 128, 128, 255});
}

double SideScreen::titleBar(const std::string& titleKey, const std::optional<std::string>& helpKey) {
    std::optional<lib::InfoAction> help;
    if (helpKey) help = lib::InfoAction{*helpKey};
    title_ = lib::newTitleLabel(gg, localize(titleKey), help);
    view().insert(title_->group);
    title_->group->setY(ctx.hud.headerBottom());
    return title_->group->contentBounds().yMax;
}

void SideScreen::makeFooter(std::optional<std::string> backScene) {
    footer_ = ctx.hud.NewFooter_1(*this, std::move(backScene));
}

void SideScreen::enableFooter(bool on) {
    if (!footer_) return;
    on ? footer_->enableButtons(kFooterButtons) : footer_->disableButtons(kFooterButtons);
}

std::string SideScreen::localize(const std::string& key) {
    return gg.Localizer.localize(key);
}

} // namespace setting
