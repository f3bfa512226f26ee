/*
 * Turns an accessory's JSON record into a display name and a row of star pictures. Both
 * GetAccessoryName and GetAccessoryStars look the record's rarity up with gloveGrade, which
 * supplies the plus sign and the star count. The name also takes a word from strongestBooster and
 * a base name found by id in the base character's accessory set.
 */
#include "profile/accessory.h"

#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/formattext.h"
#include "lib/ui.h"
#include "profile/large_character.h"
#include "profile/raregloves.h"

namespace profile {

using nlohmann::json;
namespace jf = game::jsonfields;

namespace {

// Boosters stored as factors: 1 means no effect, where for the skills and physical values it is 0.
constexpr const char* kMultipliers[] = {"Business", "Rage", "EXP", "Energy", "Spirit"};

} // namespace

std::string strongestBooster(const json& accessory) {
    const json* booster = jf::find(accessory, "booster");
    const json none = json::object();
    const json& b = booster ? *booster : none;
    std::string best;
    double bestValue = 0;
    auto consider = [&](std::string_view name, double value) {
        // The first name is taken whatever its value, so an accessory without a booster yields the
        // first fighting skill.
        if (best.empty() || value > bestValue) {
            best = name;
            bestValue = value;
        }
    };
    for (const auto name : game::FightingSkills)
        consider(name, jf::numberOr(b, name, 0));
    for (const auto name : game::PhysicalData)
        consider(name, jf::numberOr(b, name, 0));
    // A factor of 1.25 counts as 200 * 0.25 = 50 and beats a skill of 40; a missing factor counts
    // as 0.
    for (const char* name : kMultipliers)
        consider(name, 200 * (jf::numberOr(b, name, 1) - 1));
    return best;
}

std::string GetAccessoryName(lib::GameGlobal& gg, const json& baseId, const json& accessory,
                             AccessoryNameOptions options) {
    auto& loc = gg.Localizer;
    const auto character = characterOf(gg, baseId);
    const auto rarity = jf::text(accessory, "rarity");
    const GloveGrade* grade = rarity ? gloveGrade(*rarity) : nullptr;
    if (!character || !character->accessorySet.is_array() || !grade) return loc.localize("Unknown");
    std::string baseName;
    // The search runs to the end, so among entries with the same id the last one gives the name.
    for (const auto& entry : character->accessorySet)
        if (entry.is_object() && entry.value("id", json()) == accessory.value("id", json()))
            baseName = jf::text(entry, "name").value_or("");
    const std::string word = options.skillname ? loc.localize(strongestBooster(accessory)) : "";
    std::string text =
        lib::format(loc.localize("GLOVE_NAMES"), {loc.localize(*rarity), word, loc.localize(baseName)});
    if (grade->plus) text += "+";
    if (const auto suffix = jf::text(accessory, "suffix")) text += " " + *suffix;
    return text;
}

std::shared_ptr<platform::Group> GetAccessoryStars(lib::GameGlobal& gg, const json& accessory) {
    const auto rarity = jf::text(accessory, "rarity");
    if (!rarity) return nullptr;
    auto& d = gg.engine.display();
    auto row = d.newGroup();
    const GloveGrade* grade = gloveGrade(*rarity);
    double x = 0;
    // x moves on only after a star was made, so a picture that fails to load leaves no gap.
    for (int i = 0; grade && i < grade->stars; ++i)
        if (auto star = d.newImage(row.get(), "data/ui/star.png")) {
            lib::placeBox(*star, platform::ReferencePoint::TopLeft, x, 0);
            x += star->width();
        }
    return row;
}

} // namespace profile
