#include "httpserver/program.h"
#include "httpserver/server.h"

#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace httpserver;
using namespace std::chrono_literals;

namespace {

int connectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string readToEnd(int fd) {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    return got;
}

// Sends the parts with a pause between them and reads until the server closes.
std::string rawExchange(std::uint16_t port, const std::vector<std::string>& parts) {
    const int fd = connectTo(port);
    if (fd < 0) return {};
    for (const auto& p : parts) {
        ::send(fd, p.data(), p.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(20ms);
    }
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
        {{"BROKEN\r\n\r\n"}, "HTTP/1.1 400 "},
        {{"POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n"}, "HTTP/1.1 413 "},
        {{"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n7d0\r\n" + std::string(2000, 'x') +
          "\r\n0\r\n\r\n"},
         "HTTP/1.1 413 "},
        {{"GET / HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n"}, "HTTP/1.1 400 "},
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
    const std::string whole = rawExchange(server->port(), cases[0].parts);
    EXPECT_NE(whole.find("Content-Length: 2\r\n"), std::string::npos) << whole;
    EXPECT_NE(whole.find("Connection: close\r\n"), std::string::npos) << whole;
    EXPECT_TRUE(whole.ends_with("\r\n\r\nhi")) << whole;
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

// A fixed pool and a cap on connections: those past the cap are turned away at once, the others wait their
// turn and are served.
TEST(HttpServer, ConnectionsPastTheCapAreTurnedAwayAndTheRestServed) {
    auto server = Server::start([](const Request&) { return Response{.body = "served", .delay = 400ms}; },
                                {.threads = 2, .maxConnections = 3});
    ASSERT_TRUE(server);
    const auto port = server->port();
    std::vector<std::future<std::string>> kept;
    for (int i = 0; i < 3; ++i) {
        kept.push_back(
            std::async(std::launch::async, [port] { return rawExchange(port, {"GET / HTTP/1.1\r\n\r\n"}); }));
        std::this_thread::sleep_for(50ms);
    }
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    const auto start = std::chrono::steady_clock::now();
    const std::string refused = readToEnd(fd);
    ::close(fd);
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 503 ")) << refused;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms) << "at once";
    for (auto& answer : kept)
        EXPECT_TRUE(answer.get().ends_with("served"));
    EXPECT_TRUE(rawExchange(port, {"GET / HTTP/1.1\r\n\r\n"}).ends_with("served")) << "room again";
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
