#include "profile/charactericon.h"

#include "game/jsonfields.h"
#include "lib/util.h"
#include "profile/large_character.h"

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
    icon->folder_ = std::move(character->folder);
    icon->accessorySet_ = std::move(character->accessorySet);
    auto picture = lib::alternativeNewImage(gg.engine.display(), icon->group.get(),
                                            gg.folders.chrImageBaseDir + icon->folder_ + "/icon/fullbody.png",
                                            gg.folders.cdnDataBaseLocation);
    if (picture) {
        picture->setReferencePoint(platform::ReferencePoint::TopLeft);
        picture->setPosition(0, 0);
        icon->updateAccessories(icon->equippedAccessories);
    }
    return icon;
}

void FighterIcon::updateAccessories(const std::optional<std::vector<json>>& list) {
    for (auto& layer : accessory)
        layer->removeSelf();
    accessory.clear();
    const json* placements = jf::find(gg_.Icon, folder_);
    if (!list || accessorySet_.is_null() || !placements) return;
    const auto layers =
        accessoryLayers(accessorySet_, *placements, folder_, *list, std::nullopt, gg_.console);
    accessory = drawLayers(gg_, *group, gg_.folders.chrImageBaseDir + folder_ + "/icon/", layers, 1, true);
}

} // namespace profile
