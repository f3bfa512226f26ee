#pragma once

#include "game/gamesettings.h"
#include "lib/localizer.h"
#include "platform/notifications.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

// What the reminders read of the model, through its facade. The model's facade implements it.
class NotificationFacade {
public:
    using ChampionshipListHandler = std::function<void(const std::optional<nlohmann::json>& list)>;

    virtual ~NotificationFacade() = default;
    // The read copy of "stamina" and "battlePoint" (with `secToFull`) and of "physicalData" (with
    // `trainingState` and `secToFinish`).
    virtual nlohmann::json Player_GetPlayerStats(std::string_view name) = 0;
    // {`lose`, `startLosingIn`}: whether the trained physical values will fall, and in how many seconds.
    virtual nlohmann::json Player_startLosingTrainingParametersIn() = 0;
    // Answers the championship records ({`id`, `expire`, `duration`}), or none, now or later.
    virtual void Player_Championship_GetList(ChampionshipListHandler handler) = 0;
    // "joined" for a championship the player has joined.
    virtual std::optional<std::string> Player_GetChampionshipStats(const nlohmann::json& id) = 0;
};

// A model with nothing to remind of (full meters, no training, no championships), until the model's facade
// is plugged in; tests set its answers. Championship lists are answered at once, or held until
// answerChampionships when holdChampionshipLists is set.
class NotificationFacadeStandIn final : public NotificationFacade {
public:
    nlohmann::json stamina = {{"secToFull", 0}};
    nlohmann::json battlePoint = {{"secToFull", 0}};
    nlohmann::json physicalData = {{"trainingState", nullptr}, {"secToFinish", 0}};
    nlohmann::json losing = {{"lose", false}, {"startLosingIn", 0}};
    std::optional<nlohmann::json> championships = nlohmann::json::array();
    std::vector<nlohmann::json> joined; // ids
    bool holdChampionshipLists = false;

    nlohmann::json Player_GetPlayerStats(std::string_view name) override;
    nlohmann::json Player_startLosingTrainingParametersIn() override { return losing; }
    void Player_Championship_GetList(ChampionshipListHandler handler) override;
    std::optional<std::string> Player_GetChampionshipStats(const nlohmann::json& id) override;

    std::size_t heldLists() const { return held_.size(); }
    // Answers the oldest held request.
    void answerChampionships(const std::optional<nlohmann::json>& list);

private:
    std::vector<ChampionshipListHandler> held_;
};

// The local notifications: every call throws the scheduled reminders away and schedules them again from the
// model's state, when the user's setting allows them.
class Notification {
public:
    // Seconds from the server-adjusted now to a server time.
    using TimeDiff = std::function<std::int64_t(std::int64_t serverTime)>;

    // The tuning table is the live one, read at every call.
    Notification(platform::Notifications& notifications, Localizer& localizer,
                 const std::optional<game::GameSettings>& settings, const nlohmann::json& gameValues,
                 NotificationFacade& model, TimeDiff diff);

    void setNotifications();

    // The model's facade and the server clock, once they exist.
    void setFacade(NotificationFacade& model) { model_ = &model; }
    void setTimeDiff(TimeDiff diff) { diff_ = std::move(diff); }

private:
    bool allowed() const;
    void schedule(double seconds, const char* key);
    void scheduleChampionships(const nlohmann::json& list);

    platform::Notifications& notifications_;
    Localizer& localizer_;
    const std::optional<game::GameSettings>& settings_;
    const nlohmann::json& gameValues_;
    NotificationFacade* model_;
    TimeDiff diff_;
    // Counts the calls; a championship list is used only by the call that asked for it while it is the
    // newest. Shared so an answer arriving after this service is gone finds it expired.
    std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};

} // namespace lib
