/*
 * Makes up computer fighters from fixed tables and seeded random numbers, so that nothing has to
 * be stored. botsOfLevel() seeds one generator per level and passes it through bot() for each
 * fighter in turn. The order and number of draws are thus part of the result: one draw more or
 * less changes whatever follows it in that level. A bot's number gives its uid, name and outfit,
 * and levelOf() gets the level back from the uid. fightingPower() works on the finished JSON,
 * whether it was made here or elsewhere.
 */
#include "gameserver/bots.h"

#include <array>
#include <charconv>
#include <cmath>
#include <random>
#include <string_view>

namespace gameserver {

using nlohmann::json;

namespace {

// The positions are used as indexes by kRoster and kStyles, so a new order here changes fighters
// there.
constexpr std::array<std::string_view, 5> kSkills{"Boxing", "KungFu", "Wrestling", "Jujutsu", "Karate"};
constexpr std::array<std::string_view, 4> kPhysical{"Stamina", "Standing Strength", "Ground Strength",
                                                    "Defense"};
// The rank-item points from which each rank holds.
constexpr std::array<std::int64_t, 17> kRankRanges{0,    100,  300,   600,   1040,  1640,  2420,  3400, 4600,
                                                   6040, 8040, 10790, 14390, 19590, 27290, 38540, 54540};
constexpr std::int64_t kPointsPerLevel = 3;

// An accessory a bot wears and the variations it is drawn from (a null ends the list).
struct Wear {
    // Null marks an unused slot: kMaskedLook fills two of its four, and outfit() skips the rest.
    const char* id = nullptr;
    std::array<const char*, 4> variations{};
};
// What a player of the character wears from the start (the defaults and a hair style), so that a bot looks
// like a fighter, not like the bare figure the pictures are dressed on.
constexpr std::array<Wear, 4> kMaleLook{{{"head_a", {"head01", "head02", "head03", "head04"}},
                                         {"hair_short", {"black", "brown"}},
                                         {"tshirt", {"white", "red"}},
                                         {"trunks", {"blue", "red"}}}};
constexpr std::array<Wear, 4> kFemaleLook{{{"head_f", {"head01", "head02", "head03", "head04"}},
                                           {"hair_long", {"black", "brown"}},
                                           {"sports_top", {"black", "blue"}},
                                           {"gi_pants", {"white", "blue"}}}};
constexpr std::array<Wear, 4> kKungFuLook{{{"head_m", {"head01", "head02", "head03", "head04"}},
                                           {"hair_long", {"black", "brown"}},
                                           {"sports_top", {"black", "red"}},
                                           {"gi_pants", {"white", "black"}}}};
constexpr std::array<Wear, 4> kMaskedLook{{{"mask_lucha", {"gold", "silver"}}, {"tights", {"red", "green"}}}};

struct Base {
    const char* id;
    std::array<int, 5> skills;   // in the order of kSkills
    std::array<int, 4> physical; // in the order of kPhysical
    const std::array<Wear, 4>& look;
};
constexpr std::array<Base, 5> kRoster{{
    {"pc_box", {12, 5, 4, 4, 5}, {420, 50, 30, 30}, kMaleLook},
    {"pc_kar", {5, 6, 4, 5, 12}, {410, 45, 35, 35}, kMaleLook},
    {"pc_jiu", {4, 5, 6, 12, 4}, {400, 30, 50, 35}, kFemaleLook},
    {"pc_kun", {4, 12, 4, 5, 6}, {405, 45, 35, 35}, kKungFuLook},
    {"pc_lch", {5, 4, 12, 6, 4}, {440, 35, 45, 30}, kMaskedLook},
}};

constexpr std::array<std::string_view, 12> kNationalities{
    "brazil",      "canada", "france",         "germany", "japan", "mexico", "russian_federation",
    "south_korea", "spain",  "united_kingdom", "us",      "world"};
constexpr std::array<std::string_view, 16> kSurnames{
    "Alvarez", "Brandt", "Castillo", "Dubois",  "Eriksen", "Fujita",   "Gomez",  "Hale",
    "Ivanova", "Jung",   "Kowalski", "Laurent", "Moreau",  "Nakamura", "Okafor", "Petrov"};
constexpr std::array<std::string_view, 16> kGivenNames{"Marco", "Lena",  "Rosa",  "Henri", "Sven",  "Ken",
                                                       "Lucia", "Derek", "Nadia", "Min",   "Piotr", "Claire",
                                                       "Yann",  "Aoi",   "Chidi", "Ilya"};
constexpr std::string_view kInitials = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Single-skill styles put most points into their skill; the two group styles spread them over a group.
struct Style {
    std::vector<std::size_t> group; // skill positions; empty for a balanced fighter
    int minShare;
};
// By position in kSkills: Boxing, Karate, KungFu, Jujutsu and Wrestling alone, then Boxing with
// Karate and KungFu, then Jujutsu with Wrestling, and last the balanced fighter.
const std::array<Style, 8> kStyles{
    {{{0}, 75}, {{4}, 75}, {{1}, 75}, {{3}, 75}, {{2}, 75}, {{0, 4, 1}, 90}, {{3, 2}, 90}, {{}, 0}}};

using Rng = std::mt19937_64;
// Both ends are included, and a must not exceed b. The standard fixes the engine's numbers but not
// how the distribution maps them, so another standard library may give other bots.
std::int64_t draw(Rng& rng, std::int64_t a, std::int64_t b) {
    return std::uniform_int_distribution<std::int64_t>(a, b)(rng);
}

std::int64_t rankFor(Rng& rng, std::int64_t level) {
    // The upper bound grows with the level: 41 points at level 1, which is always rank 1, and 500
    // at level 10.
    const std::int64_t points = draw(rng, 1, level * level + 40 * level);
    std::int64_t rank = 1;
    // Ranks count from 1, so kRankRanges[rank] is where the next rank begins. 500 points pass 100
    // and 300 but not 600, which gives rank 3. The size check stops at rank 17, before the index
    // leaves the table.
    while (rank < static_cast<std::int64_t>(kRankRanges.size()) && kRankRanges[rank] <= points)
        ++rank;
    return rank;
}

// Drawn apart from the level's sequence, so that the look leaves every bot's other values as they were.
json outfit(std::int64_t number, const std::array<Wear, 4>& look) {
    // Seeded from the number alone, so a bot wears the same in every call.
    Rng rng(static_cast<std::uint64_t>(number) * 104729u + 7u);
    json worn = json::array();
    for (const auto& wear : look) {
        if (!wear.id) continue;
        std::size_t n = 0;
        // A list with all four variations has no closing null, so the size check must come first.
        // At least one variation is needed, or the draw below would get the range 0 to -1.
        while (n < wear.variations.size() && wear.variations[n])
            ++n;
        const char* variation =
            wear.variations[static_cast<std::size_t>(draw(rng, 0, static_cast<std::int64_t>(n) - 1))];
        worn.push_back({{"id", wear.id}, {"variation", variation}, {"identifier", wear.id}});
    }
    return worn;
}

// Names and values are matched by position, so values must be at least as long as names.
json statMap(const auto& names, const auto& values) {
    json out = json::object();
    for (std::size_t i = 0; i < names.size(); ++i)
        out[std::string(names[i])] = values[i];
    return out;
}

json zeros(const auto& names) {
    return statMap(names, std::vector<int>(names.size(), 0));
}

// A name of its own for every bot: neighbours differ in the surname, and no two of the
// kSurnames x kGivenNames x kInitials bots share one.
std::string nameOf(std::int64_t number) {
    // Numbers start at 1. Number 1 is "Alvarez, Marco A."; 17 has used up the surnames and is
    // "Alvarez, Lena A."; 257 has used up the 256 pairs and is "Alvarez, Marco B.".
    const auto i = static_cast<std::size_t>(number - 1);
    const std::size_t people = kSurnames.size() * kGivenNames.size();
    return std::string(kSurnames[i % kSurnames.size()]) + ", " +
           std::string(kGivenNames[(i / kSurnames.size()) % kGivenNames.size()]) + " " +
           kInitials[(i / people) % kInitials.size()] + ".";
}

json bot(Rng& rng, std::int64_t level, std::int64_t number) {
    const Base& base = kRoster[draw(rng, 0, kRoster.size() - 1)];
    const Style& style = kStyles[draw(rng, 0, kStyles.size() - 1)];

    std::array<std::int64_t, 5> skills{};
    for (std::size_t i = 0; i < skills.size(); ++i)
        skills[i] = base.skills[i];
    // Every point of the pool is handed out, so the skills add up to the base values plus 3 per
    // level, whatever the style.
    std::int64_t pool = level * kPointsPerLevel;
    if (!style.group.empty()) {
        // At level 10 the pool is 30; a drawn 80 percent puts 24 points into the group, one at a
        // time, and leaves 6 for the loop over all skills. The division rounds down.
        const std::int64_t share = draw(rng, style.minShare, 100) * pool / 100;
        for (std::int64_t p = 0; p < share; ++p)
            ++skills[style.group[draw(rng, 0, style.group.size() - 1)]];
        pool -= share;
    }
    for (; pool > 0; --pool)
        ++skills[draw(rng, 0, skills.size() - 1)];

    // A fixed 70 percent of each value, and a drawn share of the rest trained.
    const double trained = static_cast<double>(draw(rng, 0, 100)) / 100;
    std::array<std::int64_t, 4> physical{};
    for (std::size_t i = 0; i < physical.size(); ++i) {
        // A base of 45 has 31 fixed (31.5 rounded down) and 14 to train; with trained at 0.5 the
        // value is 31 + 7 = 38.
        const auto fixed = static_cast<std::int64_t>(std::floor(0.7 * base.physical[i]));
        physical[i] = fixed + static_cast<std::int64_t>(std::floor(trained * (base.physical[i] - fixed)));
    }

    // Braced lists are evaluated from left to right, so the rank is drawn before the nationality;
    // swapping the two lines changes the bots. outfit() does not touch rng.
    json fighter = {
        {"uid", std::to_string(number)},
        {"name", nameOf(number)},
        {"_level", level},
        {"rank", rankFor(rng, level)},
        {"nationality", std::string(kNationalities[draw(rng, 0, kNationalities.size() - 1)])},
        {"team", json::array({{{"id", base.id}, {"equippedAccessories", outfit(number, base.look)}}})},
        {"fightingSkills",
         {{"self", statMap(kSkills, skills)}, {"bonus", zeros(kSkills)}, {"apprentice", zeros(kSkills)}}},
        {"physicalData", {{"self", statMap(kPhysical, physical)}, {"bonus", zeros(kPhysical)}}},
    };
    // Comes last because it reads the skills and physical values out of the finished object.
    fighter["_FPI"] = fightingPower(fighter);
    return fighter;
}

// A missing group, kind or stat, or a value that is not a number, counts as 0, so incomplete JSON
// lowers the sum instead of throwing.
double part(const json& fighter, const char* group, const char* kind, std::string_view stat) {
    const auto g = fighter.find(group);
    if (g == fighter.end() || !g->is_object()) return 0;
    const auto k = g->find(kind);
    if (k == g->end() || !k->is_object()) return 0;
    const auto v = k->find(std::string(stat));
    return v != k->end() && v->is_number() ? v->get<double>() : 0;
}

} // namespace

// nameOf() starts over after 16 x 16 x 26 = 6656 numbers, so there may not be more bots than that.
static_assert(StandInBots::kPerLevel * StandInBots::kMaxLevel <=
                  static_cast<std::int64_t>(kSurnames.size() * kGivenNames.size() * kInitials.size()),
              "a name for every bot");

std::int64_t fightingPower(const json& fighter) {
    if (!fighter.is_object()) return 0;
    double skills = 0, physical = 0;
    for (auto s : kSkills)
        skills += part(fighter, "fightingSkills", "self", s) + part(fighter, "fightingSkills", "bonus", s) +
                  part(fighter, "fightingSkills", "apprentice", s);
    for (auto p : kPhysical)
        physical += part(fighter, "physicalData", "self", p) + part(fighter, "physicalData", "bonus", p);
    // Physical values count three quarters, and only the total is rounded down: skills 60 and
    // physical 401 give 360.75, so 360.
    return static_cast<std::int64_t>(std::floor(skills + physical * 3 / 4));
}

std::vector<json> StandInBots::botsOfLevel(std::int64_t level) const {
    std::vector<json> out;
    if (level < 1 || level > kMaxLevel) return out;
    // The seed depends on the level alone, so each call for a level returns the same bots.
    Rng rng(static_cast<std::uint64_t>(level) * 7919u + 20130710u);
    // Levels take consecutive blocks of kPerLevel numbers from 1 on, without gaps; levelOf()
    // relies on this.
    for (std::int64_t i = 0; i < kPerLevel; ++i)
        out.push_back(bot(rng, level, (level - 1) * kPerLevel + i + 1));
    return out;
}

std::optional<std::int64_t> StandInBots::levelOf(const std::string& uid) const {
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(uid.data(), uid.data() + uid.size(), n);
    // from_chars would read "007" as 7; comparing with the number written out again leaves each
    // bot just one valid uid.
    if (error != std::errc() || end != uid.data() + uid.size() || n < 1 || n > kPerLevel * kMaxLevel ||
        std::to_string(n) != uid)
        return std::nullopt;
    // Taking 1 off first keeps the last bot of a block in its level: number kPerLevel gives 1, and
    // kPerLevel + 1 gives 2.
    return (n - 1) / kPerLevel + 1;
}

} // namespace gameserver
