#pragma once

#include "platform/geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// What a native text field tells its listener: "began" (it took the keyboard focus), "editing" (the player
// changed the text from oldText to text), "submitted" (the player pressed the keyboard's return key) and
// "ended" (it lost the focus).
struct NativeTextEvent {
    std::string phase;
    std::string oldText;
    std::string text;
};

// A text field or box of the phone's own, laid over the app's drawing. Linux has none: this stand-in keeps
// what the app asks of it, draws nothing, and lets tests play the player's typing.
class NativeTextField {
public:
    using Listener = std::function<void(const NativeTextEvent&)>;
    // Native fields are always 80 pixels high, whatever height they are asked for; boxes take it.
    static constexpr double kFieldHeight = 80;

    NativeTextField(Bounds box, bool multiline, Listener listener)
        : box_(box), multiline_(multiline), listener_(std::move(listener)) {}

    Bounds box() const { return box_; }
    void setCenter(Point centre);
    bool multiline() const { return multiline_; }
    std::string inputType = "default"; // "email", "default", ...
    std::string align = "center";
    double size = 20;
    Color textColor{0, 0, 0, 255};

    const std::string& text() const { return text_; }
    // Set by the app: no event, as on the phones.
    void setText(std::string text) { text_ = std::move(text); }
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool focused() const { return focused_; }
    // Giving the focus reports "began", taking it away "ended", as the phones do.
    void setFocus(bool focus);
    bool removed() const { return removed_; }
    // Takes the field away for good; it reports nothing more.
    void removeSelf();

    // --- the stand-in's side, for tests: the player's doing ---
    // A tap on the field: it takes the focus.
    void playerTaps() { setFocus(true); }
    // The player changes the text.
    void playerTypes(std::string text);
    void playerSubmits();

private:
    void tell(const NativeTextEvent& event);

    Bounds box_;
    bool multiline_;
    Listener listener_;
    std::string text_;
    bool visible_ = true;
    bool focused_ = false;
    bool removed_ = false;
};

// The native text fields of the app. Linux has none (`available` is false), so the app draws its own; a test
// sets it to play a phone.
class NativeTextFields {
public:
    bool available = false;

    std::shared_ptr<NativeTextField> newTextField(Bounds box, NativeTextField::Listener listener);
    std::shared_ptr<NativeTextField> newTextBox(Bounds box, NativeTextField::Listener listener);
    // The fields not removed, oldest first.
    std::vector<std::shared_ptr<NativeTextField>> open() const;

private:
    std::shared_ptr<NativeTextField> add(Bounds box, bool multiline, NativeTextField::Listener listener);
    std::vector<std::weak_ptr<NativeTextField>> fields_;
};

} // namespace platform
