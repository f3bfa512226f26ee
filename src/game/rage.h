#pragma once

#include <nlohmann/json.hpp>

namespace game {

// The rage gauge: filled by damage taken, emptied when the special-move slot starts; time leaves it alone.
struct RageMeter {
    double rage = 0;
    double maxRage = 1;
    nlohmann::json other = nlohmann::json::object();

    static RageMeter New() { return {}; }
    // True when the gauge is then exactly full.
    bool addRage(double amount);
    double getPercent() const { return 100 * rage / maxRage; }
    void forceFill() { rage = maxRage; }
    // Only a full gauge is emptied.
    void activate();
    // Not capped: the tutorial sets 90.
    void setRageRate(double percent) { rage = percent / 100 * maxRage; }
    nlohmann::json CloneForRead() const;
    void Update() {}

    nlohmann::json toJson() const;
    void copyFrom(const nlohmann::json& stored);
};

} // namespace game
