/*
 * Collects event records in a buffer, keeps them in a per-user file and sends them to the server
 * in batches. log filters, stamps and appends; timers started by the constructor run upload, which
 * sends copies from the front. Records leave the buffer only in acknowledge, after the answer
 * "ok", so a refused batch is sent again later. batchOnItsWay_ keeps a second batch from starting
 * before the first is answered.
 */
#include "game/eventlog.h"

#include "game/jsonfields.h"

#include <algorithm>

namespace game {

using nlohmann::json;

EventLog::EventLog(EventLogEnv env, std::string uid, std::int64_t buildNumber)
    : env_(env), file_(fileName(uid)), buildNumber_(buildNumber) {
    // Records left by an earlier run go in first and so are uploaded first.
    if (auto stored = env_.files.load(file_); stored && stored->is_array()) {
        for (auto& record : *stored)
            if (record.is_object()) buffer_.push_back(std::move(record));
    }
    firstUpload_ = env_.platform.timers().performWithDelay(kFirstUploadMs, [this] {
        upload();
        uploads_ = env_.platform.timers().performWithDelay(
            kUploadIntervalMs, [this] { upload(); }, 0);
    });
}

EventLog::~EventLog() = default;

// With loggingLevel 2, loggingLevelDefault 3 and loggingClasses {"login": 1}, "login" passes and a
// class not listed is dropped; without loggingLevel every class passes.
bool EventLog::passesGate(std::string_view className) const {
    const json& values = env_.gameValues;
    std::optional<double> level;
    if (auto classes = values.find("loggingClasses"); classes != values.end())
        level = jsonfields::number(*classes, className);
    if (!level) level = jsonfields::number(values, "loggingLevelDefault").value_or(0);
    const auto highest = jsonfields::number(values, "loggingLevel");
    return !highest || *level <= *highest;
}

// The stamps are set after the caller's fields are copied, so they replace fields of the same
// name.
json EventLog::stamp(std::string_view className, const json& fields, bool withScene) {
    json record = fields.is_object() ? fields : json::object();
    const std::int64_t now = env_.clock.GetCurrentTime();
    const std::int64_t firstPlay = firstPlayTime_ ? firstPlayTime_().value_or(now) : now;
    record["_time"] = now;
    record["_isotime"] = env_.clock.GetISO8601WithOffset(now);
    record["_ptime"] = now - firstPlay;
    // The remainder is taken by 255, so the 256th record of one second repeats the id of the first.
    record["_pid"] = now * 256 + counter_ % 255;
    record["event"] = "tarvo:" + std::string(className);
    if (withScene) record["varchar:scene"] = env_.platform.scenes().currentSceneName();
    record["int:catime"] = env_.activeTime.Get();
    record["int:bld_ver"] = buildNumber_;
    ++counter_;
    return record;
}

void EventLog::log(std::string_view className, const json& fields, bool withScene) {
    if (!passesGate(className)) return;
    buffer_.push_back(stamp(className, fields, withScene));
    // The write comes with unsaved record kUnsavedBeforeWrite + 1; flush stores a shorter tail.
    if (++unsaved_ > kUnsavedBeforeWrite) save();
}

void EventLog::flush() {
    if (unsaved_ > 0) save();
}

void EventLog::save() {
    unsaved_ = 0;
    env_.files.saveLater(file_, json(buffer_));
}

void EventLog::upload() {
    if (buffer_.empty() || batchOnItsWay_) return;
    const std::size_t n = std::min(kBatchSize, buffer_.size());
    json batch = json::array();
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < n; ++i) {
        batch.push_back(buffer_[i]);
        ids.push_back(jsonfields::integer(buffer_[i], "_pid").value_or(-1));
    }
    // Set before send, so an answer arriving during the call still clears it.
    batchOnItsWay_ = true;
    env_.server.send(
        "anPushLog", json{{"logs", std::move(batch)}},
        lifetime_.guard([this, ids](const lib::GameServer::Result& result, const platform::HttpResponse&) {
            batchOnItsWay_ = false;
            if (result == json("ok")) acknowledge(ids);
        }));
}

// Removal goes by id, so records logged while the batch was on its way stay.
void EventLog::acknowledge(const std::vector<std::int64_t>& ids) {
    // Each id sent removes one record, the first match from the front, so a newer record that
    // shares the id stays.
    for (std::int64_t id : ids) {
        auto it = std::find_if(buffer_.begin(), buffer_.end(),
                               [id](const json& r) { return jsonfields::integer(r, "_pid") == id; });
        if (it != buffer_.end()) buffer_.erase(it);
    }
    save();
}

} // namespace game
