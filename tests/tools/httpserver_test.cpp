#include "httpserver/intake.h"
#include "httpserver/program.h"
#include "httpserver/server.h"
#include "support/rawhttp.h"

#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace httpserver;
using namespace std::chrono_literals;

namespace {

using support::readToEnd;

int connectTo(std::uint16_t port) {
    return support::connectLoopback(port);
}

// Sends the parts with a pause between them and reads until the server closes; with `halfClose` the client
// says it sends no more after the parts and still reads.
std::string rawExchange(std::uint16_t port, const std::vector<std::string>& parts, bool halfClose = false) {
    const int fd = connectTo(port);
    if (fd < 0) return {};
    for (const auto& p : parts) {
        ::send(fd, p.data(), p.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(20ms);
    }
    if (halfClose) ::shutdown(fd, SHUT_WR);
    std::string got = readToEnd(fd);
    ::close(fd);
    return got;
}

TEST(HttpServer, ParsesWhatItCanAndRefusesTheRest) {
    std::string body;
    auto server = Server::start(
        [&](const Request& r) {
            body = r.body;
            if (r.path == "/throw") throw std::runtime_error("handler fault");
            return Response{.headers = {{"X-Path", r.path.substr(0, 40) + "|" + r.query}}, .body = "hi"};
        },
        {.maxBodyBytes = 1000, .requestDeadline = 500ms});
    ASSERT_TRUE(server);
    struct Case {
        std::vector<std::string> parts;
        std::string statusLine;
    };
    const Case cases[] = {
        {{"GET /a/b?x=1&y HTTP/1.1\r\nHost: t\r\n\r\n"}, "HTTP/1.1 200 OK"},
        {{"POST /p HTTP/1.1\r\nContent-Length: 11\r\n\r\nhello", " world"}, "HTTP/1.1 200 OK"},
        {{"POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
         "HTTP/1.1 200 OK"},
        {{"GET /" + std::string(8000, 'a') + " HTTP/1.1\r\n\r\n"}, "HTTP/1.1 200 OK"},
        // The intake asks for the body itself, once.
        {{"POST /e HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n", "hello"},
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK"},
        {{"GET /throw HTTP/1.1\r\n\r\n"}, "HTTP/1.1 500 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parts.front().substr(0, 40));
        const std::string answer = rawExchange(server->port(), c.parts);
        EXPECT_TRUE(answer.starts_with(c.statusLine)) << answer.substr(0, 80);
    }
    EXPECT_NE(rawExchange(server->port(), {cases[0].parts}).find("X-Path: /a/b|x=1&y\r\n"),
              std::string::npos);
    rawExchange(server->port(), cases[1].parts);
    EXPECT_EQ(body, "hello world");
    rawExchange(server->port(), cases[2].parts);
    EXPECT_EQ(body, "hello");
    rawExchange(server->port(), cases[4].parts);
    EXPECT_EQ(body, "hello");
    const std::string whole = rawExchange(server->port(), cases[0].parts);
    EXPECT_NE(whole.find("Content-Length: 2\r\n"), std::string::npos) << whole;
    EXPECT_NE(whole.find("Connection: close\r\n"), std::string::npos) << whole;
    EXPECT_TRUE(whole.ends_with("\r\n\r\nhi")) << whole;
}

// Every malformed request is answered and closed so that the client can read the answer: also one whose
// client goes on sending, and one whose client stops sending before the end.
TEST(HttpServer, EveryMalformedRequestIsAnsweredAndClosed) {
    auto server = Server::start([](const Request&) { return Response{.body = "served"}; },
                                {.maxBodyBytes = 1000, .requestDeadline = 1s});
    ASSERT_TRUE(server);
    struct Case {
        std::vector<std::string> parts;
        bool halfClose;
        std::string statusLine;
    };
    const std::string chunked = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    const Case cases[] = {
        {{"GET / HTTP/1.1\nHost: t\n\n"}, false, "HTTP/1.1 400 "},
        {{"GET / HTTP/1.1\r\nHost: t\n\n"}, false, "HTTP/1.1 400 "},
        {{"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello"}, false, "HTTP/1.1 400 "},
        {{"POST / HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 6\r\n\r\nhello!"}, false, "HTTP/1.1 400 "},
        {{"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nhello"}, true, "HTTP/1.1 400 "},
        {{"GET / HTTP/1.1\r\nHost: t\r\n"}, true, "HTTP/1.1 400 "},
        {{"POST / HTTP/1.1\r\nContent-Length: x\r\n\r\n"}, false, "HTTP/1.1 400 "},
        {{"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n"}, false, "HTTP/1.1 400 "},
        {{chunked + "zz\r\n"}, false, "HTTP/1.1 400 "},
        {{chunked + "5\r\nhelloXX0\r\n\r\n"}, false, "HTTP/1.1 400 "},
        {{"BROKEN\r\n\r\n"}, false, "HTTP/1.1 400 "},
        {{"GET / HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n"}, false, "HTTP/1.1 400 "},
        // Refused at its head, while the client goes on sending the body.
        {{"POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", std::string(100000, 'x')},
         false,
         "HTTP/1.1 413 "},
        {{chunked + "7d0\r\n" + std::string(2000, 'x') + "\r\n0\r\n\r\n"}, false, "HTTP/1.1 413 "},
        {{"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nhello"}, false, "HTTP/1.1 408 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parts.front().substr(0, 60));
        const std::string answer = rawExchange(server->port(), c.parts, c.halfClose);
        EXPECT_TRUE(answer.starts_with(c.statusLine)) << answer.substr(0, 80);
        EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer.substr(0, 200);
    }
}

// A client that sends a byte every so often, so that no single read ever waits long, still loses its
// connection once the whole request is overdue.
TEST(HttpServer, ATricklingClientLosesItsConnectionAtTheRequestDeadline) {
    auto server =
        Server::start([](const Request&) { return Response{.body = "late"}; }, {.requestDeadline = 500ms});
    ASSERT_TRUE(server);
    const int fd = connectTo(server->port());
    ASSERT_GE(fd, 0);
    const std::string request = "POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'x');
    const auto start = std::chrono::steady_clock::now();
    bool gaveUp = false; // the server answered or closed before the request was whole
    for (char c : request) {
        if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
        pollfd p{fd, POLLIN, 0};
        if ((gaveUp = ::poll(&p, 1, 100) > 0)) break;
        if (std::chrono::steady_clock::now() - start > 3s) break;
    }
    const std::string answer = readToEnd(fd);
    ::close(fd);
    EXPECT_TRUE(gaveUp);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(answer.ends_with("late")) << "the handler never saw it";
}

// A fixed pool and a cap on the requests it holds: those past the cap are answered 503 at once with a hint
// when to try again, the others wait their turn and are served.
TEST(HttpServer, RequestsPastTheCapAreTurnedAwayAndTheRestServed) {
    auto server = Server::start([](const Request&) { return Response{.body = "served", .delay = 400ms}; },
                                {.threads = 2, .maxQueued = 3});
    ASSERT_TRUE(server);
    const auto port = server->port();
    std::vector<std::future<std::string>> kept;
    for (int i = 0; i < 3; ++i) {
        kept.push_back(
            std::async(std::launch::async, [port] { return rawExchange(port, {"GET / HTTP/1.1\r\n\r\n"}); }));
        std::this_thread::sleep_for(50ms);
    }
    const auto start = std::chrono::steady_clock::now();
    const auto refused = support::exchange(port, "GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_NE(refused->head.find("Retry-After: 1\r\n"), std::string::npos) << refused->head;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms) << "at once";
    for (auto& answer : kept)
        EXPECT_TRUE(answer.get().ends_with("served"));
    EXPECT_TRUE(rawExchange(port, {"GET / HTTP/1.1\r\n\r\n"}).ends_with("served")) << "room again";
}

// As many descriptors as the system lets this process have; the clients and the server share them.
std::size_t openFilesAllowed() {
    httpserver::raiseOpenFileLimit();
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return static_cast<std::size_t>(limit.rlim_cur);
}

// Slow clients that send part of a request and then nothing hold connections, never the threads: a client
// that sends its request whole is answered at once, also when there are more slow ones than are held.
TEST(HttpServer, AGoodClientIsAnsweredWithinASecondWhileSlowClientsHoldConnections) {
    struct Case {
        std::size_t slow;
        std::size_t maxHeld;
    };
    const std::size_t room = (openFilesAllowed() - 100) / 2;
    for (const Case c : {Case{std::min<std::size_t>(2000, room), 4096}, Case{300, 64}}) {
        SCOPED_TRACE(c.slow);
        auto server = Server::start([](const Request&) { return Response{.body = "served"}; },
                                    {.threads = 2, .maxHeld = c.maxHeld, .requestDeadline = 30s});
        ASSERT_TRUE(server);
        std::vector<int> slow;
        const std::string part = "POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nonly a part";
        for (std::size_t i = 0; i < c.slow; ++i) {
            const int fd = connectTo(server->port());
            ASSERT_GE(fd, 0) << i;
            ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
            slow.push_back(fd);
        }
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const auto answer = support::exchange(server->port(), "GET / HTTP/1.1\r\n\r\n");
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->body, "served");
            EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        }
        for (int fd : slow)
            ::close(fd);
    }
}

// What the requests still coming hold is bounded: past the bound the one held longest is answered 503 with
// a hint when to try again, the others stay, and a request sent whole is served at once.
TEST(HttpServer, PastItsBoundTheIntakeTurnsAwayTheRequestHeldLongest) {
    auto server = Server::start(
        [](const Request&) { return Response{.body = "served"}; },
        {.maxBodyBytes = 100'000, .threads = 1, .maxHeldBytes = 250'000, .requestDeadline = 30s});
    ASSERT_TRUE(server);
    const std::string start = "POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\nthe first bytes";
    std::vector<int> slow;
    const auto answered = [](int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    };
    for (int i = 0; i < 3; ++i) {
        slow.push_back(connectTo(server->port()));
        ASSERT_GE(slow.back(), 0);
        ::send(slow.back(), start.data(), start.size(), MSG_NOSIGNAL);
        EXPECT_EQ(answered(slow.front(), 200), i == 2) << "the third goes past the bound";
    }
    const auto refused = support::parseAnswer(readToEnd(slow[0]));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_NE(refused->head.find("Retry-After: 1\r\n"), std::string::npos) << refused->head;
    EXPECT_FALSE(answered(slow[1], 0));
    EXPECT_FALSE(answered(slow[2], 0));
    const auto good = support::exchange(server->port(), "GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->body, "served");
    for (int fd : slow)
        ::close(fd);
}

// 500 requests at once: each is answered, by its handler or by 503 with a hint; none loses its connection.
TEST(HttpServer, ABurstIsAnsweredWholeOrWith503AndNoConnectionIsDropped) {
    auto server = Server::start([](const Request&) { return Response{.body = "served", .delay = 20ms}; },
                                {.threads = 4, .maxQueued = 16});
    ASSERT_TRUE(server);
    constexpr std::size_t kBurst = 500;
    std::vector<int> fds;
    const std::string request = "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello";
    for (std::size_t i = 0; i < kBurst; ++i) {
        const int fd = connectTo(server->port());
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
    }
    for (int fd : fds)
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::size_t served = 0, busy = 0, dropped = 0;
    for (int fd : fds) {
        const auto answer = support::parseAnswer(readToEnd(fd));
        ::close(fd);
        if (answer && answer->status == 200 && answer->body == "served")
            ++served;
        else if (answer && answer->status == 503 && answer->head.find("Retry-After: 1") != std::string::npos)
            ++busy;
        else
            ++dropped;
    }
    EXPECT_EQ(dropped, 0u);
    EXPECT_GT(served, 0u);
    EXPECT_GT(busy, 0u) << "more than the pool holds";
    EXPECT_EQ(served + busy, kBurst);
}

TEST(HttpServer, ADelayedAnswerHoldsUpNoOtherAndShutdownCutsItShort) {
    auto server = Server::start([](const Request& r) {
        return r.path == "/slow" ? Response{.body = "slow", .delay = 30s} : Response{.body = "fast"};
    });
    ASSERT_TRUE(server);
    const auto port = server->port();
    auto slow =
        std::async(std::launch::async, [port] { return rawExchange(port, {"GET /slow HTTP/1.1\r\n\r\n"}); });
    std::this_thread::sleep_for(50ms);
    EXPECT_NE(rawExchange(port, {"GET /fast HTTP/1.1\r\n\r\n"}).find("fast"), std::string::npos);
    const auto before = std::chrono::steady_clock::now();
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_EQ(slow.get(), ""); // closed without an answer
}

// What the intake waits for before a thread sees the request, and what it refuses itself.
TEST(HttpServer, TheIntakeKnowsWhenARequestHasArrived) {
    const std::string chunked = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    const Arrival coming, whole{.kind = Arrival::Whole};
    const auto refused = [](int status) { return Arrival{.kind = Arrival::Refused, .status = status}; };
    const std::pair<std::string, Arrival> cases[] = {
        {"GET / HTTP/1.1\r\nHost: t\r\n", coming},
        {"GET / HTTP/1.1\r\nHost: t\r\n\r\n", whole},
        {"POST / HTTP/1.1\r\ncontent-length: 5\r\n\r\nhell", {.size = 38 + 5}},
        {"POST / HTTP/1.1\r\ncontent-length: 5\r\n\r\nhello", whole},
        {"POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", refused(413)},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", refused(413)},
        {"POST / HTTP/1.1\r\nContent-Length: x\r\n\r\n", refused(400)},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello", refused(400)},
        {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n",
         {.awaitsContinue = true, .size = 60 + 5}},
        {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\nhello", whole},
        {"GET / HTTP/1.1\nHost: t", refused(400)}, // a bare line feed, before the head has ended
        {"GET / HTTP/1.1\r\nHost: t\n\r\n", refused(400)},
        {"POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\n\n\n", whole}, // in the body it is data
        {chunked + "5\r\nhel", coming},
        {chunked + "5;ext=1\r\nhello\r\n0\r\n", coming},
        {chunked + "5\r\nhello\r\n0\r\n\r\n", whole},
        {chunked + "5\r\nhello\r\n0\r\nTrailer: t\r\n\r\n", whole},
        {chunked + "zz\r\n", refused(400)},
        {chunked + "5\r\nhelloXX0\r\n\r\n", refused(400)},
        {chunked + "ffffffffffffffff\r\n", refused(413)},
        {chunked + "3e8\r\n" + std::string(1000, 'x') + "\r\n1\r\n", refused(413)},
        {"GET / HTTP/1.1\r\nX: " + std::string(2000, 'a'), refused(400)}, // a head past the cap
    };
    for (const auto& [received, expected] : cases) {
        const Arrival got = arrival(received, 2000, 1000);
        EXPECT_EQ(got, expected) << received.substr(0, 80) << " -> " << got.kind << " " << got.status;
    }
    EXPECT_EQ(withoutExpectation("POST / HTTP/1.1\r\nA: 1\r\nexpect:  100-Continue\r\nB: 2\r\n\r\nhi"),
              "POST / HTTP/1.1\r\nA: 1\r\nB: 2\r\n\r\nhi");
}

TEST(HttpServer, ProgramsTakePortsOfDigitsUpTo65535) {
    const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {
        {"0", 0},
        {"8631", 8631},
        {"65535", 65535},
        {"65536", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"80 ", std::nullopt},
    };
    for (const auto& [text, port] : cases)
        EXPECT_EQ(parsePort(text), port) << '"' << text << '"';
}

} // namespace
