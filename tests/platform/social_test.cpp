/*
 * Drives StandInSocialNetwork, which answers requests from a fixed JSON document in place of a
 * network. login takes the callback and request asks for data, but both only queue their events;
 * update() then delivers them in order, unless the session handle was cancelled first. answer()
 * gives the reply body directly, without login or events. The last test uses the platform's own
 * instance, where h.frames does the updating.
 */
#include "platform/json.h"
#include "platform/social.h"
#include "support/harness.h"

#include <gtest/gtest.h>

using namespace platform;
using nlohmann::json;

namespace {

// nlohmann reads a braced list of pairs that begin with a string as an object and other lists as
// arrays, so data becomes an array of two friends.
const json kData = {
    {"me", {{"id", "1"}, {"name", "Me"}, {"gender", "female"}, {"picture", {{"data", {{"url", "u1"}}}}}}},
    {"data",
     {{{"id", "2"}, {"name", "Two"}, {"installed", true}, {"picture", {{"data", {{"url", "u2"}}}}}},
      {{"id", "3"}, {"name", "Three"}, {"installed", false}}}},
};

TEST(SocialStandIn, AnswersGraphRequestsWithTheFieldsAskedFor) {
    StandInSocialNetwork social(kData);
    const json picture = {{"data", {{"url", "u1"}}}};
    EXPECT_EQ(social.answer("me", json::object()),
              (json{{"id", "1"}, {"name", "Me"}, {"gender", "female"}, {"picture", picture}}));
    // id comes back although it was not asked for, and the .height(128) part is dropped before the
    // field is looked up.
    EXPECT_EQ(social.answer("me", {{"fields", "picture.height(128),name"}}),
              (json{{"id", "1"}, {"name", "Me"}, {"picture", picture}}));
    EXPECT_EQ(social.answer("me/friends", {{"fields", "id,installed"}}),
              (json{{"data", {{{"id", "2"}, {"installed", true}}, {{"id", "3"}}}}}))
        << "only friends who play are marked";
    EXPECT_EQ(social.answer("3", {{"fields", "name"}}), (json{{"id", "3"}, {"name", "Three"}}));
    EXPECT_FALSE(social.answer("4", json::object()));
}

TEST(SocialStandIn, EventsComeBetweenFramesToTheNewestLogin) {
    StandInSocialNetwork social(kData);
    std::vector<SocialEvent> events;
    auto session = social.login("app", [&](const SocialEvent& e) { events.push_back(e); });
    social.request("me", "GET", {{"fields", "name"}});
    EXPECT_TRUE(events.empty()) << "nothing inside the calls";
    // One update delivers both: the request was made before the login was answered and waits
    // behind it.
    social.update();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, "session");
    EXPECT_EQ(events[0].phase, "login");
    EXPECT_FALSE(events[0].isError);
    EXPECT_EQ(events[1].type, "request");
    EXPECT_EQ(parseJson(events[1].response.value_or("")), (json{{"id", "1"}, {"name", "Me"}}));

    // Queued before the cancel, so its answer is already on the way when the session is dropped;
    // the log still lists the request.
    social.request("4", "GET", json::object());
    session.cancel();
    social.update();
    EXPECT_EQ(events.size(), 2u) << "a dropped login hears nothing more";
    EXPECT_EQ(social.log(), (std::vector<std::string>{"login app", "request me GET {\"fields\":\"name\"}",
                                                      "request 4 GET {}"}));
}

TEST(SocialStandIn, ScriptedLoginOutcomes) {
    struct Case {
        LoginOutcome outcome;
        std::optional<std::pair<std::string, bool>> event; // phase, error
        bool requestAnswered;
    };
    // Error and Success share the phase login, so only the error flag tells them apart. Silent
    // sends no session event at all.
    const Case cases[] = {
        {LoginOutcome::Success, {{"login", false}}, true},
        {LoginOutcome::Error, {{"login", true}}, false},
        {LoginOutcome::Cancelled, {{"loginCancelled", false}}, false},
        {LoginOutcome::Failed, {{"loginFailed", true}}, false},
        {LoginOutcome::Silent, std::nullopt, false},
    };
    for (const auto& c : cases) {
        StandInSocialNetwork social(kData);
        social.scriptLogin(c.outcome);
        std::vector<SocialEvent> events;
        auto session = social.login("app", [&](const SocialEvent& e) { events.push_back(e); });
        social.request("me", "GET", json::object());
        social.update();
        std::optional<std::pair<std::string, bool>> first;
        if (!events.empty() && events[0].type == "session") first = {{events[0].phase, events[0].isError}};
        EXPECT_EQ(first, c.event);
        // No event and an error reply both count as unanswered.
        const bool answered = !events.empty() && events.back().type == "request" && !events.back().isError;
        EXPECT_EQ(answered, c.requestAnswered);
        EXPECT_EQ(social.loggedIn(), c.outcome == LoginOutcome::Success);
    }
}

TEST(SocialStandIn, ThePlatformDeliversTheShippedNetworksEventsEachFrame) {
    support::Harness h;
    std::optional<json> me;
    auto session = h.platform().social().login("app", [&](const SocialEvent& e) {
        // Asking from inside the session handler must work; the second frame leaves time for the
        // answer.
        if (e.type == "session") h.platform().social().request("me", "GET", {{"fields", "name"}});
        if (e.type == "request") me = parseJson(e.response.value_or(""));
    });
    h.frames(2);
    ASSERT_TRUE(me);
    EXPECT_TRUE((*me)["name"].is_string());
}

} // namespace
