/*
 * Builds the back control as one group with the arrow over its plate, turns that group into a
 * button and returns the button's own group, which the caller inserts and places.
 */
#include "charactercreation/backbutton.h"

#include "lib/ui.h"
#include "platform/platform.h"

namespace charactercreation::backbutton {

std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const std::string& scene) {
    auto& d = gg.engine.display();
    auto face = d.newGroup();
    auto plate = d.newRoundedRect(face.get(), 8, 8, 96, 72, 14);
    plate->setFillColor({20, 20, 30, 200});
    plate->setStrokeColor({255, 255, 255, 220});
    plate->setStrokeWidth(3);
    // 56, 44 is the plate's middle: 8 + 96 / 2 and 8 + 72 / 2.
    auto arrow =
        d.newPolygon(face.get(), 56, 44, {{-26, 0}, {2, -22}, {2, -9}, {26, -9}, {26, 9}, {2, 9}, {2, 22}});
    arrow->setFillColor({255, 255, 255, 255});
    auto button = lib::newButtonEx(gg, face, {}, [&gg, scene](lib::ButtonEx&) {
        // A tap during a scene change is dropped before the sound plays.
        if (lib::getIfOnTransition(gg)) return;
        gg.toolkit.sounds().Play("menu");
        gg.engine.scenes().gotoScene(scene, platform::SceneOptions{.effect = "slideRight", .time = 120});
    });
    button->group->setName("backbutton");
    return button->group;
}

} // namespace charactercreation::backbutton
