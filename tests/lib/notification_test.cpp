#include "game/jsonfields.h"
#include "lib/gameglobal.h"
#include "support/harness.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

using Schedule = std::vector<std::pair<std::string, double>>; // alert text key, seconds

struct NotificationFixture {
    support::Harness h;
    // Members initialise in declaration order: gg needs h, and model is a reference into gg, so
    // these three can't be reordered.
    lib::GameGlobal gg{h.platform(), h.settings()};
    lib::NotificationFacadeStandIn& model = gg.notificationModel;
    // Server times in these tests are seconds from the device's now.
    std::int64_t now = h.clock().wallTimeMs() / 1000;

    NotificationFixture() { gg.GameSettings.emplace(gg.json, gg.Localizer); }
    // The end is an absolute server time but the duration is in minutes. The id is json because
    // the cases use both numbers and strings.
    json championship(json id, std::int64_t endsIn, int durationMinutes) {
        return {{"id", id}, {"expire", now + endsIn}, {"duration", durationMinutes}};
    }
    Schedule scheduled() {
        Schedule out;
        for (const auto& n : h.notifications().scheduled())
            out.emplace_back(n.alert, n.delaySeconds);
        return out;
    }
    // The alerts are the texts of the keys in the current language.
    Schedule texts(Schedule byKey) {
        // The binding refers into the by-value parameter, so each key is overwritten with its text
        // in place and the caller's list keeps its keys.
        for (auto& [key, seconds] : byKey)
            key = gg.Localizer.localize(key);
        return byKey;
    }
};

// Seconds from the harness's start to the latest time a server value is taken to mean.
constexpr double kFarOff = static_cast<double>(game::jsonfields::kTimeLimitSeconds -
                                               platform::VirtualClock::kDefaultWallStartMs / 1000);

struct Case {
    const char* name;
    std::function<void(NotificationFixture&)> state;
    Schedule expected; // by key
};

TEST(Notification, ScheduleFromTheModelsState) {
    const Case cases[] = {
        {"nothing to remind of", [](auto&) {}, {}},
        {"meters that fill, a running training and values about to fall",
         [](NotificationFixture& f) {
             // Meters and training give their delay directly, so 1200 seconds to full means a
             // reminder in 1200 seconds.
             f.model.stamina = {{"secToFull", 1200}};
             f.model.battlePoint = {{"secToFull", 300}};
             f.model.physicalData = {{"trainingState", "active"}, {"secToFinish", 5400}};
             // The reminder comes six hours before the fall: 25200 - 21600 = 3600.
             f.model.losing = {{"lose", true}, {"startLosingIn", 21600 + 3600}};
         },
         {{"Notification_Energy", 1200},
          {"Notification_Battle_Points", 300},
          {"Notification_Training_finished", 5400},
          {"Notification_Status_down", 3600}}},
        {"a full energy meter leaves the battle points alone",
         [](NotificationFixture& f) {
             f.model.battlePoint = {{"secToFull", 60}};
         },
         {{"Notification_Battle_Points", 60}}},
        {"a resting or passive training, and values falling within six hours",
         [](NotificationFixture& f) {
             f.model.physicalData = {{"trainingState", "rest"}, {"secToFinish", 600}};
             // Exactly six hours leaves a delay of 0, which schedules nothing.
             f.model.losing = {{"lose", true}, {"startLosingIn", 21600}};
         },
         {}},
        {"values that will not fall",
         [](NotificationFixture& f) {
             f.model.losing = {{"lose", false}, {"startLosingIn", 90000}};
         },
         {}},
        {"a joined championship ending in 30 minutes, two hours long",
         [](NotificationFixture& f) {
             // Only id 7 is joined, so 8 adds nothing. Half of 120 minutes is 3600 seconds before
             // the end, already past with 1800 left, so there is no half-time reminder; the
             // one-hour and one-day marks are past too.
             f.model.championships = json::array({f.championship(7, 1800, 120), f.championship(8, 1800, 40)});
             f.model.joined = {7};
         },
         {{"Notification_Campionship_finished", 1800}, {"Notification_Campionship_15min", 900}}},
        {"a joined championship ending in 30 minutes, 40 minutes long",
         [](NotificationFixture& f) {
             // Half of 40 minutes is 1200 seconds, so the half-time reminder falls at 1800 - 1200
             // = 600.
             f.model.championships = json::array({f.championship("c1", 1800, 40)});
             f.model.joined = {"c1"};
         },
         {{"Notification_Campionship_finished", 1800},
          {"Notification_Campionship_15min", 900},
          {"Notification_Campionship_half", 600}}},
        {"a joined championship two days from its end",
         [](NotificationFixture& f) {
             // 5760 minutes are four days, so half-time is exactly now: 172800 - 172800 = 0, and
             // no half reminder is expected.
             f.model.championships = json::array({f.championship(3, 172800, 5760)});
             f.model.joined = {3};
         },
         {{"Notification_Campionship_finished", 172800},
          {"Notification_Campionship_15min", 171900},
          {"Notification_Campionship_1h", 169200},
          {"Notification_Campionship_today", 86400}}},
        {"a championship ending beyond any real time is taken to end at the last one",
         [](NotificationFixture& f) {
             // 1e30 doesn't fit a 64-bit integer, so the value has to be limited before it is used
             // as a time. The one-minute duration puts half-time 30 seconds before the end.
             f.model.championships = json::array({{{"id", 4}, {"expire", 1e30}, {"duration", 1}}});
             f.model.joined = {4};
         },
         {{"Notification_Campionship_finished", kFarOff},
          {"Notification_Campionship_15min", kFarOff - 900},
          {"Notification_Campionship_1h", kFarOff - 3600},
          {"Notification_Campionship_today", kFarOff - 86400},
          {"Notification_Campionship_half", kFarOff - 30}}},
        {"a failed championship list leaves the model's reminders",
         [](NotificationFixture& f) {
             f.model.stamina = {{"secToFull", 10}};
             // No value stands for a failed request, unlike an empty array, which would be a valid
             // answer.
             f.model.championships = std::nullopt;
         },
         {{"Notification_Energy", 10}}},
        {"switched off",
         [](NotificationFixture& f) {
             f.model.stamina = {{"secToFull", 10}};
             f.model.championships = json::array({f.championship(1, 1800, 120)});
             f.model.joined = {1};
             f.gg.GameSettings->Set("notifications", 2);
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationFixture f;
        // Pending before the call and in no expected list, so each case also proves that
        // setNotifications clears older reminders, even when it schedules none.
        f.h.notifications().schedule(99, "left over from before");
        c.state(f);
        f.gg.localNotifications.setNotifications();
        EXPECT_EQ(f.scheduled(), f.texts(c.expected));
    }
}

TEST(Notification, AChampionshipListArrivingLateCountsOnlyForTheNewestCallWhileAllowed) {
    NotificationFixture f;
    // From here each setNotifications call leaves its list request open until answerChampionships
    // is called, which answers the oldest open request first.
    f.model.holdChampionshipLists = true;
    const json list = json::array({f.championship(1, 1800, 120)});
    f.model.joined = {1};
    const Schedule reminders = {{"Notification_Campionship_finished", 1800},
                                {"Notification_Campionship_15min", 900}};

    f.gg.localNotifications.setNotifications();
    f.gg.localNotifications.setNotifications();
    f.model.answerChampionships(list); // the first call's answer, after the second call
    EXPECT_TRUE(f.scheduled().empty());
    // The second call's answer counts, and the reminders appear once, not doubled by the earlier
    // answer.
    f.model.answerChampionships(list);
    EXPECT_EQ(f.scheduled(), f.texts(reminders));

    f.gg.localNotifications.setNotifications();
    // The setting changes between request and answer, so it must be looked at again when the list
    // arrives. The reminders from the previous round must be gone too.
    f.gg.GameSettings->Set("notifications", 2);
    f.model.answerChampionships(list);
    EXPECT_TRUE(f.scheduled().empty()) << "switched off while the list was asked for";
}

} // namespace
