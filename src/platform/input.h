#pragma once

#include "platform/display.h"
#include "platform/eventbus.h"
#include "platform/handle.h"
#include "platform/listeners.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

enum class Key { Back, Menu, VolumeUp, VolumeDown };
enum class KeyPhase { Down, Up };

struct KeyEvent {
    Key key = Key::Back;
    KeyPhase phase = KeyPhase::Down;
};

const char* keyName(Key key);

// Touches, hardware keys, typed text, shakes of the device and system events, queued as they arrive and
// delivered at the start of the next frame in arrival order.
class Input {
public:
    explicit Input(Display& display) : display_(display) {}

    void queueTouch(TouchPhase phase, Point content, int id = 0);
    void queueKey(Key key, KeyPhase phase);
    // Typed text; a backspace comes as "\b" and Return as "\n".
    void queueText(std::string utf8);
    void queueSystem(SystemEvent event);
    // The accelerometer's report that the device was shaken.
    void queueShake();

    // Delivers everything queued so far.
    void processQueued(double nowMs);

    // The object gets every later phase of that touch, wherever it goes, until the focus is cleared, the
    // touch ends or the object is removed.
    void setFocus(const std::shared_ptr<DisplayObject>& obj, int touchId = 0);
    void clearFocus(int touchId = 0);
    void clearFocusOf(const DisplayObject& obj);
    // Drops the focus of every touch.
    void clearAllFocus() { focus_.clear(); }
    DisplayObject* focus(int touchId = 0);

    // Key listeners are asked newest first; the first that answers true stops the key.
    [[nodiscard]] Subscription addKeyListener(std::function<bool(const KeyEvent&)> fn);
    [[nodiscard]] Subscription addTextListener(std::function<void(const std::string&)> fn);
    [[nodiscard]] Subscription addSystemListener(std::function<void(SystemEvent)> fn);
    [[nodiscard]] Subscription addShakeListener(std::function<void()> fn);
    // Whether something takes typed text now (a desktop keyboard then types instead of pressing keys).
    bool hasTextListeners() const { return text_.size() > 0; }

    // Delivers one touch now (the frame's input pass uses it); answers whether something took it.
    bool deliverTouch(TouchPhase phase, Point content, int id, double nowMs);
    bool deliverKey(const KeyEvent& event);
    void deliverSystem(SystemEvent event);

private:
    struct TouchIn {
        TouchPhase phase;
        Point at;
        int id;
    };
    struct TextIn {
        std::string text;
    };
    struct ShakeIn {};
    using Queued = std::variant<TouchIn, KeyEvent, TextIn, SystemEvent, ShakeIn>;

    Display& display_;
    std::vector<Queued> queue_;
    std::map<int, std::weak_ptr<DisplayObject>> focus_;
    std::map<int, Point> starts_;
    std::vector<DisplayObject*> hits_;
    ListenerList<bool(const KeyEvent&)> keys_;
    ListenerList<void(const std::string&)> text_;
    ListenerList<void(SystemEvent)> system_;
    ListenerList<void()> shakes_;
};

} // namespace platform
