/*
 * Gathers input of several kinds in one queue and hands it out in arrival order. The queue methods
 * only append; processQueued takes the whole batch and sends each entry, by its variant type, to a
 * listener list or, for touches, to display objects. A touch goes to the object that holds the
 * focus for its id, otherwise to the objects hitTest finds, until one takes it. Focus and start
 * point are kept per touch id and dropped when that touch ends or is cancelled.
 */
#include "platform/input.h"

namespace platform {

const char* keyName(Key key) {
    switch (key) {
    case Key::Back: return "back";
    case Key::Menu: return "menu";
    case Key::VolumeUp: return "volumeUp";
    case Key::VolumeDown: return "volumeDown";
    }
    return "";
}

void Input::queueTouch(TouchPhase phase, Point content, int id) {
    queue_.emplace_back(TouchIn{phase, content, id});
}
void Input::queueKey(Key key, KeyPhase phase) {
    queue_.emplace_back(KeyEvent{key, phase});
}
void Input::queueText(std::string utf8) {
    queue_.emplace_back(TextIn{std::move(utf8)});
}
void Input::queueSystem(SystemEvent event) {
    queue_.emplace_back(event);
}

void Input::queueShake() {
    queue_.emplace_back(ShakeIn{});
}

void Input::processQueued(double nowMs) {
    if (queue_.empty()) return;
    auto batch = std::move(queue_); // listeners may queue more; that waits for the next frame
    // A moved-from vector has no guaranteed content, so it is emptied before listeners can append
    // to it.
    queue_.clear();
    for (auto& q : batch) {
        if (auto* t = std::get_if<TouchIn>(&q))
            deliverTouch(t->phase, t->at, t->id, nowMs);
        else if (auto* k = std::get_if<KeyEvent>(&q))
            deliverKey(*k);
        else if (auto* s = std::get_if<TextIn>(&q))
            text_.run(s->text);
        else if (auto* e = std::get_if<SystemEvent>(&q))
            deliverSystem(*e);
        else
            shakes_.run();
    }
}

// A null or removed object clears the focus instead. The map holds weak pointers, so focus does
// not keep an object alive.
void Input::setFocus(const std::shared_ptr<DisplayObject>& obj, int touchId) {
    if (!obj || obj->removed()) {
        focus_.erase(touchId);
        return;
    }
    focus_[touchId] = obj;
}

void Input::clearFocus(int touchId) {
    focus_.erase(touchId);
}

void Input::clearFocusOf(const DisplayObject& obj) {
    std::erase_if(focus_, [&](const auto& f) { return f.second.lock().get() == &obj; });
}

// Drops an entry whose object is gone or removed. The returned pointer owns nothing: take a shared
// pointer before running listeners, as deliverTouch does.
DisplayObject* Input::focus(int touchId) {
    auto it = focus_.find(touchId);
    if (it == focus_.end()) return nullptr;
    auto obj = it->second.lock();
    if (!obj || obj->removed()) {
        focus_.erase(it);
        return nullptr;
    }
    return obj.get();
}

bool Input::deliverTouch(TouchPhase phase, Point at, int id, double nowMs) {
    // If a touch begins at (10, 20) and a later phase comes at (15, 20), the event carries both
    // points. A phase with no recorded start uses its own position.
    if (phase == TouchPhase::Began) starts_[id] = at;
    const Point start = starts_.count(id) ? starts_[id] : at;
    TouchEvent ev{phase, at.x, at.y, start.x, start.y, id, nowMs, nullptr};
    const bool last = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;

    bool handled = false;
    if (DisplayObject* f = focus(id)) {
        // A listener may drop the last other reference to the object while its dispatch still
        // runs.
        auto keep = f->shared_from_this();
        handled = f->dispatchTouch(ev);
    } else {
        display_.hitTest(at, hits_);
        // Listeners may remove objects; hold them for the pass.
        std::vector<std::shared_ptr<DisplayObject>> held;
        held.reserve(hits_.size());
        for (DisplayObject* o : hits_)
            held.push_back(o->shared_from_this());
        for (const auto& o : held) {
            if (o->removed()) continue;
            if (o->dispatchTouch(ev)) {
                handled = true;
                break;
            }
            // Focus taken by a listener that did not answer true still routes the rest of the touch.
            if (focus(id)) break;
        }
    }
    // Erased after the dispatch, so listeners of the last phase still find the focus, and a reused
    // id starts fresh.
    if (last) {
        focus_.erase(id);
        starts_.erase(id);
    }
    return handled;
}

bool Input::deliverKey(const KeyEvent& event) {
    return keys_.runUntilHandled(true, event);
}

void Input::deliverSystem(SystemEvent event) {
    system_.run(event);
}

Subscription Input::addKeyListener(std::function<bool(const KeyEvent&)> fn) {
    return keys_.add(std::move(fn));
}

Subscription Input::addTextListener(std::function<void(const std::string&)> fn) {
    return text_.add(std::move(fn));
}

Subscription Input::addSystemListener(std::function<void(SystemEvent)> fn) {
    return system_.add(std::move(fn));
}

Subscription Input::addShakeListener(std::function<void()> fn) {
    return shakes_.add(std::move(fn));
}

} // namespace platform
