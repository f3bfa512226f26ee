#pragma once

#include "game/gtimer.h"
#include "game/uid.h"
#include "lib/jsonExtension.h"
#include "platform/eventbus.h"
#include "platform/timers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// The signed files of the documents directory, by the name the caller gives.
class Storage {
public:
    // Whether the file reached the disk.
    using Written = std::function<void(bool written)>;

    virtual ~Storage() = default;
    // Written before the call returns, after the writes queued before it. Nothing is written while writes
    // are held, and the save answers success.
    bool save(const std::string& name, const nlohmann::json& value) { return held_ || write(name, value); }
    // The save pass's writes: queued, the frame going on while they reach the disk in order, and told on a
    // later frame (or in flush) whether they did. A held write tells success at once.
    void saveLater(const std::string& name, const nlohmann::json& value, Written written = {}) {
        if (held_) {
            if (written) written(true);
            return;
        }
        queue(name, value, std::move(written));
    }
    // Returns once every queued write is done and told.
    virtual void flush() {}
    // The trade-show demo holds every write of the model, so that the player's files stay as they were.
    void holdWrites(bool held) { held_ = held; }
    bool writesHeld() const { return held_; }
    // None for a missing file or one that fails its check.
    virtual std::optional<nlohmann::json> load(const std::string& name) = 0;
    // Whether the file is there, readable or not.
    virtual bool exists(const std::string& name) = 0;
    // Moves a file that does not read out of the way under a new name, which it answers.
    virtual std::optional<std::string> setAside(const std::string& name) = 0;

protected:
    virtual bool write(const std::string& name, const nlohmann::json& value) = 0;
    // Writes at once unless the storage has a writer of its own.
    virtual void queue(const std::string& name, const nlohmann::json& value, Written written) {
        const bool ok = write(name, value);
        if (written) written(ok);
    }

private:
    bool held_ = false;
};

// The app's signed files (documents directory, save salt) as the model's storage.
class JsonFilesStorage final : public Storage {
public:
    explicit JsonFilesStorage(lib::JsonFiles& files) : files_(files) {}
    std::optional<nlohmann::json> load(const std::string& name) override { return files_.load(name); }
    bool exists(const std::string& name) override { return files_.hasFile(name); }
    std::optional<std::string> setAside(const std::string& name) override { return files_.setAside(name); }
    void flush() override { files_.flush(); }

private:
    bool write(const std::string& name, const nlohmann::json& value) override {
        return files_.save(name, value);
    }
    void queue(const std::string& name, const nlohmann::json& value, Written written) override {
        files_.saveLater(name, value, std::move(written));
    }
    lib::JsonFiles& files_;
};

// Whole seconds of the server-adjusted clock.
class ServerClock {
public:
    virtual ~ServerClock() = default;
    virtual std::int64_t GetCurrentTime() const = 0;
};

// The app's clock (the game server's time) as the model's clock.
class GTimerClock final : public ServerClock {
public:
    explicit GTimerClock(const GTimer& timer) : timer_(timer) {}
    std::int64_t GetCurrentTime() const override { return timer_.GetCurrentTime(); }

private:
    const GTimer& timer_;
};

// The app's other services, as the model's records reach them.
class ModelServices {
public:
    virtual ~ModelServices() = default;
    virtual std::optional<std::string> GetUID() const = 0;
    // One event-log record of the class, with typed field names ("varchar:etype"), and the current scene when
    // asked.
    virtual void log(const std::string& cls, const nlohmann::json& fields, bool withScene = false) = 0;
    // The device's description for the "info" log record.
    virtual nlohmann::json systemInfoForLogging() const { return nlohmann::json::object(); }
    // A console line; only simulator builds show them.
    virtual void print(const std::string& line) { (void)line; }
    virtual bool isTutorialPositive(const std::string& step) const = 0;
    // Throws away the scheduled local notifications and schedules them again from the model.
    virtual void setNotifications() = 0;
    // Uniform in [0, 1), from the app's one random generator.
    virtual double randomFraction() = 0;
};

// What the model's records are given by their owner. Everything here outlives the records; the tuning
// table is the live one, merged in place, so values are read from it at the moment they are used.
struct ModelEnv {
    const nlohmann::json& gameValues;
    Storage& storage;
    const ServerClock& clock;
    platform::EventBus& events;
    platform::Timers& timers;
    ModelServices& services;
};

// A file of the player that is written again a second after a failed write, until a write succeeds. The
// player record waits for its sub-files, so that it never holds a payment for an item whose file was lost.
class RetriedWrite {
public:
    // Queues the write; a failure asks for another write in a second, an unknown user id at once. False
    // while the user id is unknown, and when the storage told at once that the write failed.
    bool write(const ModelEnv& env, std::string_view prefix, const nlohmann::json& value);
    // The owner should write again now.
    bool due() const { return state_->due; }
    // The owner's data changed: it is due, and a retry waiting for a second is no longer needed.
    void markDue() {
        state_->retry.cancel();
        state_->due = true;
    }
    // The last write has not reached the disk yet.
    bool pending() const { return state_->due || state_->writing > 0 || state_->retry.active(); }

private:
    struct State {
        bool due = false;
        int writing = 0; // queued writes not yet told
        // Set while the storage is being handed the write, so that an answer given at once is seen.
        bool handing = false;
        bool failedAtOnce = false;
        platform::TimerHandle retry;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// prefix + user id + ".json"; none while the user id is unknown.
std::optional<std::string> userFileName(const ModelEnv& env, std::string_view prefix);
// False when nothing could be written, also for an unknown user id.
bool saveUserFile(const ModelEnv& env, std::string_view prefix, const nlohmann::json& value);
std::optional<nlohmann::json> loadUserFile(const ModelEnv& env, std::string_view prefix);

} // namespace game
