#pragma once

#include "game/business.h"
#include "game/modelenv.h"
#include "platform/timers.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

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
    // Advances the set by at most the elapsed seconds; the caller repeats it until they are used up, and
    // pays the income when a payment is due.
    virtual BusinessUpdate update(std::int64_t elapsed) = 0;
    // Server seconds to the next payment.
    virtual double GetTimeToGetPaid() const = 0;
    // The payment speed; one that is not above 0 counts as 1.
    virtual void SetMultiplier(double multiplier) = 0;
    // Writes the file when the set changed.
    virtual void save() = 0;
    virtual void load() = 0;
    // A data-only copy.
    virtual nlohmann::json toJson() const = 0;

    // Some business with a unit works below full efficiency.
    virtual bool IsLosingEfficiency() const = 0;
    // One unit more of a known business, written at once; an unknown id does nothing.
    virtual void AddBusiness(const std::string& id) = 0;
    // With "locked" while no unit is owned and fewer apprentices than the business asks for; none for an
    // unknown id.
    virtual std::optional<BusinessInfo> GetBusinessInfo(const std::string& id,
                                                        std::int64_t apprentices) const = 0;
    virtual std::optional<BusinessInfo> GetPurchasableBusinessItem(const std::string& id) const = 0;
    // The kick's bonus dollars (0 at full efficiency or for an unknown id).
    virtual std::int64_t KickEfficiency(const std::string& id) = 0;
};

// The set of the seven businesses with its two cycle counters (seconds into the efficiency cycle, and
// multiplier-weighted seconds into the payment cycle). The cycle lengths are read from the tuning values at
// every step, so the server can change them at any time.
class Businesses final : public BusinessSet {
public:
    static constexpr const char* kFilePrefix = "businesses_";
    // The rules of a set written by this build; a file without a version comes from the first rules.
    static constexpr std::int64_t kVersion = 1;

    Businesses(const ModelEnv& env, const BusinessTable& table);

    std::int64_t income() const override { return income_; }
    std::int64_t nBusiness() const override { return nBusiness_; }
    BusinessUpdate update(std::int64_t elapsed) override;
    double GetTimeToGetPaid() const override;
    void SetMultiplier(double multiplier) override;
    void save() override;
    void load() override;
    nlohmann::json toJson() const override;

    bool IsLosingEfficiency() const override;
    void AddBusiness(const std::string& id) override;
    std::optional<BusinessInfo> GetBusinessInfo(const std::string& id,
                                                std::int64_t apprentices) const override;
    std::optional<BusinessInfo> GetPurchasableBusinessItem(const std::string& id) const override;
    std::int64_t KickEfficiency(const std::string& id) override;
    // Units of a file of the first rules become legacy units.
    void MigrateVersions();

    const BusinessState* business(std::string_view id) const;
    double secSinceLastReduce() const { return secSinceLastReduce_; }
    double secSinceLastPaid() const { return secSinceLastPaid_; }
    double businessMultiplier() const { return businessMultiplier_; }
    std::optional<std::int64_t> version() const { return version_; }
    bool dirty() const { return dirty_; }

private:
    BusinessState* find(std::string_view id);
    void markDirty();
    void recount();
    double reduceCycle() const;
    double paymentCycle() const;
    void clampCounters();
    void mergeFile(const nlohmann::json& file);
    nlohmann::json saveForm() const;

    const ModelEnv& env_;
    std::map<std::string, BusinessState, std::less<>> business_;
    // Saved businesses the table no longer has: carried along in the file, counting for nothing.
    nlohmann::json unknownBusinesses_ = nlohmann::json::object();
    // Keys of the file this build does not know, written back as they were.
    nlohmann::json otherKeys_ = nlohmann::json::object();
    std::int64_t income_ = 0;
    std::int64_t nBusiness_ = 0;
    double secSinceLastReduce_ = 0;
    double secSinceLastPaid_ = 0;
    double businessMultiplier_ = 1;
    bool dirty_ = false;
    platform::TimerHandle delayedDirty_;
    std::optional<std::int64_t> version_ = kVersion;
};

} // namespace game
