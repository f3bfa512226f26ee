/*
 * Records the open boxes and tells listeners when their box is covered and when it is on top
 * again, with a covered flag per listener so that neither phase repeats.
 */
#include "lib/toolkit.h"

#include "platform/platform.h"

#include <algorithm>

namespace lib {

void CoverStack::addListener(int boxId, Handler handler) {
    auto l = std::make_shared<Listener>();
    l->boxId = boxId;
    l->handler = std::move(handler);
    listeners_.push_back(std::move(l));
}

void CoverStack::removeListener(int boxId) {
    std::erase_if(listeners_, [&](const auto& l) { return l->boxId == boxId; });
}

void CoverStack::opened(int boxId) {
    open_.push_back(boxId);
    const auto listeners = listeners_; // handlers may open and close boxes
    for (const auto& l : listeners) {
        if (l->boxId == boxId || l->covered) continue;
        // Set before the handler runs, so a box opened from inside it does not report the same
        // cover twice.
        l->covered = true;
        auto handler = l->handler;
        handler(OverlayEvent{"open"});
    }
}

void CoverStack::closed(int boxId) {
    std::erase(open_, boxId);
    if (open_.empty()) return;
    // The largest id counts as the newest: with 3, 5 and 4 open, box 5 is told.
    const int top = *std::max_element(open_.begin(), open_.end());
    const auto listeners = listeners_;
    for (const auto& l : listeners) {
        if (l->boxId != top || !l->covered) continue;
        l->covered = false;
        auto handler = l->handler;
        handler(OverlayEvent{"closed"});
    }
}

Toolkit::Toolkit(platform::Platform& platform, const Console& console)
    : sceneex(platform, console), tableView(platform, console), tableView2(platform, console),
      keyboard(platform) {}

} // namespace lib
