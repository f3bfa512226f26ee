/*
 * Shows the fighting skills as lines of text in a dark box. New creates the box and empty lines
 * once, and Update fills them from a record, so later updates reuse the same text objects.
 */
#include "profile/detailedfightingskills.h"

#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/ui.h"
#include "profile/darkbox.h"

namespace profile {

using nlohmann::json;
namespace jf = game::jsonfields;

std::shared_ptr<DetailedFightingSkills> DetailedFightingSkills::New(lib::GameGlobal& gg, const json& record) {
    auto& d = gg.engine.display();
    auto box = std::make_shared<DetailedFightingSkills>(gg);
    box->group = d.newGroup();
    box->group->attach(box);
    newDarkBox(d, box->group.get(), 400, 300);
    for (auto& line : box->lines)
        line = d.newText(box->group.get(), {.text = "", .fontSize = 40});
    box->Update(record);
    return box;
}

void DetailedFightingSkills::Update(const json& record) {
    const json* skills = jf::find(record, "fightingSkills");
    if (!skills) return;
    const json none = json::object();
    const json* own = jf::find(*skills, "self");
    const json* apprentice = jf::find(*skills, "apprentice");
    // The index ties a line to its skill, so FightingSkills must have at least as many names as
    // there are lines.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string skill(game::FightingSkills[i]);
        // A missing part counts as 0 and fractions are cut downwards: 12.7 and 3.2 read "12 + 3".
        lines[i]->setText(
            gg_.Localizer.localize(skill) + ": " +
            std::to_string(jf::floorToInt(jf::numberOr(own ? *own : none, skill, 0))) + " + " +
            std::to_string(jf::floorToInt(jf::numberOr(apprentice ? *apprentice : none, skill, 0))));
        // Placed again after each text change to keep the left edge at 20; the line centres run
        // from y 50 to 250.
        lib::placeBox(*lines[i], platform::ReferencePoint::CenterLeft, 20,
                      50 + 50.0 * static_cast<double>(i));
    }
}

} // namespace profile
