/*
 * Builds a fighter's small icon from a base picture and the layers of the worn accessories. New
 * looks the character up, creates the group and picture, then calls updateAccessories, which can
 * be called again later to redraw the layers in the same group.
 */
#include "profile/charactericon.h"

#include "game/jsonfields.h"
#include "lib/util.h"

namespace profile {

using nlohmann::json;
namespace jf = game::jsonfields;

std::shared_ptr<FighterIcon> FighterIcon::New(lib::GameGlobal& gg, platform::Group* parent,
                                              const game::AppearanceData& appearance) {
    auto character = characterOf(gg, appearance.id);
    if (!character) {
        gg.console.print("no character found " + jf::idText(appearance.id));
        return nullptr;
    }
    auto icon = std::make_shared<FighterIcon>(gg);
    icon->group = gg.engine.display().newGroup(parent);
    icon->group->attach(icon);
    icon->id = appearance.id;
    icon->equippedAccessories = appearance.equippedAccessories;
    // Must be set before updateAccessories, which reads the folder from character_.
    icon->character_ = std::move(*character);
    auto picture = lib::alternativeNewImage(gg.engine.display(), icon->group.get(),
                                            gg.folders.chrImageBaseDir + icon->character_.folder + "/icon/fullbody.png",
                                            gg.folders.cdnDataBaseLocation);
    // Without the base picture no layers are drawn, but the caller still gets an icon with its
    // group.
    if (picture) {
        picture->setReferencePoint(platform::ReferencePoint::TopLeft);
        picture->setPosition(0, 0);
        icon->updateAccessories(icon->equippedAccessories);
    }
    return icon;
}

void FighterIcon::updateAccessories(const std::optional<std::vector<json>>& list) {
    redrawLayers(gg_, *group, accessory, character_, gg_.Icon,
                 gg_.folders.chrImageBaseDir + character_.folder + "/icon/", list, {.wholePictures = true});
}

} // namespace profile
