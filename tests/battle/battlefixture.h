/*
 * Builds the inputs the battle tests share: scripted random draws, the game's own JSON data and
 * fighters with chosen values. The shipped tables are parsed on first use and kept as static
 * constants, so tests can hold the returned references and none can change what another sees. The
 * fighter builders read the tap-timing data as well, so even a fighter of zeros needs that data to
 * load.
 */
#pragma once

#include "battle/battleinterfaces.h"
#include "battle/battlerandom.h"
#include "game/battletypes.h"
#include "support/harness.h"

#include <deque>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace battletest {

// Hands out the given draws, then a fixed value.
class ScriptedRandom final : public battle::RandomSource {
public:
    ScriptedRandom(std::initializer_list<double> draws = {}, double then = 0.5)
        : draws_(draws), then_(then) {}
    void push(double v) { draws_.push_back(v); }
    double uniform() override {
        // Fallback draws count too, so this tells how often a draw was asked for, not how many
        // scripted values were used.
        ++count;
        if (draws_.empty()) return then_;
        const double v = draws_.front();
        draws_.pop_front();
        return v;
    }
    int count = 0;

private:
    std::deque<double> draws_;
    double then_;
};

inline nlohmann::json dataFile(const std::string& name) {
    std::ifstream in(support::sourceDir() / "data" / name);
    // With exceptions off, a missing or malformed file gives a discarded value instead of a throw
    // here; the trouble shows only where the value is used.
    return nlohmann::json::parse(in, nullptr, false);
}

inline const nlohmann::json& shippedGameValues() {
    static const nlohmann::json values = dataFile("gamevalues.json");
    return values;
}

inline const battle::BattleTables& shippedTables() {
    static const battle::BattleTables tables{battle::MoveTable(dataFile("moves.json")),
                                             battle::DamagePatterns(dataFile("attacks.json")),
                                             nlohmann::json::array()};
    return tables;
}

inline const nlohmann::json& touchRow(const std::string& row) {
    static const nlohmann::json touch = dataFile("touch.json");
    // Throws when the row is unknown, so a mistyped row name fails the test at once.
    return touch.at(row);
}

// A fighter with the given own values (the rest 0), a level and a tap-timing row.
inline game::FightParameters fighter(game::StatValues skills, game::StatValues physical,
                                     std::int64_t level = 10, const std::string& ai = "1") {
    game::FightParameters f;
    f._level = level;
    f.fightingSkills.self = std::move(skills);
    f.physicalData.self = std::move(physical);
    f.ai = touchRow(ai);
    return f;
}

// A level-100 fighter of even values.
inline game::FightParameters level100(const std::string& ai = "1") {
    return fighter(
        {{"Boxing", 260}, {"KungFu", 240}, {"Wrestling", 250}, {"Jujutsu", 230}, {"Karate", 270}},
        {{"Stamina", 2400}, {"Standing Strength", 300}, {"Ground Strength", 300}, {"Defense", 300}}, 100, ai);
}

inline nlohmann::json allSkills() {
    return {{"Boxing", true}, {"KungFu", true}, {"Wrestling", true}, {"Jujutsu", true}, {"Karate", true}};
}

inline battle::Positions bothStances() {
    return {true, true};
}

} // namespace battletest
