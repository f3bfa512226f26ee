#pragma once

// The game's own on-screen keyboard, for builds without native text boxes (the desktop among them). It edits
// one text value for one field at a time, mirrors the value into the field on every frame, draws a blinking
// cursor after the field's text and reports the end of an edit with the app-wide event "onKeyboardSubmit"
// {value, inputField (the field's id)}. Its three layouts are built at the first opening and reused for the
// rest of the run. While an edit is open the desktop's physical keyboard types into it too, through the
// platform's text input: text is appended as typed, Backspace deletes and Return submits.

#include "platform/display.h"
#include "platform/handle.h"
#include "platform/timers.h"
#include "platform/tweens.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Platform;
}

namespace lib {

// What the keyboard edits: a field that shows a text and takes what is typed.
class KeyboardField {
public:
    virtual ~KeyboardField() = default;
    // The text the field shows.
    virtual const std::string& text() const = 0;
    // fromKeyboard: the keyboard writes what was typed (the field reports an edit).
    virtual void setText(const std::string& text, bool fromKeyboard) = 0;
    virtual double fontSize() const = 0;
    // The field's display object: the cursor goes into its parent, at its position and scale.
    virtual platform::DisplayObject& displayObject() = 0;
    virtual double labelWidth() const = 0;
    // Names the field in "onKeyboardSubmit".
    virtual int fieldId() const = 0;
};

struct KeyboardOptions {
    // Without it nothing opens.
    std::weak_ptr<KeyboardField> inputField;
    // The starting value; the field's text when absent.
    std::optional<std::string> defaultValue;
    int useLayout = 1; // 1 "ABC", 2 ".?123", 3 "#+="
    bool enableCapsLock = false;
    // The key values that may be used; the command keys are added to it.
    std::optional<std::set<std::string, std::less<>>> enabledKeys;
    bool isLandscapeOrientation = false;
    bool displayOnTop = false;
    std::optional<double> dx, dy; // the horizontal keyboard's top-left corner
    std::optional<double> sx, sy; // scale factors, both needed, used at the first opening
    std::optional<platform::Color> useCursorColor;
    bool hideCursor = false;
    bool disableSoundOnHit = false;
};

class Keyboard {
public:
    // One key: its rectangle on the 1024-pixel-wide picture and its value in each layout (empty: absent).
    struct Key {
        double x, y, width, height;
        std::array<const char*, 3> values;
    };
    static const std::array<Key, 37> keyTable;
    static constexpr std::array<const char*, 3> kLayoutNames = {"ABC", ".?123", "#+="};
    static constexpr double kPictureWidth = 1024;
    static constexpr double kPictureHeight = 351;
    static constexpr double kSlideMs = 400;
    static constexpr double kHideMs = 410;
    static constexpr double kBlinkMs = 200;
    // The key click, a short sound outside the channels.
    static constexpr const char* kTapSound = "sfx/keyboard_tap";

    using Layouts = std::map<std::string, std::shared_ptr<platform::Group>, std::less<>>;

    explicit Keyboard(platform::Platform& platform);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Starts an edit of the options' field (ending any edit that is open); the layouts by name, or none
    // without a field.
    const Layouts* newKeyboard(const KeyboardOptions& options);
    // Ends the edit: the layouts slide away; with submit "onKeyboardSubmit" is raised.
    void close(bool submit = false);
    // Ends the edit only when it is that field's, so that a field never closes another field's edit.
    void closeFor(const KeyboardField& field);
    // Replaces the edited value (the field's text was set from elsewhere); the history stays.
    void updateValue(std::string text);
    // Handles a key value as a press of that key does.
    void press(std::string_view value);

    // A new field id for "onKeyboardSubmit".
    int newFieldId() { return ++fieldIds_; }

    bool isOpen() const { return open_; }
    bool isEditing(const KeyboardField& field) const;
    const std::string& value() const { return value_; }
    bool capsLock() const { return capsLock_; }
    const std::string& layout() const { return layout_; }
    const Layouts& layouts() const { return layouts_; }
    // The touch area of the key (from 1) on a layout; none where the key is absent.
    platform::Rect* keyArea(const std::string& layout, int key) const;
    const std::shared_ptr<platform::Text>& cursor() const { return cursor_; }

private:
    struct Area {
        std::shared_ptr<platform::Rect> rect;
        std::string value;
    };
    void build(const KeyboardOptions& options);
    double scale() const;
    void place();
    void showLayout(const std::string& name);
    void paintKeys();
    bool enabled(std::string_view value) const;
    bool onKeyTouch(const Area& area, const platform::TouchEvent& e);
    void typed(const std::string& utf8);
    void setValue(std::string value); // a new history entry
    void tick();
    void mirror(KeyboardField& field);
    void blink();

    platform::Platform& platform_;
    Layouts layouts_;
    std::map<std::string, std::vector<Area>, std::less<>> areas_;
    bool built_ = false;
    bool open_ = false;
    std::weak_ptr<KeyboardField> field_;
    std::string value_;
    std::vector<std::string> history_;
    std::size_t position_ = 0; // from 0
    bool capsLock_ = false;
    bool capsSetting_ = false;
    std::string layout_ = "ABC";
    std::optional<std::set<std::string, std::less<>>> enabledKeys_;
    bool keySound_ = true;
    bool landscape_ = false;
    bool onTop_ = false;
    std::optional<double> dx_, dy_;
    std::shared_ptr<platform::Text> cursor_;
    bool blinking_ = false;
    int fieldIds_ = 0;
    platform::Subscription tick_, typing_, keyRelease_;
    platform::TweenHandle blinkTween_;
    platform::TimerHandle blinkTimer_;
    std::vector<platform::TweenHandle> slides_;
    platform::TimerHandle hide_;
};

} // namespace lib
