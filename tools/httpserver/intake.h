#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace httpserver {

using SteadyClock = std::chrono::steady_clock;

// How far a request has arrived: still coming, whole, or refused with an answer of the intake's own (it is
// malformed, or larger than the server takes).
struct Arrival {
    enum Kind { Coming, Whole, Refused };
    Kind kind = Coming;
    int status = 0;              // of a refusal: 400 or 413
    bool awaitsContinue = false; // coming: the client waits for "100 Continue" before it sends the body
    std::size_t size = 0;        // coming: the whole request's size, once its head tells it
    bool operator==(const Arrival&) const = default;
};
Arrival arrival(std::string_view received, std::size_t maxHeadBytes, std::size_t maxBodyBytes);

// The request without its "Expect: 100-continue": the intake has answered that already.
std::string withoutExpectation(std::string request);

// The whole answer of a refusal with that status (400, 408, 413 or 503, this one with "Retry-After: 1"),
// which closes the connection.
std::string refusal(int status);

// A connection whose request has arrived whole, with the bytes it sent.
struct Arrived {
    int fd = -1;
    std::string received;
};

struct IntakeOptions {
    std::size_t maxHeadBytes = 64 * 1024;
    std::size_t maxBodyBytes = 1 << 20;
    // Connections held, whose requests are still coming or whose answers are being closed; a new one past
    // this closes the one held longest.
    std::size_t maxHeld = 4096;
    // What the requests still coming may hold in all; past it the one held longest is answered 503.
    std::size_t maxHeldBytes = 32 << 20;
    std::chrono::milliseconds deadline{10000};
    // How long an answered connection waits for its client to close before it is closed anyway.
    std::chrono::milliseconds linger{1000};
};

// Holds new connections on one thread until their requests have arrived whole, so that a client that sends
// slowly, or not at all, holds a socket and a few bytes and never a thread of the pool. What it holds is
// bounded per request and in all: past the bound the connection held longest is answered 503 with
// "Retry-After". A malformed request, one larger than the server takes, and one whose client stops sending
// before its end are answered here (400 or 413), one not whole by its deadline 408; every answer is closed
// gracefully: the connection stays, reading and dropping what the client still sends, until the client
// closes or the linger time is over, so that closing with unread input cannot reset the connection before
// the client has read its answer.
class Intake {
public:
    // `arrived` is called on the intake's thread; it owns the socket from then on. `wakeFd` becomes readable
    // when the server stops.
    Intake(IntakeOptions options, int wakeFd, std::function<void(Arrived)> arrived);
    // Stops and closes every connection still held.
    ~Intake();
    Intake(const Intake&) = delete;
    Intake& operator=(const Intake&) = delete;

    // Takes a connection just accepted, from any thread.
    void add(int fd);
    // Takes back an answered connection, from any thread, and closes it gracefully.
    void linger(int fd);
    // The same for a connection it handed on that is refused after all, with the refusal of that status.
    void refuse(int fd, int status);
    // Waits for the intake's thread to end (it ends once `wakeFd` is readable); from then on connections
    // given to it are closed at once.
    void stop();

private:
    struct Held {
        std::uint64_t serial = 0;
        std::string received;
        bool lingering = false;
        bool continued = false;  // "100 Continue" was sent
        std::size_t counted = 0; // of heldBytes_
    };
    struct Due {
        SteadyClock::time_point deadline;
        int fd;
        std::uint64_t serial;
    };
    void run();
    void read(int fd);
    void closeOverdue(SteadyClock::time_point now);
    // The rest under the lock.
    void hold(int fd, bool lingering);
    void makeRoom();
    void drain(int fd);
    void refuseHeld(int fd, int status);
    void startLinger(int fd);
    void keepWithinBound();
    void account(Held& h);
    void release(int fd, bool close);
    bool current(const Due& d) const;
    std::optional<Due> takeOldest(std::deque<Due>& queue);
    void dropGone(std::deque<Due>& queue);
    int waitMs() const;

    IntakeOptions options_;
    int wakeFd_;
    int epoll_;
    std::function<void(Arrived)> arrived_;
    mutable std::mutex mutex_;
    std::map<int, Held> held_;
    // In the order taken, which is the order of their deadlines: requests coming, answers lingering.
    std::deque<Due> coming_, lingering_;
    std::size_t heldBytes_ = 0; // what the buffers of the requests coming take
    std::uint64_t nextSerial_ = 1;
    bool stopped_ = false;
    std::thread thread_;
};

} // namespace httpserver
