#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace game {

// The header's view of a meter: times in server seconds.
struct MeterReadCopy {
    double val = 0;
    double base = 0;
    double bonus = 0;
    double secToFull = 0;
    double secToRegen = 0;
    nlohmann::json toJson() const;
};

// A meter that gains one point per interval of server time. Its fields are its saved form; times in it
// are meter seconds, which run regenerationSpeed times as fast as server seconds.
struct EnergyMeter {
    double val = 0;
    double base = 0;
    double bonus = 0;
    std::int64_t updatedTime = 0; // 0: the clock is stopped
    double secToRegen = 0;
    double secToFull = 0;
    double regenerationRate = 0; // the interval; 0 or less: no regeneration
    double regenerationSpeed = 1;
    std::string regen_id; // where the tuning table holds the interval
    nlohmann::json other = nlohmann::json::object();

    struct Result {
        bool ok = false;
        double val = 0;
    };

    static EnergyMeter New(double value, double base, double interval, std::string regenId);

    double maximum() const { return base + bonus; }
    // Regenerates up to now, then applies the signed change; a spend below 0 is refused.
    Result Update(double delta, std::int64_t now, const nlohmann::json& gameValues);
    // The next update caps the value.
    void UpdateBase(double newBase) { base = newBase; }
    Result UpdateBonus(double delta, std::int64_t now, const nlohmann::json& gameValues);
    // Full, with the clock stopped.
    Result FillToMax(const nlohmann::json& gameValues);
    void ChangeRegenerationRate(double speed) { regenerationSpeed = speed; }
    MeterReadCopy CloneForRead() const;

    nlohmann::json toJson() const;
    // Copies the stored fields over this meter's; absent or mistyped ones keep their value.
    void copyFrom(const nlohmann::json& stored);
};

// One regeneration step: the meter seconds left to the next point and the points gained.
struct Regeneration {
    double secToRegen = 0;
    double points = 0;
};
Regeneration CalcRegeneration(double secToRegen, double elapsed, double interval);

} // namespace game
