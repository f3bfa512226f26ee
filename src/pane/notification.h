#pragma once

#include "lib/hud.h"
#include "platform/display.h"
#include "platform/handle.h"
#include "platform/timers.h"
#include "platform/tweens.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lib {
class GameGlobal;
}

namespace pane {

// What the banner asks before it queues a notice.
struct NotificationRules {
    // The user setting "notifications" reads 1 (on).
    std::function<bool()> notificationsOn;
    // The unlock level of the next limit-break step of a physical value; none when no step is left.
    std::function<std::optional<std::int64_t>(const std::string& value)> nextLimitBreakLevel;
    std::function<std::int64_t()> playerLevel;
};

// The grey bar that slides down over the header with one short notice of the model ("addNotification")
// at a time: 500 ms down, 3 s held, 500 ms up, the next one a second later. The notices wait in one queue
// for the whole run, whether the banner is shown or not; a notice leaves it only once its slide-out ends.
class Notification final : public lib::NotificationBanner, public std::enable_shared_from_this<Notification> {
public:
    static constexpr double kSlideMs = 500;
    static constexpr double kHoldMs = 3000;
    static constexpr double kPollMs = 1000;

    struct Entry {
        std::string icon; // "Training": the training tile; anything else the help picture
        std::string message;
    };

    // Hidden above the screen, listening and polling.
    static std::shared_ptr<Notification> New(lib::GameGlobal& gg, NotificationRules rules);
    Notification(lib::GameGlobal& gg, NotificationRules rules);
    ~Notification() override;

    std::shared_ptr<platform::Group> group;
    std::string state = "wait"; // or "show"
    std::shared_ptr<platform::Image> plate;
    std::shared_ptr<platform::Group> icon;
    std::shared_ptr<platform::Group> dispText;
    platform::TimerHandle timerHandler;
    platform::TweenHandle transitionHandler;
    std::deque<Entry> notificationQueue;

    void show(bool visible) override;
    void addNotification(const nlohmann::json& event);
    // One step of the poll: puts the first waiting notice on screen.
    void timer();

    double shownY() const { return top_ + plateHeight_ / 2; }
    double hiddenY() const { return top_ - plateHeight_ / 2; }

private:
    void build();
    void startPoll();
    void clearEntry();
    void slideOut();
    void finishEntry();

    lib::GameGlobal& gg_;
    NotificationRules rules_;
    double top_ = 0;
    double plateHeight_ = 0;
    platform::Subscription listener_;
};

} // namespace pane
