#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

// The durable part of the app's saves, off the frame: work queued here runs on one writer thread, one piece
// at a time and in the order it was queued, so that what a crash leaves on the disk is always the result of
// the first so many writes. The frame hands over everything a piece of work needs and reads nothing it holds;
// the outcome comes back to the frame's thread through the piece's done callback.
//
//   writer.queue("player.json", [bytes] { return writeDurably(bytes); }, [](const json& outcome) { ... });
//
// Done callbacks run in collect() (every frame) and flush(), in the order the work was queued; they should
// only note the outcome, since they run in the middle of whatever called flush(). On a simulated clock the
// writer settles at the end of every frame (see endFrame), so that such a run stays reproducible.
class DiskWriter {
public:
    // What a piece of work reports back; an exception it throws reports {"error": what}.
    using Work = std::function<nlohmann::json()>;
    using Done = std::function<void(const nlohmann::json& outcome)>;

    // With settleEachFrame, endFrame() waits for everything queued: between two frames nothing is written.
    explicit DiskWriter(bool settleEachFrame = false) : settleEachFrame_(settleEachFrame) {}
    // The queued work still runs to its end; no done callback does.
    ~DiskWriter();
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;

    // Queues work under a key (the file it writes). Work of the same key that waits in the queue and has not
    // started takes the new work in its place, keeping its turn: the older write is skipped, and its done
    // hears the newer one's outcome.
    void queue(std::string key, Work work, Done done = {});
    // Whether work of the key waits or runs.
    bool pending(std::string_view key) const;
    // Nothing waits or runs.
    bool idle() const;
    // Returns once no work of the key waits or runs; its done callback has not run yet.
    void waitFor(std::string_view key);
    // Returns once nothing waits or runs; no done callback has run yet.
    void waitIdle();
    // Waits until nothing waits or runs, then runs every done callback.
    void flush();
    // Runs the done callbacks of the finished work.
    void collect();
    // The end of a frame: waits for everything queued when settling each frame.
    void endFrame();

private:
    struct Job {
        std::string key;
        Work work;
        std::vector<Done> done;
        nlohmann::json outcome;
    };
    void run();
    bool holds(std::string_view key) const; // under the lock
    void runDone();

    const bool settleEachFrame_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;     // the writer: work came, or the end
    std::condition_variable finished_; // the frame: a piece of work ended
    std::deque<Job> waiting_;
    std::string runningKey_;
    bool running_ = false;
    bool stopping_ = false;
    std::vector<Job> ended_; // finished, their done callbacks not yet run
    std::thread thread_;     // started with the first work
};

} // namespace platform
