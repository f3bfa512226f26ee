#include "gameserver/gameserver.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "support/harness.h"
#include "support/loopbackgame.h"
#include "support/process.h"
#include "support/rawhttp.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

#if defined(FC_GAMESERVER_EXE) && defined(FC_CONTENT_SERVER)

// Clients that announce a large body, send most of it at once and then a byte a second.
class SlowBodies {
public:
    SlowBodies(std::uint16_t port, std::size_t count, std::size_t announced, std::size_t sent) {
        const std::string head =
            "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(announced) + "\r\n\r\n";
        for (std::size_t i = 0; i < count; ++i) {
            const int fd = support::connectLoopback(port);
            if (fd < 0) continue;
            clients_.push_back({fd, head + std::string(sent, 'x'), 0});
        }
    }
    ~SlowBodies() {
        stopTrickle();
        for (const auto& c : clients_)
            ::close(c.fd);
    }
    std::size_t connected() const { return clients_.size(); }

    // Sends what each has to send, as fast as the server takes it, until all is sent or the server has
    // closed the connection.
    void sendBulk(std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            std::vector<pollfd> waiting;
            for (const auto& c : clients_)
                if (c.open && c.sent < c.bytes.size()) waiting.push_back({c.fd, POLLOUT, 0});
            if (waiting.empty()) return;
            if (::poll(waiting.data(), waiting.size(), 100) <= 0) continue;
            for (auto& c : clients_) {
                if (!c.open || c.sent == c.bytes.size()) continue;
                const ssize_t n = ::send(c.fd, c.bytes.data() + c.sent, c.bytes.size() - c.sent,
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) c.sent += static_cast<std::size_t>(n);
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c.open = false;
            }
        }
    }

    // A byte a second on every connection still open, from a thread of its own.
    void startTrickle() {
        trickling_ = true;
        trickle_ = std::thread([this] {
            while (trickling_) {
                for (auto& c : clients_)
                    if (c.open && ::send(c.fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN)
                        c.open = false;
                for (int i = 0; i < 10 && trickling_; ++i)
                    std::this_thread::sleep_for(100ms);
            }
        });
    }
    void stopTrickle() {
        trickling_ = false;
        if (trickle_.joinable()) trickle_.join();
    }

private:
    struct Client {
        int fd;
        std::string bytes;
        std::size_t sent;
        bool open = true;
    };
    std::vector<Client> clients_;
    std::atomic<bool> trickling_ = false;
    std::thread trickle_;
};

struct ServerProgram {
    const char* name;
    std::vector<std::string> argv;
    std::string goodRequest;
    std::function<bool(const support::RawAnswer&)> answered;
};

// Slow bodies wait in the intake, never in the pool, and the intake keeps to its bound: 200 clients that
// announce 1 MB each, send 600 KB and then trickle leave the threads free for a good client and hold no more
// than the bound of the memory.
TEST(LoopbackServerPrograms, SlowBodiesHoldNeitherTheThreadsNorTheMemory) {
    const auto root = support::sourceDir();
    const std::string settingsFile = (root / "config" / "settings.json").string();
    const auto settings = platform::loadSettingsOrReport(settingsFile);
    ASSERT_TRUE(settings);
    const auto keys = gameserver::keysFrom(*settings);
    ASSERT_TRUE(keys);
    support::TempDir dir;
    ASSERT_TRUE(platform::writeWholeFile(dir.path() / "hello.txt", "hello"));
    const ServerProgram programs[] = {
        {"game server",
         {FC_GAMESERVER_EXE, "--settings", settingsFile, "--database",
          (dir.path() / "gameserver.db").string(), "--port", "0"},
         support::postRequest(support::signedRequest("requestNTP", "u1", R"({"t0":5})", keys->request)),
         [&](const support::RawAnswer& a) {
             const auto lines = support::verifiedLines(a.body, keys->response);
             return a.status == 200 && lines && !lines->empty() &&
                    lines->back() == nlohmann::json({"result", "ok"});
         }},
        {"content server",
         {FC_CONTENT_SERVER, "--settings", settingsFile, "--root", dir.path().string(), "--port", "0"},
         "GET /hello.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         [](const support::RawAnswer& a) { return a.status == 200 && a.body == "hello"; }},
    };
    // Freed memory that the address sanitizer holds back would count as held.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string sanitizer =
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "quarantine_size_mb=0";
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        auto program = support::BackgroundProgram::start(p.argv, {.environment = {sanitizer}});
        ASSERT_TRUE(program);
        const auto port = program->readListeningPort();
        ASSERT_TRUE(port);
        const auto good = support::exchange(*port, p.goodRequest);
        ASSERT_TRUE(good && p.answered(*good));
        const std::size_t before = program->memoryKiB("VmRSS").value_or(0);

        SlowBodies slow(*port, 200, 1'000'000, 600'000);
        ASSERT_EQ(slow.connected(), 200u);
        slow.sendBulk(30s);
        slow.startTrickle();
        std::this_thread::sleep_for(2s); // the server has read what the system took of them
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const auto start = std::chrono::steady_clock::now();
            const auto answer = support::exchange(*port, p.goodRequest, 5s);
            EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
            EXPECT_TRUE(answer && p.answered(*answer)) << (answer ? answer->head : "no answer");
        }
        slow.stopTrickle();
        // The bound is 32 MiB; without one the 120 MB sent would all be held.
        const std::size_t peak = program->memoryKiB("VmHWM").value_or(SIZE_MAX);
        EXPECT_LT(peak - std::min(peak, before), 64u * 1024) << "KiB more than before";
        EXPECT_EQ(program->stop(), 0);
    }
}

#endif

} // namespace
