/*
 * Draws two fight records against each other as rows of split bars. New first sums the parts of
 * each value for both sides into a list, then draws a row per entry, with playerShare deciding
 * where the bar's colour changes. A thin line down the middle marks the even split.
 */
#include "profile/compare.h"

#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/ui.h"

#include <cmath>
#include <string>
#include <vector>

namespace profile::compare {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

namespace {

constexpr double kIconHeight = 30, kRowGap = 15;

// Adds one stat over the named parts of a set; a missing set, part or stat adds 0.
double sumOf(const json& record, const char* set, std::string_view stat,
             std::initializer_list<const char*> parts) {
    const json* s = jf::find(record, set);
    double sum = 0;
    for (const char* part : parts)
        if (const json* p = s ? jf::find(*s, part) : nullptr) sum += jf::numberOr(*p, stat, 0);
    return sum;
}

} // namespace

// Rounded down to whole units: 30 against 20 gives 150 * 30 / 50 = 90, which leaves 60 for the
// opponent. A total of 0 or less is turned away before the division.
std::optional<int> playerShare(double player, double opponent) {
    if (player + opponent <= 0) return std::nullopt;
    return static_cast<int>(std::floor(kBarWidth * player / (player + opponent)));
}

std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const json& player, const json& opponent) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    auto rows = d.newGroup(group.get());
    struct Row {
        std::string stat;
        double mine, theirs;
    };
    std::vector<Row> list;
    for (const auto name : game::PhysicalData)
        list.push_back({std::string(name), sumOf(player, "physicalData", name, {"self", "bonus"}),
                        sumOf(opponent, "physicalData", name, {"self", "bonus"})});
    for (const auto name : game::FightingSkills)
        list.push_back({std::string(name),
                        sumOf(player, "fightingSkills", name, {"self", "apprentice", "bonus"}),
                        sumOf(opponent, "fightingSkills", name, {"self", "apprentice", "bonus"})});
    double y = 0;
    for (const auto& row : list) {
        const double mid = y + kIconHeight / 2;
        if (const auto share = playerShare(row.mine, row.theirs)) {
            auto mine = d.newRect(rows.get(), -kBarWidth / 2, mid - kBarHeight / 2, *share, kBarHeight);
            mine->setFillColor({0, 255, 0, 255});
            auto theirs = d.newRect(rows.get(), -kBarWidth / 2 + *share, mid - kBarHeight / 2,
                                    kBarWidth - *share, kBarHeight);
            theirs->setFillColor({255, 0, 0, 255});
        }
        // The same icon stands at both ends, 4 units outside the bar, and is drawn even when the
        // row has no bar.
        for (const double side : {-1.0, 1.0})
            if (auto icon = d.newImage(rows.get(), gg.UiInfo.icon(row.stat).value_or(""))) {
                icon->setScale(kIconHeight / std::max(1.0, icon->height()));
                lib::placeBox(*icon, side < 0 ? ReferencePoint::CenterRight : ReferencePoint::CenterLeft,
                              side * (kBarWidth / 2 + 4), mid);
            }
        y += kIconHeight + kRowGap;
    }
    // The last row's gap is taken off again: three rows end at y 135, so the line is 120 high.
    // With no rows the height stays at 0.
    auto line = d.newRect(nullptr, -1, 0, 2, std::max(0.0, y - kRowGap));
    line->setFillColor({255, 255, 255, 255});
    group->insert(0, line);
    return group;
}

} // namespace profile::compare
