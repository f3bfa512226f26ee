/*
 * Checks which listener in a queue is told of the physical back button and what the queue answers.
 * Listeners append their name to a shared log, so the log's order shows who took each key press.
 * The same object may be queued more than once, and the queue does not keep its objects alive.
 */
#include "lib/backbuttonqueue.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Answers false on purpose: onListen must report true once a listener was told, whatever that
// listener returned. The log is held by reference and has to outlive the object.
struct Taker final : lib::BackButtonListener {
    Taker(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    bool _physicalBackButtonPressed() override {
        log.push_back(name);
        return false;
    }
    std::string name;
    std::vector<std::string>& log;
};

TEST(BackButtonQueue, TheNewestEntryTakesTheKeyAndEntriesLeaveOldestFirst) {
    std::vector<std::string> log;
    lib::BackButtonQueue queue;
    EXPECT_FALSE(queue.onListen());

    // The queue becomes a, b, a. The newest a takes the first key; removing a leaves b, a, so a
    // takes the second; removing it again leaves b for the third.
    auto a = std::make_shared<Taker>("a", log), b = std::make_shared<Taker>("b", log);
    queue.addListener(a);
    queue.addListener(b);
    queue.addListener(a);
    EXPECT_TRUE(queue.onListen()); // true although the object answered false
    queue.removeListener(*a);      // the older of the two entries of a goes
    EXPECT_TRUE(queue.onListen());
    queue.removeListener(*a);
    EXPECT_TRUE(queue.onListen());
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "b"}));

    queue.removeListener(*a); // not queued: nothing
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_TRUE(queue.contains(*b));
}

TEST(BackButtonQueue, AnObjectThatIsGoneNoLongerTakesTheKey) {
    std::vector<std::string> log;
    lib::BackButtonQueue queue;
    auto a = std::make_shared<Taker>("a", log);
    auto gone = std::make_shared<Taker>("gone", log);
    queue.addListener(a);
    queue.addListener(gone);
    // Drops the last owner while the entry is still queued. The key has to pass on to the older
    // entry, and with that one gone too the queue answers as if it were empty.
    gone.reset();
    EXPECT_TRUE(queue.onListen());
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    a.reset();
    EXPECT_FALSE(queue.onListen());
}

} // namespace
