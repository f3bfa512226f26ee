/*
 * Drives the notification banner with dispatched "addNotification" events and a clock the tests
 * advance themselves, then checks its queue, state and height. An event first enters the queue or
 * is dropped; as time passes the front notice slides in, is held, slides out and leaves the queue.
 * The callbacks given to the banner read fixture members at each call, so a test changes the rules
 * by assigning to those members before it sends an event.
 */
#include "hudfixture.h"
#include "pane/notification.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// The switches come before the banner because its callbacks read them through this: they are
// initialized before the banner is built and outlive it on destruction.
struct BannerTest : hudtest::HudTest {
    bool on = true;
    std::optional<std::int64_t> nextBreak = 10;
    std::int64_t level = 12;
    std::shared_ptr<pane::Notification> banner =
        pane::Notification::New(gg, {.notificationsOn = [this] { return on; },
                                     .nextLimitBreakLevel = [this](const std::string&) { return nextBreak; },
                                     .playerLevel = [this] { return level; }});

    void notify(const std::string& message, const std::string& skill = "Stamina") {
        h.platform().events().dispatch("addNotification",
                                       {{"icon", "Training"}, {"message", message}, {"skill", skill}});
    }
    std::vector<std::string> queued() const {
        std::vector<std::string> out;
        for (const auto& e : banner->notificationQueue)
            out.push_back(e.message);
        return out;
    }
    bool shows(const std::string& message) {
        return banner->dispText && banner->state == "show" &&
               hudtest::wordsIn(*banner->dispText) == hudtest::withoutBlanks(gg.Localizer.localize(message));
    }
};

// Queued within a second, down in 500 ms, held 3 s, up in 500 ms; the next one starts a second later.
TEST_F(BannerTest, OneNoticeAtATimeInItsCycle) {
    notify("ReachedMAXStat");
    notify("TrainingFinished");
    ASSERT_EQ(queued(), (std::vector<std::string>{"ReachedMAXStat", "TrainingFinished"}));
    const double start = h.clock().nowMs();
    at(start, 1000);
    ASSERT_TRUE(shows("ReachedMAXStat"));
    // Later offsets count from here, where the slide has just begun. The slide ends near 500, the
    // hold near 3500 and the way up near 4000, so 510, 3490 and 4040 each sit just beside one of
    // those edges.
    const double shownAt = h.clock().nowMs();
    EXPECT_LT(banner->group->y(), banner->shownY());
    at(shownAt, 510);
    EXPECT_EQ(banner->group->y(), banner->shownY());
    at(shownAt, 3490);
    EXPECT_EQ(banner->group->y(), banner->shownY()) << "held";
    at(shownAt, 4040);
    EXPECT_EQ(banner->group->y(), banner->hiddenY());
    EXPECT_EQ(banner->state, "wait");
    EXPECT_EQ(queued(), std::vector<std::string>{"TrainingFinished"});
    at(shownAt, 5080);
    EXPECT_TRUE(shows("TrainingFinished"));
    // The second notice starts about 5000 and needs 4000 for its cycle, so by 9200 it has left the
    // queue too.
    at(shownAt, 9200);
    EXPECT_TRUE(queued().empty());
}

TEST_F(BannerTest, DropRules) {
    struct Case {
        const char* what;
        bool on;
        std::optional<std::int64_t> nextBreak;
        std::vector<std::string> events;
        std::vector<std::string> queued;
    };
    const std::vector<Case> cases{
        {"switched off", false, 10, {"TrainingFinished"}, {}},
        {"twice in a row", true, 10, {"ReachedMAXStat", "ReachedMAXStat"}, {"ReachedMAXStat"}},
        {"not in a row",
         true,
         10,
         {"ReachedMAXStat", "TrainingFinished", "ReachedMAXStat"},
         {"ReachedMAXStat", "TrainingFinished", "ReachedMAXStat"}},
        {"no further break",
         true,
         std::nullopt,
         {"ReachedMAXStat", "TrainingFinished"},
         {"TrainingFinished"}},
        {"a break above the level", true, 13, {"ReachedMAXStat"}, {}},
        {"a break at the level", true, 12, {"ReachedMAXStat"}, {"ReachedMAXStat"}},
    };
    for (const auto& c : cases) {
        // Without this, the last entry of one case would count as the predecessor of the next
        // case's first event and could make it a repeat. The clock stands still throughout the
        // loop, so no notice is shown and removed in between.
        banner->notificationQueue.clear();
        on = c.on;
        nextBreak = c.nextBreak;
        for (const auto& e : c.events)
            notify(e);
        EXPECT_EQ(queued(), c.queued) << c.what;
    }
}

// Hidden during the hold, the notice stays first and slides in again from the start once shown; notices
// that come while it is hidden wait.
TEST_F(BannerTest, HiddenMidHoldAndShownAgain) {
    notify("TrainingFinished");
    // The hold begins at 1500 at the latest and ends no earlier than 3500, so 2500 falls inside it
    // whenever the first notice started.
    h.advanceMs(2500);
    ASSERT_TRUE(shows("TrainingFinished"));
    banner->show(false);
    EXPECT_FALSE(banner->group->isVisible());
    EXPECT_EQ(banner->state, "wait");
    EXPECT_EQ(banner->group->y(), banner->hiddenY());
    notify("ReachedMAXStat");
    // Longer than a whole cycle of 4000, so an unchanged queue proves that the cycle stands still
    // while hidden.
    h.advanceMs(5000);
    EXPECT_EQ(queued(), (std::vector<std::string>{"TrainingFinished", "ReachedMAXStat"}));

    banner->show(true);
    banner->show(true); // a visible banner is left alone
    const double start = h.clock().nowMs();
    at(start, 1000);
    EXPECT_TRUE(shows("TrainingFinished"));
    EXPECT_LT(banner->group->y(), banner->shownY()) << "from the start";
    // A start within 1000 plus a full cycle of 4000 ends by 5000; the first notice is gone and the
    // second still waits its turn.
    at(start, 5100);
    EXPECT_EQ(queued(), std::vector<std::string>{"ReachedMAXStat"});
}

TEST_F(BannerTest, TrainingTileOrHelpPictureAndTouchesStop) {
    h.platform().events().dispatch("addNotification", {{"icon", "Other"}, {"message", "TrainingFinished"}});
    h.advanceMs(1100);
    ASSERT_TRUE(banner->icon);
    EXPECT_EQ(banner->icon->numChildren(), 1u) << "the help picture";
    EXPECT_TRUE(support::findTexts(d, gg.Localizer.localize("TRAINING")).empty());
    // Lets the first notice finish, so that the next one builds its own picture.
    h.advanceMs(5000);
    notify("ReachedMAXStat");
    h.advanceMs(1100);
    EXPECT_FALSE(support::findTexts(d, gg.Localizer.localize("TRAINING")).empty());

    int below = 0;
    auto under = d.newRect(nullptr, 0, -200, 640, 960);
    under->addTouchListener([&](const platform::TouchEvent&) { return ++below, true; });
    // The rectangle was created later and would cover the banner; the banner must be in front for
    // the tap to meet its plate first.
    banner->group->toFront();
    h.tap(banner->plate->contentBounds().center());
    EXPECT_EQ(below, 0);
}

} // namespace
