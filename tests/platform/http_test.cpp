/*
 * Runs the HTTP client against a small local server, and against a scripted transport where exact
 * control of replies is needed. A request returns a handle at once, and its callback runs later,
 * while the harness advances frames, so the tests start a request, step frames until an answer is
 * stored, and then check it. Handlers and callbacks capture locals by reference, which therefore
 * have to be declared before the server, harness or handle that uses them. Successful answers,
 * downloads to a file, failures and cancelled requests are covered in turn.
 */
#include "httpserver/server.h"
#include "support/harness.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Records what the server was asked, for the test thread to read.
struct Recorder {
    // Guards requests, because the server's handler adds to it while the test thread may be
    // reading.
    std::mutex m;
    std::vector<httpserver::Request> requests;
    void add(const httpserver::Request& r) {
        std::lock_guard lock(m);
        requests.push_back(r);
    }
    // Returns a copy made under the lock, so the caller can inspect it while more requests arrive.
    // At least one request must have been recorded, as back() on an empty vector is undefined.
    httpserver::Request last() {
        std::lock_guard lock(m);
        return requests.back();
    }
};

TEST(Http, PostCarriesBodyAndHeadersAndItsAnswerComesBetweenFrames) {
    Recorder seen;
    auto server = httpserver::Server::start([&](const httpserver::Request& r) {
        seen.add(r);
        if (r.path != "/api") return httpserver::Response{.status = 404};
        return httpserver::Response{.headers = {{"X-Reply", "yes"}}, .body = "pong\n"};
    });
    ASSERT_TRUE(server);
    support::Harness h;
    const auto mainThread = std::this_thread::get_id();
    // The body holds characters that form encoding would rewrite and two bytes that are not valid
    // UTF-8. It has to arrive byte for byte.
    const std::string body = "cmd=x@16&data={\"a\":\"&=%+\"}\x80\xff";
    std::optional<HttpResponse> answer;
    // The caller supplies Content-Length itself. The count further down checks that it reaches the
    // server once, not a second time from the client's own header.
    const HttpHeaders headers = {{"Content-Type", "text/plain; charset=utf-8"},
                                 {"Content-Length", std::to_string(body.size())}};
    auto req = h.http().post(server->url("/api?v=1"), headers, body, [&](const HttpResponse& r) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        answer = r;
    });
    // Gives the local exchange time to finish while no frame runs, so an answer delivered from
    // another thread would show up in the next check.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(answer) << "answers wait for a frame";
    ASSERT_TRUE(h.framesUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->isError) << answer->errorText;
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "pong\n");
    // Sent as "X-Reply" and looked up in lower case: header names are matched without regard to
    // case.
    EXPECT_EQ(answer->header("x-reply"), "yes");
    EXPECT_FALSE(req.active());

    const auto got = seen.last();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.path, "/api");
    EXPECT_EQ(got.query, "v=1");
    EXPECT_EQ(got.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(std::count_if(got.headers.begin(), got.headers.end(),
                            [](const auto& kv) { return kv.first == "Content-Length"; }),
              1);
    EXPECT_EQ(got.header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(got.body, body);

    // Any status is an answer, not an error.
    answer.reset();
    // No method is set, and the server sees a GET. The stored answer was reset first, or the wait
    // below would end at once on the old one.
    auto missing =
        h.http().request({.url = server->url("/missing")}, [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(h.framesUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->isError);
    EXPECT_EQ(answer->status, 404);
    EXPECT_EQ(seen.last().method, "GET");
}

TEST(Http, DownloadWritesTheFileAndReportsProgressFirst) {
    // 3 << 20 is 3145728 bytes, enough to arrive in several pieces. Adding i / 251 keeps the
    // pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is 1792 + 1, which is 1
    // after the cast. A lost or swapped block would therefore change the content.
    std::string payload(3 << 20, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7 + i / 251);
    Recorder seen;
    auto server = httpserver::Server::start([&](const httpserver::Request& r) {
        seen.add(r);
        return httpserver::Response{.body = payload};
    });
    ASSERT_TRUE(server);
    support::Harness h;
    const auto file = h.dirs().temporary / "_nrtmp1";
    std::vector<HttpProgress> progress;
    std::optional<HttpResponse> done;
    auto dl = h.http().download(
        {.url = server->url("/content/arc01.bin"), .headers = {{"User-Agent", "loader"}}}, h.files(),
        "_nrtmp1", BaseDirectory::Temporary, [&](const HttpResponse& r) { done = r; },
        [&](const HttpProgress& p) {
            // Progress must not be reported once the final answer has been given.
            EXPECT_FALSE(done);
            progress.push_back(p);
        });
    ASSERT_TRUE(h.framesUntil([&] { return done.has_value(); }));
    EXPECT_FALSE(done->isError) << done->errorText;
    EXPECT_EQ(done->status, 200);
    EXPECT_EQ(done->file, file);
    // The content went to the file, so the answer carries the byte count and path but no body.
    EXPECT_TRUE(done->body.empty());
    EXPECT_EQ(done->bytesReceived, payload.size());
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
    EXPECT_TRUE(readWholeFile(file).value_or("") == payload);
    EXPECT_EQ(seen.last().header("User-Agent"), "loader");

    ASSERT_FALSE(progress.empty());
    // Strictly rising counts also rule out repeated reports. The last one has to reach the full
    // size.
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_LT(progress[i - 1].bytesReceived, progress[i].bytesReceived);
    EXPECT_EQ(progress.back().bytesReceived, payload.size());
    EXPECT_EQ(progress.back().bytesTotal, payload.size());
}

TEST(Http, FailuresAreErrorsDeliveredBetweenFrames) {
    std::uint16_t closedPort = 0;
    {
        // The server is started to obtain a port and stopped at the end of the block, which leaves
        // a port where nothing listens.
        auto gone =
            httpserver::Server::start([](const httpserver::Request&) { return httpserver::Response{}; });
        ASSERT_TRUE(gone);
        closedPort = gone->port();
    }
    auto server = httpserver::Server::start([](const httpserver::Request& r) {
        if (r.path == "/slow") return httpserver::Response{.delay = 5s};
        return httpserver::Response{.drop = true};
    });
    ASSERT_TRUE(server);
    // The total limit of 300 ms is far below the 5 s delay of "/slow", so that request has to end
    // by timeout.
    support::Harness h({.http = {.connectTimeoutMs = 2000, .totalTimeoutMs = 300}});

    struct Case {
        std::string url;
        HttpFailure failure;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", HttpFailure::Connect},
        {server->url("/slow"), HttpFailure::Timeout},
        {server->url("/drop"), HttpFailure::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::optional<HttpResponse> answer;
        const auto started = std::chrono::steady_clock::now();
        auto req = h.http().post(c.url, {}, "x", [&](const HttpResponse& r) { answer = r; });
        // Even a failure known early must not call back from inside post.
        EXPECT_FALSE(answer);
        ASSERT_TRUE(h.framesUntil([&] { return answer.has_value(); }));
        EXPECT_TRUE(answer->isError);
        EXPECT_EQ(answer->failure, c.failure) << answer->errorText;
        // No HTTP answer arrived, so there is no status to report.
        EXPECT_EQ(answer->status, 0);
        // The bound lies below the server's 5 s delay, which shows that the client gave up by
        // itself and did not wait for the reply.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    }

    // A file that cannot be made fails like a transfer, on a frame.
    std::optional<HttpResponse> answer;
    // The folder is missing, so the target file cannot be opened. The error still waits for the
    // next frame, and one frame is enough.
    auto dl = h.http().download({.url = server->url("/drop")}, h.files(), "no-such-dir/f",
                                BaseDirectory::Temporary, [&](const HttpResponse& r) { answer = r; });
    EXPECT_FALSE(answer);
    h.frames(1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->failure, HttpFailure::File);
}

TEST(Http, DroppedOrCancelledRequestsNeverAnswerAndTheFakeScriptsReplies) {
    support::Harness h({.fakeHttp = true});
    FakeHttpTransport& fake = *h.fakeHttp();
    int calls = 0;
    const auto count = [&](const HttpResponse&) { ++calls; };
    // Three ways to treat a handle: this one is held, the next is destroyed at the end of its
    // block, and the third is cancelled while still held. After one frame the first request alone
    // is open.
    auto kept = h.http().post("http://game.test/", {}, "a", count);
    { auto dropped = h.http().post("http://game.test/", {}, "b", count); }
    auto cancelled = h.http().post("http://game.test/", {}, "c", count);
    cancelled.cancel();
    h.frames(1);
    EXPECT_EQ(fake.open(), (std::vector<std::uint64_t>{fake.started()[0].id}));
    EXPECT_EQ(h.http().inFlight(), 1u);

    // The scripted reply is queued, and the callback count stays 0 until a frame delivers it.
    fake.answer(fake.started()[0].id, {.status = 200, .body = "ok"});
    EXPECT_EQ(calls, 0);
    h.frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(kept.active());
    // The transport keeps its record of started requests after they are answered, so the body can
    // still be checked here.
    EXPECT_EQ(fake.started()[0].request.body, "a");

    // A responder answers as requests start; a download's body lands in its file.
    fake.responder = [](const HttpTransfer&) { return HttpResponse{.status = 200, .body = "data"}; };
    const auto file = h.dirs().temporary / "f.bin";
    std::optional<HttpResponse> got;
    auto dl = h.http().download({.url = "http://cdn.test/a"}, h.files(), "f.bin", BaseDirectory::Temporary,
                                [&](const HttpResponse& r) { got = r; });
    h.frames(1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->file, file);
    EXPECT_EQ(readWholeFile(file).value_or(""), "data");
}

} // namespace
