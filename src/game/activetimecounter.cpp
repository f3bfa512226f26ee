#include "game/activetimecounter.h"

#include "game/jsonfields.h"

namespace game {

ActiveTimeCounter::ActiveTimeCounter(lib::JsonFiles& files, const GTimer& clock, std::string uid)
    : files_(files), clock_(clock), file_(fileName(uid)) {}

void ActiveTimeCounter::load() {
    const auto stored = files_.load(file_).value_or(nlohmann::json::object());
    total_ = jsonfields::integer(stored, "cumulativeTime").value_or(0);
    endTime_ = jsonfields::integer(stored, "endTime");
}

void ActiveTimeCounter::save() {
    nlohmann::json value = {{"cumulativeTime", total_.value_or(0)}};
    if (endTime_) value["endTime"] = *endTime_;
    files_.saveLater(file_, value);
}

void ActiveTimeCounter::Start() {
    if (!total_) load();
    // A second start (a start-up retry, a resume without a suspend) must not drop the time already counted.
    if (!periodStart_) periodStart_ = clock_.GetCurrentTime();
    stopped_ = false;
}

void ActiveTimeCounter::Stop() {
    // Loading here too keeps a stop before the first start from replacing the stored total with 0.
    if (!total_) load();
    const std::int64_t now = clock_.GetCurrentTime();
    if (!periodStart_) {
        // A second stop (an exit while suspended) keeps the time the app went to the background.
        if (!stopped_) endTime_ = now;
        return;
    }
    endTime_ = now;
    stopped_ = true;
    const std::int64_t length = now - *periodStart_;
    periodStart_.reset();
    if (length <= 0) return;
    *total_ += length;
    save();
}

std::int64_t ActiveTimeCounter::Get() {
    if (!total_) load();
    if (!periodStart_) return *total_;
    const std::int64_t length = clock_.GetCurrentTime() - *periodStart_;
    return *total_ + (length > 0 ? length : 0);
}

} // namespace game
