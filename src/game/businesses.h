#pragma once

#include "game/modelenv.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace game {

// One step of a business set's clock.
struct BusinessUpdate {
    std::int64_t consumed = 0; // seconds used, up to the next efficiency step or payment
    bool efficiencyFell = false;
    bool paymentDue = false;
};

// The player's businesses as the player record uses them. A field of the record, made afresh with it, with
// its own file "businesses_" + user id + ".json".
class BusinessSet {
public:
    virtual ~BusinessSet() = default;

    // The owned businesses' income per payment at their efficiency.
    virtual std::int64_t income() const = 0;
    // The business kinds of which a unit is owned.
    virtual std::int64_t nBusiness() const = 0;
    // Advances the set by at most the elapsed seconds.
    virtual BusinessUpdate update(std::int64_t elapsed) = 0;
    // Server seconds to the next payment.
    virtual double GetTimeToGetPaid() const = 0;
    virtual void SetMultiplier(double multiplier) = 0;
    // One more unit of the business; the set writes its file.
    virtual void AddBusiness(const std::string& id) = 0;
    // {"own", "max", "income", "efficiency", "kick", "unlock", "next": {"income", "price"} below the maximum,
    // "locked" when none is owned and the player has fewer apprentices than "unlock"}; none for an unknown
    // id.
    virtual std::optional<nlohmann::json> GetBusinessInfo(const std::string& id,
                                                          std::int64_t apprentices) const = 0;
    // Restores efficiency by one kick; the kick's bonus dollars, 0 at full efficiency.
    virtual std::int64_t KickEfficiency(const std::string& id) = 0;
    virtual bool IsLosingEfficiency() const = 0;
    // Writes the file when the set changed.
    virtual void save() = 0;
    virtual void load() = 0;
    // A data-only copy.
    virtual nlohmann::json toJson() const = 0;
};

// Until the businesses exist: none owned. What the file holds is kept as it is.
class BusinessSetStandIn final : public BusinessSet {
public:
    explicit BusinessSetStandIn(const ModelEnv* env = nullptr) : env_(env) {}

    std::int64_t income() const override { return 0; }
    std::int64_t nBusiness() const override { return 0; }
    BusinessUpdate update(std::int64_t elapsed) override { return {elapsed, false, false}; }
    double GetTimeToGetPaid() const override { return 0; }
    void SetMultiplier(double) override {}
    void AddBusiness(const std::string&) override {}
    std::optional<nlohmann::json> GetBusinessInfo(const std::string&, std::int64_t) const override {
        return std::nullopt;
    }
    std::int64_t KickEfficiency(const std::string&) override { return 0; }
    bool IsLosingEfficiency() const override { return false; }
    void save() override {}
    void load() override {
        if (!env_) return;
        if (auto stored = loadUserFile(*env_, "businesses_")) stored_ = std::move(*stored);
    }
    nlohmann::json toJson() const override { return stored_; }

private:
    const ModelEnv* env_;
    nlohmann::json stored_ = nlohmann::json::object();
};

} // namespace game
