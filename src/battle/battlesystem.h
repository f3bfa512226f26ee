#pragma once

#include "battle/battlerandom.h"
#include "game/battletypes.h"
#include "lib/console.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace battle {

enum class Side { Player, Enemy };
// "player" or "enemy".
std::string_view sideName(Side side);
constexpr Side otherSide(Side side) {
    return side == Side::Player ? Side::Enemy : Side::Player;
}

inline constexpr std::string_view kStandingStrength = "Standing Strength";
inline constexpr std::string_view kGroundStrength = "Ground Strength";
// The skill of the default special moves.
inline constexpr std::string_view kNoSkill = "No Skill";

// The stances a fight permits. A fight that permits neither fights in both, since a blow needs one.
struct Positions {
    bool standing = false;
    bool ground = false;
    // {"Standing": true, "Ground": true}; anything but true leaves a stance out.
    static Positions fromJson(const nlohmann::json& allowed);
    bool none() const { return !standing && !ground; }
    Positions effective() const { return none() ? Positions{true, true} : *this; }
    // A move's position ("Standing", "Ground" or absent for any) is allowed.
    bool allows(const std::optional<std::string>& position) const;
};

// True when the set maps the name to true (the fight's allowed skills, with "Dollar" and "Exp" for the slot).
bool holdsSkill(const nlohmann::json& set, std::string_view name);

// A row of the move table.
struct SpecialMove {
    std::string id;
    std::string skill;
    std::optional<std::string> position; // "Standing" or "Ground"; any stance when absent
    std::string attack;                  // the prefix of the move's animation patterns
    double multiplier = 0;
    std::optional<int> combo;
    std::optional<double> constant; // fixed damage before the timing multiplier
    std::string name;
    std::string description;

    // None for a row that is not a record or has no skill.
    static std::optional<SpecialMove> fromJson(std::string id, const nlohmann::json& row);
    nlohmann::json toJson() const;
};

// One blow as the rules draw it and the tap completes it.
struct AttackInfo {
    Side attacker = Side::Player;
    std::string skill;
    std::string strength; // "Standing Strength" or "Ground Strength"
    double skillsPoint = 0;
    double attackerStrength = 0;
    std::optional<double> attackerFightingSkill; // none for "No Skill"
    double attackeeDefense = 0;
    std::optional<double> attackeeFightingSkill;
    std::int64_t minimumDamage = 1;
    // Specials only.
    std::optional<std::string> move;
    std::optional<int> combo;
    bool special = false;
    std::optional<double> constant;
    // Set from the tap.
    double timingMultiplier = 1;
    bool critical = false;
    bool normal = false;
    bool miss = false;
};

// The resolved blow.
struct DamageInfo {
    Side attacker = Side::Player;
    std::string skill;
    std::string strength;
    std::optional<std::string> move;
    bool special = false;
    bool critical = false;
    bool normal = false;
    bool miss = false;
    int combo = 1;
    std::optional<int> nEffect; // drawn blows only: equals combo
    std::int64_t damage = 1;
};

// The rules of one fight: whose turn it is, the blow's skill, stance and skill points, and its damage. No
// display and no time; the tuning is read from the game values at every use.
class BattleSystem {
public:
    BattleSystem(game::FightParameters player, game::FightParameters enemy, nlohmann::json allowedSkills,
                 Positions allowedPositions, const nlohmann::json& gameValues, RandomSource& random,
                 lib::Console console = {});

    // Rebuilds the sums and the draw table; the first blow goes to the side, or to a coin toss without one.
    void reset(std::optional<Side> first = std::nullopt);
    // A drawn blow of the side whose turn it is, or the player's special; the turn stays.
    AttackInfo attack(const SpecialMove* special = nullptr);
    // Resolves the blow, then switches the turn.
    DamageInfo damage(const AttackInfo& attack);
    void switchTurn() { playersTurn_ = !playersTurn_; }
    Side GetTurn() const { return playersTurn_ ? Side::Player : Side::Enemy; }
    void SetPlayerTurn(bool flag) { playersTurn_ = flag; }

    struct Band {
        double probability; // cumulative
        int skill;          // index into game::FightingSkills
    };
    const std::vector<Band>& drawTable() const { return bands_; }
    // The side's summed value of a skill (0 for one not allowed); none for a name that is no fighting skill.
    std::optional<double> fightingSkill(Side side, std::string_view skill) const;
    double physical(Side side, std::string_view name) const;
    const game::FightParameters& fighter(Side side) const { return side == Side::Player ? player_ : enemy_; }

private:
    struct Sums {
        std::array<double, 5> skills{};
        std::array<double, 4> physical{};
        double total = 0;
    };
    const Sums& sums(Side side) const { return side == Side::Player ? playerSums_ : enemySums_; }
    void buildBands();
    int drawSkill();
    std::string drawStance(std::string_view skill);
    double skillsPointFor(Side side, std::string_view skill) const;
    void complete(AttackInfo& info) const;
    double value(std::string_view key, double fallback) const;

    game::FightParameters player_;
    game::FightParameters enemy_;
    nlohmann::json allowedSkills_;
    Positions positions_;
    const nlohmann::json& gameValues_;
    RandomSource& random_;
    lib::Console console_;
    std::array<bool, 5> allowed_{};
    Sums playerSums_;
    Sums enemySums_;
    std::vector<Band> bands_;
    bool playersTurn_ = true;
};

} // namespace battle
