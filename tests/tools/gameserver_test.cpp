/*
 * Tests the game server over real HTTP, first started inside the test process and then, if the
 * build names the executable, as a separate program. A request is put together by requestText,
 * signed by signedBody and sent by post; verifiedLines checks the answer with the response key and
 * splits it into JSON lines to compare. The tests also look at what the server keeps: its request
 * count, its journal and the pushed logs. These build up during a test, so the order of the posts
 * matters.
 */
#include "gameserver/gameserver.h"
#include "platform/digest.h"
#include "platform/json.h"
#include "support/harness.h"
#include "support/loopbackgame.h"
#include "support/process.h"

#include <gtest/gtest.h>

using gameserver::Fault;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Posts a body to the server through the platform's HTTP client, typed as the game types it, and waits for
// the answer.
platform::HttpResponse post(support::Harness& h, std::uint16_t port, const std::string& body,
                            const std::string& method = "POST") {
    return h
        .fetch({.method = method,
                .url = "http://127.0.0.1:" + std::to_string(port) + "/",
                .headers = {{"Content-Type", "text/plain; charset=utf-8"}},
                .body = body})
        .value_or(platform::HttpResponse{});
}

// The command carries a version after "@"; the "no version" case shows that a request without one
// is refused. The data goes in as raw text, which lets a test send broken JSON.
std::string requestText(const std::string& command, const std::string& data) {
    return "cmd=" + command + "@16&userid=android_x&data=" + data;
}

// The HMAC covers all the text before "&key=". The key is a parameter so that a test can also sign
// with the wrong one.
std::string signedBody(const std::string& text, const std::string& key) {
    return text + "&key=" + platform::hmacSha256Hex(key, text);
}

using support::verifiedLines;

TEST(LoopbackGameServer, VerifiesRequestsAsTheWireCarriesThem) {
    support::Harness h;
    auto server = support::startLoopbackGameServer(h);
    const auto keys = *gameserver::keysFrom(h.settings());
    // Echo returns the user id as its result and the data as a message, so a case can see what the
    // server made of both.
    server->registerCommand("echo", [](const gameserver::CommandRequest& r) {
        return gameserver::CommandReply{.result = r.userId, .messages = {{"ECHO", r.data}}};
    });
    // The percent-encoded case swaps out the 2 UTF-8 bytes of é after signing. The position found
    // in this text also holds in the signed body, since signing only appends.
    const std::string good = requestText("echo", R"({"a":"é"})");
    struct Case {
        const char* name;
        std::string body;
        bool verified;
        std::vector<json> lines;
    };
    // Every case gets status 200 and a signed answer; a refusal shows in the result line alone.
    // "wrong key" signs with the response key, which must not pass for the request key. In "no
    // data" the JSON string "{}" reaches the command as an empty object.
    const Case cases[] = {
        {"signed",
         signedBody(requestText("echo", R"({"a":1})"), keys.request),
         true,
         {{"ECHO", {{"a", 1}}}, {"result", "android_x"}}},
        // The server undoes "%XX" before testing the signature of the text as it was signed.
        {"percent-encoded bytes",
         signedBody(good, keys.request).replace(good.find("é"), 2, "%C3%A9"),
         true,
         {{"ECHO", {{"a", "é"}}}, {"result", "android_x"}}},
        {"no data",
         signedBody(requestText("echo", R"("{}")"), keys.request),
         true,
         {{"ECHO", json::object()}, {"result", "android_x"}}},
        {"wrong key",
         signedBody(requestText("echo", "{}"), keys.response),
         false,
         {{"result", "system_invalid_request"}}},
        {"no signature", requestText("echo", "{}"), false, {{"result", "system_invalid_request"}}},
        {"data not JSON",
         signedBody(requestText("echo", "{a"), keys.request),
         true,
         {{"result", "system_invalid_request"}}},
        {"unknown command",
         signedBody(requestText("nothing", "{}"), keys.request),
         true,
         {{"result", "system_invalid_request"}}},
        {"no version",
         signedBody("cmd=echo&userid=u&data={}", keys.request),
         true,
         {{"result", "system_invalid_request"}}},
        // Parsing would cope; copying or writing it would recurse until the stack runs out.
        {"data nested deeper than any record",
         signedBody(requestText("echo", std::string(100000, '[') + std::string(100000, ']')), keys.request),
         true,
         {{"result", "system_invalid_request"}}},
    };
    std::size_t kept = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = server->requestCount();
        const auto r = post(h, server->port(), c.body);
        ASSERT_FALSE(r.isError);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(verifiedLines(r.body, keys.response), c.lines) << r.body;
        // Counting and keeping are separate: all nine requests count, but only the seven with a
        // good signature enter the journal, among them those refused for their content.
        EXPECT_EQ(server->requestCount(), before + 1);
        // Only what carries the key's signature is kept.
        const auto journal = server->journal();
        ASSERT_EQ(journal.size(), kept + (c.verified ? 1 : 0));
        if (c.verified) {
            EXPECT_EQ(journal.back().body, c.body);
        }
        kept = journal.size();
    }
    EXPECT_EQ(post(h, server->port(), "", "GET").status, 405);
}

TEST(LoopbackGameServer, AnswersTheClockAndKeepsPushedLogs) {
    support::Harness h;
    // A fixed clock makes the reply exact: t0 comes back as it was sent, in seconds, and t1 and t2
    // are both the clock's milliseconds.
    auto server =
        support::startLoopbackGameServer(h, {.clockMs = [] { return std::int64_t{1767225610000}; }});
    const auto keys = *gameserver::keysFrom(h.settings());
    // A queued message goes out with the next reply, ahead of that reply's own messages.
    server->queueMessage("GAMEPARAMETERS", {{"x", 1}});
    auto r =
        post(h, server->port(), signedBody(requestText("requestNTP", R"({"t0":1767225600})"), keys.request));
    EXPECT_EQ(verifiedLines(r.body, keys.response),
              (std::vector<json>{{"GAMEPARAMETERS", {{"x", 1}}},
                                 {"NTP", {{"t0", 1767225600}, {"t1", 1767225610000}, {"t2", 1767225610000}}},
                                 {"result", "ok"}}));

    r = post(h, server->port(),
             signedBody(requestText("anPushLog", R"({"logs":[{"_pid":1},{"_pid":2}]})"), keys.request));
    EXPECT_EQ(verifiedLines(r.body, keys.response),
              (std::vector<json>{{"result", "ok"}})); // queued once only
    // The logs must be an array. This refused request adds nothing, so the two records pushed
    // before it are all that remain.
    r = post(h, server->port(), signedBody(requestText("anPushLog", R"({"logs":3})"), keys.request));
    EXPECT_EQ(verifiedLines(r.body, keys.response), (std::vector<json>{{"result", "CLIENT_ERROR"}}));
    EXPECT_EQ(server->pushedLogs(), (std::vector<json>{{{"_pid", 1}}, {{"_pid", 2}}}));
}

TEST(LoopbackGameServer, FaultsApplyToTheRequestsTheyMatch) {
    support::Harness h;
    auto server = support::startLoopbackGameServer(h);
    const auto keys = *gameserver::keysFrom(h.settings());
    server->registerCommand("echo", [](const gameserver::CommandRequest&) {
        return gameserver::CommandReply{.messages = {{"ECHO", 1}}};
    });
    // A request uses up the first waiting fault that matches it. The echo posts pass over the one
    // for "other", which is still there for the post to "other" further down. BadSignature takes
    // two posts, Maintenance and ServerError one each, and the post after those gets a normal
    // reply.
    server->addFault({.fault = Fault::EmptyBody, .command = "other"});
    server->addFault({.fault = Fault::BadSignature, .times = 2});
    server->addFault({.fault = Fault::Maintenance});
    server->addFault({.fault = Fault::ServerError});
    const std::string body = signedBody(requestText("echo", "{}"), keys.request);
    for (int i = 0; i < 2; ++i) {
        const auto r = post(h, server->port(), body);
        EXPECT_FALSE(r.body.empty());
        EXPECT_EQ(verifiedLines(r.body, keys.response), std::nullopt);
    }
    auto r = post(h, server->port(), body);
    const auto lines = verifiedLines(r.body, keys.response);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 3u);
    EXPECT_EQ((*lines)[0][0], "_sysmsg");
    EXPECT_EQ((*lines)[0][1]["type"], "maintenance");
    // With ServerError the result line comes before the command's message, the reverse of the
    // normal reply that follows.
    EXPECT_EQ(verifiedLines(post(h, server->port(), body).body, keys.response),
              (std::vector<json>{{"result", "SERVER_ERROR"}, {"ECHO", 1}}));
    EXPECT_EQ(verifiedLines(post(h, server->port(), body).body, keys.response),
              (std::vector<json>{{"ECHO", 1}, {"result", "ok"}}));
    EXPECT_EQ(post(h, server->port(), signedBody(requestText("other", "{}"), keys.request)).body, "");
    server->addFault({.fault = Fault::DropReply});
    EXPECT_TRUE(post(h, server->port(), body).isError);
    // A request whose reply was dropped is still in the journal, with the fault noted on it.
    const auto journal = server->journal();
    EXPECT_EQ(journal.back().fault, Fault::DropReply);
}

// A long session holds its memory: the journal keeps the newest requests within its bounds, and the pushed
// logs their newest records.
TEST(LoopbackGameServer, WhatItKeepsIsBoundedAndTheOldestGoesFirst) {
    support::Harness h;
    auto server = support::startLoopbackGameServer(h);
    const auto keys = *gameserver::keysFrom(h.settings());
    server->registerCommand("echo",
                            [](const gameserver::CommandRequest&) { return gameserver::CommandReply{}; });
    const std::string padding(900 * 1024, 'x');
    // Each body is a little longer than its padding, so at most kJournalBytes / padding.size() of
    // them fit, and the 4 extra posts push out at least four of the oldest.
    const std::size_t posts = gameserver::GameServer::kJournalBytes / padding.size() + 4;
    for (std::size_t i = 0; i < posts; ++i) {
        const auto r = post(
            h, server->port(),
            signedBody(requestText("echo", R"({"i":)" + std::to_string(i) + R"(,"p":")" + padding + R"("})"),
                       keys.request));
        ASSERT_EQ(r.status, 200) << i;
    }
    const auto journal = server->journal();
    std::size_t bytes = 0;
    for (const auto& e : journal)
        bytes += e.body.size();
    EXPECT_LE(bytes, gameserver::GameServer::kJournalBytes);
    EXPECT_LT(journal.size(), posts);
    EXPECT_EQ(journal.back().data["i"], posts - 1) << "the newest stays";
    EXPECT_EQ(server->requestCount(), posts);

    json logs = json::array();
    // A single push with 5 records too many, numbered from 0: records 0 to 4 go and record 5 is
    // the first one left, so the bound holds within one push as well.
    for (std::size_t i = 0; i < gameserver::GameServer::kPushedLogsKept + 5; ++i)
        logs.push_back({{"_pid", i}});
    post(h, server->port(),
         signedBody(requestText("anPushLog", platform::writeJson({{"logs", logs}})), keys.request));
    const auto pushed = server->pushedLogs();
    ASSERT_EQ(pushed.size(), gameserver::GameServer::kPushedLogsKept);
    EXPECT_EQ(pushed.front(), json({{"_pid", 5}}));
}

#ifdef FC_GAMESERVER_EXE
TEST(LoopbackGameServer, TheProgramListensOnTheLoopbackAddressItPrints) {
    const std::string settings = (support::sourceDir() / "config" / "settings.json").string();
    support::TempDir dir;
    const std::string database = (dir.path() / "gameserver.db").string();
    // The database lies in a temporary folder and port 0 lets the system choose a free port, so a
    // run meets neither the data nor the port of another.
    auto program = support::BackgroundProgram::start(
        {FC_GAMESERVER_EXE, "--settings", settings, "--database", database, "--port", "0"});
    ASSERT_TRUE(program);
    const auto listening = program->readListeningPort();
    ASSERT_TRUE(listening);
    const std::uint16_t port = *listening;
    ASSERT_GT(port, 0);

    support::Harness h;
    const auto keys = *gameserver::keysFrom(h.settings());
    const auto r = post(h, port, signedBody(requestText("requestNTP", R"({"t0":5})"), keys.request));
    const auto lines = verifiedLines(r.body, keys.response);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->back(), json({"result", "ok"}));
    const auto code = post(h, port, signedBody(requestText("getFriendCode", "\"{}\""), keys.request));
    const auto codeLines = verifiedLines(code.body, keys.response);
    ASSERT_TRUE(codeLines && codeLines->size() == 2u) << code.body;
    EXPECT_EQ((*codeLines)[0][0], "FCODE") << "the program answers the message board's commands";
    // Both commands get the same data. It holds no "level" for chGetList, which must still list
    // something.
    for (const char* command : {"mmGetOpponents", "chGetList"}) {
        const auto reply = post(
            h, port,
            signedBody(requestText(command, R"({"filter":{"level_min":1,"level_max":3}})"), keys.request));
        const auto replyLines = verifiedLines(reply.body, keys.response);
        ASSERT_TRUE(replyLines && replyLines->size() == 2u) << reply.body;
        EXPECT_FALSE((*replyLines)[0][1].empty())
            << command << ": opponents and championships for local play";
    }
    EXPECT_EQ(program->stop(), 0);

    // Exit code 2 answers an argument that cannot be read, and 1 a start that fails on its files.
    // The last run names a folder where the database file should be.
    EXPECT_EQ(support::runProgram({FC_GAMESERVER_EXE, "--port", "x"}).exitCode, 2);
    EXPECT_EQ(support::runProgram({FC_GAMESERVER_EXE, "--settings", "/nonexistent.json"}).exitCode, 1);
    const auto held = support::runProgram({FC_GAMESERVER_EXE, "--settings", settings, "--database", "/"});
    EXPECT_EQ(held.exitCode, 1) << "no database there";
    EXPECT_NE(held.output.find("cannot open the database"), std::string::npos) << held.output;
}

// Without --database the server keeps its database in build/ of the working folder, never beside the
// checked-in settings.
TEST(LoopbackGameServer, TheProgramsDatabaseIsInBuildAndNotBesideTheSettings) {
    support::TempDir dir;
    fs::create_directories(dir.path() / "config");
    fs::copy_file(support::sourceDir() / "config" / "settings.json", dir.path() / "config" / "settings.json");
    // The settings path is relative and so is looked up in the temporary working folder. The game
    // values come from the source tree, because that folder holds only config/settings.json.
    auto program = support::BackgroundProgram::start(
        {FC_GAMESERVER_EXE, "--settings", "config/settings.json", "--port", "0", "--gamevalues",
         (support::sourceDir() / "data" / "gamevalues.json").string()},
        {.workingDirectory = dir.path()});
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->readListeningPort());
    EXPECT_EQ(program->stop(), 0);
    // The test created only config/, so the program has to make build/ itself.
    EXPECT_TRUE(fs::exists(dir.path() / "build" / "gameserver.db"));
    EXPECT_FALSE(fs::exists(dir.path() / "config" / "gameserver.db"));
}
#endif

} // namespace
