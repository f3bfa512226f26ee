#include "scene_gallery.h"

#include "lib/animationwithsound.h"
#include "lib/buttonwithtext.h"
#include "lib/sceneex.h"
#include "lib/ui.h"

namespace app {

namespace {

using platform::Group;
using platform::ReferencePoint;

class SceneGallery final : public lib::SceneEx {
public:
    using SceneEx::SceneEx;

    void createScene(const platform::SceneEvent&) override {
        auto& v = view();
        lib::newFullScreenBGImage(gg, &v, "data/ui/gallery/backdrop.png");
        caption("Widget gallery", 320, 30, 32);
        frames();
        buttons();
        displayWidgets();
        box();
        place(lib::newGameButton(gg, "PLAY", [this](lib::GameButton&) { playEffect(); }, {.height = 28}), 250,
              752);
    }

    void enterScene(const platform::SceneEvent&) override {
        playEffect();
        keys_ = gg.engine.input().addKeyListener([this](const platform::KeyEvent& e) {
            return e.key == platform::Key::Back && e.phase == platform::KeyPhase::Down &&
                   gg.toolkit.backButtonQueue.onListen();
        });
    }

    void exitScene(const platform::SceneEvent&) override { keys_.cancel(); }

private:
    void caption(const std::string& text, double x, double y, double size = 18) {
        gg.engine.display().newText(&view(), {.text = text, .x = x, .y = y, .fontSize = size});
    }

    template <class T>
    T place(T obj, double x, double y) {
        if constexpr (requires { obj->group; }) {
            place(obj->group, x, y);
        } else {
            view().insert(obj);
            obj->setPosition(x, y);
        }
        return obj;
    }

    void frames() {
        place(lib::newGraphicFrame(gg, 180, 110, "data/ui/color_box/UI_dialogue_box_blue.png", 128, 128, 40,
                                   40),
              20, 70);
        place(
            lib::newGraphicFrame(gg, 110, 110, "data/ui/color_box/UI_dialogue_box_red.png", 128, 128, 40, 40),
            215, 70);
        // Narrower than its corners: the middle shrinks to nothing.
        place(lib::newGraphicFrame(gg, 60, 110, "data/ui/color_box/UI_dialogue_box_yellow.png", 128, 128, 40,
                                   40),
              340, 70);
        place(lib::newGraphicFrame(gg, 100, 110, "data/ui/color_box/UI_dialogue_box_white.png", 128, 128, 40,
                                   40, platform::Color{160, 255, 160, 255}),
              415, 70);
        place(lib::newGraphicFrameBH(gg, 100, 64, "data/ui/color_box/UI_dialogue_box_blue.png", 128, 128, 32,
                                     32),
              530, 70);
        caption("frames", 110, 192);
        place(lib::newGraphicButton(gg, 240, 50, "data/ui/UI_template/player_name_box.png", 256, 50, 32), 20,
              210);
        caption("name plate", 140, 235);
        place(lib::newGraphicFrame(gg, 160, 60, "data/ui/UI_template/bottom_red_box.png", 168, 130, 32, 32),
              280, 205);
        place(lib::newGraphicFrame(gg, 160, 60, "data/ui/UI_template/bottom_blue_box.png", 168, 130, 32, 32),
              460, 205);
    }

    void buttons() {
        auto& icons = gg.UiInfo;
        place(lib::newGameButton(gg, "OK", nullptr), 70, 320);
        place(
            lib::newGameButton(gg, "Gold", nullptr, {.height = 32, .icon = icons.icon("Gold").value_or("")}),
            215, 320);
        place(lib::newGameButton(gg, "Buy", nullptr,
                                 {.height = 28,
                                  .width = 300,
                                  .cost = lib::CostList{{icons.icon("Money").value_or(""), 12345678},
                                                        {icons.icon("Gold").value_or(""), 0}}}),
              475, 320);
        auto off = place(lib::newGameButton(gg, "Off", nullptr), 70, 410);
        off->disable();
        auto held = place(lib::newGameButton(gg, "Held", nullptr), 190, 410);
        held->isHighlighted = held->onViewEvent(*held, true);
        auto& d = gg.engine.display();
        std::vector<std::shared_ptr<platform::DisplayObject>> states;
        for (const char* stat : {"Boxing", "Karate", "Wrestling"})
            states.push_back(d.newImageRect(nullptr, icons.icon(stat).value_or(""), 56, 56));
        place(lib::newToggleButton(gg, nullptr, states, nullptr, 2), 300, 410);
        place(lib::newDebugButton(gg, "DEBUG", nullptr), 425, 410);
        auto plate = d.newRoundedRect(nullptr, -60, -22, 120, 44, 10);
        plate->setFillColor({40, 110, 60, 255});
        auto classic =
            lib::newButton(gg, {.defaultObject = plate, .text = "Classic", .size = 24, .emboss = true});
        place(classic, 578, 410);
        caption("buttons: plain, icon, cost, disabled, pressed, toggle, debug, classic", 320, 460, 16);

        auto menu = lib::ButtonWithText::New(gg, "data/ui/gallery/sample.png", "MENU", 120, 120, 22, 1);
        place(menu, 80, 550);
        menu->blink(true);
        menu->setHighlight(true);
        auto locked = lib::ButtonWithText::New(gg, "data/ui/gallery/sample.png", "LOCKED", 120, 120, 22, 2);
        place(locked, 210, 550);
        locked->setDisable(true);

        windows_.push_back(window(310, 490, false));
        windows_.push_back(window(470, 490, true));
        windows_.back()->SetCollapsed(true);
        caption("image buttons, collapsible windows (open, collapsed)", 320, 625, 16);
    }

    std::shared_ptr<lib::CollapsibleWindow> window(double x, double y, bool touchForm) {
        auto& d = gg.engine.display();
        auto content = d.newGroup();
        content->insert(lib::newGraphicFrame(gg, 140, 110, "data/ui/color_box/UI_dialogue_box_white.png", 128,
                                             128, 40, 40));
        auto text = d.newText(content.get(), {.text = "window", .x = 52, .y = 62, .fontSize = 20});
        text->setTextColor({30, 30, 30, 255});
        auto icon = d.newImageRect(nullptr, gg.UiInfo.icon("FPI").value_or(""), 48, 48);
        auto w = lib::newCollapsibleWindow(gg, content, icon, {.bEnableTouchToCollapse = touchForm});
        place(w, x, y);
        return w;
    }

    void displayWidgets() {
        lib::newTextWithUnderbar(
            gg, &view(), "Underlined", 24,
            {.widthLimit = 150, .nLines = 3, .lineColor = platform::Color{255, 220, 60, 255}})
            ->setPosition(20, 650);
        place(lib::newRectWithGradient2V(gg, 0, 0, 120, 60, {40, 40, 160, 255}, {220, 220, 255, 255}, 0.4),
              190, 650);
        place(lib::newImageWithUV(gg, nullptr, "data/ui/gallery/backdrop.png", 420, 150, 160, 90), 410, 680);
        place(lib::newLoadingIcon(gg), 560, 690);
        lib::newRoundRectWithEffect(gg, &view(), 30, 730, 100, 30, 8, {80, 160, 80, 255},
                                    {{{255, 255, 255, 255}, 3}, {{40, 90, 40, 255}, 4}});
        caption("underbar, gradient, sprite, spinner, rings", 320, 785, 16);
    }

    void box() {
        auto& d = gg.engine.display();
        auto content = d.newGroup();
        d.newText(content.get(), {.text = "Modal dialog box", .fontSize = 26});
        lib::ModalDialogBoxOptions o;
        o.bg_alpha = 0.25;
        o.colorType = "red";
        o.fixedWidth = 420;
        o.center = platform::Point{320, 860};
        o.buttomButtons = {{.icon = gg.UiInfo.icon("Money").value_or(""), .align = "left"},
                           {.icon = gg.UiInfo.icon("Gold").value_or(""), .align = "right"}};
        box_ = lib::newModalDialogBox(gg, content, std::move(o));
        view().insert(box_->group);
    }

    // The quest-cleared effect over the widgets, below the box; PLAY starts it again.
    void playEffect() {
        if (effect_) effect_->removeSelf();
        auto made = lib::AnimationWithSound::New(gg, "complete", "coin1");
        effect_ = made.value;
        if (!effect_) {
            gg.console.print(made.error);
            return;
        }
        const auto below = box_ ? view().indexOf(*box_->group) : std::nullopt;
        view().insert(below.value_or(view().numChildren()), effect_->sprite());
    }

    platform::Subscription keys_;
    std::shared_ptr<lib::AnimationWithSound> effect_;
    std::vector<std::shared_ptr<lib::CollapsibleWindow>> windows_;
    std::shared_ptr<lib::ModalDialogBox> box_;
};

} // namespace

void showGallery(lib::GameGlobal& gg) {
    auto& scenes = gg.engine.scenes();
    scenes.registerScene("scene_gallery", [&gg] { return std::make_unique<SceneGallery>(gg); });
    scenes.gotoScene("scene_gallery");
}

} // namespace app
