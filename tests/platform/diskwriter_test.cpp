#include "platform/diskwriter.h"

#include <future>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using platform::DiskWriter;

// Holds the writer inside a piece of work until opened, so that what comes next waits in the queue.
struct Gate {
    std::promise<void> open, entered;
    std::shared_future<void> opened = open.get_future().share();
    // Queues the gate under the key and returns once the writer is inside it.
    void close(DiskWriter& writer, std::string key = "gate") {
        writer.queue(std::move(key), [this] {
            entered.set_value();
            opened.wait();
            return json("gate");
        });
        entered.get_future().wait();
    }
};

TEST(DiskWriter, RunsWorkInOrderOnItsThreadAndTellsTheFrameInOrder) {
    Gate gate;
    DiskWriter writer;
    std::vector<std::string> ran, told;
    const auto frame = std::this_thread::get_id();
    std::thread::id worker;
    gate.close(writer);
    for (const char* key : {"a", "b", "c"})
        writer.queue(
            key,
            [&ran, &worker, key] {
                ran.push_back(key);
                worker = std::this_thread::get_id();
                return json(key);
            },
            [&told](const json& outcome) { told.push_back(outcome.get<std::string>()); });
    EXPECT_TRUE(writer.pending("b"));
    EXPECT_FALSE(writer.pending("d"));
    EXPECT_FALSE(writer.idle());
    writer.collect(); // nothing has finished: nothing to tell
    EXPECT_TRUE(told.empty());

    gate.open.set_value();
    writer.waitFor("c");
    EXPECT_TRUE(told.empty()); // told only in the frame's collect
    writer.collect();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(told, ran);
    EXPECT_NE(worker, frame);
    EXPECT_TRUE(writer.idle());
}

// Behind a slow first write, a newer save of a waiting file takes its place: each file goes from one of its
// saves to a later one, and across files the order is that of the places, which a crash can show.
TEST(DiskWriter, BehindASlowWriteANewerSaveOfAWaitingFileTakesItsPlace) {
    Gate gate;
    DiskWriter writer;
    std::map<std::string, std::string> disk;
    std::vector<std::map<std::string, std::string>> afterEach; // what a crash after each write leaves
    std::vector<std::string> told;
    auto write = [&](std::string file, std::string bytes) {
        writer.queue(
            file,
            [&, file, bytes] {
                disk[file] = bytes;
                afterEach.push_back(disk);
                return json(bytes);
            },
            [&told, bytes](const json& outcome) {
                told.push_back(bytes + ":" + outcome.get<std::string>());
            });
    };
    gate.close(writer, "a"); // A, slow
    write("b", "B1");
    write("c", "C1");
    write("b", "B2");
    gate.open.set_value();
    writer.flush();
    using Disk = std::map<std::string, std::string>;
    EXPECT_EQ(afterEach, (std::vector<Disk>{{{"b", "B2"}}, {{"b", "B2"}, {"c", "C1"}}}))
        << "B1 never reaches the disk, and B2 can be there without C1";
    EXPECT_EQ(told, (std::vector<std::string>{"B1:B2", "B2:B2", "C1:C1"}));
}

TEST(DiskWriter, WorkThatThrowsReportsAnErrorAndTheWriterGoesOn) {
    DiskWriter writer;
    std::vector<json> told;
    writer.queue(
        "bad", []() -> json { throw std::runtime_error("disk on fire"); },
        [&](const json& o) { told.push_back(o); });
    writer.queue(
        "good", [] { return json(true); }, [&](const json& o) { told.push_back(o); });
    writer.flush();
    EXPECT_EQ(told, (std::vector<json>{{{"error", "disk on fire"}}, true}));
}

TEST(DiskWriter, GoingAwayFinishesTheQueuedWorkWithoutTellingAnyone) {
    std::vector<std::string> ran;
    bool told = false;
    {
        Gate gate; // outlives the writer, which may still be inside it
        DiskWriter writer;
        gate.close(writer);
        for (const char* key : {"a", "b"})
            writer.queue(
                key,
                [&ran, key] {
                    ran.push_back(key);
                    return json();
                },
                [&told](const json&) { told = true; });
        gate.open.set_value();
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(told);
}

TEST(DiskWriter, SettlingEachFrameLeavesNothingRunningBetweenFrames) {
    DiskWriter writer(true);
    bool done = false;
    writer.queue(
        "slow",
        [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return json(1);
        },
        [&](const json&) { done = true; });
    writer.endFrame();
    EXPECT_TRUE(writer.idle());
    EXPECT_FALSE(done); // told at the next frame
    writer.collect();
    EXPECT_TRUE(done);
}

} // namespace
