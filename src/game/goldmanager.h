#pragma once

#include "game/modelenv.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace game {

// The gold ledger: every change of gold, as the player record reports it.
class GoldLedger {
public:
    virtual ~GoldLedger() = default;
    // One change: the signed changes of free and of bought gold.
    virtual void Report(const std::string& reason, std::int64_t freeDelta, std::int64_t realDelta) = 0;
    // Entries {"time", "name", "amount_free", "amount_real"}, newest first.
    virtual nlohmann::json GetHistories() const = 0;
};

// Until the ledger exists: the history of this run in memory, with no file and no server.
class GoldLedgerStandIn final : public GoldLedger {
public:
    explicit GoldLedgerStandIn(const ServerClock* clock = nullptr) : clock_(clock) {}

    void Report(const std::string& reason, std::int64_t freeDelta, std::int64_t realDelta) override {
        nlohmann::json entry = {{"time", clock_ ? clock_->GetCurrentTime() : 0},
                                {"name", reason},
                                {"amount_free", freeDelta},
                                {"amount_real", realDelta}};
        histories_.insert(histories_.begin(), std::move(entry));
    }
    nlohmann::json GetHistories() const override { return histories_; }

private:
    const ServerClock* clock_;
    nlohmann::json histories_ = nlohmann::json::array();
};

} // namespace game
