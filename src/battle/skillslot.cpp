/*
 * Reads the move table and picks the plates for one spin. Candidates are gathered by kind and
 * filtered by stance; then at most one bonus plate is taken, moves follow in list order, and
 * random repeats fill the gaps. A last shuffle sets the reel order.
 */
#include "battle/skillslot.h"

#include "game/jsonfields.h"

#include <algorithm>
#include <cmath>

namespace battle {

namespace jf = game::jsonfields;

MoveTable::MoveTable(const nlohmann::json& table) {
    if (!table.is_object()) return;
    for (const auto& [id, row] : table.items())
        if (auto m = SpecialMove::fromJson(id, row)) moves_.emplace(id, std::move(*m));
}

const SpecialMove* MoveTable::find(const std::string& id) const {
    auto it = moves_.find(id);
    return it == moves_.end() ? nullptr : &it->second;
}

namespace {

Plate tablePlate(const SpecialMove& m, double value) {
    return {m.id, {{"id", m.id}, {"name", m.name}, {"description", m.description}}, value};
}

void sortByValue(std::vector<Plate>& plates) {
    std::stable_sort(plates.begin(), plates.end(),
                     [](const Plate& a, const Plate& b) { return a.value > b.value; });
}

// Pads to two digits as the table ids need: 7 gives "07" and 12 gives "12".
std::string number2(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

struct Candidates {
    std::vector<Plate> moves, dollar, exp;
};

// Default specials are filtered by stance only and get a bare random value. Earned moves must also
// be received by the fighter, lead to a known move and have an allowed skill.
Candidates standardCandidates(const PlateChoice& c, RandomSource& random) {
    Candidates out;
    for (int k = 1; k <= 6; ++k)
        if (const auto* m = c.moves.find("Default_Special_" + number2(k));
            m && c.positions.allows(m->position))
            out.moves.push_back(tablePlate(*m, random.uniform()));
    if (!c.moveAchievements.is_array()) return out;
    for (const auto& row : c.moveAchievements) {
        auto id = jf::text(row, "id");
        if (!id || !c.fighter.receivedMoves.contains(*id) || !c.moveOfAchievement) continue;
        auto moveId = c.moveOfAchievement(*id);
        const SpecialMove* m = moveId ? c.moves.find(*moveId) : nullptr;
        if (!m || !holdsSkill(c.allowedSet, m->skill) || !c.positions.allows(m->position)) continue;
        Plate p{m->id, row, 0};
        // The record starts as the achievement row, so its id is replaced by that of the move.
        p.record["id"] = m->id;
        const bool bonus = m->skill == "Dollar" || m->skill == "Exp";
        // Whole numbers rank the plates and the random part orders equals: a combo of 3 with a
        // draw of 0.4 gives 3.4. A missing combo or level counts as 0.
        p.value =
            (bonus ? std::floor(jf::numberOr(row, "level", 0)) : m->combo.value_or(0)) + random.uniform();
        auto& list = !bonus ? out.moves : m->skill == "Dollar" ? out.dollar : out.exp;
        list.push_back(std::move(p));
    }
    sortByValue(out.moves);
    sortByValue(out.dollar);
    sortByValue(out.exp);
    return out;
}

// Demo moves ignore achievements and bonuses. If all five fit the stance and six plates are
// wanted, one repeat is added.
Candidates demoCandidates(const PlateChoice& c, RandomSource& random) {
    Candidates out;
    for (int k = 1; k <= 5; ++k)
        if (const auto* m = c.moves.find("demo_" + number2(k)); m && c.positions.allows(m->position))
            out.moves.push_back(tablePlate(*m, random.uniform()));
    return out;
}

} // namespace

std::vector<Plate> choosePlates(const PlateChoice& choice, RandomSource& random) {
    PlateChoice c = choice;
    c.positions = choice.positions.effective();
    // A negative count is treated as 0.
    const auto n = static_cast<std::size_t>(std::max(0, c.count));
    const Candidates found = c.demo ? demoCandidates(c, random) : standardCandidates(c, random);

    std::vector<Plate> taken;
    if (!found.dollar.empty() && !found.exp.empty())
        taken.push_back(random.uniform() < 0.5 ? found.dollar.front() : found.exp.front());
    else if (!found.dollar.empty())
        taken.push_back(found.dollar.front());
    else if (!found.exp.empty())
        taken.push_back(found.exp.front());
    for (const auto& p : found.moves) {
        if (taken.size() >= n) break;
        taken.push_back(p);
    }
    // The pool points into found, which must not change while it is in use. Bonus plates are in it
    // too, so a repeat can be a second bonus.
    std::vector<const Plate*> pool;
    for (const auto* list : {&found.moves, &found.dollar, &found.exp})
        for (const auto& p : *list)
            pool.push_back(&p);
    while (taken.size() < n && !pool.empty())
        taken.push_back(
            *pool[static_cast<std::size_t>(uniformInt(random, 0, std::int64_t(pool.size()) - 1))]);
    // The bonus plate was added without looking at n, so a count of 0 is enforced here.
    taken.resize(std::min(taken.size(), n));
    // Every plate moves to a later place's draw: one cycle, so none stays where it was.
    for (std::size_t i = 0; i + 1 < taken.size(); ++i) {
        // With A, B, C the first swap may give B, A, C; the second must then swap the last two,
        // giving B, C, A.
        const auto j =
            static_cast<std::size_t>(uniformInt(random, std::int64_t(i) + 1, std::int64_t(taken.size()) - 1));
        std::swap(taken[i], taken[j]);
    }
    return taken;
}

} // namespace battle
