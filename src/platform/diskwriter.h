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
// at a time. The frame hands over everything a piece of work needs and reads nothing it holds; the outcome
// comes back to the frame's thread through the piece's done callback.
//
//   writer.queue("player.json", [bytes] { return writeDurably(bytes); }, [](const json& outcome) { ... });
//
// The order, and so what a crash can leave, key by key (a key is the file a piece writes):
//  - the writes of one key run in the order they were queued, and a write queued while an older one of its
//    key still waits takes that one's place: the older bytes are never written, so a file goes from one of
//    its saves to a later one, never back;
//  - across keys, work runs in the order of those places, so the newer write of a waiting key runs before
//    the other keys' writes queued after its older one: queued A (running), B1, C1, B2 run as A, B2, C1, and
//    a crash between the last two leaves B2 without C1.
// Keeping the order across keys as well would keep every write of a file saved faster than the disk takes
// it (the memory grows without bound), or let a file saved every frame lose its place for ever. So a rule
// across files ("this file only once that one is on the disk") waits for that one's done callback before
// it queues this one, as the model's do: the player record waits for the files of the items it paid for,
// the skills file for the record that carries the spent points, and JsonFiles::save for the whole queue.
//
// Done callbacks run in collect() (every frame) and flush(), in the order the work ran; they should only
// note the outcome, since they run in the middle of whatever called flush(). On a simulated clock the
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
