#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace lib {

// Something that takes the hardware back key before the screen does: a modal box, a busy cover.
class BackButtonListener {
public:
    virtual ~BackButtonListener() = default;
    // Answers whether the key was handled; the queue answers true whatever this says.
    virtual bool _physicalBackButtonPressed() = 0;
};

// The stack of objects that take the back key, oldest first. Entries are held weakly: an object that is gone
// no longer takes the key, even if it never removed itself.
class BackButtonQueue {
public:
    // Appends the object at the newest place; the same object may be queued more than once.
    void addListener(const std::shared_ptr<BackButtonListener>& object);
    // Removes the oldest entry that is this object; nothing when it is not queued.
    void removeListener(const BackButtonListener& object);
    // Hands the key to the newest entry and answers true; false when the queue is empty. Never removes the
    // entry itself: the object does that.
    bool onListen();

    bool contains(const BackButtonListener& object) const;
    std::size_t size() const;

private:
    void prune();
    std::vector<std::weak_ptr<BackButtonListener>> entries_;
};

} // namespace lib
