#pragma once

#include "game/modelenv.h"
#include "game/trophy.h"
#include "platform/clock.h"
#include "platform/eventbus.h"
#include "platform/timers.h"
#include "support/recordinglog.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace gametest {

// Files in memory; a test can make writes fail.
class MemoryStorage final : public game::Storage {
public:
    std::optional<nlohmann::json> load(const std::string& name) override {
        auto it = files.find(name);
        if (it == files.end() || damaged.contains(name)) return std::nullopt;
        return it->second;
    }
    bool exists(const std::string& name) override { return files.contains(name); }
    std::optional<std::string> setAside(const std::string& name) override {
        auto node = files.extract(name);
        if (node.empty()) return std::nullopt;
        damaged.erase(name);
        node.key() = name + ".damaged";
        files.insert(std::move(node));
        return name + ".damaged";
    }

    bool write(const std::string& name, const nlohmann::json& value) override {
        ++writes;
        written.push_back(name);
        if (failWrites) return false;
        files[name] = value;
        return true;
    }

protected:
    void queue(const std::string& name, const nlohmann::json& value, Written tell) override {
        if (!deferWrites) return Storage::queue(name, value, std::move(tell));
        queued.emplace_back(name, value, std::move(tell));
    }

public:
    void flush() override { release(); }
    // While writes are deferred, the writes of the save pass wait here until released.
    bool deferWrites = false;
    void release() {
        auto due = std::move(queued);
        queued.clear();
        for (auto& [name, value, tell] : due) {
            const bool ok = write(name, value);
            if (tell) tell(ok);
        }
    }

    std::map<std::string, nlohmann::json> files;
    // Files that are there but do not read.
    std::set<std::string> damaged;
    bool failWrites = false;
    std::vector<std::tuple<std::string, nlohmann::json, Written>> queued;
    int writes = 0;
    std::vector<std::string> written; // names, in the order of the writes
    int writesOf(const std::string& name) const {
        return static_cast<int>(std::count(written.begin(), written.end(), name));
    }
};

class ManualClock final : public game::ServerClock {
public:
    std::int64_t GetCurrentTime() const override { return now; }
    std::int64_t now = 0;
};

// Records what the model asked of the app's services.
class FakeServices final : public game::ModelServices {
public:
    std::optional<std::string> GetUID() const override { return uid; }
    void log(const std::string& cls, const nlohmann::json& fields, bool withScene = false) override {
        logged.log(cls, fields, withScene);
    }
    void print(const std::string& line) override { printed.push_back(line); }
    // The fields of the records of one class, oldest first.
    std::vector<nlohmann::json> logsOf(std::string_view cls) const {
        std::vector<nlohmann::json> out;
        for (const auto& r : logged.of(cls))
            out.push_back(r.fields);
        return out;
    }
    bool isTutorialPositive(const std::string& step) const override {
        return step == "1stUpgradedTraining" && tutorialDone;
    }
    void setNotifications() override { ++notificationsSet; }
    double randomFraction() override { return fraction += 0.125; }

    std::optional<std::string> uid = std::string("tst_device");
    support::RecordingLog logged;
    std::vector<std::string> printed;
    bool tutorialDone = false;
    int notificationsSet = 0;
    double fraction = 0;
};

// A player's career as the condition tests read it; tests set its fields.
struct FakeTrophyPlayer final : game::TrophyPlayer {
    std::int64_t level() const override { return lvl; }
    std::optional<std::int64_t> rank() const override { return rnk; }
    std::int64_t dollar() const override { return money; }
    std::int64_t playSec() const override { return played; }
    std::int64_t daysInARow() const override { return streak; }
    const std::vector<nlohmann::json>& accessories() const override { return owned; }
    const nlohmann::json& winlose() const override { return battles; }
    std::int64_t friendsWithStats(std::int64_t stats) const override {
        return stats == 2 ? 3 : stats == 4 ? 1 : 0;
    }
    std::int64_t apprentices() const override { return apprenticeCount; }
    std::int64_t totalWorkingSec() const override { return workingSec; }
    std::int64_t maxAudience() const override { return 120; }
    std::int64_t businesses() const override { return 2; }
    std::int64_t boughtAccessories() const override { return 6; }

    std::int64_t lvl = 5;
    std::optional<std::int64_t> rnk;
    std::int64_t money = 1000;
    std::int64_t played = 7199;
    std::int64_t streak = 5;
    std::int64_t apprenticeCount = 4;
    std::int64_t workingSec = 7300;
    std::vector<nlohmann::json> owned = {{{"rarity", "srare+"}}, {{"rarity", "rare"}}, {{"id", "plain"}}};
    nlohmann::json battles = {{"SF", {{"win", 3}, {"lose", 2}}}, {"TN", {{"win", 1}}}};
};

// One model environment on a virtual clock, with the app-wide events it raised.
struct ModelFixture {
    ModelFixture() {
        for (const char* name : {"addNotification", "TrainingFinished"})
            subscriptions.push_back(events.subscribe(
                name, [this, name](const nlohmann::json& p) { raised.emplace_back(name, p); }));
    }
    // Runs the timers due after ms of app time.
    void advanceMs(double ms) {
        frames.advanceMs(ms);
        timers.update();
    }
    std::vector<nlohmann::json> raisedOf(std::string_view name) const {
        std::vector<nlohmann::json> out;
        for (const auto& [n, p] : raised)
            if (n == name) out.push_back(p);
        return out;
    }

    nlohmann::json gameValues = {{"TrainingReduceStart", 172800},   {"TrainingMinimumTerm", 172800},
                                 {"eve_durationMin_multiplier", 1}, {"HospitalizedDuration", 300},
                                 {"StaminaRegenerationSec", 240},   {"BattlePointRegenerationSec", 120}};
    MemoryStorage storage;
    ManualClock clock;
    platform::VirtualClock frames;
    platform::Timers timers{frames};
    platform::EventBus events;
    FakeServices services;
    game::ModelEnv env{gameValues, storage, clock, events, timers, services};
    std::vector<std::pair<std::string, nlohmann::json>> raised;
    std::vector<platform::Subscription> subscriptions;
};

// A data table of the repository, by its path under data/ without ".json".
nlohmann::json dataTable(std::string_view module);
// A file of the content set the content service delivers, by its path under content/ without ".json".
nlohmann::json contentTable(std::string_view module);

// The member names of a JSON object.
std::set<std::string> keysOf(const nlohmann::json& map);
// A condition clause {operator, operand [a, b]}, and a condition list of that clause alone.
nlohmann::json clause(const nlohmann::json& a, const char* op, const nlohmann::json& b);
nlohmann::json one(const nlohmann::json& clause);

} // namespace gametest
