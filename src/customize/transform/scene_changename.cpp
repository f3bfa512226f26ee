/*
 * Runs the paid change of name: a box with a priced button, and a text field laid over the box's
 * black bar. enterScene fixes the price, builds the box and then shows the field, in that order,
 * since each step uses the result of the one before; exitScene takes everything down. SUBMIT hides
 * the field, checks the name and charges, and only a successful charge stores the name and goes
 * home. A refused name or an abandoned purchase returns through offerAgain, which brings back the
 * button and the same field.
 */
#include "customize/transform/scene_changename.h"

#include "charactercreation/cards.h"
#include "customize/transform/charge.h"
#include "game/game.h"
#include "game/jsonfields.h"
#include "platform/platform.h"

namespace customize::transform {

namespace {

using nlohmann::json;
namespace cc = charactercreation;
namespace jf = game::jsonfields;

constexpr const char* kBlueFrame = "data/ui/color_box/UI_dialogue_box_blue.png";

class ChangeNameScreen final : public cc::FlowScreen {
public:
    explicit ChangeNameScreen(const cc::Context& c)
        : FlowScreen(c, cc::TitleAt::Header, {.shown = true, .home = true, .back = "shop.scene_shop"}) {}

    void createScene(const platform::SceneEvent&) override {
        background("scene_changename");
        titleBar("Change Name");
        makeFooter();
    }

    void enterScene(const platform::SceneEvent& e) override {
        enableFooter(true);
        // The shop hands its price; opened without one, the change costs the tuning table's price.
        price_ = jf::integer(jf::member(e.params, "cost"), "gold").value_or(priceOf(gg, "costForChangeName"));
        // Needs price_ to be set, because the button shows it; submit later charges this same
        // value.
        makeBox();
        showField();
    }

    void exitScene(const platform::SceneEvent&) override {
        enableFooter(false);
        closeBox();
    }

private:
    void makeBox() {
        auto& d = display();
        const double barW = 0.8 * d.contentWidth();
        box_ = d.newGroup(&view());
        auto content = d.newGroup(box_.get());
        auto label =
            d.newText(content.get(), {.text = gg.Localizer.localize("Enter your name"), .fontSize = 48});
        lib::placeBox(*label, platform::ReferencePoint::TopCenter, 0, 0);
        // The content is laid out around x = 0, so the bar runs from -barW / 2 to barW / 2, 10
        // units under the label.
        auto bar = d.newRect(content.get(), -barW / 2, label->contentBounds().height() + 10, barW, 50);
        bar->setFillColor({0, 0, 0, 255});
        barCentreY_ = bar->y();
        submit_ = lib::newGameButton(
            gg, gg.Localizer.localize("SUBMIT"),
            [this](lib::GameButton& b) {
                // A press during a scene transition is ignored. An accepted one disables the
                // button first, so a second tap cannot start a second charge; offerAgain enables
                // it again.
                if (lib::getIfOnTransition(gg)) return;
                b.disable();
                submit();
            },
            {.cost = lib::CostList{{gg.UiInfo.icon("Gold").value_or(""), static_cast<double>(price_)}}});
        submit_->group->setName("changename.submit");
        content->insert(submit_->group);
        lib::placeBox(*submit_->group, platform::ReferencePoint::TopCenter, 0,
                      bar->contentBounds().yMax - box_->y() + 32);
        // Measured once label, bar and button are in place and before the frame exists, so the
        // frame leaves 40 units on each side of them.
        const auto inner = content->contentBounds();
        auto frame =
            lib::newGraphicFrame(gg, inner.width() + 80, inner.height() + 80, kBlueFrame, 128, 128, 40, 40);
        box_->insert(0, frame);
        frame->setPosition(-inner.width() / 2 - 40, -40);
        // Puts the content's middle at 38% of the height: with a height of 960 and content 200
        // tall, the top lies at 364.8 - 100 = 264.8.
        box_->setPosition(d.contentCenterX(), 0.38 * d.contentHeight() - inner.height() / 2);
        // The bar's centre in content coordinates, where the field lies.
        fieldCentre_ = content->localToContent({0, barCentreY_});
    }

    void showField() {
        auto& d = display();
        // The field is made once per visit, filled with the stored name, or empty if that is no
        // string; later calls only show it again.
        if (!field_) {
            const auto stored = ctx.game.Player_GetPlayerStats(std::string("name"));
            const double w = 0.8 * d.contentWidth();
            field_ = lib::newTextFieldEx(
                gg, fieldCentre_.x - w / 2, fieldCentre_.y - 25, w, 50, "email", "center", 20,
                stored.is_string() ? stored.get<std::string>() : "",
                lifetime_.guard([this](lib::TextField& f, const lib::TextFieldEvent& e) { onField(f, e); }));
            field_->setCenter(fieldCentre_);
        }
        field_->setVisible(true);
        field_->setFocus();
        showLayer(true);
    }

    void onField(lib::TextField& field, const lib::TextFieldEvent& e) {
        if (e.phase == "began") showLayer(true);
        // An edit that undoesEdit rejects is taken back by restoring the text from before it.
        if (e.phase == "editing" && cc::undoesEdit(e.oldText, e.text)) field.setText(e.oldText);
        if (e.phase == "submitted" || e.phase == "ended") showLayer(false);
    }

    // The editing layer: a touch beside the field ends the editing.
    void showLayer(bool on) {
        // Repeated calls are harmless: closing without a layer does nothing, and opening with one
        // present does not stack a second.
        if (!on) {
            if (layer_) layer_->removeSelf();
            layer_.reset();
            return;
        }
        if (layer_) return;
        // Over the screen, under the field and the keyboard on the stage.
        auto& d = display();
        layer_ = d.newRect(&view(), d.screenOriginX(), d.screenOriginY(), d.actualContentWidth(),
                           d.actualContentHeight());
        layer_->setFillColor({0, 32, 0, 3});
        layer_->addTouchListener([this](const platform::TouchEvent& e) {
            if (e.phase == platform::TouchPhase::Ended && field_) field_->loseFocus();
            if (e.phase == platform::TouchPhase::Ended) showLayer(false);
            return true;
        });
    }

    void submit() {
        const std::string name = field_ ? field_->getText() : "";
        if (field_) {
            field_->loseFocus();
            field_->setVisible(false);
        }
        showLayer(false);
        gg.toolkit.sounds().Play("decide");
        // Checked before the charge, so a refused name costs nothing.
        const auto verdict = cc::CheckName(gg.prohibitedWords, name);
        if (verdict != cc::NameVerdict::Passes) {
            cc::showNameMessage(gg, cc::nameMessage(gg, verdict), lifetime_.guard([this] { offerAgain(); }));
            return;
        }
        // The name is captured by copy, since the change may run much later, after a visit to the
        // gold shop.
        chargeThenChange(gg, ctx.game, price_, "change_name", lifetime_.guard([this, name] {
            ctx.game.Player_SetName(name, false);
            go("scene_home", {{"from", "customize.transform.scene_changename"}}, nullptr);
        }),
                         lifetime_.guard([this] { offerAgain(); }));
    }

    void offerAgain() {
        if (submit_) submit_->enable();
        showField();
    }

    // The field is closed separately because it is not a child of box_; the button goes with the
    // box, so submit_ only drops its handle. With all handles reset, the next entry builds
    // everything anew.
    void closeBox() {
        showLayer(false);
        if (field_) field_->closeSelf();
        field_.reset();
        if (box_) box_->removeSelf();
        box_.reset();
        submit_.reset();
    }

    std::int64_t price_ = 0;
    std::shared_ptr<platform::Group> box_;
    std::shared_ptr<lib::GameButton> submit_;
    std::shared_ptr<lib::TextField> field_;
    std::shared_ptr<platform::Rect> layer_;
    double barCentreY_ = 0;
    platform::Point fieldCentre_;
};

} // namespace

// The context is copied into the factory, so the caller's c need not outlive this call.
void registerSceneChangeName(const charactercreation::Context& c) {
    c.gg.engine.scenes().registerScene("customize.transform.scene_changename",
                                       [c] { return std::make_unique<ChangeNameScreen>(c); });
}

} // namespace customize::transform
