/*
 * Picks, for each kind of title, the best one whose trophy has been received, and writes the picks
 * as text lines in a dark box. heldSkillTitles does the choosing on JSON alone and touches no
 * display. New builds the box once and leaves the first fill to Update, which may run again with a
 * newer record and rebuilds the lines from the table kept in the view.
 */
#include "profile/fightingskills.h"

#include "game/jsonfields.h"
#include "lib/ui.h"
#include "profile/darkbox.h"

#include <algorithm>

namespace profile {

using nlohmann::json;
namespace jf = game::jsonfields;

std::vector<std::pair<std::string, std::string>> heldSkillTitles(const json& titles, const json& record) {
    struct Held {
        std::string kind, name;
        double value;
    };
    std::vector<Held> held;
    const json* achievements = jf::find(record, "achievements");
    const json* trophies = achievements ? jf::find(*achievements, "trophies") : nullptr;
    if (!titles.is_array() || !trophies) return {};
    for (const auto& row : titles) {
        const auto id = jf::text(row, "id"), kind = jf::text(row, "kind"), name = jf::text(row, "name");
        const json* trophy = id ? jf::find(*trophies, *id) : nullptr;
        // A row without a kind or name, or whose trophy is absent or not received, is skipped and
        // the rest of the table still counts.
        if (!kind || !name || !trophy || jf::flag(*trophy, "received") != true) continue;
        const double value = jf::numberOr(row, "value", 0);
        auto it = std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.kind == *kind; });
        // Only a strictly higher value replaces the pick, so values 1, 3, 3 of one kind leave the
        // first 3. The replacement keeps the kind's place in the order.
        if (it == held.end())
            held.push_back({*kind, *name, value});
        else if (value > it->value)
            *it = {*kind, *name, value};
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& h : held)
        out.emplace_back(std::move(h.kind), std::move(h.name));
    return out;
}

std::shared_ptr<FightingSkillTitles> FightingSkillTitles::New(lib::GameGlobal& gg, json titles,
                                                              const json& record) {
    auto& d = gg.engine.display();
    auto box = std::make_shared<FightingSkillTitles>(gg);
    box->group = d.newGroup();
    box->group->attach(box);
    box->titles = std::move(titles);
    newDarkBox(d, box->group.get(), 500, 300);
    // The lines have a group of their own so that Update can empty it without removing the dark
    // box behind them.
    box->lines = d.newGroup(box->group.get());
    box->Update(record);
    return box;
}

void FightingSkillTitles::Update(const json& record) {
    auto& d = gg_.engine.display();
    while (lines->numChildren() > 0)
        lines->child(0)->removeSelf();
    double y = 50;
    for (const auto& [kind, name] : heldSkillTitles(titles, record)) {
        auto line = d.newText(
            lines.get(),
            {.text = gg_.Localizer.localize(kind) + " : " + gg_.Localizer.localize(name), .fontSize = 40});
        lib::placeBox(*line, platform::ReferencePoint::TopLeft, 20, y - line->height() / 2);
        y += line->height();
    }
}

} // namespace profile
