/*
 * Runs queued work on one background thread and brings the outcomes back to the caller's thread. A
 * job goes from waiting_ to the writer, which works without the lock, and then to ended_, from
 * where collect() or flush() runs its callbacks. One mutex guards the queue, the running key and
 * the ended jobs, and two condition variables tell the writer of new work and the waiters of
 * finished work.
 */
#include "platform/diskwriter.h"

#include <algorithm>
#include <exception>

namespace platform {

DiskWriter::~DiskWriter() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the writer cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DiskWriter::queue(std::string key, Work work, Done done) {
    {
        std::lock_guard lock(mutex_);
        auto same =
            std::find_if(waiting_.begin(), waiting_.end(), [&](const Job& j) { return j.key == key; });
        // A job that already runs has left waiting_, so new work of its key gets a place of its
        // own behind it.
        if (same != waiting_.end()) {
            same->work = std::move(work);
            if (done) same->done.push_back(std::move(done));
            return;
        }
        Job job{std::move(key), std::move(work), {}, {}};
        if (done) job.done.push_back(std::move(done));
        waiting_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void DiskWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) return; // stopping, and everything queued is written
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        running_ = true;
        // Noted under the same lock as the pop, so holds() finds the key at each moment until the
        // work has ended.
        runningKey_ = job.key;
        lock.unlock();
        try {
            job.outcome = job.work();
        } catch (const std::exception& e) {
            job.outcome = {{"error", e.what()}};
        } catch (...) {
            job.outcome = {{"error", "unknown"}};
        }
        job.work = nullptr; // what it captured goes on this thread
        lock.lock();
        running_ = false;
        runningKey_.clear();
        // Stored before the waiters wake: flush() relies on finding the outcome here once
        // waitIdle() returns.
        ended_.push_back(std::move(job));
        finished_.notify_all();
    }
}

// Takes no lock itself; the mutex is not recursive, so callers must hold it already.
bool DiskWriter::holds(std::string_view key) const {
    if (running_ && runningKey_ == key) return true;
    return std::any_of(waiting_.begin(), waiting_.end(), [&](const Job& j) { return j.key == key; });
}

bool DiskWriter::pending(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return holds(key);
}

bool DiskWriter::idle() const {
    std::lock_guard lock(mutex_);
    return waiting_.empty() && !running_;
}

void DiskWriter::waitFor(std::string_view key) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return !holds(key); });
}

void DiskWriter::waitIdle() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return waiting_.empty() && !running_; });
}

// Work that a callback queues here is not waited for.
void DiskWriter::flush() {
    waitIdle();
    runDone();
}

void DiskWriter::collect() {
    runDone();
}

void DiskWriter::endFrame() {
    if (settleEachFrame_) waitIdle();
}

void DiskWriter::runDone() {
    std::vector<Job> ended;
    {
        std::lock_guard lock(mutex_);
        // The callbacks run on the swapped list without the lock, so they may queue new work
        // without a deadlock.
        ended.swap(ended_);
    }
    for (const Job& job : ended)
        for (const Done& done : job.done)
            done(job.outcome);
}

} // namespace platform
