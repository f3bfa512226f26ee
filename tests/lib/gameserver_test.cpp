/*
 * Exercises the client that talks to the game server, mostly against a loopback server that can be
 * told to misbehave, and at the end through a fake transport with replies written by hand.
 * Requests wait in a queue and go out one at a time; a reply is a signed list of lines whose
 * messages go to handlers and whose result goes to the request's callback. Failures are retried,
 * then passed to an error handler that either lets them through or holds the queue. Nothing moves
 * unless the harness runs frames.
 */
#include "lib/gameserver.h"
#include "platform/digest.h"
#include "support/harness.h"
#include "support/loopbackgame.h"

#include <gtest/gtest.h>

using gameserver::Fault;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

struct ServerAnswer {
    int calls = 0;
    // Three outcomes have to be told apart: no value when no result came, an empty JSON string for
    // a reply with a bad signature, and otherwise what the server sent.
    lib::GameServer::Result result;
    platform::HttpResponse reply;
    std::vector<std::string>* order = nullptr; // where the callback notes that it ran
};

// A harness, the loopback server and a client pointed at it. The command "echo" answers with the message
// "ECHO" carrying the request's data.
struct ServerRig {
    explicit ServerRig(support::HarnessOptions options = {}) : h(std::move(options)) {
        support::configureClient(client, *server);
        server->registerCommand("echo", [](const gameserver::CommandRequest& r) {
            return gameserver::CommandReply{.messages = {{"ECHO", r.data}}};
        });
    }
    lib::GameServer::Callback into(ServerAnswer& a) {
        // The answer is captured by reference and must outlive the request, so tests declare it
        // before they send.
        return [&a](const lib::GameServer::Result& result, const platform::HttpResponse& reply) {
            ++a.calls;
            a.result = result;
            a.reply = reply;
            if (a.order) a.order->push_back("callback");
        };
    }
    bool wait(const ServerAnswer& a) {
        // Gives false when the harness stops waiting, which is why callers wrap it in ASSERT_TRUE.
        return h.framesUntil([&] { return a.calls > 0; });
    }
    // Frames for a while of real time, for what must not happen.
    void idle(double seconds = 0.3) {
        // The condition is never met, so frames run for the full time; a retry or a late callback
        // would show up within it.
        h.framesUntil([] { return false; }, seconds);
    }

    // The order of these members matters: the server is started from the harness, and the client
    // takes the harness's platform and the console. The constructor body connects client and
    // server once all four exist.
    support::Harness h;
    std::unique_ptr<gameserver::GameServer> server = support::startLoopbackGameServer(h);
    lib::Console console;
    lib::GameServer client{h.platform(), lib::GameServerKeys::fromSettings(h.settings()), console};
};

TEST(GameServer, SignsTheRequestVerifiesTheReplyAndRunsHandlersBeforeTheCallback) {
    ServerRig rig;
    std::vector<std::string> order;
    json echoed;
    auto handler = rig.client.addHandler("ECHO", [&](const json& v) {
        order.push_back("handler");
        echoed = v;
    });
    ServerAnswer first{.order = &order}, second;
    const json data = {{"level", 3}, {"name", "Ken"}};
    // send returns the request's number, counted from 0, which is also what cancel takes.
    EXPECT_EQ(rig.client.send("echo", data, rig.into(first)), 0);
    EXPECT_EQ(rig.client.send("echo", std::nullopt, rig.into(second)), 1);
    ASSERT_TRUE(rig.wait(second));

    EXPECT_EQ(first.result, json("ok"));
    EXPECT_FALSE(first.reply.isError);
    EXPECT_EQ(echoed, json::object()); // the second reply's message
    // Only the first request notes its callback here, while the handler notes both messages, so
    // the second request adds just one entry.
    EXPECT_EQ(order, (std::vector<std::string>{"handler", "callback", "handler"}));
    const auto journal = rig.server->journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].command, "echo");
    EXPECT_EQ(journal[0].clientVersion, "16");
    EXPECT_EQ(journal[0].userId, "android_test0001"); // the server gets the id in lower case
    EXPECT_EQ(journal[0].data, data);
    // No data travels as the JSON string "{}".
    EXPECT_NE(journal[1].body.find("&data=\"{}\"&key="), std::string::npos) << journal[1].body;
}

TEST(GameServer, PercentAmpersandAndJapaneseTextArriveUnchanged) {
    ServerRig rig;
    const json data = {{"message", "100%C3 & =+ 日本語のテキスト"}, {"ü&%", {"%41", "🥊"}}};
    const std::string text = lib::writeRequestJson(data);
    // The body separates its fields with "&", so a raw one inside the data would cut it short.
    // Such characters travel as JSON escapes, which parsing turns back into the same text.
    EXPECT_EQ(text.find_first_of("%&"), std::string::npos) << text;
    EXPECT_TRUE(
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }));
    EXPECT_EQ(json::parse(text), data);
    // Only bytes from 128 up are encoded: the two bytes of "é" become %C3%A9, while "a" and the
    // percent sign stay.
    EXPECT_EQ(lib::percentEncodeHighBytes("a\xC3\xA9%"), "a%C3%A9%");

    ServerAnswer a;
    rig.client.send("echo", data, rig.into(a));
    ASSERT_TRUE(rig.wait(a));
    EXPECT_EQ(a.result, json("ok"));
    const auto journal = rig.server->journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].data, data);
}

TEST(GameServer, AReplyWithABadSignatureFailsWithoutRetry) {
    ServerRig rig;
    // The fault would hit five requests, so a retry could not succeed unseen; the request count at
    // the end has to stay at 1.
    rig.server->addFault({.fault = Fault::BadSignature, .times = 5});
    int echoes = 0;
    auto handler = rig.client.addHandler("ECHO", [&](const json&) { ++echoes; });
    ServerAnswer a;
    rig.client.send("echo", json{{"x", 1}}, rig.into(a));
    ASSERT_TRUE(rig.wait(a));
    rig.idle(0.1);
    EXPECT_EQ(a.result, json(""));
    EXPECT_TRUE(a.reply.isError);
    // The signature is checked before any line is handled, so the message in this reply reaches
    // nobody.
    EXPECT_EQ(echoes, 0);
    EXPECT_EQ(rig.server->requestCount(), 1u);
}

TEST(GameServer, FailuresAreSentThreeTimesThenGoToTheErrorHandler) {
    struct Case {
        const char* name;
        Fault fault;
        lib::GameServer::Result result;
    };
    // The first three give no usable reply and so no result. The last has a readable result that
    // is still a failure, and it reaches the callback together with the error flag.
    const Case cases[] = {
        {"dropped reply", Fault::DropReply, std::nullopt},
        {"empty body", Fault::EmptyBody, std::nullopt},
        {"time-out", Fault::Slow, std::nullopt},
        {"server error", Fault::ServerError, json("SERVER_ERROR")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A request may take 400 ms; the slow answer takes 5 s.
        ServerRig rig({.http = {.connectTimeoutMs = 1000, .totalTimeoutMs = 400}});
        // Three faults cover exactly the three attempts; a fourth attempt would be answered
        // normally and change the result.
        rig.server->addFault({.fault = c.fault, .times = 3, .delay = 5000ms});
        std::vector<std::string> order;
        auto handler = rig.client.addHandler("ECHO", [&](const json&) { order.push_back("handler"); });
        int asked = 0;
        // Noted inside the handler, to show that it is asked after the third attempt and not
        // between attempts.
        std::size_t sentWhenAsked = 0;
        rig.client.SetErrorHandler([&](const lib::GameServer::Resume&) {
            ++asked;
            sentWhenAsked = rig.server->requestCount();
            return true; // the failure goes on to the callback
        });
        ServerAnswer a{.order = &order};
        rig.client.send("echo", json{{"x", 1}}, rig.into(a));
        ASSERT_TRUE(rig.wait(a));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(sentWhenAsked, 3u);
        EXPECT_EQ(a.result, c.result);
        EXPECT_TRUE(a.reply.isError);
        // The messages after a refused result are handled once, at the last attempt, before the callback.
        if (c.fault == Fault::ServerError)
            EXPECT_EQ(order, (std::vector<std::string>{"handler", "callback"}));
        else
            EXPECT_EQ(order, std::vector<std::string>{"callback"});
    }
}

TEST(GameServer, WithoutAnErrorHandlerTheThirdFailureReachesTheCallback) {
    ServerRig rig;
    rig.server->addFault({.fault = Fault::DropReply, .times = 3});
    ServerAnswer a;
    rig.client.send("echo", std::nullopt, rig.into(a));
    ASSERT_TRUE(rig.wait(a));
    EXPECT_EQ(rig.server->requestCount(), 3u);
    EXPECT_EQ(a.result, std::nullopt);
    // With nobody to decide about holding the queue, the failure passes on as if a handler had
    // returned true.
    EXPECT_TRUE(a.reply.isError);
}

TEST(GameServer, AHeldQueueResumesWithMoreAttempts) {
    ServerRig rig;
    rig.server->registerCommand("other",
                                [](const gameserver::CommandRequest&) { return gameserver::CommandReply{}; });
    // Three attempts, then one resumed attempt and five automatic retries, then the tenth attempt succeeds.
    rig.server->addFault({.fault = Fault::DropReply, .times = 9, .command = "echo"});
    // The handler only stores the resume function; calling it later, from outside the handler, is
    // what sets the queue moving.
    std::vector<lib::GameServer::Resume> resumes;
    std::vector<std::size_t> sentWhenAsked;
    rig.client.SetErrorHandler([&](lib::GameServer::Resume resume) {
        resumes.push_back(std::move(resume));
        sentWhenAsked.push_back(rig.server->requestCount());
        // Returning false keeps the failed request at the head, so "other" has to wait although
        // its command has no fault.
        return false; // hold the queue
    });
    ServerAnswer echo, other;
    rig.client.send("echo", std::nullopt, rig.into(echo));
    rig.client.send("other", std::nullopt, rig.into(other));
    ASSERT_TRUE(rig.h.framesUntil([&] { return resumes.size() == 1; }));
    EXPECT_TRUE(rig.client.held());
    rig.idle();
    EXPECT_EQ(rig.server->requestCount(), 3u); // nothing leaves a held queue
    EXPECT_EQ(other.calls, 0);

    // The argument is the number of automatic retries after the attempt made at once: 3 sent
    // before, plus 1, plus 5, makes the 9 at which the handler is asked again.
    resumes[0](5);
    EXPECT_EQ(rig.client.busy(), true); // sent at once
    ASSERT_TRUE(rig.h.framesUntil([&] { return resumes.size() == 2; }));
    EXPECT_EQ(sentWhenAsked, (std::vector<std::size_t>{3, 9}));
    resumes[0](5); // a spent resume does nothing
    rig.idle(0.1);
    EXPECT_EQ(rig.server->requestCount(), 9u);

    // With 0 there is a single attempt and no retry. All nine faults are spent by then, so this
    // one is answered.
    resumes[1](0);
    ASSERT_TRUE(rig.wait(other));
    EXPECT_EQ(echo.result, json("ok"));
    EXPECT_EQ(other.result, json("ok"));
    const auto journal = rig.server->journal();
    // Nine dropped attempts, the tenth that succeeds and then "other"; the journal counts requests
    // whose reply was dropped as well.
    ASSERT_EQ(journal.size(), 11u);
    EXPECT_EQ(journal[9].command, "echo");
    EXPECT_EQ(journal[10].command, "other");
}

TEST(GameServer, ASystemNoticeStopsTheReplyAndAllLaterTraffic) {
    ServerRig rig;
    rig.server->addFault({.fault = Fault::Maintenance});
    std::optional<json> notice;
    // After a notice this handler is the only one told; the callback of the waiting request does
    // not run.
    rig.client.SetFatalErrorHandler([&](const json& v) { notice = v; });
    int echoes = 0;
    auto handler = rig.client.addHandler("ECHO", [&](const json&) { ++echoes; });
    ServerAnswer a, later;
    rig.client.send("echo", json{{"x", 1}}, rig.into(a));
    ASSERT_TRUE(rig.h.framesUntil([&] { return notice.has_value(); }));
    EXPECT_EQ((*notice)["type"], "maintenance");
    EXPECT_TRUE((*notice)["time"].is_number());

    // Sent after the stop: it is not transmitted, and its callback is not called either, not even
    // with an error.
    rig.client.send("echo", std::nullopt, rig.into(later));
    rig.idle();
    EXPECT_EQ(echoes, 0); // the lines after the notice were not read
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(later.calls, 0);
    EXPECT_TRUE(rig.client.stopped());
    EXPECT_EQ(rig.server->requestCount(), 1u);
}

TEST(GameServer, AnAnswerWithoutSendingComesOnTheNextFrame) {
    struct Case {
        const char* name;
        // Selects the way in which sending is prevented: switched off altogether, or left without
        // a user id. The first pretends success, the second reports an error.
        bool disable;
        lib::GameServer::Result result;
        bool isError;
    };
    for (const auto& c :
         {Case{"no user id yet", false, std::nullopt, true}, Case{"disabled", true, json("ok"), false}}) {
        SCOPED_TRACE(c.name);
        ServerRig rig;
        if (c.disable)
            rig.client.debugDisableAll();
        else
            rig.client.setUserID("");
        ServerAnswer a;
        // No number comes back because nothing was queued, so there is nothing to cancel.
        EXPECT_EQ(rig.client.send("echo", std::nullopt, rig.into(a)), std::nullopt);
        EXPECT_EQ(a.calls, 0); // never inside send
        rig.h.frames(1);
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.reply.isError, c.isError);
        // More frames must not deliver the same answer a second time.
        rig.idle(0.1);
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(rig.server->requestCount(), 0u);
    }
}

TEST(GameServer, CancelDropsTheReplyInFlightAndRemovesAQueuedRequest) {
    ServerRig rig;
    // The delay leaves time to cancel the first request while its reply is still on the way.
    rig.server->addFault({.fault = Fault::Slow, .delay = 600ms});
    ServerAnswer slow, next, removed;
    const auto slowId = rig.client.send("echo", json{{"n", 1}}, rig.into(slow));
    rig.client.send("echo", json{{"n", 2}}, rig.into(next));
    const auto removedId = rig.client.send("echo", json{{"n", 3}}, rig.into(removed));
    // The first request has to have reached the server before it is cancelled; otherwise it would
    // still be in the queue and take the other path.
    ASSERT_TRUE(rig.h.framesUntil([&] { return rig.server->requestCount() == 1; }));
    rig.client.cancel(*slowId);
    rig.client.cancel(*removedId);
    rig.idle(0.1);
    EXPECT_EQ(rig.server->requestCount(), 1u); // the next waits for the cancelled one's reply

    ASSERT_TRUE(rig.wait(next));
    // Gives a wrongly kept callback the chance to run before the counts are read.
    rig.idle(0.1);
    EXPECT_EQ(slow.calls, 0);
    EXPECT_EQ(removed.calls, 0);
    const auto journal = rig.server->journal();
    // The cancelled first request still counts, since the server had received it; the third was
    // taken out of the queue before it left.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1].data, json({{"n", 2}}));
}

// Replies written by hand, through the fake transport.
TEST(GameServer, ReplyLinesAreReadInOrderAndMalformedOnesSkipped) {
    support::Harness h({.fakeHttp = true});
    const auto keys = lib::GameServerKeys::fromSettings(h.settings());
    std::string rest;
    // The reply is built from whatever rest holds at that moment, so assigning to it changes the
    // next reply. The signature covers the lines and stands directly in front of them.
    h.fakeHttp()->responder = [&](const platform::HttpTransfer&) {
        return platform::HttpResponse{.status = 200,
                                      .body = platform::hmacSha256Hex(keys.response, rest) + rest};
    };
    std::vector<std::string> lines;
    lib::Console console([&](std::string_view line) { lines.emplace_back(line); });
    lib::GameServer client(h.platform(), keys, console);
    client.setServerAddress("127.0.0.1", 9);
    client.setClientVersion(16, "");
    client.setUserID("u");
    std::vector<json> news;
    std::vector<json> results;
    // A handler for "result" sees only results that no callback claims.
    auto subs = client.addHandlers({{"NEWS", [&](const json& v) { news.push_back(v); }},
                                    {"result", [&](const json& v) { results.push_back(v); }}});

    // Only two of the NEWS lines count: false, null and a missing value deliver nothing, and
    // neither does a line that does not begin with a name. The result line ends in a carriage
    // return that must not spoil it, and lines after the result are still read.
    rest = "not json\n[\"NEWS\", false]\n[\"NEWS\", null]\n[\"NEWS\"]\n[1, 2]\n\n"
           "[\"NEWS\", {\"n\": 1}]\n[\"result\", \"ok\"]\r\n[\"NEWS\", 2]\n[\"UNKNOWN\", 3]";
    lib::GameServer::Result result;
    int calls = 0;
    client.send("a", std::nullopt, [&](const auto& r, const auto& reply) {
        ++calls;
        result = r;
        EXPECT_FALSE(reply.isError);
    });
    h.frames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, json("ok"));
    EXPECT_EQ(news, (std::vector<json>{{{"n", 1}}, 2}));
    EXPECT_TRUE(results.empty()); // the request's own result went to its callback
    EXPECT_EQ(lines.size(), 2u);  // the line that is not JSON, and the message nobody handles

    // A request without a callback hands its result to the handlers; a reply without a result is no error.
    client.send("b");
    h.frames(2);
    EXPECT_EQ(results, std::vector<json>{"ok"});
    // Correctly signed but with no result line, which gives the callback an empty result and no
    // error.
    rest = "[\"NEWS\", 3]";
    calls = 0;
    client.send("c", std::nullopt, [&](const auto& r, const auto& reply) {
        ++calls;
        EXPECT_EQ(r, std::nullopt);
        EXPECT_FALSE(reply.isError);
    });
    h.frames(2);
    EXPECT_EQ(calls, 1);
}

// Copying or writing a value nested that deep would recurse until the stack runs out: such a line is no JSON.
TEST(GameServer, ReplyLinesNestedDeeperThanAnyRecordAreSkipped) {
    support::Harness h({.fakeHttp = true});
    const auto keys = lib::GameServerKeys::fromSettings(h.settings());
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The same nesting is put into a pop-up message, an ordinary message and the result, since
    // each value takes a different way through the client.
    const std::string rest = "[\"debugShowPopupMessageFromServer\", " + deep + "]\n[\"NEWS\", " + deep +
                             "]\n[\"result\", " + deep + "]";
    h.fakeHttp()->responder = [&](const platform::HttpTransfer&) {
        return platform::HttpResponse{.status = 200,
                                      .body = platform::hmacSha256Hex(keys.response, rest) + rest};
    };
    lib::Console console;
    lib::GameServer client(h.platform(), keys, console);
    client.setServerAddress("127.0.0.1", 9);
    client.setClientVersion(16, "");
    client.setUserID("u");
    int news = 0;
    auto sub = client.addHandler("NEWS", [&](const json&) { ++news; });
    // Two layers of optional: the outer one tells whether the callback ran, the inner one whether
    // the reply had a result.
    std::optional<lib::GameServer::Result> result;
    client.send("a", std::nullopt, [&](const auto& r, const auto&) { result = r; });
    h.frames(2);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(news, 0);
    EXPECT_TRUE(h.nativeUi().alerts().empty()) << "no pop-up of the server's message";
}

TEST(GameServer, RequestsGoToThePlainOrTheSecureAddress) {
    support::Harness h({.fakeHttp = true});
    lib::Console console;
    lib::GameServer client(h.platform(), lib::GameServerKeys::fromSettings(h.settings()), console);
    client.setServerAddress("game.example.com", 80);
    client.setClientVersion(16, "1.016.159627");
    client.setUserID("U");
    client.send("a");
    h.frames(1);
    // The first request has number 0. Cancelling it before the failed answer arrives means that it
    // is dropped instead of retried, which frees the queue for "b".
    client.cancel(0);
    h.fakeHttp()->answer(h.fakeHttp()->open().at(0), {.isError = true});
    h.frames(1);
    // The last argument asks for the secure address, which leaves out the port; the plain one
    // writes it even when it is 80.
    client.send("b", std::nullopt, {}, true);
    h.frames(2);
    const auto& started = h.fakeHttp()->started();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].request.url, "http://game.example.com:80");
    EXPECT_EQ(started[1].request.url, "https://game.example.com");
    EXPECT_EQ(started[0].request.method, "POST");
    EXPECT_EQ(platform::findHeader(started[0].request.headers, "Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(platform::findHeader(started[0].request.headers, "Content-Length"),
              std::to_string(started[0].request.body.size()));
    // The command is joined to the client's version number, the user id "U" is sent in lower case,
    // and missing data becomes the string "{}".
    const std::string text = "cmd=a@16&userid=u&data=\"{}\"";
    // The key is computed over everything in front of "&key=", so the order and spelling of the
    // fields are part of what the server verifies.
    EXPECT_EQ(started[0].request.body,
              text +
                  "&key=" + platform::hmacSha256Hex(h.settings().text("gameServerRequestKey").value(), text));
}

} // namespace
