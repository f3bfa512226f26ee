#include "lib/notification.h"

#include "game/jsonfields.h"

#include <algorithm>

namespace lib {

namespace {

// Falls back to 0, so a meter or training without its seconds fails the test for a delay above 0
// and schedules nothing.
double number(const nlohmann::json& record, const char* key) {
    return game::jsonfields::numberOr(record, key, 0);
}

// Seconds before the end of a championship at which each milestone fires; half-time depends on its length.
struct Milestone {
    const char* key;
    double beforeEnd;
};

} // namespace

// ---- NotificationFacadeStandIn ----

nlohmann::json NotificationFacadeStandIn::Player_GetPlayerStats(std::string_view name) {
    if (name == "stamina") return stamina;
    if (name == "battlePoint") return battlePoint;
    if (name == "physicalData") return physicalData;
    return nullptr;
}

void NotificationFacadeStandIn::Player_Championship_GetList(ChampionshipListHandler handler) {
    if (holdChampionshipLists) {
        held_.push_back(std::move(handler));
        return;
    }
    handler(championships);
}

std::optional<std::string> NotificationFacadeStandIn::Player_GetChampionshipStats(const nlohmann::json& id) {
    if (std::find(joined.begin(), joined.end(), id) != joined.end()) return "joined";
    return std::nullopt;
}

void NotificationFacadeStandIn::answerChampionships(const std::optional<nlohmann::json>& list) {
    if (held_.empty()) return;
    // The handler leaves the queue before it runs, so one that asks for the list again can append
    // to held_ without disturbing this call.
    auto handler = std::move(held_.front());
    held_.erase(held_.begin());
    handler(list);
}

// ---- Notification ----

Notification::Notification(platform::Notifications& notifications, Localizer& localizer,
                           const std::optional<game::GameSettings>& settings,
                           const nlohmann::json& gameValues, NotificationFacade& model, TimeDiff diff)
    : notifications_(notifications), localizer_(localizer), settings_(settings), gameValues_(gameValues),
      model_(&model), diff_(std::move(diff)) {}

bool Notification::allowed() const {
    // 1 is on, and also what a setting never stored reads.
    return !settings_ || settings_->Get("notifications") == 1;
}

void Notification::schedule(double seconds, const char* key) {
    notifications_.schedule(seconds, localizer_.localize(key));
}

void Notification::setNotifications() {
    notifications_.cancelAll();
    // Raised before the setting is checked, so that even a call that schedules nothing makes
    // earlier pending list answers stale.
    const std::uint64_t generation = ++*generation_;
    if (!allowed()) return;

    for (const char* meter : {"stamina", "battlePoint"}) {
        const double secToFull = number(model_->Player_GetPlayerStats(meter), "secToFull");
        if (secToFull > 0)
            schedule(secToFull, meter == std::string_view("stamina") ? "Notification_Energy"
                                                                     : "Notification_Battle_Points");
    }
    const nlohmann::json training = model_->Player_GetPlayerStats("physicalData");
    const double secToFinish = number(training, "secToFinish");
    // The object test comes first because value() throws on json that is not an object.
    if (training.is_object() && training.value("trainingState", nlohmann::json()) == "active" &&
        secToFinish > 0)
        schedule(secToFinish, "Notification_Training_finished");
    const nlohmann::json losing = model_->Player_startLosingTrainingParametersIn();
    if (game::jsonfields::flag(losing, "lose") == true) {
        // The reminder comes ahead of the loss: with startLosingIn 7200 and a timing of 1800 it
        // fires in 5400 seconds, with a timing of 7200 or more not at all.
        const double in = number(losing, "startLosingIn") - number(gameValues_, "TrainingNotificationTiming");
        if (in > 0) schedule(in, "Notification_Status_down");
    }

    std::weak_ptr<std::uint64_t> current = generation_;
    model_->Player_Championship_GetList(
        [this, current, generation](const std::optional<nlohmann::json>& list) {
            // Tested before anything else, since allowed() and the scheduling go through this,
            // which is valid only while the service lives.
            const auto alive = current.lock();
            // A newer call, or the setting switched off, has made this answer stale.
            if (!alive || *alive != generation || !allowed() || !list) return;
            scheduleChampionships(*list);
        });
}

void Notification::scheduleChampionships(const nlohmann::json& list) {
    if (!list.is_array()) return;
    for (const auto& championship : list) {
        if (!championship.is_object() || !championship.contains("id")) continue;
        if (model_->Player_GetChampionshipStats(championship["id"]) != "joined") continue;
        const auto expire = game::jsonfields::timeSeconds(championship, "expire").value_or(0);
        const auto d = static_cast<double>(diff_(expire));
        const Milestone milestones[] = {
            {"Notification_Campionship_finished", 0},
            {"Notification_Campionship_15min", 900},
            {"Notification_Campionship_1h", 3600},
            {"Notification_Campionship_today", 86400},
            {"Notification_Campionship_half", 60 * number(championship, "duration") / 2}};
        // Milestones already passed are left out. With d at 4000 and a duration of 60 minutes, the
        // end fires in 4000 seconds, 15min in 3100, 1h in 400 and half-time, 1800 before the end,
        // in 2200; today needs d above 86400.
        for (const auto& m : milestones)
            if (d > m.beforeEnd) schedule(d - m.beforeEnd, m.key);
    }
}

} // namespace lib
