#include "httpserver/program.h"
#include "httpserver/server.h"

#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace httpserver;
using namespace std::chrono_literals;

namespace {

// Sends the parts with a pause between them and reads until the server closes.
std::string rawExchange(std::uint16_t port, const std::vector<std::string>& parts) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        for (const auto& p : parts) {
            ::send(fd, p.data(), p.size(), MSG_NOSIGNAL);
            std::this_thread::sleep_for(20ms);
        }
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
            got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return got;
}

TEST(HttpServer, ParsesWhatItCanAndRefusesTheRest) {
    std::string body;
    auto server = Server::start(
        [&](const Request& r) {
            body = r.body;
            if (r.path == "/throw") throw std::runtime_error("handler fault");
            return Response{.headers = {{"X-Path", r.path + "|" + r.query}}, .body = "hi"};
        },
        {.maxBodyBytes = 1000});
    ASSERT_TRUE(server);
    struct Case {
        std::vector<std::string> parts;
        std::string statusLine;
    };
    const Case cases[] = {
        {{"GET /a/b?x=1&y HTTP/1.1\r\nHost: t\r\n\r\n"}, "HTTP/1.1 200 OK"},
        {{"POST /p HTTP/1.1\r\nContent-Length: 11\r\n\r\nhello", " world"}, "HTTP/1.1 200 OK"},
        {{"BROKEN\r\n\r\n"}, "HTTP/1.1 400 "},
        {{"GET / HTTP/1.1\r\nno colon here\r\n\r\n"}, "HTTP/1.1 400 "},
        {{"POST / HTTP/1.1\r\nContent-Length: 12x\r\n\r\n"}, "HTTP/1.1 400 "},
        {{"POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n"}, "HTTP/1.1 413 "},
        {{"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"}, "HTTP/1.1 501 "},
        {{"GET / HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n"}, "HTTP/1.1 431 "},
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
    const std::string whole = rawExchange(server->port(), cases[0].parts);
    EXPECT_NE(whole.find("Content-Length: 2\r\nConnection: close\r\n\r\nhi"), std::string::npos) << whole;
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
