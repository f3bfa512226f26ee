/*
 * Works out the blows of one fight from both fighters' stats, the allowed skills and stances, and
 * the game values. A reset sums each side's stats and turns them into cumulative bands, from which
 * attack draws a skill and then a stance. The caller may set the timing fields of the returned
 * blow before passing it to damage, which fixes the number and hands over the turn. Draws come
 * from one shared random stream, so adding, dropping or reordering a draw changes every later blow
 * of a seeded fight.
 */
#include "battle/battlesystem.h"

#include "game/jsonfields.h"

#include <algorithm>
#include <cmath>

namespace battle {

namespace jf = game::jsonfields;

namespace {

// Chance of "Standing Strength" when both stances are allowed.
double standingOdds(std::string_view skill) {
    // drawStance stands when a draw in [0, 1) is below this value, so 1 stands on every draw and 0
    // on none.
    if (skill == "Boxing") return 1;
    if (skill == "Karate") return 0.7222222222222222;
    if (skill == "KungFu") return 0.5;
    if (skill == "Jujutsu") return 0.2777777777777778;
    if (skill == "Wrestling") return 0;
    return 0.5;
}

template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

// A stat missing from the map counts as 0, so partial stat records still add up.
double part(const game::StatValues& values, std::string_view name) {
    auto it = values.find(std::string(name));
    return it == values.end() ? 0 : static_cast<double>(it->second);
}

} // namespace

std::string_view sideName(Side side) {
    return side == Side::Player ? "player" : "enemy";
}

Positions Positions::fromJson(const nlohmann::json& allowed) {
    return {jf::flag(allowed, "Standing").value_or(false), jf::flag(allowed, "Ground").value_or(false)};
}

// A move without a position fits even when no stance is allowed; an unknown position fits nowhere.
bool Positions::allows(const std::optional<std::string>& position) const {
    if (!position) return true;
    if (*position == "Standing") return standing;
    if (*position == "Ground") return ground;
    return false;
}

bool holdsSkill(const nlohmann::json& set, std::string_view name) {
    return jf::flag(set, name).value_or(false);
}

std::optional<SpecialMove> SpecialMove::fromJson(std::string id, const nlohmann::json& row) {
    auto skill = jf::text(row, "skill");
    if (!skill) return std::nullopt;
    SpecialMove m;
    m.id = std::move(id);
    m.skill = std::move(*skill);
    m.position = jf::text(row, "position");
    m.attack = jf::text(row, "attack").value_or("");
    m.multiplier = jf::numberOr(row, "multiplier", 0);
    // A missing combo stays empty rather than 0, which lets attack put in its default of 10.
    if (auto combo = jf::integer(row, "combo")) m.combo = static_cast<int>(*combo);
    m.constant = jf::number(row, "constant");
    m.name = jf::text(row, "name").value_or("");
    m.description = jf::text(row, "description").value_or("");
    return m;
}

nlohmann::json SpecialMove::toJson() const {
    nlohmann::json j = {{"id", id}, {"skill", skill}, {"multiplier", jf::numberJson(multiplier)}};
    if (position) j["position"] = *position;
    if (!attack.empty()) j["attack"] = attack;
    if (combo) j["combo"] = *combo;
    if (constant) j["constant"] = jf::numberJson(*constant);
    if (!name.empty()) j["name"] = name;
    if (!description.empty()) j["description"] = description;
    return j;
}

// The game values and the random source are kept by reference and must outlive this object.
// Construction already takes one draw for the coin toss in reset.
BattleSystem::BattleSystem(game::FightParameters player, game::FightParameters enemy,
                           nlohmann::json allowedSkills, Positions allowedPositions,
                           const nlohmann::json& gameValues, RandomSource& random, lib::Console console)
    : player_(std::move(player)), enemy_(std::move(enemy)), allowedSkills_(std::move(allowedSkills)),
      positions_(allowedPositions), gameValues_(gameValues), random_(random), console_(std::move(console)) {
    reset();
}

double BattleSystem::value(std::string_view key, double fallback) const {
    return jf::numberOr(gameValues_, key, fallback);
}

void BattleSystem::reset(std::optional<Side> first) {
    auto sum = [this](const game::FightParameters& f) {
        Sums s;
        for (std::size_t i = 0; i < game::FightingSkills.size(); ++i) {
            const auto name = game::FightingSkills[i];
            // A skill that is not allowed stays at 0 and out of the total, so it adds nothing to
            // skill points or bands either.
            if (!allowed_[i]) continue;
            const auto& fs = f.fightingSkills;
            s.skills[i] = part(fs.self, name) + part(fs.bonus, name) + part(fs.apprentice, name);
            s.total += s.skills[i];
        }
        for (std::size_t i = 0; i < game::PhysicalData.size(); ++i)
            s.physical[i] = part(f.physicalData.self, game::PhysicalData[i]) +
                            part(f.physicalData.bonus, game::PhysicalData[i]);
        return s;
    };
    // allowed_ must be filled before the sums, which skip skills by it, and the sums before the
    // bands, which are built from them.
    for (std::size_t i = 0; i < game::FightingSkills.size(); ++i)
        allowed_[i] = holdsSkill(allowedSkills_, game::FightingSkills[i]);
    playerSums_ = sum(player_);
    enemySums_ = sum(enemy_);
    buildBands();
    // A named side takes no draw, so the stream stands one number earlier than after a coin toss.
    if (first)
        playersTurn_ = *first == Side::Player;
    else
        playersTurn_ = random_.uniform() < 0.5;
}

void BattleSystem::buildBands() {
    bands_.clear();
    const double tp = playerSums_.total, te = enemySums_.total;
    // Each skill's band is the mean of its shares in the two totals. A side with nothing in any allowed
    // skill has no shares, so the other side's alone decide; with nothing on either side every allowed
    // skill (every skill when none is) is as likely.
    std::array<double, 5> weight{};
    double whole = 0;
    bool anyAllowed = std::find(allowed_.begin(), allowed_.end(), true) != allowed_.end();
    for (std::size_t i = 0; i < weight.size(); ++i) {
        const double p = playerSums_.skills[i], e = enemySums_.skills[i];
        // This is the sum of both shares, p / tp + e / te, multiplied by tp * te to avoid
        // dividing. With 30 of 100 against 10 of 50 the weight is 30 * 50 + 10 * 100 = 2500, and
        // over a whole of 10000 it gives 0.25, the mean of 0.3 and 0.2.
        if (tp > 0 && te > 0)
            weight[i] = p * te + e * tp;
        else if (tp > 0 || te > 0)
            weight[i] = (tp > 0 ? p / tp : 0) + (te > 0 ? e / te : 0);
        else
            weight[i] = (allowed_[i] || !anyAllowed) ? 1 : 0;
        whole += weight[i];
    }
    if (tp > 0 && te > 0) whole = 2 * tp * te;
    double running = 0;
    for (std::size_t i = 0; i < weight.size(); ++i) {
        if (!(allowed_[i] || !anyAllowed)) continue;
        running += weight[i];
        bands_.push_back({running / whole, static_cast<int>(i)});
    }
}

// The first band whose upper edge lies above the draw wins. The comparison is strict, so a band of
// zero width, whose edge equals the one before, is never picked, even by a draw of 0.
int BattleSystem::drawSkill() {
    const double r = random_.uniform();
    const Band* last = nullptr;
    double previous = 0;
    for (const auto& band : bands_) {
        if (band.probability > r) return band.skill;
        if (band.probability > previous) last = &band;
        previous = band.probability;
    }
    // Rounding can leave the last band a hair below 1: the last band that has a width takes the draw.
    return last ? last->skill : 0;
}

std::string BattleSystem::drawStance(std::string_view skill) {
    if (positions_.none()) console_.print("Allowed Position is not set!!!");
    const auto allowed = positions_.effective();
    // Only a fight open to both stances spends a draw here; a single stance is returned without
    // one.
    if (allowed.standing && allowed.ground)
        return std::string(random_.uniform() < standingOdds(skill) ? kStandingStrength : kGroundStrength);
    return std::string(allowed.standing ? kStandingStrength : kGroundStrength);
}

std::optional<double> BattleSystem::fightingSkill(Side side, std::string_view skill) const {
    const int i = indexOf(game::FightingSkills, skill);
    if (i < 0) return std::nullopt;
    return sums(side).skills[static_cast<std::size_t>(i)];
}

double BattleSystem::physical(Side side, std::string_view name) const {
    const int i = indexOf(game::PhysicalData, name);
    return i < 0 ? 0 : sums(side).physical[static_cast<std::size_t>(i)];
}

double BattleSystem::skillsPointFor(Side side, std::string_view skill) const {
    // The blow's own skill counts by am and the others by om. With the defaults, a skill of 40 in
    // a total of 100 gives 0.925 * 40 + 0.075 * 100 = 44.5, the same as 40 + 0.075 * 60.
    const double am = value("AttackMultiplier", 1), om = value("otherSkillAttackMultiplier", 0.075);
    return (am - om) * fightingSkill(side, skill).value_or(0) + om * sums(side).total;
}

// Needs attacker, skill and strength already set, as each lookup goes by them. The strength is the
// attacker's stance value, while the other side answers with Defense whatever the stance.
void BattleSystem::complete(AttackInfo& info) const {
    const Side a = info.attacker, d = otherSide(a);
    info.attackerStrength = physical(a, info.strength);
    info.attackerFightingSkill = fightingSkill(a, info.skill);
    info.attackeeDefense = physical(d, "Defense");
    info.attackeeFightingSkill = fightingSkill(d, info.skill);
    info.minimumDamage = jf::ceilToInt(static_cast<double>(fighter(a)._level) * value("MinimumDamage", 0.1));
}

// A special belongs to the player whoever's turn it is, and its skill is not drawn. The timing
// fields keep their defaults here.
AttackInfo BattleSystem::attack(const SpecialMove* special) {
    AttackInfo info;
    if (special) {
        info.attacker = Side::Player;
        info.skill = special->skill;
        if (special->position == "Standing")
            info.strength = kStandingStrength;
        else if (special->position == "Ground")
            info.strength = kGroundStrength;
        else
            info.strength = drawStance(info.skill);
        info.move = special->attack;
        info.combo = special->combo.value_or(10);
        info.special = true;
        info.constant = special->constant;
        // Swaps AttackMultiplier for the move's own multiplier on the blow's skill and leaves the
        // share of the other skills alone. With 40 of 100 and a multiplier of 2, 44.5 becomes
        // 84.5. A skill outside the table adds 0, leaving only the share of the total.
        info.skillsPoint = skillsPointFor(Side::Player, info.skill) +
                           (special->multiplier - value("AttackMultiplier", 1)) *
                               fightingSkill(Side::Player, info.skill).value_or(0);
    } else {
        info.attacker = GetTurn();
        info.skill = game::FightingSkills[static_cast<std::size_t>(drawSkill())];
        info.strength = drawStance(info.skill);
        info.skillsPoint = skillsPointFor(info.attacker, info.skill);
    }
    complete(info);
    return info;
}

DamageInfo BattleSystem::damage(const AttackInfo& a) {
    double raw = 0;
    // A positive constant bypasses skill points and both sides' stats; zero or less falls back to
    // the formula.
    if (!a.constant || *a.constant <= 0) {
        const double sm = value("skillMultiplier", 0.8);
        const double attack = a.attackerFightingSkill.value_or(0) * sm + a.attackerStrength;
        const double defence = a.attackeeFightingSkill.value_or(0) * sm + a.attackeeDefense;
        const double lo = value("minimumDamageRate", 0.5), hi = value("maxDamageRate", 1.65);
        // Nothing against nothing is an even match; anything against nothing is the strongest blow.
        double rate = defence > 0 ? attack / defence : (attack > 0 ? hi : 1);
        // The clamp keeps mismatched fighters within bounds. By default, attack 52 against defence
        // 26 is a rate of 2, cut to 1.65, so 44.5 skill points with a timing of 1 give 73.
        rate = std::min(std::max(rate, lo), hi);
        raw = std::floor(a.skillsPoint * rate * a.timingMultiplier);
    } else {
        raw = std::floor(*a.constant * a.timingMultiplier);
    }
    DamageInfo d;
    d.attacker = a.attacker;
    d.skill = a.skill;
    d.strength = a.strength;
    d.move = a.move;
    d.special = a.special;
    d.critical = a.critical;
    d.normal = a.normal;
    d.miss = a.miss;
    d.combo = a.combo.value_or(1);
    // The floor holds for misses and constants too, so every blow costs at least 1.
    d.damage = std::max({std::int64_t{1}, jf::floorToInt(raw), a.minimumDamage});
    if (!a.special) {
        // A blow in a skill the attacker has nothing in counts as unbounded.
        const double skill = a.attackerFightingSkill.value_or(0);
        const double ratio = skill > 0 ? static_cast<double>(d.damage) / skill : INFINITY;
        // Drawn blows get their combo from damage relative to the attacker's skill: 73 with a
        // skill of 40 is 1.825, a combo of 2. Specials keep the combo set in attack and leave
        // nEffect empty.
        d.combo = ratio >= 3.5 ? 4 : ratio >= 2.6 ? 3 : ratio >= 1.5 ? 2 : 1;
        d.nEffect = d.combo;
    }
    // This flips the turn instead of setting it from the attacker, so damage must run exactly once
    // per blow.
    switchTurn();
    return d;
}

} // namespace battle
