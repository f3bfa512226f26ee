/*
 * Shows the chosen fighter with a confirmation panel and leaves the outcome of the press to the
 * flavour's hooks. createScene stores the handed-over data, draws the fighter below the title and
 * the panel over it. A press disables the button and runs onPress, which either leaves the scene
 * or calls offerAgain to allow another try. The same class serves several scenes, which differ in
 * their flavour and registered name.
 */
#include "charactercreation/backbutton.h"
#include "charactercreation/cards.h"
#include "charactercreation/screens.h"
#include "game/jsonfields.h"
#include "lib/composetext.h"
#include "platform/platform.h"
#include "profile/large_character.h"

namespace charactercreation {

using nlohmann::json;
namespace jf = game::jsonfields;

namespace {
constexpr const char* kRedFrame = "data/ui/color_box/UI_dialogue_box_red.png";
}

PreviewScreen::PreviewScreen(const Context& c, PreviewFlavour flavour)
    : FlowScreen(c, flavour.titleAt, flavour.footer), flavour_(std::move(flavour)) {}

// A team member is itself the look; a whole record keeps the look as its first team member.
game::AppearanceData PreviewScreen::chosenLook() const {
    if (flavour_.handover == Handover::TeamMember) return game::AppearanceData::fromJson(handedOver_);
    return game::AppearanceData::fromJson(firstMember(handedOver_));
}

void PreviewScreen::createScene(const platform::SceneEvent& e) {
    // Stored before the hooks run, because onCreate and look receive this screen and may ask for
    // chosenLook().
    handedOver_ =
        jf::member(e.params, flavour_.handover == Handover::Properties ? "Properties" : "teamMember");
    if (flavour_.onCreate) flavour_.onCreate(*this, e.params);
    background("scene_preview");
    const double top = titleBar("Confirmation");
    drawFighter(flavour_.look ? flavour_.look(*this, e.params) : chosenLook(), top);
    makeFooter();
    if (flavour_.backControl) {
        backControl_ = backbutton::New(gg, jf::text(e.params, "from").value_or(""));
        view().insert(backControl_);
        backControl_->setPosition(display().screenOriginX(), display().screenOriginY());
    }
    toFront();
    // The panel is made after the reordering, and the footer is raised last so that the panel does
    // not cover it.
    drawPanel();
    if (footer) footer->group()->toFront();
}

void PreviewScreen::willEnterScene(const platform::SceneEvent& e) {
    enableFooter(true, e.params);
    // A press leaves the button disabled, so it is enabled again on each entry.
    if (button_) button_->enable();
}

void PreviewScreen::exitScene(const platform::SceneEvent&) {
    enableFooter(false);
}

void PreviewScreen::drawFighter(const game::AppearanceData& look, double top) {
    auto& d = display();
    auto picture = profile::FighterPicture::New(gg, ctx.rules, &view(), look);
    auto& g = *picture->group;
    view().attach(picture);
    // Off the screen edge, the sum comes down to titleTop() + contentHeight(). With titleTop() 0,
    // top 100 and a content height of 1000, bottom is 1000 and the fighter gets 900.
    const double bottom = flavour_.standOnScreenEdge ? d.screenOriginY() + d.actualContentHeight()
                                                     : top + d.contentHeight() - (top - titleTop());
    const double h = bottom - top;
    // A picture without height keeps its scale, which avoids a division by zero.
    if (g.height() > 0) g.setScale(h / g.height());
    lib::placeBox(g,
                  flavour_.standOnScreenEdge ? platform::ReferencePoint::BottomCenter
                                             : platform::ReferencePoint::TopCenter,
                  d.contentCenterX(), flavour_.standOnScreenEdge ? bottom : top);
}

void PreviewScreen::drawPanel() {
    auto& d = display();
    const double width = flavour_.standOnScreenEdge ? d.actualContentWidth() : d.contentWidth();
    auto panel = d.newGroup(&view());
    auto text = lib::ComposedText::New(
        gg, gg.Localizer.localize("Confirmation_Description"),
        {.width = width - 80, .fontSize = 30, .anchor = platform::ReferencePoint::TopLeft});
    lib::GameButtonOptions options;
    // Both the hook and its result are optional; without a price the button gets no cost list.
    if (flavour_.price)
        if (auto price = flavour_.price(gg))
            options.cost = lib::CostList{{gg.UiInfo.icon("Gold").value_or(""), static_cast<double>(*price)}};
    button_ = lib::newGameButton(
        gg, gg.Localizer.localize(flavour_.buttonLabel),
        [this](lib::GameButton& b) {
            // Tested before disable(), so a press dropped during a scene change leaves the button
            // usable.
            if (lib::getIfOnTransition(gg)) return;
            // One press: the action offers it again when the player stays.
            b.disable();
            if (flavour_.pressSound) gg.toolkit.sounds().Play("decide");
            if (flavour_.onPress) flavour_.onPress(*this);
        },
        options);
    button_->group->setName("preview.button");
    // Without a text the height counts as 0 and the button moves up.
    const double textH = text ? text->group->height() : 0;
    const double panelH = textH + 16 + button_->buttonHeight();
    // The extra 80 is a margin of 40 above and below. With a text of 100 and a button of 90 the
    // frame is 286 high; the button runs from 156 to 246, which leaves 40 beneath it.
    const double frameH = panelH + 80;
    auto frame = lib::newGraphicFrame(gg, width, frameH, kRedFrame, 128, 128, 40, 40);
    // Inserted first, so that text and button lie over the frame.
    panel->insert(frame);
    if (text) {
        panel->insert(text->group);
        text->group->setPosition(40, 40);
    }
    panel->insert(button_->group);
    lib::placeBox(*button_->group, platform::ReferencePoint::TopRight, width - 40, 40 + textH + 16);
    const double screenBottom = d.screenOriginY() + d.actualContentHeight();
    // The panel is placed by its lower edge, so a longer text makes it grow upwards.
    const double bottom = flavour_.standOnScreenEdge ? d.contentHeight() : screenBottom - 16;
    panel->setPosition(d.contentCenterX() - width / 2, bottom - frameH);
}

// For an onPress action that ends without leaving the scene; otherwise the button would stay
// disabled until the next entry.
void PreviewScreen::offerAgain() {
    if (button_) button_->enable();
}

void PreviewScreen::goHome() {
    // The current scene's name is asked for at run time, since this class can be registered under
    // different names.
    go("scene_home", {{"from", gg.engine.scenes().currentSceneName()}}, nullptr);
}

// Every screen created gets its own copy of the flavour, hooks included.
void registerPreview(const Context& c, const std::string& scene, PreviewFlavour flavour) {
    c.gg.engine.scenes().registerScene(
        scene, [c, flavour = std::move(flavour)] { return std::make_unique<PreviewScreen>(c, flavour); });
}

} // namespace charactercreation
