#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace httpserver {

using SteadyClock = std::chrono::steady_clock;

// How far a request has arrived: still coming, whole, or to be handed on as it is (larger than the server
// takes, or framed in a way that only the parser can answer).
enum class Arrival { Coming, Whole, HandOn };
Arrival arrival(std::string_view received, std::size_t maxHeadBytes, std::size_t maxBodyBytes);

// A connection whose request is read, or read as far as it goes, with the bytes it sent.
struct Arrived {
    int fd = -1;
    std::string received;
    SteadyClock::time_point deadline; // of the whole request
    bool whole = false;               // else handed on before its end
};

struct IntakeOptions {
    std::size_t maxHeadBytes = 64 * 1024;
    std::size_t maxBodyBytes = 1 << 20;
    // Connections whose requests are still coming; a new one past this closes the one held longest.
    std::size_t maxHeld = 4096;
    // What all of them may have sent before a request is handed on unfinished, for its thread to read on.
    std::size_t maxHeldBytes = 32 << 20;
    std::chrono::milliseconds deadline{10000};
};

// Holds new connections on one thread until their requests have arrived whole, so that a client that sends
// slowly, or not at all, holds a socket and a few bytes and never a thread of the pool. A connection whose
// request is not whole by its deadline, or whose client closes first, is closed without an answer.
class Intake {
public:
    // `arrived` is called on the intake's thread; it owns the socket from then on. `wakeFd` becomes readable
    // when the server stops.
    Intake(IntakeOptions options, int wakeFd, std::function<void(Arrived)> arrived);
    // Closes every connection still held.
    ~Intake();
    Intake(const Intake&) = delete;
    Intake& operator=(const Intake&) = delete;

    // Takes a connection just accepted, from any thread.
    void add(int fd);

private:
    struct Held {
        std::uint64_t serial = 0;
        std::string received;
        SteadyClock::time_point deadline;
    };
    struct Due {
        SteadyClock::time_point deadline;
        int fd;
        std::uint64_t serial;
    };
    void run();
    void read(int fd);
    void closeOverdue(SteadyClock::time_point now);
    void release(int fd, bool close); // lock held
    int waitMs() const;               // lock held

    IntakeOptions options_;
    int wakeFd_;
    int epoll_;
    std::function<void(Arrived)> arrived_;
    std::mutex mutex_;
    std::map<int, Held> held_;
    std::deque<Due> due_; // in the order taken, which is the order of the deadlines
    std::size_t heldBytes_ = 0;
    std::uint64_t nextSerial_ = 1;
    std::thread thread_;
};

} // namespace httpserver
