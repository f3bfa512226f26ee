#include "platform/diskwriter.h"

#include <future>
#include <gtest/gtest.h>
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

TEST(DiskWriter, ASaveQueuedWhileTheLastOneWaitsTakesItsPlace) {
    Gate gate;
    DiskWriter writer;
    std::vector<std::string> ran, told;
    auto work = [&ran](std::string what) -> DiskWriter::Work {
        return [&ran, what] {
            ran.push_back(what);
            return json(what);
        };
    };
    auto done = [&told](std::string who) -> DiskWriter::Done {
        return [&told, who](const json& outcome) { told.push_back(who + ":" + outcome.get<std::string>()); };
    };
    gate.close(writer, "player"); // the record being written
    writer.queue("player", work("v2"), done("second"));
    writer.queue("items", work("items"), done("items"));
    writer.queue("player", work("v3"), done("third"));
    gate.open.set_value();
    writer.flush();
    // v2 never reached the disk; v3 kept its turn before the items.
    EXPECT_EQ(ran, (std::vector<std::string>{"v3", "items"}));
    EXPECT_EQ(told, (std::vector<std::string>{"second:v3", "third:v3", "items:items"}));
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
