/*
 * Builds the confirmation dialog as one group, a letter, an arrow and the opponent's icon in a row
 * with the text below, and hands it to a square modal box. A picture that fails to load is left
 * out and the rest keeps its place.
 */
#include "battle/messagesent.h"

#include "battle/resultscreen.h"
#include "lib/gameglobal.h"
#include "lib/markuptext.h"

namespace battle::messagesent {

std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, const nlohmann::json& opponent,
                                          std::function<void()> onClosed) {
    auto& d = gg.engine.display();
    const double width = 0.8 * d.contentWidth();
    auto content = d.newGroup();
    // Spans the square, 0.8 of the content width a side, in whose coordinates the pictures and the
    // text are placed.
    auto sizer = d.newRect(content.get(), 0, 0, width, width);
    sizer->setVisible(false);
    const double rowY = width * 0.35;
    if (auto letter = d.newImage(content.get(), "data/ui/message.png")) {
        const auto b = letter->localBox();
        // Brings the letter to 100 high: a picture 250 high gets scale 0.4. The lower bound of 1
        // avoids a division by zero.
        letter->setScale(100 / std::max(1.0, b.height()));
        letter->setPosition(width * 0.18, rowY);
    }
    if (auto arrow = d.newImage(content.get(), "data/ui/arrow_2.png")) {
        arrow->setRotation(90);
        arrow->setPosition(width * 0.5, rowY);
    }
    resultscreen::framedFighterIcon(gg, content.get(), resultscreen::firstLook(opponent), 100)
        ->setPosition(width * 0.82, rowY);
    if (auto text = lib::MarkupText::New(gg, gg.Localizer.localize("Your message has been sent!"),
                                         {.width = width - 40, .fontSize = 40})) {
        content->insert(text->group);
        lib::placeBox(*text->group, platform::ReferencePoint::TopCenter, width / 2, rowY + 90);
    }
    lib::ModalDialogBoxOptions o;
    o.fixedWidth = width;
    o.fixedHeight = width;
    o.onClosed = std::move(onClosed);
    return lib::newModalDialogBox(gg, content, std::move(o));
}

} // namespace battle::messagesent
