/*
 * Keeps weak references in arrival order and passes the back key to the newest one still alive.
 * Dead entries are erased only when a key arrives, so the queries must skip expired ones
 * themselves.
 */
#include "lib/backbuttonqueue.h"

#include <algorithm>

namespace lib {

void BackButtonQueue::addListener(const std::shared_ptr<BackButtonListener>& object) {
    if (object) entries_.push_back(object);
}

void BackButtonQueue::removeListener(const BackButtonListener& object) {
    // An expired entry locks to null and so never matches; with A, B, A queued, removing A leaves
    // B, A.
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const auto& e) { return e.lock().get() == &object; });
    if (it != entries_.end()) entries_.erase(it);
}

bool BackButtonQueue::onListen() {
    // Pruning first ensures that the last entry is alive, so the pointer locked below can be
    // dereferenced.
    prune();
    if (entries_.empty()) return false;
    auto newest = entries_.back().lock(); // kept alive while it answers, which may remove it
    newest->_physicalBackButtonPressed();
    return true;
}

bool BackButtonQueue::contains(const BackButtonListener& object) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return e.lock().get() == &object; });
}

std::size_t BackButtonQueue::size() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e.expired(); }));
}

void BackButtonQueue::prune() {
    std::erase_if(entries_, [](const auto& e) { return e.expired(); });
}

} // namespace lib
