/*
 * Keeps the state of text fields and reports changes to each field's listener. Focus and typing
 * change the state first and then go through tell, which is silent once the field is removed.
 * NativeTextFields holds its fields weakly, so whoever keeps the returned pointer decides how long
 * a field lives.
 */
#include "platform/nativetextfield.h"

#include <algorithm>
#include <utility>

namespace platform {

void NativeTextField::setCenter(Point c) {
    const double hw = box_.width() / 2, hh = box_.height() / 2;
    box_ = {c.x - hw, c.y - hh, c.x + hw, c.y + hh};
}

void NativeTextField::tell(const NativeTextEvent& event) {
    if (removed_ || !listener_) return;
    // removeSelf empties listener_, which would destroy the function during its own call; the copy
    // outlives that.
    auto listener = listener_; // it may remove the field
    listener(event);
}

void NativeTextField::setFocus(bool focus) {
    if (removed_ || focus == focused_) return;
    focused_ = focus;
    tell({focus ? "began" : "ended", {}, {}});
}

void NativeTextField::removeSelf() {
    // Set directly, not through setFocus, so no "ended" is reported.
    focused_ = false;
    removed_ = true;
    listener_ = nullptr;
}

void NativeTextField::playerTypes(std::string text) {
    if (removed_) return;
    // An unfocused field reports "began" before "editing"; a focused one reports only "editing".
    setFocus(true);
    // Typing "hit" over "hi" reports oldText "hi" and text "hit".
    std::string old = std::exchange(text_, text);
    tell({"editing", std::move(old), std::move(text)});
}

void NativeTextField::playerSubmits() {
    if (removed_ || !focused_) return;
    tell({"submitted", {}, text_});
}

std::shared_ptr<NativeTextField> NativeTextFields::newTextField(Bounds box,
                                                                NativeTextField::Listener listener) {
    box.yMax = box.yMin + NativeTextField::kFieldHeight;
    return add(box, false, std::move(listener));
}

std::shared_ptr<NativeTextField> NativeTextFields::newTextBox(Bounds box,
                                                              NativeTextField::Listener listener) {
    return add(box, true, std::move(listener));
}

std::shared_ptr<NativeTextField> NativeTextFields::add(Bounds box, bool multiline,
                                                       NativeTextField::Listener listener) {
    auto field = std::make_shared<NativeTextField>(box, multiline, std::move(listener));
    // Forgets fields nobody holds any more, so the list does not grow with each one ever made.
    std::erase_if(fields_, [](const auto& f) { return f.expired(); });
    fields_.push_back(field);
    return field;
}

std::vector<std::shared_ptr<NativeTextField>> NativeTextFields::open() const {
    std::vector<std::shared_ptr<NativeTextField>> out;
    for (const auto& f : fields_)
        if (auto field = f.lock(); field && !field->removed()) out.push_back(field);
    return out;
}

} // namespace platform
