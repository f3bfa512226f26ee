/*
 * Advances tweens by the milliseconds the caller passes in, writing interpolated values until the
 * time is up and then the exact end values followed by the completion. A list does this for a
 * group and drops the finished ones after each pass.
 */
#include "battle/customtransition.h"

#include <algorithm>

namespace battle {

FrameTween::FrameTween(std::vector<Key> keys, Params params)
    : keys_(std::move(keys)), params_(std::move(params)) {
    if (!params_.transition) params_.transition = platform::easing::linear;
}

std::shared_ptr<FrameTween> FrameTween::to(std::vector<Key> keys, Params params) {
    return std::make_shared<FrameTween>(std::move(keys), std::move(params));
}

std::shared_ptr<FrameTween> FrameTween::timer(double ms, std::function<void()> onComplete) {
    return to({}, {.time = ms, .transition = {}, .onComplete = std::move(onComplete)});
}

bool FrameTween::update(double dtMs) {
    if (done_) return false;
    elapsed_ += dtMs;
    if (elapsed_ >= params_.time) {
        // Set before the callbacks, so a nested update from them returns at once.
        done_ = true;
        for (auto& k : keys_)
            if (k.set) k.set(k.start + k.change);
        if (params_.onComplete) params_.onComplete();
        return false;
    }
    for (auto& k : keys_)
        if (k.set) k.set(params_.transition(elapsed_, params_.time, k.start, k.change));
    return true;
}

void FrameTweenList::update(double dtMs) {
    // Copying the pointers also keeps a tween alive while its own completion clears the list.
    pass_ = tweens_;
    for (auto& t : pass_)
        t->update(dtMs);
    pass_.clear();
    std::erase_if(tweens_, [](const auto& t) { return t->finished(); });
}

void FrameTweenList::cancelAll() {
    for (auto& t : tweens_)
        t->cancel();
    tweens_.clear();
}

} // namespace battle
