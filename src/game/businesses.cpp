#include "game/businesses.h"

#include "game/jsonfields.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

constexpr double kDefaultPaymentCycle = 3600;
constexpr double kDefaultReduceCycle = 43200;
constexpr double kRetryMs = 1000;

struct Advanced {
    double counter = 0;
    std::int64_t cycles = 0;
};

// A counter that reaches its cycle length exactly passes one cycle and starts again at 0.
Advanced advance(double counter, double added, double cycle) {
    const double value = counter + added;
    if (value < cycle) return {value, 0};
    const double cycles = std::floor(value / cycle);
    return {std::max(value - cycles * cycle, 0.0), jf::floorToInt(cycles)};
}

// Into [0, cycle): a counter at or past its cycle (a cycle shortened by the server, an old or damaged file)
// would make the next step 0 or negative. One left to go keeps the due cycle just ahead.
double clampIntoCycle(double counter, double cycle) {
    if (!(counter >= 0)) return 0;
    if (counter >= cycle) return std::max(cycle - 1, 0.0);
    return counter;
}

double validMultiplier(double m) {
    return m > 0 && std::isfinite(m) ? m : 1;
}

} // namespace

Businesses::Businesses(const ModelEnv& env, const BusinessTable& table) : env_(env) {
    for (const auto& [id, row] : table.rows())
        if (auto state = BusinessState::New(id, table)) business_.emplace(id, std::move(*state));
}

const BusinessState* Businesses::business(std::string_view id) const {
    const auto it = business_.find(id);
    return it == business_.end() ? nullptr : &it->second;
}

BusinessState* Businesses::find(std::string_view id) {
    const auto it = business_.find(id);
    return it == business_.end() ? nullptr : &it->second;
}

void Businesses::markDirty() {
    dirty_ = true;
    delayedDirty_.cancel();
}

void Businesses::recount() {
    income_ = 0;
    nBusiness_ = 0;
    for (const auto& [id, b] : business_) {
        income_ += b.getIncome();
        if (b.getOwn() > 0) ++nBusiness_;
    }
}

// Cycle lengths come from the server too; one that is not above 0 would stop the clock.
double Businesses::reduceCycle() const {
    const double v = jf::numberOr(env_.gameValues, "BusinessEfficiencyReduceCycleSec", kDefaultReduceCycle);
    return v > 0 && std::isfinite(v) ? v : kDefaultReduceCycle;
}

double Businesses::paymentCycle() const {
    const double v = jf::numberOr(env_.gameValues, "BusinessPaymentCycleSec", kDefaultPaymentCycle);
    return v > 0 && std::isfinite(v) ? v : kDefaultPaymentCycle;
}

void Businesses::clampCounters() {
    secSinceLastReduce_ = clampIntoCycle(secSinceLastReduce_, reduceCycle());
    secSinceLastPaid_ = clampIntoCycle(secSinceLastPaid_, paymentCycle());
}

// ---- the clock ----

// A step never passes more than one cycle of each kind. Steps are whole seconds, like the model's time:
// a step that ends a cycle between two seconds goes on to the next one, and the weighted seconds past the
// cycle count for the next payment.
BusinessUpdate Businesses::update(std::int64_t elapsed) {
    if (elapsed <= 0) return {};
    clampCounters();
    const double reduce = reduceCycle();
    const double pay = paymentCycle();
    const std::int64_t toReduce = jf::ceilToInt(reduce - secSinceLastReduce_);
    const std::int64_t toPay = jf::ceilToInt((pay - secSinceLastPaid_) / businessMultiplier_);
    const std::int64_t step = std::min({elapsed, toReduce, toPay});

    const Advanced reduced = advance(secSinceLastReduce_, static_cast<double>(step), reduce);
    secSinceLastReduce_ = reduced.counter;
    if (reduced.cycles > 0) {
        for (auto& [id, b] : business_)
            b.reduceEfficiency(reduced.cycles, env_);
        recount();
        markDirty();
    }
    const Advanced paid = advance(secSinceLastPaid_, businessMultiplier_ * static_cast<double>(step), pay);
    secSinceLastPaid_ = paid.counter;
    if (paid.cycles > 0) markDirty();
    return {step, reduced.cycles > 0, paid.cycles > 0};
}

double Businesses::GetTimeToGetPaid() const {
    return (paymentCycle() - secSinceLastPaid_) / businessMultiplier_;
}

void Businesses::SetMultiplier(double multiplier) {
    businessMultiplier_ = validMultiplier(multiplier);
}

// ---- the businesses ----

bool Businesses::IsLosingEfficiency() const {
    return std::any_of(business_.begin(), business_.end(),
                       [](const auto& b) { return b.second.getOwn() > 0 && b.second.efficiency < 100; });
}

void Businesses::AddBusiness(const std::string& id) {
    BusinessState* b = find(id);
    if (!b) return;
    b->add(env_);
    recount();
    markDirty();
    save();
}

std::optional<BusinessInfo> Businesses::GetBusinessInfo(const std::string& id,
                                                        std::int64_t apprentices) const {
    const BusinessState* b = business(id);
    if (!b) return std::nullopt;
    BusinessInfo info = b->investInfo();
    info.locked = b->getOwn() == 0 && apprentices < info.unlock;
    return info;
}

std::optional<BusinessInfo> Businesses::GetPurchasableBusinessItem(const std::string& id) const {
    const BusinessState* b = business(id);
    if (!b) return std::nullopt;
    return b->investInfo();
}

std::int64_t Businesses::KickEfficiency(const std::string& id) {
    BusinessState* b = find(id);
    if (!b) return 0;
    const std::int64_t bonus = b->kickEfficiency(env_);
    recount();
    markDirty();
    return bonus;
}

void Businesses::MigrateVersions() {
    if (version_ && *version_ != 0) return;
    for (auto& [id, b] : business_) {
        b.own_v0 = b.own;
        b.own = 0;
    }
    version_ = kVersion;
}

// ---- the file ----

json Businesses::saveForm() const {
    json j = otherKeys_;
    json states = unknownBusinesses_;
    for (const auto& [id, b] : business_) {
        json s = {{"own", b.own}, {"efficiency", jf::numberJson(b.efficiency)}};
        if (b.own_v0) s["own_v0"] = *b.own_v0;
        states[id] = std::move(s);
    }
    j["business"] = std::move(states);
    j["secSinceLastReduce"] = jf::numberJson(secSinceLastReduce_);
    j["secSinceLastPaid"] = jf::numberJson(secSinceLastPaid_);
    j["businessMultiplier"] = jf::numberJson(businessMultiplier_);
    if (version_) j["_version"] = *version_;
    return j;
}

json Businesses::toJson() const {
    json j = saveForm();
    j["income"] = income_;
    j["nBusiness"] = nBusiness_;
    return j;
}

// A write that does not succeed (also while the user id is unknown) is tried again a second later, unless
// a change writes it first.
void Businesses::save() {
    if (!dirty_) return;
    dirty_ = false;
    if (!saveUserFile(env_, kFilePrefix, saveForm()))
        delayedDirty_ = env_.timers.performWithDelay(kRetryMs, [this] { dirty_ = true; });
}

void Businesses::mergeFile(const json& file) {
    // A file without a version was written under the first rules.
    version_ = jf::integer(file, "_version");
    for (const auto& [key, value] : file.items()) {
        if (key == "business" && value.is_object()) {
            for (const auto& [id, stored] : value.items()) {
                BusinessState* b = find(id);
                if (!b) {
                    unknownBusinesses_[id] = stored;
                    continue;
                }
                if (auto own = jf::integer(stored, "own")) b->own = *own;
                if (auto efficiency = jf::number(stored, "efficiency")) b->efficiency = *efficiency;
                if (auto legacy = jf::integer(stored, "own_v0")) b->own_v0 = *legacy;
            }
        } else if (key == "secSinceLastReduce" && value.is_number()) {
            secSinceLastReduce_ = value.get<double>();
        } else if (key == "secSinceLastPaid" && value.is_number()) {
            secSinceLastPaid_ = value.get<double>();
        } else if (key == "businessMultiplier" && value.is_number()) {
            businessMultiplier_ = validMultiplier(value.get<double>());
        } else if (key != "_version" && key != "secToReduce" && key != "secToPaid" && key != "dirty" &&
                   key != "income" && key != "nBusiness" && key != "delayedDirty") {
            otherKeys_[key] = value;
        }
    }
}

void Businesses::load() {
    const auto stored = loadUserFile(env_, kFilePrefix);
    if (!stored || !stored->is_object()) return;
    mergeFile(*stored);
    MigrateVersions();
    recount();
    // Older files counted down to the next step.
    if (auto left = jf::number(*stored, "secToReduce")) secSinceLastReduce_ = reduceCycle() - *left;
    if (auto left = jf::number(*stored, "secToPaid")) secSinceLastPaid_ = paymentCycle() - *left;
    clampCounters();
}

} // namespace game
