/*
 * Gives the flow screens their common parts, namely background, title bar, footer and scene
 * changes, and registers the creation flow built on them. The title bar and the footer both take
 * their top edge from titleTop(), so one TitleAt value moves them together. makeFooter() has to
 * run before enableFooter(), which does nothing while there is no footer. registerScenes() wires
 * login, roster, face and confirmation by scene name, and the confirmation's press stores the
 * character.
 */
#include "charactercreation/screens.h"

#include "charactercreation/scene_login.h"
#include "game/game.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"

namespace charactercreation {

using nlohmann::json;

void FlowScreen::background(const std::string& shortName) {
    if (auto path = gg.assets.background(shortName)) lib::newFullScreenBGImage(gg, &view(), *path);
}

double FlowScreen::titleTop() const {
    switch (titleAt_) {
    case TitleAt::Screen: return gg.engine.display().screenOriginY();
    case TitleAt::Header: return pane::headerBottom(gg);
    case TitleAt::Content: return 0;
    }
    return 0;
}

double FlowScreen::titleBar(const std::string& key) {
    title_ = lib::newTitleLabel(gg, gg.Localizer.localize(key), std::nullopt);
    view().insert(title_->group);
    // The bar is moved before its bounds are read, so the returned bottom edge already includes
    // titleTop().
    title_->group->setY(titleTop());
    return title_->group->contentBounds().yMax;
}

void FlowScreen::makeFooter() {
    if (!footerFlavour_.shown) return;
    pane::FooterOptions options;
    if (!footerFlavour_.home) options.noUse.push_back("HOME");
    // The footer is dereferenced right after this call, so the call must leave this screen's
    // footer set.
    pane::NewFooter_1(gg, *this, footerFlavour_.back, std::move(options));
    footer->group()->setY(titleTop());
}

void FlowScreen::enableFooter(bool on, const json& params) {
    if (!footer) return;
    std::vector<std::string> buttons{"BACK"};
    if (footerFlavour_.home) buttons.push_back("HOME");
    if (!on) return footer->disableButtons(buttons);
    // The flavour's own back scene wins over `from`. Without a string under `from`, BACK keeps the
    // scene it had.
    if (!footerFlavour_.back && params.is_object() && params.contains("from") && params["from"].is_string())
        footer->SetSceneToBack(params["from"].get<std::string>());
    footer->enableButtons(buttons);
}

void FlowScreen::go(const std::string& scene, json params, const char* sound) {
    if (sound) gg.toolkit.sounds().Play(sound);
    gg.engine.scenes().gotoScene(
        scene, platform::SceneOptions{.effect = "slideLeft", .time = 200, .params = std::move(params)});
}

void FlowScreen::purge(const std::vector<std::string>& scenes) {
    for (const auto& name : scenes)
        gg.engine.scenes().purgeScene(name);
}

// The order decides the stacking: the footer ends above the title, and the back control above
// both.
void FlowScreen::toFront() {
    if (title_) title_->group->toFront();
    if (footer) footer->group()->toFront();
    if (backControl_) backControl_->toFront();
}

void registerScenes(const Context& c) {
    registerSceneLogin(c);
    const FooterFlavour footer{.shown = true, .home = false};
    registerRoster(c, {.scene = "charactercreation.scene_morvane",
                       .faceScene = "charactercreation.scene_face",
                       .previewScene = "charactercreation.scene_preview",
                       .footer = footer,
                       .skillGraph = true,
                       .purgeOnEntry = {"charactercreation.scene_login", "charactercreation.scene_face",
                                        "charactercreation.scene_preview"},
                       .headerOff = true});
    // The face screen purges just the confirmation, the step after it, while the roster purges
    // both later steps and the login.
    registerFace(c, {.scene = "charactercreation.scene_face",
                     .previewScene = "charactercreation.scene_preview",
                     .footer = footer,
                     .downloadedPresets = true,
                     .purgeOnEntry = {"charactercreation.scene_preview"}});
    registerPreview(c, "charactercreation.scene_preview",
                    {.footer = footer, .onPress = [](PreviewScreen& s) {
                         const auto& ctx = s.context();
                         // The record and the id are copied before goHome(), and the character is
                         // stored before the screen is left.
                         const json properties = s.handedOver();
                         const json id = s.chosenLook().id;
                         ctx.game.Player_SetCharacter(properties);
                         s.goHome();
                         ctx.gg.Log.log("first_chr", {{"varchar:chr_id", id}});
                     }});
}

} // namespace charactercreation
