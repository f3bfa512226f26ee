#pragma once

// The message box of the battle's result, where the player writes a short message to the opponent: a
// one-line field of at most 64 bytes that drops the characters messages may not carry, and a message picture
// beside it that opens a picker of the player's past messages (the model's message log, newest first).
// Sending is the battle's business: it reads getText.

#include "lib/ui.h"

#include <memory>
#include <optional>
#include <string>

namespace lib {
class GameGlobal;
}

namespace lib::messagedialog {

// The characters that messages may not carry.
inline constexpr std::string_view kFilteredCharacters = "%&#^$=~@";

// The field part of the box, made on first need.
class TextBox : public std::enable_shared_from_this<TextBox> {
public:
    static constexpr std::size_t kMaxTextLength = 64;
    static constexpr double kWidth = 412;
    static constexpr double kHeight = 50;

    explicit TextBox(GameGlobal& gg) : gg_(gg) {}

    // Holds the field's place in the box.
    std::shared_ptr<platform::Rect> pointer;
    std::shared_ptr<TextField> txtField;
    // The player's own text has replaced the hint.
    bool bInputSomething = false;
    // The text kept when the field went (or picked while there was none).
    std::optional<std::string> currentText;
    bool visibility1 = false; // the owner's wish
    bool visibility2 = true;  // false while a level-up or unlock pop-up plays

    void createTextField();
    // The text behind getText: the player's, never the hint.
    std::string getInputText() const;
    // Puts a text in the field as the player's own.
    void setText(const std::string& text);
    void setVisible(bool visible);
    void setVisibility2(bool visible);
    void onRemoved();

private:
    bool putText(const std::string& text);
    void onField(TextField& field, const TextFieldEvent& e);
    void apply();

    GameGlobal& gg_;
    bool removed_ = false;
};

class MessageBox {
public:
    // The text box and the message picture in a row, vertically centred on the origin.
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<TextBox> textbox;
    std::shared_ptr<ButtonEx> picture;

    // The message to send, cut to the whole characters that fit in 64 bytes; none when nothing was typed.
    std::optional<std::string> getText() const;
    // Whether the field shows; the picture stays usable either way.
    void setVisible(bool visible) { textbox->setVisible(visible); }
    // The owner removes the box: the text is kept for getText and the field goes.
    void onRemoved() { textbox->onRemoved(); }
};

std::shared_ptr<MessageBox> New(GameGlobal& gg);

// The picker of past messages, as a tap on the message picture opens it: a pick goes into the text box.
std::shared_ptr<ModalDialogBox> openPicker(GameGlobal& gg, const std::shared_ptr<TextBox>& textbox);

// A row's text: the message when it fits in 45 bytes, else the characters that begin within them and "...".
std::string shortened(std::string_view message);

} // namespace lib::messagedialog
