#pragma once

#include "game/modelenv.h"
#include "lib/gameserver.h"
#include "lib/lifetime.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/timers.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The gold ledger: every change of gold, as the player record reports it.
class GoldLedger {
public:
    virtual ~GoldLedger() = default;
    // One change: the signed changes of free and of bought gold.
    virtual void Report(const std::string& reason, std::int64_t freeDelta, std::int64_t realDelta) = 0;
    // Entries {"time", "name", "amount_free", "amount_real"}, newest first.
    virtual nlohmann::json GetHistories() const = 0;
    // Entries skip + 1 to skip + count of that list, for a page that must not cost the whole history.
    virtual nlohmann::json GetHistories(std::size_t skip, std::size_t count) const;
    virtual std::size_t historyCount() const { return GetHistories().size(); }
    // How many changes the ledger has written down. The record keeps this count in the file that holds its
    // gold, so that after a crash the two can be brought together again.
    virtual std::int64_t lineCount() { return 0; }
    // Forgets the changes written down after the first `lines`: the record that made them was never saved.
    virtual void rollBackTo(std::int64_t lines) { (void)lines; }
};

// The usage statistics of gold since the history began.
struct GoldStats {
    std::int64_t spent_free = 0;
    std::int64_t spent_real = 0;
    std::int64_t gain_free = 0;
    std::int64_t gain_real = 0;
    std::map<std::string, std::int64_t> names; // reason -> number of changes
    std::int64_t balance_free = 0;
    std::int64_t balance_real = 0;

    void add(const std::string& reason, std::int64_t freeDelta, std::int64_t realDelta);
    void remove(const std::string& reason, std::int64_t freeDelta, std::int64_t realDelta);
};

// A reason as the history file can hold it: no commas, line ends or other control characters, and at most
// kMaxReasonBytes bytes (never cutting a character in two).
std::string sanitizeGoldReason(std::string_view reason);

// What the gold ledger stands on; everything here outlives it.
struct GoldManagerEnv {
    const ModelEnv& model;
    platform::Files& files;
    lib::GameServer& server;
};

// The gold ledger of the user: a plain-text history "gold_" + user id + ".history" in the documents
// directory, one line "time,reason,free,real" per change, appended; the history and the statistics in
// memory; and the changes the game server has not accepted yet ("guAddUsage"), newest first, in the signed
// file "goldpending_" + user id + ".json", sent one at a time, oldest first, until the server says "ok".
// The user's files are read whenever the user id is loaded (and at the first use before that).
class GoldManager final : public GoldLedger {
public:
    static constexpr const char* kHistoryPrefix = "gold_";
    static constexpr const char* kHistorySuffix = ".history";
    static constexpr const char* kPendingPrefix = "goldpending_";
    static constexpr std::size_t kMaxReasonBytes = 64;
    static constexpr double kRetryMs = 10000;
    static constexpr double kStartDelayMs = 1000;

    explicit GoldManager(GoldManagerEnv env);
    GoldManager(const GoldManager&) = delete;
    GoldManager& operator=(const GoldManager&) = delete;

    void Report(const std::string& reason, std::int64_t freeDelta, std::int64_t realDelta) override;
    nlohmann::json GetHistories() const override;
    nlohmann::json GetHistories(std::size_t skip, std::size_t count) const override;
    std::size_t historyCount() const override { return entries_.size(); }
    GoldStats GetStats() const;
    std::int64_t lineCount() override;
    void rollBackTo(std::int64_t lines) override;

    // The changes waiting for the server, newest first.
    nlohmann::json pending() const;
    // Reads the user's history and queue again.
    void load();

private:
    struct Entry {
        std::int64_t time = 0;
        std::string name;
        std::int64_t free = 0;
        std::int64_t real = 0;
        std::size_t end = 0;  // where its line ends in the file
        bool written = false; // whether the line reached the file
    };
    std::optional<std::string> historyName() const;
    void ensureLoaded();
    void readHistory();
    bool appendLine(Entry& entry);
    // Keeps the first bytes of the history file; false when it could not be rewritten.
    bool truncateTo(std::size_t size);
    void savePending();
    void schedulePump(double ms);
    void pump();

    GoldManagerEnv env_;
    std::optional<std::string> loadedFor_; // the user id whose files are in memory
    std::vector<Entry> entries_;           // oldest first
    GoldStats stats_;
    nlohmann::json pending_ = nlohmann::json::array(); // newest first
    std::size_t fileSize_ = 0;
    bool endsInNewLine_ = true;
    std::int64_t counter_ = 0;
    bool inFlight_ = false;
    platform::TimerHandle pumpTimer_;
    platform::Subscription uidLoaded_;
    lib::Lifetime lifetime_;
};

} // namespace game
