/*
 * Brings a meter up to date on demand instead of by a timer. Update credits the points earned
 * since updatedTime, then applies the change, then works out the waits; UpdateBonus and FillToMax
 * go through it too. When updatedTime is 0, the next Update starts counting from its own now.
 * CloneForRead only converts the waits of the last Update, so call Update first for current
 * numbers.
 */
#include "game/energy.h"

#include "game/jsonfields.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace jf = jsonfields;

nlohmann::json MeterReadCopy::toJson() const {
    return {{"val", jf::numberJson(val)},
            {"base", jf::numberJson(base)},
            {"bonus", jf::numberJson(bonus)},
            {"secToFull", jf::numberJson(secToFull)},
            {"secToRegen", jf::numberJson(secToRegen)}};
}

// Interval 300 with 100 left and 750 elapsed: d is -650, points are 1 + floor(2.17) = 3, and 900 -
// 650 = 250 is left. The interval must be above 0.
Regeneration CalcRegeneration(double secToRegen, double elapsed, double interval) {
    const double d = secToRegen - elapsed;
    if (d > 0) return {d, 0};
    const double points = 1 + std::floor(-d / interval);
    return {interval * points + d, points};
}

EnergyMeter EnergyMeter::New(double value, double base, double interval, std::string regenId) {
    EnergyMeter m;
    m.val = value;
    m.base = base;
    m.secToRegen = interval;
    m.regenerationRate = interval;
    m.regen_id = std::move(regenId);
    return m;
}

EnergyMeter::Result EnergyMeter::Update(double delta, std::int64_t now, const nlohmann::json& gameValues) {
    // A tuning table without the key keeps the interval the meter already has.
    if (auto interval = jf::number(gameValues, regen_id)) regenerationRate = *interval;
    if (updatedTime <= 0) updatedTime = now;
    const double interval = regenerationRate;
    const double max = maximum();

    // An interval of 0 would divide by zero below; the server can merge one in, so it freezes like a
    // negative one.
    if (!(interval > 0)) {
        secToRegen = 0;
        secToFull = 0;
        updatedTime = 0;
        // A frozen meter can still be spent and refilled.
        if (delta < 0 && val + delta < 0) return {false, val};
        val = std::min(val + delta, max);
        return {true, val};
    }

    // At speed 2, 60 server seconds count as 120 meter seconds.
    const double elapsed = regenerationSpeed * static_cast<double>(now - updatedTime);
    const Regeneration r = CalcRegeneration(secToRegen, elapsed, interval);
    secToRegen = r.secToRegen;
    val += r.points;
    // Capped before the change, so a spend comes off the maximum and not off surplus points: 9 of
    // 10 plus 5 points, less 3, gives 7.
    if (val > max) {
        val = max;
        updatedTime = 0;
    } else {
        updatedTime = now;
    }

    bool ok = true;
    // A refused spend still keeps the points regenerated above.
    if (delta < 0 && val + delta < 0)
        ok = false;
    else
        val += delta;

    if (val >= max) {
        val = max;
        secToFull = 0;
        updatedTime = 0;
        secToRegen = interval;
    } else {
        // The next point takes secToRegen and each later one a whole interval: 7 of 10 with
        // interval 300 and 120 left gives 2 * 300 + 120 = 720.
        secToFull = (max - (val + 1)) * interval + secToRegen;
    }
    return {ok, val};
}

EnergyMeter::Result EnergyMeter::UpdateBonus(double delta, std::int64_t now,
                                             const nlohmann::json& gameValues) {
    // Value and maximum move together, so 6 of 10 with 2 more bonus becomes 8 of 12.
    bonus += delta;
    val += delta;
    return Update(0, now, gameValues);
}

EnergyMeter::Result EnergyMeter::FillToMax(const nlohmann::json& gameValues) {
    // Adding the whole maximum reaches the cap from a value of 0 or more, and the full branch then
    // resets the waits, so the 0 passed as now leaves no trace.
    return Update(maximum(), 0, gameValues);
}

MeterReadCopy EnergyMeter::CloneForRead() const {
    // A speed of 0 never regenerates: like a frozen meter it shows no waits.
    const bool runs = regenerationSpeed > 0;
    return {val, base, bonus, runs ? secToFull / regenerationSpeed : 0,
            runs ? secToRegen / regenerationSpeed : 0};
}

nlohmann::json EnergyMeter::toJson() const {
    nlohmann::json j = {{"val", jf::numberJson(val)},
                        {"base", jf::numberJson(base)},
                        {"bonus", jf::numberJson(bonus)},
                        {"updatedTime", updatedTime},
                        {"secToRegen", jf::numberJson(secToRegen)},
                        {"secToFull", jf::numberJson(secToFull)},
                        {"regenerationRate", jf::numberJson(regenerationRate)},
                        {"regenerationSpeed", jf::numberJson(regenerationSpeed)},
                        {"regen_id", regen_id}};
    jf::addOtherKeys(j, other);
    return j;
}

void EnergyMeter::copyFrom(const nlohmann::json& stored) {
    val = jf::numberOr(stored, "val", val);
    base = jf::numberOr(stored, "base", base);
    bonus = jf::numberOr(stored, "bonus", bonus);
    updatedTime = jf::integerOr(stored, "updatedTime", updatedTime);
    secToRegen = jf::numberOr(stored, "secToRegen", secToRegen);
    secToFull = jf::numberOr(stored, "secToFull", secToFull);
    regenerationRate = jf::numberOr(stored, "regenerationRate", regenerationRate);
    regenerationSpeed = jf::numberOr(stored, "regenerationSpeed", regenerationSpeed);
    regen_id = jf::text(stored, "regen_id").value_or(regen_id);
    // A new field must be added to this list as well as to toJson and the reads above, or its key
    // also lands in other.
    jf::keepOtherKeys(other, stored,
                      {"val", "base", "bonus", "updatedTime", "secToRegen", "secToFull", "regenerationRate",
                       "regenerationSpeed", "regen_id"});
}

} // namespace game
