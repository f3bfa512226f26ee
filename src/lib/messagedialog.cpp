/*
 * Builds a row of a text field and a picture, and the list of past messages the picture opens. The
 * field is made only once both visibility flags are true; before that, and after removal, the text
 * lives in currentText. The owner sets one flag, the pop-up events set the other, and apply
 * combines them. The events find the box through a weak reference in the toolkit, which holds the
 * latest box made. A pick from the list reaches the field through setText and counts as typed.
 */
#include "lib/messagedialog.h"

#include "lib/gameglobal.h"
#include "lib/tableView2.h"

namespace lib::messagedialog {

using platform::ReferencePoint;

namespace {

constexpr Color kHintColor{0, 0, 0, 128};
constexpr Color kTextColor{0, 0, 0, 255};
constexpr std::size_t kRowTextBytes = 45;
constexpr double kRowW = 480, kRowH = 50, kWindowH = 200;

// The pop-ups hide the live box's field while they play.
void listenToPopUps(GameGlobal& gg) {
    auto& state = gg.toolkit.messageDialog;
    // One subscription serves every box: the handler looks up the live one at the time of the
    // event.
    if (state.popUps) return;
    state.popUps = gg.engine.events().subscribe("level_up_effect", [&gg](const nlohmann::json& e) {
        auto live = gg.toolkit.messageDialog.live.lock();
        if (!live) return;
        const std::string phase = e.value("phase", "");
        gg.console.print("level_up_effect: " + phase);
        if (phase == "began") live->setVisibility2(false);
        if (phase == "ended") live->setVisibility2(true);
    });
}

// Going byte by byte does not harm UTF-8: the filtered characters are ASCII, and no byte of a
// longer character equals one.
std::string withoutFiltered(std::string_view text) {
    std::string out;
    for (char c : text)
        if (kFilteredCharacters.find(c) == std::string_view::npos) out += c;
    return out;
}

// The whole characters that fit in the bytes.
std::string cutToBytes(std::string_view text, std::size_t bytes) {
    std::size_t end = 0;
    while (end < text.size()) {
        // A character that would cross the limit is left out whole: after 63 one-byte characters a
        // three-byte one would end at 66, so a limit of 64 cuts at 63.
        const std::size_t next = end + Utf8CharBytes(text, end);
        if (next > bytes) break;
        end = next;
    }
    return std::string(text.substr(0, end));
}

std::optional<RowContent> pickerRow(GameGlobal& gg, const nlohmann::json& item) {
    auto& d = gg.engine.display();
    // The null that ends the list becomes a bare rectangle of a row's size, and a tap on it picks
    // nothing.
    if (!item.is_string()) {
        auto blank = d.newRect(nullptr, 0, -kRowH / 2, kRowW, kRowH);
        blank->setFillColor(kTouchBlockerColor);
        return RowContent{.object = blank};
    }
    auto row = d.newGroup();
    auto frame = d.newRoundedRect(row.get(), 0, -kRowH / 2, kRowW, kRowH, 5);
    frame->setFillColor({70, 70, 70, 100});
    frame->setStrokeColor({180, 180, 180, 255});
    frame->setStrokeWidth(3);
    auto text = d.newText(row.get(), {.text = shortened(item.get<std::string>()), .fontSize = 30});
    text->setReferencePoint(ReferencePoint::CenterLeft);
    text->setPosition(5, 0);
    // Text wider than 448 is squeezed to fit: at a width of 560 the scale is 0.8.
    if (text->width() > kRowW - 32) text->setXScale((kRowW - 32) / text->width());
    auto over = d.newRect(row.get(), 0, -kRowH / 2, kRowW, kRowH);
    over->setFillColor({255, 255, 255, 128});
    over->setVisible(false);
    return RowContent{.object = row, .over = over};
}

} // namespace

std::string shortened(std::string_view message) {
    if (message.size() <= kRowTextBytes) return std::string(message);
    std::size_t end = 0;
    // Unlike cutToBytes, this keeps the character that crosses the limit: with 44 one-byte
    // characters and then three-byte ones, the end moves from 44 to 47. The min below covers a
    // last character whose stated length runs past the text.
    while (end < std::min(message.size(), kRowTextBytes))
        end += Utf8CharBytes(message, end);
    return std::string(message.substr(0, std::min(end, message.size()))) + "...";
}

// ---- the text box ----

void TextBox::createTextField() {
    // The box owns the field, so the field's callback must not own the box.
    std::weak_ptr<TextBox> weak = weak_from_this();
    txtField = newTextFieldEx(gg_, 0, 0, kWidth, kHeight, "default", "center", 20, "",
                              [weak](TextField& field, const TextFieldEvent& e) {
                                  if (auto self = weak.lock()) self->onField(field, e);
                              });
    txtField->setTextColor(kHintColor);
    // In screen coordinates: the field does not follow later moves of the box.
    txtField->setCenter(pointer->contentBounds().center());
    // Kept text goes through putText, which marks it as typed and replaces the hint color; the
    // hint is set directly, so it never counts as input.
    if (currentText && !currentText->empty())
        putText(*currentText);
    else
        txtField->setText(gg_.Localizer.localize("Type Message Here")); // a hint, not input
    pointer->setVisible(false);
}

// Both kinds of field: the player's text marks the box as typed into.
bool TextBox::putText(const std::string& text) {
    // An empty text is refused, so it can neither clear the field nor remove the hint.
    if (!txtField || text.empty()) return false;
    txtField->setText(text);
    bInputSomething = true;
    txtField->setTextColor(kTextColor);
    return true;
}

void TextBox::onField(TextField& field, const TextFieldEvent& e) {
    if (!bInputSomething && (e.phase == "began" || e.phase == "editing")) {
        // The hint gives way to one space; a second focus keeps what was typed.
        putText(" ");
    } else if (e.phase == "submitted" || e.phase == "ended") {
        field.loseFocus();
    } else if (e.phase == "editing") {
        // The limit applies only when the text grew, so one already too long can still be
        // shortened: from 70 bytes to 69 passes, while from 63 to 66 goes back to 63.
        const std::string filtered = withoutFiltered(e.text);
        if (filtered != e.text)
            field.setText(filtered);
        else if (e.text.size() > kMaxTextLength && e.text.size() > e.oldText.size())
            field.setText(e.oldText); // a change past the limit is undone whole
    }
}

std::string TextBox::getInputText() const {
    // While the hint is showing, the field's own text is not the player's, so the result is empty.
    if (txtField) return bInputSomething ? txtField->getText() : std::string();
    return currentText.value_or("");
}

void TextBox::setText(const std::string& text) {
    if (txtField)
        putText(text);
    else if (!text.empty())
        currentText = text; // shown once the field is made
}

void TextBox::setVisible(bool visible) {
    visibility1 = visible;
    apply();
}

// Kept apart from the owner's flag, so the end of a pop-up does not show a field the owner has
// hidden.
void TextBox::setVisibility2(bool visible) {
    visibility2 = visible;
    apply();
}

void TextBox::apply() {
    const bool shown = visibility1 && visibility2;
    // After removal no field is made again, even if the owner or a late caller asks for it to be
    // shown.
    if (shown && !txtField && !removed_) createTextField();
    if (!txtField) return;
    txtField->setVisible(shown);
    if (!shown) txtField->loseFocus();
}

void TextBox::onRemoved() {
    // Both the owner and the removal of the group can lead here; the second call must not act
    // again.
    if (removed_) return;
    // The text has to be read while the field still exists; from then on getInputText answers from
    // currentText.
    currentText = getInputText();
    removed_ = true;
    if (txtField) std::exchange(txtField, nullptr)->closeSelf();
    auto& live = gg_.toolkit.messageDialog.live;
    // A newer box may have registered since, and its entry must stay.
    if (live.lock().get() == this) live.reset();
}

// ---- the box ----

std::optional<std::string> MessageBox::getText() const {
    const std::string text = textbox->getInputText();
    if (text.empty()) return std::nullopt;
    // setText puts no limit on what it takes, so a long past message is cut here.
    return cutToBytes(text, TextBox::kMaxTextLength);
}

std::shared_ptr<MessageBox> New(GameGlobal& gg) {
    listenToPopUps(gg);
    auto& d = gg.engine.display();
    auto box = std::make_shared<MessageBox>();
    box->group = d.newGroup();
    box->group->attach(box);
    auto textbox = box->textbox = std::make_shared<TextBox>(gg);
    // Runs from -25 to 25, which centres the field's place on the row's origin.
    textbox->pointer =
        d.newRect(box->group.get(), 0, -TextBox::kHeight / 2, TextBox::kWidth, TextBox::kHeight);
    textbox->pointer->setFillColor(kTouchBlockerColor);

    // Without the image the box has no picture button, and picture stays null.
    if (auto image = d.newImage(nullptr, "data/ui/message.png")) {
        // Brings the picture to the field's height: one 100 high is scaled by 0.5.
        if (image->height() > 0) image->setScale(TextBox::kHeight / image->height());
        placeBox(*image, ReferencePoint::CenterLeft, TextBox::kWidth, 0);
        std::weak_ptr<TextBox> weak = textbox;
        box->picture =
            newButtonEx(gg, image, {.onViewEvent = ButtonViewEvent::NoEffect}, [&gg, weak](ButtonEx&) {
                if (auto tb = weak.lock()) openPicker(gg, tb);
            });
        box->group->insert(box->picture->group);
    }
    gg.toolkit.messageDialog.live = textbox;
    // An owner that removes the box without telling it still takes the field off the screen.
    box->group->onRemoved([weak = std::weak_ptr<TextBox>(textbox)] {
        if (auto tb = weak.lock()) tb->onRemoved();
    });
    return box;
}

// ---- the picker ----

std::shared_ptr<ModalDialogBox> openPicker(GameGlobal& gg, const std::shared_ptr<TextBox>& textbox) {
    auto& d = gg.engine.display();
    // Each push needs its pop. restore does it, and is given both to closeSelf after a pick and to
    // the dialog itself.
    tableView2::push_currentTarget2(gg);
    const auto& source = gg.toolkit.messageDialog.pastMessages;
    const std::vector<std::string> messages = source ? source() : std::vector<std::string>{};
    auto rows = nlohmann::json::array();
    // The source lists the oldest first: a, b becomes b, a, null. With no source set, only the
    // null row is shown.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        rows.push_back(*it);
    rows.push_back(nullptr); // the empty row last

    // The list's callback is made before the dialog that will contain it, so it reaches the dialog
    // through this link, filled at the end.
    BoxLink link;
    const auto restore = [&gg] { tableView2::pop_currentTarget2(gg); };
    auto list = tableView2::newList(
        gg, {.data = rows,
             .callback = [&gg](const nlohmann::json& item, ListView&) { return pickerRow(gg, item); },
             .onRelease =
                 [link, restore, weak = std::weak_ptr<TextBox>(textbox)](const platform::TouchEvent&,
                                                                         const nlohmann::json& item) {
                     auto box = link.get();
                     // Taps on the empty row, or while the dialog is closing, are taken without
                     // effect, so a second tap cannot pick or close again.
                     if (!item.is_string() || !box || box->isAlreadyBeingClosed) return true;
                     // The text box may be gone by now; the dialog closes all the same.
                     if (auto tb = weak.lock()) tb->setText(item.get<std::string>());
                     box->closeSelf(restore);
                     return true;
                 },
             .bottom = kWindowH});
    auto window = d.newGroup();
    // A strip one unit wide that gives the window its full height of 200 even when the rows fill
    // less.
    d.newRect(window.get(), 0, 0, 1, kWindowH)->setFillColor(kTouchBlockerColor);
    window->insert(list->group);
    if (window->setMask("data/ui/shop_mask.png")) {
        // Measured after the list is inserted. At a width of 480 the mask is centred on (240, 100)
        // and scaled by 512 / 128 = 4 across and 232 / 128 = 1.8125 down.
        const double w = window->width();
        window->setMaskPosition(w / 2, kWindowH / 2);
        window->setMaskScale((w + 32) / 128, (kWindowH + 32) / 128);
    }
    ModalDialogBoxOptions o;
    o.center = platform::Point{d.contentWidth() / 2, d.screenOriginY() + 400};
    o.bg_alpha = 0.5;
    auto box = newModalDialogBox(gg, window, std::move(o), restore);
    link.set(box);
    return box;
}

} // namespace lib::messagedialog
