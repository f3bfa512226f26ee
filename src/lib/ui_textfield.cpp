/*
 * Gives text input one interface, TextField, over two implementations: the platform's native field
 * where available, otherwise a drawn field fed by the toolkit's own keyboard. newTextFieldEx() and
 * newTextBoxEx() pick one when the field is created. Both hand phase, old text and new text to a
 * listener, held and copied for the call so that it may close the field. newTextDialog() floats a
 * field over a modal box, creates it once the box has opened and closes it as the box begins to
 * close; its events show and hide the cover that catches taps.
 */
#include "lib/gameglobal.h"
#include "lib/ui.h"

namespace lib {

using platform::ReferencePoint;
using platform::TouchEvent;
using platform::TouchPhase;

namespace {

constexpr const char* kTextMask = "data/ui/textbox_mask.png";
constexpr double kMaskW = 128, kMaskH = 32;

// The phone's own field behind the common interface.
class NativeField final : public TextField, public std::enable_shared_from_this<NativeField> {
public:
    explicit NativeField(TextFieldListener listener) : listener_(std::move(listener)) {}
    ~NativeField() override {
        if (native) native->removeSelf();
    }

    std::shared_ptr<platform::NativeTextField> native;

    // The native field holds this listener and the wrapper holds the native field, so the wrapper
    // is captured weakly; events that arrive after it is gone are dropped.
    platform::NativeTextField::Listener relay() {
        return [weak = weak_from_this()](const platform::NativeTextEvent& e) {
            auto self = weak.lock();
            if (!self || !self->listener_) return;
            auto listener = self->listener_;
            listener(*self, {e.phase, e.oldText, e.text});
        };
    }

    std::string getText() const override { return native->text(); }
    void setText(const std::string& text) override { native->setText(text); }
    void setFocus() override { native->setFocus(true); }
    void loseFocus() override { native->setFocus(false); }
    void closeSelf() override {
        native->setFocus(false);
        native->removeSelf();
    }
    bool isSimulated() const override { return false; }
    void setVisible(bool visible) override { native->setVisible(visible); }
    bool isVisible() const override { return native->visible(); }
    void setCenter(platform::Point centre) override { native->setCenter(centre); }
    platform::Point center() const override { return native->box().center(); }
    void setTextColor(Color color) override { native->textColor = color; }

private:
    TextFieldListener listener_;
};

std::shared_ptr<TextField> nativeField(GameGlobal& gg, bool box, platform::Bounds where,
                                       const std::string& inputType, const std::string& align, double size,
                                       const std::string& text, TextFieldListener listener) {
    // relay() takes weak_from_this(), which is empty until a shared_ptr owns the wrapper, so the
    // wrapper comes first and the native field second.
    auto field = std::make_shared<NativeField>(std::move(listener));
    auto& fields = gg.engine.nativeUi().textFields();
    field->native =
        box ? fields.newTextBox(where, field->relay()) : fields.newTextField(where, field->relay());
    field->native->inputType = inputType;
    field->native->align = align;
    field->native->size = size;
    field->native->setText(text);
    return field;
}

} // namespace

// ---- the simulated field ----

SimulatedTextField::SimulatedTextField(GameGlobal& gg, SimulatedFieldStyle style, TextFieldListener listener)
    : gg_(gg), style_(std::move(style)), listener_(std::move(listener)),
      id_(gg.toolkit.keyboard.newFieldId()) {}

SimulatedTextField::~SimulatedTextField() = default;

std::shared_ptr<SimulatedTextField> SimulatedTextField::make(GameGlobal& gg, double x, double y, double w,
                                                             SimulatedFieldStyle style,
                                                             const std::string& text,
                                                             TextFieldListener listener) {
    auto field = std::make_shared<SimulatedTextField>(gg, std::move(style), std::move(listener));
    field->build(x, y, w, text);
    return field;
}

void SimulatedTextField::build(double x, double y, double w, const std::string& text) {
    auto& d = gg_.engine.display();
    x_ = x;
    w_ = w;
    text_ = text;
    // Without boxHeight the height follows the font: size 22 gives 38. The 128 by 32 mask then
    // scales by 3.75 and 1.1875 for a field 480 wide.
    const double height = style_.boxHeight.value_or(style_.size + 16);
    group = d.newGroup();
    group->attach(shared_from_this());
    labelText = d.newText(group.get(), {.text = text,
                                        .width = style_.boxHeight ? w : 0,
                                        .height = style_.boxHeight ? height : 0,
                                        .font = style_.font,
                                        .fontSize = style_.size,
                                        .color = style_.textColor});
    const bool left = style_.align == "left", right = style_.align == "right";
    labelText->setReferencePoint(left    ? ReferencePoint::TopLeft
                                 : right ? ReferencePoint::TopRight
                                         : ReferencePoint::TopCenter);
    // Each alignment pins the edge that must stay put when the text changes: x for left, x + w for
    // right, the middle otherwise.
    labelText->setPosition(left ? x : right ? x + w : x + w / 2, y);
    if (labelText->setMask(kTextMask)) labelText->setMaskScale(w / kMaskW, height / kMaskH);
    align();

    // The frame is built around the label's actual middle, which is known only after the label
    // exists; inserted at 0, it lies behind the text.
    const double middle = labelText->localTransform().apply({0, 0}).y;
    rect = d.newRoundedRect(nullptr, x, middle - height / 2, w, height, style_.size / 4);
    group->insert(0, rect);
    rect->setFillColor(style_.frameColor);
    rect->setStrokeColor(style_.strokeColor);
    rect->setStrokeWidth(1);

    group->setReferencePoint(ReferencePoint::Center);
    // The children were laid out with x as the left edge; this moves the whole so that its centre
    // is at (x, y).
    group->setPosition(x, y);
    group->addTouchListener([this](const TouchEvent& e) { return onTouch(e); });
}

// The mask stays on the frame while the text grows from its aligned edge.
void SimulatedTextField::align() {
    if (!labelText->mask()) return;
    // The mask position counts from the label's centre, so it must be set again after each text
    // change. Left-aligned at 0 with w 480, a text 100 wide has its centre at 50 and the mask goes
    // to 190; at 600 wide they are 300 and -60.
    const double centre = labelText->localTransform().apply({0, 0}).x;
    labelText->setMaskPosition(x_ + w_ / 2 - centre, 0);
}

// Pressing halves the colour but not the alpha, so 64 turns to 32. Lifting the finger takes focus
// wherever it ends; a cancelled touch only restores the colour.
bool SimulatedTextField::onTouch(const TouchEvent& e) {
    const Color c = style_.frameColor;
    switch (e.phase) {
    case TouchPhase::Began:
        rect->setFillColor({c.r / 2, c.g / 2, c.b / 2, c.a});
        gg_.engine.input().setFocus(group, e.id);
        break;
    case TouchPhase::Moved: break;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
        rect->setFillColor(c);
        if (e.phase == TouchPhase::Ended) setFocus();
        break;
    }
    return true;
}

void SimulatedTextField::tell(const TextFieldEvent& event) {
    if (!listener_) return;
    auto self = shared_from_this(); // the listener may close the field
    auto listener = listener_;
    listener(*this, event);
}

bool SimulatedTextField::hasKeyboard() const {
    return gg_.toolkit.keyboard.isEditing(*this);
}

// Typed text goes to the listener, text set by the program goes to the open keyboard, so that it
// does not continue from the old value. Text set by the program within an editing callback thus
// causes no second editing event.
void SimulatedTextField::setText(const std::string& text, bool fromKeyboard) {
    std::string old = std::exchange(text_, text);
    labelText->setText(text);
    align();
    if (fromKeyboard)
        tell({"editing", std::move(old), text});
    else if (hasKeyboard())
        gg_.toolkit.keyboard.updateValue(text);
}

void SimulatedTextField::setFocus() {
    auto self = shared_from_this();
    // Told on each call, even when the keyboard is already up. The listener may close the field,
    // which is why removed() is checked before a keyboard is opened.
    tell({"began", {}, {}});
    if (group->removed() || hasKeyboard()) return;
    // The edit starts from the text shown, so that focusing again keeps what was typed.
    gg_.toolkit.keyboard.newKeyboard(
        {.inputField = weak_from_this(), .defaultValue = text_, .isLandscapeOrientation = true});
    // Only this field's submit counts, and only while it has the keyboard.
    submit_ = gg_.engine.events().subscribe("onKeyboardSubmit", [this](const nlohmann::json& e) {
        if (e.value("inputField", 0) != id_) return;
        // Cancelled first, so one keyboard session gives at most one submitted event.
        submit_.cancel();
        tell({"submitted", {}, text_});
    });
}

void SimulatedTextField::loseFocus() {
    // The subscription ends before the keyboard closes, so closing cannot be taken for a submit.
    submit_.cancel();
    gg_.toolkit.keyboard.closeFor(*this);
}

void SimulatedTextField::closeSelf() {
    loseFocus();
    group->removeSelf();
}

void SimulatedTextField::setTextColor(Color color) {
    style_.textColor = color;
    labelText->setTextColor(color);
}

// The colour is also stored in style_, from which onTouch() restores the frame after a press; the
// alpha stays.
void SimulatedTextField::setRectColor(double r, double g, double b) {
    style_.frameColor = {r, g, b, style_.frameColor.a};
    rect->setFillColor(style_.frameColor);
}

// ---- makers ----

std::shared_ptr<TextField> newTextFieldEx(GameGlobal& gg, double x, double y, double w, double, // h: unused
                                          const std::string& inputType, const std::string& align, double size,
                                          const std::string& text, TextFieldListener listener) {
    if (gg.engine.nativeUi().textFields().available)
        return nativeField(gg, false, {x, y, x + w, y}, inputType, align, size, text, std::move(listener));
    // The drawn field has no use for inputType, and a single line takes its height from the font
    // size.
    return SimulatedTextField::make(gg, x, y, w, {.size = size, .align = align}, text, std::move(listener));
}

std::shared_ptr<TextField> newTextBoxEx(GameGlobal& gg, double x, double y, double w, double h,
                                        const std::string& inputType, const std::string& align, double size,
                                        const std::string& text, TextFieldListener listener) {
    if (gg.engine.nativeUi().textFields().available)
        return nativeField(gg, true, {x, y, x + w, y + h}, inputType, align, size, text, std::move(listener));
    return SimulatedTextField::make(gg, x, y, w,
                                    {.size = size,
                                     .textColor = {255, 255, 255, 255},
                                     .frameColor = {64, 64, 64, 64},
                                     .strokeColor = {128, 128, 128, 255},
                                     .align = align,
                                     .boxHeight = h},
                                    text, std::move(listener));
}

// ---- the text dialog ----

std::shared_ptr<TextDialog> newTextDialog(GameGlobal& gg, const std::string& defaultText,
                                          const std::string& title, const std::string& buttonLabel,
                                          std::function<void(const std::string&, TextDialog&)> onSubmit,
                                          TextDialogOptions options) {
    auto& d = gg.engine.display();
    auto dialog = std::shared_ptr<TextDialog>(new TextDialog(gg));
    std::weak_ptr<TextDialog> weak = dialog;
    dialog->defaultText_ = defaultText;
    dialog->options_ = options;
    auto& content = dialog->content = d.newGroup();
    d.newRect(content.get(), 0, 0, 512, 288)->setFillColor({0, 32, 0, 0.1 * 255});
    d.newText(content.get(), {.text = title, .x = 256, .y = 44, .fontSize = 48});
    dialog->button = newGameButton(gg, buttonLabel, [weak, onSubmit = std::move(onSubmit)](GameButton&) {
        auto self = weak.lock();
        if (!self || !self->field) return;
        // The field is hidden but kept, and the box stays open: onSubmit receives the dialog and
        // decides, and show() brings the field back with its text.
        self->field->setVisible(false);
        if (onSubmit) onSubmit(self->field->getText(), *self);
    });
    content->insert(dialog->button->group);
    dialog->button->group->setPosition(256, 244);

    ModalDialogBoxOptions o;
    o.bg_alpha = 0.5;
    // The same point as in show(), because the field is not a child of the box and has to be laid
    // over it.
    o.center = platform::Point{d.contentWidth() / 2, d.contentHeight() * 0.4};
    o.bDisableCancelButton = !options.bEnableCancel;
    o.onOpened = [weak] {
        if (auto self = weak.lock()) self->show();
    };
    // Runs before the closing tween, which would move the box but not the field. The pointer is
    // emptied first, so a callback during closeSelf() finds no field.
    o.closing = [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->field) std::exchange(self->field, nullptr)->closeSelf();
        self->content->removeSelf();
    };
    dialog->box = newModalDialogBox(gg, content, std::move(o));
    // Added once the box is sized by the content, which the cover would stretch over the screen.
    const auto middle = content->localBox().center();
    const double w = d.actualContentWidth(), h = d.actualContentHeight();
    dialog->touchCover = d.newRect(content.get(), middle.x - w / 2, middle.y - h / 2, w, h);
    dialog->touchCover->setFillColor({0, 32, 0, 0.01 * 255});
    dialog->touchCover->addTouchListener([weak](const TouchEvent& e) {
        auto self = weak.lock();
        // Only the start of a touch dismisses the keyboard; returning false then lets a hit on the
        // button through the cover.
        if (!self || e.phase != TouchPhase::Began) return true;
        self->dismissKeyboard();
        // A tap on the button puts the keyboard away and submits at once, rather than asking for a second.
        return !self->button->group->contentBounds().contains({e.x, e.y});
    });

    // Keeps the dialog alive with its box; the callbacks above hold it weakly and would find
    // nothing if the caller dropped it.
    dialog->box->group->attach(dialog);
    // A box that goes with its scene takes its field along.
    dialog->box->group->onRemoved([weak] {
        auto self = weak.lock();
        if (self && self->field) std::exchange(self->field, nullptr)->closeSelf();
    });
    return dialog;
}

// Creates the field when there is none, hidden until it has its place and focus; a later call
// reuses it, text included.
void TextDialog::show() {
    if (!field) {
        std::weak_ptr<TextDialog> weak = weak_from_this();
        field = newTextFieldEx(gg_, 0, 0, 480, 80, "email", "center", 22, defaultText_,
                               [weak](TextField& f, const TextFieldEvent& e) {
                                   if (auto self = weak.lock()) self->onField(f, e);
                               });
        field->setVisible(false);
        const auto& d = gg_.engine.display();
        field->setCenter({d.contentWidth() / 2, d.contentHeight() * 0.4});
    }
    field->setFocus();
    field->setVisible(true);
}

void TextDialog::dismissKeyboard() {
    touchCover->setVisible(false);
    if (field) field->loseFocus();
}

// maxTextLength counts bytes, not characters. With a limit of 10, going from 10 to 11 is undone,
// while 15 to 14 stays although it is still too long.
void TextDialog::onField(TextField& f, const TextFieldEvent& e) {
    if (e.phase == "began") {
        touchCover->setVisible(true);
    } else if (e.phase == "ended" || e.phase == "submitted") {
        dismissKeyboard();
    } else if (e.phase == "editing" && options_.maxTextLength) {
        // A text that is too long already may still be shortened.
        if (e.text.size() > *options_.maxTextLength && e.text.size() > e.oldText.size()) f.setText(e.oldText);
    }
}

} // namespace lib
