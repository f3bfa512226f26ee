/*
 * Shows queued notices one at a time in a cycle of callbacks. addNotification filters a notice and
 * appends it; the poll, timer, takes the front one, stops itself and slides the bar down; slideOut
 * and finishEntry follow as completion callbacks, and finishEntry drops the notice and starts the
 * poll again. show(false) breaks the cycle at whatever point it is, but leaves the queue alone.
 */
#include "pane/notification.h"

#include "lib/buttonwithtext.h"
#include "lib/gameglobal.h"
#include "lib/markuptext.h"
#include "lib/ui.h"

namespace pane {

using platform::ReferencePoint;

namespace {

constexpr const char* kPlate = "data/ui/UI_template/top_grey_bar.png";
constexpr double kTextLeft = 100;

std::string textOf(const nlohmann::json& event, const char* key) {
    const auto it = event.find(key);
    return it != event.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

std::shared_ptr<Notification> Notification::New(lib::GameGlobal& gg, NotificationRules rules) {
    // build needs a shared pointer that already owns the banner, since weak_from_this yields
    // nothing inside the constructor.
    auto banner = std::make_shared<Notification>(gg, std::move(rules));
    banner->build();
    return banner;
}

Notification::Notification(lib::GameGlobal& gg, NotificationRules rules)
    : gg_(gg), rules_(std::move(rules)) {}

Notification::~Notification() {
    if (group) group->removeSelf();
}

void Notification::build() {
    auto& d = gg_.engine.display();
    top_ = d.screenOriginY();
    group = d.newGroup();
    plate = d.newImage(group.get(), kPlate);
    if (plate) {
        plateHeight_ = plate->height();
        plate->setSize(d.actualContentWidth(), plateHeight_);
        plate->setPosition(d.contentCenterX(), 0);
    }
    group->addTouchListener([](const platform::TouchEvent&) { return true; });
    // The group's y is the bar's centre: with the top at 0 and a bar 80 high it moves between -40,
    // out of sight, and 40.
    group->setY(hiddenY());
    std::weak_ptr<Notification> weak = weak_from_this();
    listener_ = gg_.engine.events().subscribe("addNotification", [weak](const nlohmann::json& e) {
        if (auto self = weak.lock()) self->addNotification(e);
    });
    startPoll();
}

void Notification::startPoll() {
    std::weak_ptr<Notification> weak = weak_from_this();
    timerHandler = gg_.engine.timers().performWithDelay(
        kPollMs,
        [weak] {
            if (auto self = weak.lock()) self->timer();
        },
        0);
}

void Notification::show(bool visible) {
    if (visible) {
        if (group->isVisible()) return;
        group->setVisible(true);
        startPoll();
        return;
    }
    group->setVisible(false);
    timerHandler.cancel();
    transitionHandler.cancel();
    // Cancelling drops the callback that would have reset the state, so it is reset here. A notice
    // cut short is still at the front of the queue and is shown from the start after the next
    // show(true).
    state = "wait";
    clearEntry();
    group->setY(hiddenY());
}

void Notification::addNotification(const nlohmann::json& event) {
    if (rules_.notificationsOn && !rules_.notificationsOn()) return;
    const std::string message = textOf(event, "message");
    // Compared with the last one in the queue alone: A, A queues one notice, but A, B, A three. A
    // notice on screen still counts, as it has not left the queue.
    if (!notificationQueue.empty() && notificationQueue.back().message == message) return;
    if (message == "ReachedMAXStat") {
        // Only while the value can still be raised, at the player's level.
        const auto unlock =
            rules_.nextLimitBreakLevel ? rules_.nextLimitBreakLevel(textOf(event, "skill")) : std::nullopt;
        const std::int64_t level = rules_.playerLevel ? rules_.playerLevel() : 0;
        // An unlock level of 20 drops the notice at level 19 and queues it at 20; without a known
        // step it is dropped as well.
        if (!unlock || level < *unlock) return;
    }
    notificationQueue.push_back({textOf(event, "icon"), message});
}

void Notification::clearEntry() {
    if (icon) std::exchange(icon, nullptr)->removeSelf();
    if (dispText) std::exchange(dispText, nullptr)->removeSelf();
}

void Notification::timer() {
    if (state != "wait" || notificationQueue.empty()) return;
    // finishEntry takes away the text but leaves the icon, so the last notice's icon goes here.
    clearEntry();
    auto& d = gg_.engine.display();
    const double left = d.screenOriginX();
    const Entry& entry = notificationQueue.front();
    if (entry.icon == "Training") {
        auto tile = lib::ButtonWithText::New(gg_, "data/ui/training.png", gg_.Localizer.localize("TRAINING"),
                                             100, 84.375, 13.5, 1);
        icon = tile->group;
        group->insert(icon);
        icon->setPosition(left + 50, 0);
    } else {
        icon = d.newGroup(group.get());
        if (auto help = d.newImage(icon.get(), "data/ui/help.png"))
            lib::placeBox(*help, ReferencePoint::CenterLeft, left, 0);
    }
    if (auto text = lib::MarkupText::New(gg_, gg_.Localizer.localize(entry.message),
                                         {.width = d.actualContentWidth() - kTextLeft, .fontSize = 30})) {
        dispText = text->group;
        group->insert(dispText);
        lib::placeBox(*dispText, ReferencePoint::CenterLeft, left + kTextLeft, -5);
    }
    state = "show";
    group->toFront();
    // The poll rests while a notice is up; finishEntry starts it again, so the pause before the
    // next notice runs from the end of the slide-out.
    timerHandler.cancel();
    std::weak_ptr<Notification> weak = weak_from_this();
    transitionHandler =
        gg_.engine.tweens().to(group, {.y = shownY()}, {.time = kSlideMs, .onComplete = [weak] {
                                                            if (auto self = weak.lock()) self->slideOut();
                                                        }});
}

void Notification::slideOut() {
    std::weak_ptr<Notification> weak = weak_from_this();
    transitionHandler = gg_.engine.tweens().to(group, {.y = hiddenY()},
                                               {.time = kSlideMs, .delay = kHoldMs, .onComplete = [weak] {
                                                    if (auto self = weak.lock()) self->finishEntry();
                                                }});
}

void Notification::finishEntry() {
    if (!notificationQueue.empty()) notificationQueue.pop_front();
    state = "wait";
    if (dispText) std::exchange(dispText, nullptr)->removeSelf();
    // A hidden banner must not poll; the next show(true) starts the poll instead.
    if (group->isVisible()) startPoll();
}

} // namespace pane
