/*
 * Builds a character's picture from a base image and one image per asset of the accessories it
 * wears. A character's folder and accessory set are looked up first, then the crop box of the
 * portrait kind, because the base and the layers are both placed by them. Each local change runs
 * the picture's own list through the accessory rules and then redraws all layers: the old images
 * go, the visible part and position of every asset are computed without touching the display, and
 * images are created from the result. The base image stays as it is through these redraws.
 */
#include "profile/large_character.h"

#include "game/jsonfields.h"
#include "lib/util.h"

#include <algorithm>

namespace profile {

using nlohmann::json;
namespace jf = game::jsonfields;

std::optional<PortraitBoundary> PortraitBoundary::fromJson(const json& j) {
    const auto x = jf::number(j, "x"), y = jf::number(j, "y");
    const auto w = jf::number(j, "width"), h = jf::number(j, "height");
    // These test whether a number is there, not its value, so a box at x = 0 is valid.
    if (!x || !y || !w || !h) return std::nullopt;
    return PortraitBoundary{*x, *y, *w, *h};
}

// Intersects the asset's span with the box. For a box from 100 to 180, an asset from 50 to 200
// gives 100 to 180 and one from 120 to 200 gives 120 to 180. An asset that starts exactly at the
// far edge, 180, gives none.
std::optional<std::pair<double, double>> visibleSpan(double a1, double a2, double c, double cw) {
    if (a1 < c) {
        if (a2 < c) return std::nullopt;
        return std::pair{c, std::min(a2, c + cw)};
    }
    if (a1 < c + cw) return std::pair{a1, std::min(a2, c + cw)};
    return std::nullopt;
}

namespace {

// The set's entry of an item, by id and variation; the last one when the set lists it twice.
const json* entryOf(const json& accessorySet, const json& item) {
    // value() throws on anything but an object, so the item is checked here and each entry in the
    // loop. A key absent on both sides compares null with null and matches, so an item without a
    // variation finds the entry without one. A number never equals its text form.
    if (!accessorySet.is_array() || !item.is_object()) return nullptr;
    const json* found = nullptr;
    for (const auto& entry : accessorySet)
        if (entry.is_object() && entry.value("id", json()) == item.value("id", json()) &&
            entry.value("variation", json()) == item.value("variation", json()))
            found = &entry;
    // Points into accessorySet, so it is valid only while the caller's set lives unchanged.
    return found;
}

std::optional<AccessoryLayer> layerOf(const std::string& asset, const json& rect,
                                      const std::optional<PortraitBoundary>& crop) {
    const double x1 = jf::numberOr(rect, "x1", 0), y1 = jf::numberOr(rect, "y1", 0);
    // A missing far corner falls back to the near one, which gives a size of 0 rather than a
    // negative one.
    const double x2 = jf::numberOr(rect, "x2", x1), y2 = jf::numberOr(rect, "y2", y1);
    AccessoryLayer layer{.id = asset,
                         .priority = jf::numberOr(rect, "priority", 0),
                         .multiply = jf::text(rect, "blendMode") == "BlendMode.MULTIPLY"};
    if (!crop) {
        layer.x = x1;
        layer.y = y1;
        layer.textureRect = {0, 0, x2 - x1, y2 - y1};
        return layer;
    }
    const auto sx = visibleSpan(x1, x2, crop->x, crop->width);
    const auto sy = visibleSpan(y1, y2, crop->y, crop->height);
    if (!sx || !sy) return std::nullopt;
    // The position counts from the crop box's corner, the texture region from the asset's own.
    // With a box from 100 to 180, an asset from 50 to 200 is drawn at 0 from its pixel 50 on, 80
    // wide; one from 120 to 200 is drawn at 20 from its pixel 0 on, 60 wide.
    layer.x = sx->first - crop->x;
    layer.y = sy->first - crop->y;
    layer.textureRect = {sx->first - x1, sy->first - y1, sx->second - sx->first, sy->second - sy->first};
    return layer;
}

} // namespace

std::vector<AccessoryLayer> accessoryLayers(const json& accessorySet, const json& placements,
                                            const std::string& folder, const std::vector<json>& list,
                                            const std::optional<PortraitBoundary>& crop,
                                            const lib::Console& console) {
    std::vector<AccessoryLayer> layers;
    if (!accessorySet.is_array() || !placements.is_object()) return layers;
    for (const auto& item : list) {
        const json* entry = entryOf(accessorySet, item);
        if (!entry) continue;
        const json* assets = jf::find(*entry, "assets");
        if (!assets || !assets->is_array()) continue;
        for (const auto& asset : *assets) {
            if (!asset.is_string()) continue;
            const std::string name = asset.get<std::string>();
            // A name that would reach outside the folder counts as missing.
            const json* rect = lib::IsPlainName(name) ? jf::find(placements, name) : nullptr;
            if (!rect || !rect->is_object()) {
                console.print("Not found asset " + name + " for " + folder);
                continue;
            }
            if (auto layer = layerOf(name, *rect, crop)) layers.push_back(std::move(*layer));
        }
    }
    // The larger priority comes first and so is drawn further back. The sort has to be stable:
    // layers of equal priority keep the order of the worn list, and within an item that of its
    // assets, so the later one lies on top.
    std::stable_sort(layers.begin(), layers.end(), [](const AccessoryLayer& a, const AccessoryLayer& b) {
        return a.priority > b.priority;
    });
    return layers;
}

// A negative corner becomes an offset of the drawn part and shortens the frame by as much. A box
// at (-20, 10) of 100 by 100 gives the frame (0, 10) of 80 by 100, placed at (20, 0).
CutOut cutOut(const PortraitBoundary& box) {
    const double left = std::max(0.0, -box.x), top = std::max(0.0, -box.y);
    return {{std::max(0.0, box.x), std::max(0.0, box.y), box.width - left, box.height - top}, {left, top}};
}

namespace {

std::vector<std::shared_ptr<platform::Image>> drawLayers(lib::GameGlobal& gg, platform::Group& group,
                                                         const std::string& dir,
                                                         const std::vector<AccessoryLayer>& layers,
                                                         double scale, bool wholePictures) {
    auto& d = gg.engine.display();
    const auto content = gg.folders.cdnDataBaseLocation;
    std::vector<std::shared_ptr<platform::Image>> drawn;
    for (const auto& layer : layers) {
        const std::string file = dir + layer.id + ".png";
        auto image = wholePictures
                         ? lib::alternativeNewImage(d, &group, file, content)
                         : lib::alternativeNewImageSheet(d, &group, file, layer.textureRect, content);
        if (!image) {
            gg.console.print(layer.id + ".png is missing");
            // A layer without an image is left out, so positions in the result need not match
            // those in layers.
            continue;
        }
        image->setReferencePoint(platform::ReferencePoint::TopLeft);
        // The size and the position take the same factor, which keeps the layers aligned with each
        // other: at 0.5, a layer at x = 40 goes to x = 20.
        image->setScale(scale);
        image->setPosition(layer.x * scale, layer.y * scale);
        if (layer.multiply) image->setBlendMode(platform::BlendMode::Multiply);
        drawn.push_back(std::move(image));
    }
    return drawn;
}

} // namespace

void redrawLayers(lib::GameGlobal& gg, platform::Group& group,
                  std::vector<std::shared_ptr<platform::Image>>& drawn, const CharacterEntry& character,
                  const json& placementsByFolder, const std::string& dir,
                  const std::optional<std::vector<json>>& list, const LayerStyle& style) {
    // The old images go before the checks below, so that an early return still leaves the picture
    // without layers. Clearing the vector alone would only drop these pointers.
    for (auto& layer : drawn)
        layer->removeSelf();
    drawn.clear();
    const json* placements = jf::find(placementsByFolder, character.folder);
    if (!list || character.accessorySet.is_null() || !placements) return;
    const auto layers =
        accessoryLayers(character.accessorySet, *placements, character.folder, *list, style.crop, gg.console);
    drawn = drawLayers(gg, group, dir, layers, style.scale, style.wholePictures);
}

std::optional<CharacterEntry> characterOf(const lib::GameGlobal& gg, const json& id) {
    const json* base = gg.clientCharacterBase ? jf::find(*gg.clientCharacterBase, jf::idText(id)) : nullptr;
    const auto folder = base ? jf::text(*base, "filename") : std::nullopt;
    // The folder name becomes part of the image paths, so only a plain name is accepted.
    if (!folder || !lib::IsPlainName(*folder)) return std::nullopt;
    // The set stays null when the character names none or the data lacks it. The character is
    // still valid then, but redrawLayers draws nothing for it.
    CharacterEntry entry{*folder, nullptr};
    if (const auto key = jf::text(*base, "accessory"); key && gg.clientAccessoryData)
        if (const json* set = jf::find(*gg.clientAccessoryData, *key)) entry.accessorySet = *set;
    return entry;
}

std::shared_ptr<FighterPicture> FighterPicture::New(lib::GameGlobal& gg, const game::AccessoryDatabase& rules,
                                                    platform::Group* parent,
                                                    const game::AppearanceData& appearance,
                                                    const std::optional<std::string>& portraitKind) {
    auto p = std::make_shared<FighterPicture>(gg, rules);
    p->group = gg.engine.display().newGroup(parent);
    p->group->attach(p);
    p->id = appearance.id;
    p->equippedAccessories = appearance.equippedAccessories;
    auto character = characterOf(gg, p->id);
    if (!character) {
        gg.console.print("invalid id " + jf::idText(p->id));
        // The group is there but empty, and character_ keeps its null accessory set, so later
        // equip calls change the list without drawing layers.
        return p;
    }
    p->character_ = std::move(*character);
    p->cropArea = p->getBoundaryInfo(portraitKind);
    p->placeBase(portraitKind);
    return p;
}

std::string FighterPicture::path(const std::string& file) const {
    return gg_.folders.chrImageBaseDir + character_.folder + "/" + file;
}

void FighterPicture::placeBase(const std::optional<std::string>& kind) {
    auto& d = gg_.engine.display();
    const auto content = gg_.folders.cdnDataBaseLocation;
    auto whole = [&](const char* file) {
        return lib::alternativeNewImage(d, group.get(), path(file), content);
    };
    auto at = [&](double x, double y) {
        if (!base) return;
        base->setReferencePoint(platform::ReferencePoint::TopLeft);
        base->setPosition(x, y);
    };
    // Two switches decide about the layers at the end: whether this kind shows any at first, and
    // whether they depend on the base image having loaded.
    bool layers = true, needsBase = true;
    if (!kind || *kind == "full body") {
        base = whole("fullbody.png");
        // The whole picture is shifted rather than cut, to line up with layers whose positions
        // count from the crop box's corner: a box at x = -20 puts the base at x = 20.
        at(cropArea && kind ? -cropArea->x : 0, cropArea && kind ? -cropArea->y : 0);
    } else if (*kind == "icon") {
        base = whole("icon.png");
        at(0, 0);
    } else if (*kind == "catalog") {
        // A catalogue picture starts without layers. The scale set below serves later calls of
        // updateAccessories, and the full-body picture that stands in for a missing catalogue one
        // is halved to match it.
        layers = false;
        base = whole("catalog.png");
        if (!cropArea) {
            accessoryScale = 0.5;
            if (!base && (base = whole("fullbody.png"))) base->setScale(0.5);
        }
        at(0, 0);
    } else {
        // For a cut-out portrait the layers are drawn even when the base image could not be
        // created.
        needsBase = false;
        if (cropArea) {
            const CutOut cut = cutOut(*cropArea);
            base = lib::alternativeNewImageSheet(d, group.get(), path("fullbody.png"), cut.frame, content);
            at(cut.at.x, cut.at.y);
        } else {
            base = whole("fullbody.png");
            at(0, 0);
        }
    }
    // The layers come after the base so that they lie over it.
    if (layers && (base || !needsBase)) updateAccessories(equippedAccessories);
}

std::optional<PortraitBoundary>
FighterPicture::getBoundaryInfo(const std::optional<std::string>& kind) const {
    if (!kind || character_.folder.empty()) return std::nullopt;
    const json* boxes = jf::find(gg_.Boundaries, character_.folder);
    const json* box = boxes ? jf::find(*boxes, *kind) : nullptr;
    // A box that lacks one of its numbers counts as no box, so the portrait falls back to
    // uncropped drawing.
    return box ? PortraitBoundary::fromJson(*box) : std::nullopt;
}

void FighterPicture::updateAccessories(const std::optional<std::vector<json>>& list) {
    redrawLayers(gg_, *group, accessory, character_, gg_.Accessories, path(""), list,
                 {cropArea, accessoryScale});
}

bool FighterPicture::isAccessoryEquipped(const json& item) const {
    return std::any_of(equippedAccessories.begin(), equippedAccessories.end(), [&](const json& worn) {
        return game::AccessoryCatalogue::isSameAccessories(worn, item);
    });
}

void FighterPicture::SetAccessoriesLocal(const std::vector<json>& list) {
    std::vector<json> own;
    // Each call gets the list the previous one returned, so the order of the items matters.
    // Nothing is drawn until both passes are done, and an empty list takes everything off.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& item : list)
            own = rules_.EquipAccessory(id, own, item);
    equippedAccessories = std::move(own);
    updateAccessories(equippedAccessories);
}

void FighterPicture::EquipAccessoryLocal(const json& item) {
    equippedAccessories = rules_.EquipAccessory(id, equippedAccessories, item);
    updateAccessories(equippedAccessories);
}

void FighterPicture::RemoveAccessoryLocal(const json& item) {
    // The item is not used after the list is replaced, so it may be an element of that list.
    equippedAccessories = rules_.RemoveAccessory(id, equippedAccessories, item);
    updateAccessories(equippedAccessories);
}

} // namespace profile
