#include "support/harness.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct PhoneTest : ::testing::Test {
    support::Harness h;
    NativeUi& ui = h.nativeUi();
    std::vector<int> answers;
    // Makes a callback that appends the pressed button's index to answers. It captures the
    // fixture, which outlives the alert handles because those are locals of the test bodies.
    std::function<void(int)> record() {
        return [this](int b) { answers.push_back(b); };
    }
};

TEST_F(PhoneTest, AlertIsAnsweredOnceByTheButtonPressed) {
    // The handle has to be kept in a variable, since destroying it closes the alert.
    auto alert = ui.showAlert("Battle", "no opponent", {"OK", "Retry"}, record());
    ASSERT_TRUE(ui.openAlert());
    EXPECT_EQ(ui.openAlert()->buttons, (std::vector<std::string>{"OK", "Retry"}));
    // Buttons count from 0, so with two of them 2 is out of range. A refused press calls nothing
    // back, and the alert can still be answered.
    EXPECT_FALSE(ui.answerAlert(2)); // no such button: stays open
    EXPECT_TRUE(ui.answerAlert(1));
    EXPECT_FALSE(ui.answerAlert(0));
    EXPECT_EQ(answers, (std::vector<int>{1}));
    EXPECT_FALSE(ui.openAlert());
    // Closed alerts stay in the record together with the button that was pressed.
    EXPECT_EQ(ui.alerts().at(0).answer, 1);
}

TEST_F(PhoneTest, ScriptedAnswersComeWithTheNextFrameInOrder) {
    // Two answers are queued for three alerts. They are handed out in the order the alerts are
    // shown, so "a" gets 0, "b" gets 1 and "c" stays open.
    ui.scriptAlertAnswer(0);
    ui.scriptAlertAnswer(1);
    auto first = ui.showAlert("a", "", {"x", "y"}, record());
    auto second = ui.showAlert("b", "", {"x", "y"}, record());
    auto third = ui.showAlert("c", "", {"x"}, record()); // nothing scripted left: waits for the test
    EXPECT_TRUE(answers.empty());
    h.frames(1);
    EXPECT_EQ(answers, (std::vector<int>{0, 1}));
    EXPECT_EQ(ui.openAlert()->title, "c");
}

TEST_F(PhoneTest, DroppingTheHandleClosesTheAlertWithoutAnAnswer) {
    ui.scriptAlertAnswer(0);
    { auto gone = ui.showAlert("a", "", {"x"}, record()); }
    auto kept = ui.showAlert("b", "", {"x"}, record());
    // Frames are run so that an answer wrongly passed on to "b", or still delivered for "a", would
    // show up.
    h.frames(2);
    EXPECT_EQ(ui.openAlert()->title, "b"); // the scripted answer went with the dropped alert
    EXPECT_TRUE(ui.answerAlert(0));
    EXPECT_EQ(answers, (std::vector<int>{0}));
    EXPECT_FALSE(ui.alerts().at(0).open);
    // An alert closed by its handle has no answer at all, which differs from button 0.
    EXPECT_FALSE(ui.alerts().at(0).answer);
}

TEST_F(PhoneTest, OnlyWebAddressesAreOpened) {
    std::vector<std::string> opened;
    // A separate instance with an opener, which logs the address before it reports success or
    // failure. Addresses containing "fail" make it report failure.
    NativeUi desk(h.platform().input(), h.platform().timers(), [&](const std::string& url) {
        opened.push_back(url);
        return url.find("fail") == std::string::npos;
    });
    struct Case {
        const char* url;
        bool ok;
    };
    // The scheme may be in any case, but it must stand at the very start and be followed by a
    // host. Other schemes, spaces and line breaks are refused before the opener sees the address.
    for (const Case& c : std::vector<Case>{{"https://example.com/faq?lang=en", true},
                                           {"HTTP://example.com", true},
                                           {"http://", false},
                                           {"file:///etc/passwd", false},
                                           {"javascript:alert(1)", false},
                                           {"mailto:a@b.c", false},
                                           {"-http://x", false},
                                           {"https://x.com/a b", false},
                                           {"https://x.com/\n--help", false},
                                           {"", false}}) {
        EXPECT_EQ(desk.openUrl(c.url), c.ok) << c.url;
        // The same address goes through both calls, so the two accepted cases appear twice each in
        // the log, four entries in all.
        EXPECT_EQ(desk.showWebView(c.url), c.ok) << c.url;
    }
    // The desktop's browser stands in for the web view too.
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.com/faq?lang=en", "https://example.com/faq?lang=en",
                                        "HTTP://example.com", "HTTP://example.com"}));
    EXPECT_FALSE(desk.openUrl("https://fail.example.com")); // the opener's failure is reported
    // Neither the refused addresses nor the failed openUrl changed the web view: it still holds
    // the last address that was accepted for it.
    EXPECT_EQ(desk.webView(), "HTTP://example.com");
    desk.hideWebView();
    EXPECT_FALSE(desk.webView());
    // Without an opener the address is only recorded.
    EXPECT_TRUE(ui.openUrl("https://example.com"));
    EXPECT_EQ(ui.openedUrls(), (std::vector<std::string>{"https://example.com"}));
}

TEST_F(PhoneTest, QuitRaisesTheExitEventOnceWithTheNextFrame) {
    std::vector<SystemEvent> events;
    auto sub = h.platform().input().addSystemListener([&](SystemEvent e) { events.push_back(e); });
    ui.requestQuit();
    ui.requestQuit();
    EXPECT_TRUE(ui.quitRequested());
    EXPECT_TRUE(events.empty());
    // The first frame delivers the event. The second would reveal another one if the two requests
    // had been queued separately.
    h.frames(2);
    EXPECT_EQ(events, (std::vector<SystemEvent>{SystemEvent::Exit}));
}

TEST_F(PhoneTest, IndicatorAndStatusBarAreRecorded) {
    EXPECT_FALSE(ui.activityIndicator());
    ui.setActivityIndicator(true);
    EXPECT_TRUE(ui.activityIndicator());
    EXPECT_FALSE(ui.statusBarHidden());
    ui.setStatusBarHidden(true);
    EXPECT_TRUE(ui.statusBarHidden());
}

TEST_F(PhoneTest, NotificationsAreKeptWithTheirDueTimeUntilCancelled) {
    auto& n = h.notifications();
    h.advanceMs(1000);
    // Read after the clock is advanced, because due times count from the moment of scheduling.
    const auto now = h.clock().wallTimeMs();
    n.schedule(1800, "Championship ends");
    n.schedule(0.5, "Energy full");
    ASSERT_EQ(n.scheduled().size(), 2u);
    EXPECT_EQ(n.scheduled()[0].alert, "Championship ends");
    // Delays are given in seconds and stored as milliseconds on the wall clock: 1800 becomes
    // 1800000, and the fraction 0.5 becomes 500 without being cut to 0.
    EXPECT_EQ(n.scheduled()[0].fireAtMs, now + 1800000);
    EXPECT_EQ(n.scheduled()[1].fireAtMs, now + 500);
    n.cancelAll();
    EXPECT_TRUE(n.scheduled().empty());
}

TEST_F(PhoneTest, ShakesAndSystemEventsArriveInTheFrameTheyAreRaised) {
    std::vector<std::string> log;
    auto shakes = h.platform().input().addShakeListener([&] { log.push_back("shake"); });
    auto system =
        h.platform().input().addSystemListener([&](SystemEvent e) { log.push_back(systemEventName(e)); });
    // No frames are run separately here: when these helpers return, the listeners have been
    // called. The shared log therefore shows the order across both kinds of listener.
    h.shake();
    h.systemEvent(SystemEvent::Suspend);
    h.systemEvent(SystemEvent::Resume);
    h.systemEvent(SystemEvent::LowMemory);
    EXPECT_EQ(
        log, (std::vector<std::string>{"shake", "applicationSuspend", "applicationResume", "memoryWarning"}));
}

} // namespace
