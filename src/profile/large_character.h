#pragma once

// The layered fighter picture: the base picture of the fighter's base character with one layer per picture
// asset of every worn accessory, optionally cut to the crop box of a portrait kind. Customisation previews
// try accessories on and off on the picture's own list; the fighter's appearance is never changed here.

#include "game/accessory.h"
#include "game/appearance.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace profile {

// The crop box of a portrait kind, in full-body picture pixels; x and y may be negative.
struct PortraitBoundary {
    double x = 0, y = 0, width = 0, height = 0;
    // None unless all four are numbers.
    static std::optional<PortraitBoundary> fromJson(const nlohmann::json& j);
    bool operator==(const PortraitBoundary&) const = default;
};

// One layer to draw: the asset's picture (named by id), cut to textureRect (in the asset picture's pixels),
// its top-left corner at (x, y) of the picture before any scale.
struct AccessoryLayer {
    std::string id;
    double priority = 0; // larger lies further back
    bool multiply = false;
    double x = 0, y = 0;
    platform::Image::Region textureRect;
};

// The visible span [a1, a2] of an asset's span on one axis of a crop box that starts at c and is cw long;
// none when nothing of it lies in the box. An asset ending on the box's near edge keeps a span of length 0.
std::optional<std::pair<double, double>> visibleSpan(double a1, double a2, double c, double cw);

// The layers of a worn list, back to front: for each item, the assets of its entry in the accessory set
// ({"id", "variation", "assets"} entries) placed by `placements` (asset -> {"x1", "y1", "x2", "y2",
// "priority", "blendMode"}), cut to the crop box when there is one. Items without an entry and assets
// without a placement draw nothing; the latter are reported on the console.
std::vector<AccessoryLayer> accessoryLayers(const nlohmann::json& accessorySet,
                                            const nlohmann::json& placements, const std::string& folder,
                                            const std::vector<nlohmann::json>& list,
                                            const std::optional<PortraitBoundary>& crop,
                                            const lib::Console& console);

// The part of the full-body picture a cut-out portrait shows, and where its top-left corner goes: picture
// pixel (px, py) lands at (px - x, py - y), the part of the box outside the picture stays empty.
struct CutOut {
    platform::Image::Region frame;
    platform::Point at;
};
CutOut cutOut(const PortraitBoundary& box);

// The base character's picture folder and accessory set (null when it has none) in the downloaded
// character data; none for a character that is not listed.
struct CharacterEntry {
    std::string folder;
    nlohmann::json accessorySet;
};
std::optional<CharacterEntry> characterOf(const lib::GameGlobal& gg, const nlohmann::json& id);

class FighterPicture : public std::enable_shared_from_this<FighterPicture> {
public:
    // Always a picture: an empty one for a base character that is not listed. The accessory rules serve the
    // local equip operations. With a parent the picture goes into it.
    static std::shared_ptr<FighterPicture> New(lib::GameGlobal& gg, const game::AccessoryDatabase& rules,
                                               platform::Group* parent,
                                               const game::AppearanceData& appearance,
                                               const std::optional<std::string>& portraitKind = std::nullopt);

    FighterPicture(lib::GameGlobal& gg, const game::AccessoryDatabase& rules) : gg_(gg), rules_(rules) {}

    std::shared_ptr<platform::Group> group;
    nlohmann::json id;
    // The picture's own list: the appearance's at first, replaced by every local equip operation.
    std::vector<nlohmann::json> equippedAccessories;
    double accessoryScale = 1;
    std::optional<PortraitBoundary> cropArea;
    // The layers drawn, back to front.
    std::vector<std::shared_ptr<platform::Image>> accessory;
    // The base picture, when one was drawn.
    std::shared_ptr<platform::Image> base;

    // The folder's crop box of that kind; none without a kind, crop boxes or that kind.
    std::optional<PortraitBoundary> getBoundaryInfo(const std::optional<std::string>& kind) const;
    // Draws the list's layers in place of the ones before; none leaves no layers.
    void updateAccessories(const std::optional<std::vector<nlohmann::json>>& list);
    bool isAccessoryEquipped(const nlohmann::json& accessory) const;
    // Equips the list twice over, from an empty list, so that every item finds its slots.
    void SetAccessoriesLocal(const std::vector<nlohmann::json>& list);
    void EquipAccessoryLocal(const nlohmann::json& accessory);
    void RemoveAccessoryLocal(const nlohmann::json& accessory);
    std::vector<nlohmann::json> GetEquippedAccessories() const { return equippedAccessories; }

    // The character's folder name; empty for a base character that is not listed.
    const std::string& folder() const { return character_.folder; }

private:
    void placeBase(const std::optional<std::string>& kind);
    std::string path(const std::string& file) const;

    lib::GameGlobal& gg_;
    const game::AccessoryDatabase& rules_;
    CharacterEntry character_; // no folder: not listed
};

// How layers are drawn: cut to a crop box and scaled, or as whole pictures at their corners.
struct LayerStyle {
    std::optional<PortraitBoundary> crop;
    double scale = 1;
    bool wholePictures = false;
};
// Removes the layers drawn before and draws those of the list, back to front, from "<dir><asset>.png",
// placed by the character's entry in placementsByFolder (folder -> asset -> placement). An absent list, set
// or placement table leaves no layers.
void redrawLayers(lib::GameGlobal& gg, platform::Group& group, std::vector<std::shared_ptr<platform::Image>>& drawn,
                  const CharacterEntry& character, const nlohmann::json& placementsByFolder, const std::string& dir,
                  const std::optional<std::vector<nlohmann::json>>& list, const LayerStyle& style);

} // namespace profile
