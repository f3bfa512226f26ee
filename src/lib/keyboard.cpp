/*
 * Turns touches on key rectangles and text from the physical keyboard into edits of one string.
 * newKeyboard binds a field, resets the value and history, builds or re-shows the layouts, and
 * starts the frame tick and the text listener. press and typed change value_, and the tick copies
 * it into the field, so an edit shows at the next tick, not inside the key press. close stops both
 * inputs, copies the value a last time and slides the visible layout away. Colours follow a
 * release event that makes paintKeys recolour the areas. The field is held weakly; the tick ends
 * the edit once it is gone.
 */
#include "lib/keyboard.h"

#include "lib/sounddata.h"
#include "lib/util.h"
#include "platform/platform.h"

#include <algorithm>
#include <cctype>

namespace lib {

using platform::Color;
using platform::TouchEvent;
using platform::TouchPhase;

// Key 25 lies a pixel above its row; keys 23 and 24 share their corner (23 exists where 24 does not).
const std::array<Keyboard::Key, 37> Keyboard::keyTable = {{
    {6, 9, 80, 75, {"Q", "1", "["}},
    {99, 9, 80, 75, {"W", "2", "]"}},
    {192, 9, 80, 75, {"E", "3", "{"}},
    {285, 9, 80, 75, {"R", "4", "}"}},
    {378, 9, 80, 75, {"T", "5", "#"}},
    {471, 9, 80, 75, {"Y", "6", "%"}},
    {564, 9, 80, 75, {"U", "7", "^"}},
    {657, 9, 80, 75, {"I", "8", "*"}},
    {750, 9, 80, 75, {"O", "9", "+"}},
    {843, 9, 80, 75, {"P", "0", "="}},
    {937, 9, 80, 75, {"DEL", "DEL", "DEL"}},
    {45, 94, 78, 75, {"A", "-", "_"}},
    {136, 94, 78, 75, {"S", "/", "\\"}},
    {229, 94, 78, 75, {"D", ":", "|"}},
    {321, 94, 78, 75, {"F", ";", "~"}},
    {413, 94, 78, 75, {"G", "(", "<"}},
    {505, 94, 78, 75, {"H", ")", ">"}},
    {597, 94, 78, 75, {"J", "$", "\xE2\x82\xAC"}},
    {689, 94, 78, 75, {"K", "&", "\xC2\xA3"}},
    {781, 94, 78, 75, {"L", "@", "\xE2\x82\xAC"}},
    {873, 94, 144, 75, {"RETURN", "RETURN", "RETURN"}},
    {6, 182, 78, 75, {"UPPERCASE", "#+=", "123"}},
    {97, 182, 167, 74, {"", "UNDO", "REDO"}},
    {97, 182, 78, 74, {"Z", "", ""}},
    {188, 181, 78, 74, {"X", "", ""}},
    {279, 182, 78, 74, {"C", ".", "."}},
    {370, 182, 78, 74, {"V", ",", ","}},
    {460, 182, 78, 74, {"B", "?", "?"}},
    {550, 182, 78, 74, {"N", "!", "!"}},
    {640, 182, 78, 74, {"M", "'", "'"}},
    {732, 182, 78, 75, {",", "\"", "\""}},
    {822, 182, 78, 74, {".", "", ""}},
    {912, 182, 104, 74, {"UPPERCASE", "#+=", "123"}},
    {6, 268, 259, 74, {".?123", "ABC", "ABC"}},
    {279, 268, 439, 74, {" ", " ", " "}},
    {732, 268, 194, 74, {".?123", "ABC", "ABC"}},
    {940, 268, 78, 74, {"HIDE", "HIDE", "HIDE"}},
}};

namespace {

constexpr Color kPressed{0, 255, 0, 50};
constexpr Color kClear{255, 255, 255, 10};
constexpr Color kLit{255, 255, 255, 200};
constexpr Color kAllowed{255, 255, 0, 50};
constexpr Color kCursorColor{200, 200, 200, 255};
// Raised when a touch on an enabled key goes past its Began phase, and by showLayout; paintKeys
// listens to it and ignores the payload.
constexpr const char* kReleaseEvent = "onKeyboardKeyRelease";

// The command keys that a set of enabled keys always allows.
constexpr std::array<const char*, 8> kCommandKeys = {"DEL", "RETURN", "UNDO", ".?123",
                                                     "#+=", "ABC",    "HIDE", "REDO"};

std::string picture(int layout) {
    return "data/ui/keyboard/keyboard-0" + std::to_string(layout) + ".jpg";
}

// The value without its last whole character.
std::string withoutLastCharacter(std::string_view text) {
    // Ends as the byte offset where the last character starts: for "a" plus a three-byte euro sign
    // it is 1, leaving "a". Empty text skips the loop and stays empty.
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size(); i += Utf8CharBytes(text, i))
        last = i;
    return std::string(text.substr(0, last));
}

// Text made of blanks alone becomes empty.
std::string withoutLeadingSpace(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first);
}

} // namespace

Keyboard::Keyboard(platform::Platform& platform) : platform_(platform) {}

// Its keys call back into it: they go with it.
Keyboard::~Keyboard() {
    // The layouts' touch listeners hold a plain pointer to this object, so they must not outlive
    // it. The cursor sits in the field's parent, not in a layout, and has to be removed
    // separately.
    for (auto& [name, layout] : layouts_)
        layout->removeSelf();
    if (cursor_) cursor_->removeSelf();
}

const Keyboard::Layouts* Keyboard::newKeyboard(const KeyboardOptions& o) {
    // Without a live field it returns before any state changes, so an edit already open simply
    // goes on. Otherwise the old edit is dropped here without close, and so without a submit
    // event.
    auto field = o.inputField.lock();
    if (!field) return nullptr;
    tick_.cancel();
    if (cursor_) std::exchange(cursor_, nullptr)->removeSelf();
    blinkTween_.cancel();
    blinkTimer_.cancel();
    blinking_ = false;
    // An edit that opens while the last one slides away keeps its keyboard in view.
    slides_.clear();
    // The last close may still have its hide timer pending; left running, it would hide the layout
    // shown below.
    hide_.cancel();

    onTop_ = o.displayOnTop;
    enabledKeys_ = o.enabledKeys;
    if (enabledKeys_)
        for (const char* key : kCommandKeys)
            enabledKeys_->insert(key);
    // Kept as a weak pointer: the keyboard does not keep the field alive.
    field_ = field;
    auto& object = field->displayObject();
    // Placed in the field's own parent so that tick can copy the field's coordinates and scale
    // directly. A font size of zero or less falls back to 18.
    cursor_ = platform_.display().newText(object.parent(),
                                          {.text = "I",
                                           .font = platform::kSystemFontBold,
                                           .fontSize = field->fontSize() > 0 ? field->fontSize() : 18,
                                           .color = o.useCursorColor.value_or(kCursorColor)});
    cursor_->setVisible(!o.hideCursor);
    capsLock_ = capsSetting_ = o.enableCapsLock;
    landscape_ = o.isLandscapeOrientation;
    dx_ = o.dx;
    dy_ = o.dy;
    keySound_ = !o.disableSoundOnHit;

    // The history starts with the empty text, whatever the value starts with.
    history_ = {""};
    position_ = 0;
    value_ = o.defaultValue.value_or(field->text());

    // Keeps the index into kLayoutNames in range: 0 opens layout 1 and 7 opens layout 3.
    const int first = std::clamp(o.useLayout, 1, 3);
    if (!built_) {
        build(o);
    } else {
        for (auto& [name, layout] : layouts_) {
            layout->toFront();
            layout->setVisible(false);
        }
        // The last close slid a layout off the screen; this brings the layouts back to their
        // resting position.
        place();
    }
    open_ = true;
    showLayout(kLayoutNames[first - 1]);
    tick_ = platform_.onEnterFrame([this](double) { tick(); });
    // Both subscriptions live in members, and close cancels them.
    typing_ = platform_.input().addTextListener([this](const std::string& text) { typed(text); });
    return &layouts_;
}

void Keyboard::build(const KeyboardOptions& o) {
    auto& d = platform_.display();
    for (int n = 1; n <= 3; ++n) {
        const std::string name = kLayoutNames[n - 1];
        auto layout = d.newGroup();
        // The keys are made even when the picture does not load.
        if (auto image = d.newImage(layout.get(), picture(n))) {
            image->setReferencePoint(platform::ReferencePoint::TopLeft);
            image->setPosition(0, 0);
        }
        // Reports touches that fall between the keys as handled.
        layout->addTouchListener([](const TouchEvent&) { return true; });
        auto& areas = areas_[name];
        for (const auto& key : keyTable) {
            const std::string value = key.values[n - 1];
            // An absent key gets no area, so an index into areas is not a table index; keyArea
            // does the conversion.
            if (value.empty()) continue;
            // A plain rectangle on the desktop, which draws no rounded hit areas.
            auto rect = d.newRect(layout.get(), key.x, key.y, key.width, key.height);
            areas.push_back({rect, value});
        }
        // Each listener keeps the layout name and an index and looks the area up when touched, so
        // it holds no pointer into the vector.
        for (std::size_t i = 0; i < areas.size(); ++i) {
            areas[i].rect->setFillColor(enabledKeys_ && enabled(areas[i].value) ? kPressed : kClear);
            areas[i].rect->addTouchListener(
                [this, name, i](const TouchEvent& e) { return onKeyTouch(areas_[name][i], e); });
        }
        layout->setVisible(false);
        layouts_[name] = layout;
    }
    const double sx = scale();
    for (auto& [name, layout] : layouts_) {
        if (o.sx && o.sy)
            layout->setScale(*o.sx, *o.sy);
        else
            layout->setScale(sx);
        // The vertical keyboard turns about its centre, because place positions it by its centre.
        if (!landscape_) {
            layout->setReferencePoint(platform::ReferencePoint::Center);
            layout->setRotation(90);
        }
    }
    // Subscribed before newKeyboard calls showLayout, so the event raised there already colours
    // the keys of the first opening.
    keyRelease_ = platform_.events().subscribe(kReleaseEvent, [this](const nlohmann::json&) { paintKeys(); });
    built_ = true;
    place();
}

// The horizontal keyboard fills the width but a fifth of it; the vertical one the height, nearly.
double Keyboard::scale() const {
    auto& d = platform_.display();
    // At a content width of 1024 the horizontal factor is 1024 / 1228.8, about 0.833, and the
    // picture is about 853 wide. Vertically, 1034 is the picture's width plus 10.
    return landscape_ ? d.contentWidth() / (kPictureWidth + d.contentWidth() / 5) : d.contentHeight() / 1034;
}

// Unless dx or dy is given, the horizontal keyboard is centred and touches the top or bottom edge.
// For the vertical one, half the scaled picture height puts its side on x = 0, and (1024 + 10) * s
// / 2 works out to half the content height.
void Keyboard::place() {
    auto& d = platform_.display();
    const double s = scale();
    for (auto& [name, layout] : layouts_) {
        if (landscape_)
            layout->setPosition(dx_.value_or((d.contentWidth() - kPictureWidth * s) / 2),
                                dy_.value_or(onTop_ ? 0 : d.contentHeight() - kPictureHeight * s));
        else
            layout->setPosition(kPictureHeight / 2 * s, (kPictureWidth + 10) * s / 2);
    }
}

void Keyboard::showLayout(const std::string& name) {
    for (auto& [n, layout] : layouts_)
        layout->setVisible(n == name);
    layout_ = name;
    capsLock_ = capsSetting_;
    // Makes paintKeys run, so the new layout appears with current colours and a key pressed to get
    // here loses its pressed fill.
    platform_.events().dispatch(kReleaseEvent, {{"value", capsLock_}});
}

bool Keyboard::enabled(std::string_view value) const {
    // No set means that every key is allowed.
    return !enabledKeys_ || enabledKeys_->contains(value);
}

// Repaints hidden layouts too. A lit UPPERCASE key wins over the allowed tint, and the tint needs
// a set to exist, since enabled alone would be true for all keys without one.
void Keyboard::paintKeys() {
    for (auto& [name, areas] : areas_)
        for (auto& a : areas)
            a.rect->setFillColor(a.value == "UPPERCASE" && capsLock_ ? kLit
                                 : enabledKeys_ && enabled(a.value)  ? kAllowed
                                                                     : kClear);
}

bool Keyboard::onKeyTouch(const Area& area, const TouchEvent& e) {
    // A disabled key still consumes the touch, but without sound, colour or release event.
    if (!enabled(area.value)) return true;
    if (e.phase != TouchPhase::Began) {
        platform_.events().dispatch(kReleaseEvent, {{"value", area.value}});
        return true;
    }
    if (keySound_)
        platform_.audio().playEventSound("data/sound/" +
                                         SoundData::fileName(kTapSound, platform_.device().platformName));
    // Coloured before press runs: a layout key repaints everything inside press, and the opposite
    // order would leave it green on the layout just hidden.
    area.rect->setFillColor(kPressed);
    press(area.value);
    return true;
}

void Keyboard::press(std::string_view value) {
    if (!open_) return;
    // Single-byte values are typed as text. The table holds capitals, so "Q" gives "q" without
    // caps lock; digits and signs pass through tolower unchanged. With caps lock, the "ABC" layout
    // turns "." into "?" and "," into "!".
    if (value.size() == 1) {
        char c = value[0];
        if (!capsLock_)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (layout_ == "ABC" && c == '.')
            c = '?';
        else if (layout_ == "ABC" && c == ',')
            c = '!';
        setValue(value_ + c);
    } else if (value == "ABC" || value == ".?123" || value == "#+=") {
        showLayout(std::string(value));
    } else if (value == "123") {
        // "123" is the key on the third layout that leads back to the second.
        showLayout(".?123");
    } else if (value == "HIDE" || value == "RETURN") {
        close(true);
    } else if (value == "UPPERCASE") {
        // Nothing is repainted here; the key lights up at the next release event.
        capsLock_ = !capsLock_;
        capsSetting_ = capsLock_;
    } else if (value == "DEL") {
        setValue(withoutLastCharacter(value_));
    } else if (value == "UNDO") {
        // Moves through the history without adding to it, and does nothing at either end.
        if (position_ > 0) value_ = history_[--position_];
    } else if (value == "REDO") {
        if (position_ + 1 < history_.size()) value_ = history_[++position_];
    }
    // Anything else, the two currency keys among them, types nothing.
}

// Cuts off the entries after the current position before adding, so typing after UNDO discards
// what REDO could have restored. Typing "a", "b", UNDO, "c" leaves "", "a", "ac" at position 2.
void Keyboard::setValue(std::string value) {
    value_ = std::move(value);
    history_.resize(position_ + 1);
    history_.push_back(value_);
    ++position_;
}

// The physical keyboard: Backspace and Return come as "\b" and "\n"; other control characters are dropped.
// While a set of keys is in force, only text those keys could type is taken.
void Keyboard::typed(const std::string& utf8) {
    // Printable bytes gather here, so a stretch of text becomes one history entry. UTF-8 bytes
    // from 0x80 up pass the control test and stay together.
    std::string run;
    const auto flush = [&] {
        if (run.empty()) return;
        // The whole run is refused if one character fails. Letters are tested as capitals, as the
        // table spells them, and bytes outside ASCII are refused while a set is in force.
        const bool allowed = !enabledKeys_ || std::all_of(run.begin(), run.end(), [&](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 0x80 && enabled(std::string(1, static_cast<char>(std::toupper(b))));
        });
        if (allowed) setValue(value_ + run);
        run.clear();
    };
    for (char c : utf8) {
        // A Return earlier in the same text has closed the edit; what follows it is dropped.
        if (!open_) return;
        const auto b = static_cast<unsigned char>(c);
        if (c == '\b' || c == '\n') {
            // Pending text goes in first, so "ab" followed by Backspace leaves "a".
            flush();
            press(c == '\b' ? "DEL" : "RETURN");
        } else if (b >= 0x20 && b != 0x7f) {
            run += c;
        }
    }
    flush();
}

void Keyboard::updateValue(std::string text) {
    value_ = std::move(text);
}

bool Keyboard::isEditing(const KeyboardField& field) const {
    // An expired field locks to null and matches no field.
    auto f = field_.lock();
    return open_ && f.get() == &field;
}

void Keyboard::closeFor(const KeyboardField& field) {
    if (isEditing(field)) close(false);
}

void Keyboard::close(bool submit) {
    if (!open_) return;
    // Cleared first, so that a field calling back into close from setText below finds the edit
    // already over.
    open_ = false;
    tick_.cancel();
    typing_.cancel();
    blinkTween_.cancel();
    blinkTimer_.cancel();
    blinking_ = false;
    if (cursor_) std::exchange(cursor_, nullptr)->removeSelf();
    // What was typed in this frame reaches the field before the edit ends.
    auto field = field_.lock();
    if (field && !field->displayObject().removed()) mirror(*field);
    auto& d = platform_.display();
    slides_.clear();
    for (auto& [name, layout] : layouts_) {
        // Just the layout in view slides; the others are hidden already.
        if (!layout->isVisible()) continue;
        platform::TweenProps to;
        if (!landscape_)
            to.x = -kPictureHeight * std::abs(layout->yScale());
        else if (onTop_)
            to.y = -kPictureHeight * std::abs(layout->yScale()) - 10;
        else
            to.y = 1.2 * d.contentHeight();
        slides_.push_back(
            platform_.tweens().to(layout, to, {.time = kSlideMs, .easing = platform::easing::outExpo}));
    }
    // 10 ms longer than the slide, so the layout is hidden after it has left the screen.
    hide_ = platform_.timers().performWithDelay(kHideMs, [this] {
        for (auto& [name, layout] : layouts_)
            layout->setVisible(false);
    });
    if (!submit) return;
    // Raised last, so a listener that opens a new edit cancels the slide and hide timer set above.
    // The value keeps leading blanks that the field does not show; inputField is 0 when the field
    // is gone, while newFieldId starts at 1.
    platform_.events().dispatch("onKeyboardSubmit",
                                {{"value", value_}, {"inputField", field ? field->fieldId() : 0}});
}

void Keyboard::tick() {
    auto field = field_.lock();
    // A field that is destroyed, removed or without a parent ends the edit with no submit event.
    if (!field || field->displayObject().removed() || !field->displayObject().parent()) {
        close(false);
        return;
    }
    mirror(*field);
    // Setting the field's text may have closed the edit, which also removes the cursor.
    if (!open_) return;
    auto& object = field->displayObject();
    if (cursor_) {
        // Half the label width past the field's x is the right end of a text centred there: x 100
        // and width 60 give 130.
        cursor_->setPosition(object.x() + field->labelWidth() / 2, object.y());
        cursor_->setScale(object.xScale(), object.yScale());
    }
    blink();
}

// The field keeps the text it shows, so an unchanged value reports no edit.
void Keyboard::mirror(KeyboardField& field) {
    // value_ itself keeps its leading blanks.
    const std::string shown = withoutLeadingSpace(value_);
    if (field.text() != shown) field.setText(shown, true);
}

void Keyboard::blink() {
    if (blinking_ || !cursor_) return;
    blinking_ = true;
    // Each call fades one way, towards 0.1 from a bright cursor or 0.9 from a dim one; the timer
    // then lets a later tick start the opposite fade.
    blinkTween_ = platform_.tweens().to(cursor_, {.alpha = cursor_->alpha() > 0.5 ? 0.1 : 0.9},
                                        {.time = kBlinkMs, .easing = platform::easing::outExpo});
    blinkTimer_ = platform_.timers().performWithDelay(kBlinkMs, [this] { blinking_ = false; });
}

platform::Rect* Keyboard::keyArea(const std::string& layout, int key) const {
    auto it = areas_.find(layout);
    if (it == areas_.end() || key < 1 || key > static_cast<int>(keyTable.size())) return nullptr;
    const auto& k = keyTable[key - 1];
    // The name was found in areas_, which build fills from kLayoutNames, so the search succeeds.
    const std::size_t column =
        std::find(kLayoutNames.begin(), kLayoutNames.end(), layout) - kLayoutNames.begin();
    if (std::string_view(k.values[column]).empty()) return nullptr;
    // Areas are made in table order, skipping the keys absent from the layout.
    int index = 0;
    // Counts the present keys before this one: key 26 on ".?123" has 25 before it, of which 24 and
    // 25 are absent, so its index is 23.
    for (int i = 0; i < key - 1; ++i)
        index += std::string_view(keyTable[i].values[column]).empty() ? 0 : 1;
    return it->second[index].rect.get();
}

} // namespace lib
