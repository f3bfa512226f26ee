/*
 * Draws a move record as a plate by stacking the background, icon, stars, title and description in
 * one group. The record's kind and level pick the background, and the kind also decides whether
 * the title is centred or starts at the left. The order of building matters, because the title and
 * the description are placed by the size of the group as it stands before each is added. Pictures
 * that cannot be made are skipped, and long texts are shrunk to the content width.
 */
#include "profile/skillplate.h"

#include "game/jsonfields.h"
#include "lib/markuptext.h"
#include "lib/ui.h"

#include <algorithm>

namespace profile {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

namespace {

// Such rows get the blue plate at any level and a centred title. A row without a kind counts as an
// ordinary move.
bool isMoneyOrExp(const json& move) {
    const auto kind = jf::text(move, "kind");
    return kind == "Dollar" || kind == "Exp";
}

} // namespace

// The levels are tested from the highest down, so the first match wins: level 4 gives silver, 5
// gold and 6 blue. A missing level counts as 0 and gives wood.
std::string platePicture(const json& move) {
    const std::int64_t level = jf::integer(move, "level").value_or(0);
    if (isMoneyOrExp(move) || level >= 6) return "data/ui/slot_plate_blue_01.png";
    if (level >= 5) return "data/ui/slot_plate_gold_05.png";
    if (level >= 3) return "data/ui/slot_plate_silver_04.png";
    if (level >= 1) return "data/ui/slot_plate_metal_06.png";
    return "data/ui/slot_plate_wood_00.png";
}

// The result is still a text key that the caller has to localize. In an "LG" battle an "Exp" move
// named "exp_02_name" gives "Pts. x 3"; a name outside the table is returned unchanged.
std::string plateNameKey(const json& move, const std::string& battleType) {
    std::string key = jf::text(move, "name").value_or("");
    if (battleType != "LG" || jf::text(move, "kind") != "Exp") return key;
    static constexpr std::pair<const char*, const char*> kChampionship[] = {{"exp_01_name", "Pts. x 2"},
                                                                            {"exp_02_name", "Pts. x 3"},
                                                                            {"exp_03_name", "Pts. x 4"},
                                                                            {"exp_04_name", "Pts. x 5"},
                                                                            {"exp_05_name", "Pts. x 6"}};
    for (const auto& [from, to] : kChampionship)
        if (key == from) return to;
    return key;
}

std::shared_ptr<SkillPlate> SkillPlate::New(lib::GameGlobal& gg, const json& move) {
    auto& d = gg.engine.display();
    const double contentW = d.contentWidth();
    auto p = std::make_shared<SkillPlate>();
    p->group = d.newGroup();
    p->group->attach(p);
    p->plate = d.newImage(p->group.get(), platePicture(move));
    if (p->plate) lib::placeBox(*p->plate, ReferencePoint::TopLeft, 0, 0);
    if (const auto icon = jf::text(move, "icon")) {
        p->icon = d.newImage(p->group.get(), "data/ui/" + *icon);
        if (p->icon) {
            // Brings the icon to a height of 80; the lower bound of 1 avoids a division by zero.
            p->icon->setScale(80 / std::max(1.0, p->icon->height()));
            lib::placeBox(*p->icon, ReferencePoint::TopLeft, 10, 10);
        }
    }
    // The stars start to the right of an 80 wide icon placed at 10. Stars 80 wide would stand at
    // 90, 170 and 250; a star that cannot be made takes no space.
    double starX = 90;
    for (std::int64_t i = 0; i < jf::integer(move, "level").value_or(0); ++i)
        if (auto star = d.newImage(p->group.get(), kStar)) {
            lib::placeBox(*star, ReferencePoint::TopLeft, starX, 10);
            starX += star->width();
        }

    const bool known = move.is_object() && jf::text(move, "name");
    const std::string battleType = jf::text(gg.matchmaking, "type").value_or("");
    const std::string name = known ? plateNameKey(move, battleType) : "Unknown";
    // Taken before the title is added, so the title is centred on the plate and its pictures and
    // its own height has no effect.
    const platform::Bounds built = p->group->localBox();
    if (auto text = lib::MarkupText::New(gg, gg.Localizer.localize(name), {.fontSize = 80})) {
        p->title = text->group;
        p->group->insert(p->title);
        // Shrinks both directions alike: at a content width of 640 the limit is 540, so a title
        // 720 wide is scaled to 0.75.
        if (const double w = p->title->width(); w > contentW - 100) p->title->setScale((contentW - 100) / w);
        const double midY = built.height() / 2;
        if (isMoneyOrExp(move))
            lib::placeBox(*p->title, ReferencePoint::Center, contentW / 2, midY);
        else
            lib::placeBox(*p->title, ReferencePoint::CenterLeft, 90, midY);
    }
    const std::string description = jf::text(move, "description").value_or("");
    if (auto text = lib::MarkupText::New(gg, gg.Localizer.localize(description), {.fontSize = 40})) {
        // Measured again, now with the title, to find the bottom right corner for the description.
        const platform::Bounds box = p->group->localBox();
        p->description = text->group;
        p->group->insert(p->description);
        // The description is squeezed in width alone and keeps its height.
        if (const double w = p->description->width(); w > contentW - 40)
            p->description->setXScale((contentW - 40) / w);
        lib::placeBox(*p->description, ReferencePoint::BottomRight, box.width() - 10, box.height() - 10);
    }
    return p;
}

} // namespace profile
