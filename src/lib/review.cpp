/*
 * Builds the review prompt from top to bottom, with y as the running lower edge, and handles the
 * answer. Both buttons share one answer function, which closes the box and only then, in the close
 * callback, opens the page and stores the choice. reviewPage picks the address for the store
 * target and refuses one that is not a web page.
 */
#include "lib/review.h"

#include "game/jsonfields.h"
#include "lib/gameglobal.h"
#include "lib/markuptext.h"
#include "lib/ui.h"

namespace lib {

std::optional<std::string> reviewPage(const nlohmann::json& gameValues, const std::string& targetStore) {
    const auto* pages = game::jsonfields::find(gameValues, "reviewPageURL");
    if (!pages) return std::nullopt;
    auto url = game::jsonfields::text(*pages, targetStore);
    // The game values come from the server: only a web page may be opened from them.
    if (!url || !(url->starts_with("https://") || url->starts_with("http://"))) return std::nullopt;
    return url;
}

void Open(GameGlobal& gg, ReviewStatus status) {
    // A status without an answered function counts as not answered yet.
    if (status.answered && status.answered()) return;
    auto& d = gg.engine.display();
    const double w = d.contentWidth();
    auto content = d.newGroup();
    auto title = d.newText(content.get(), {.text = gg.Localizer.localize("Review_tittle"),
                                           .font = platform::kSystemFontBold,
                                           .fontSize = 40,
                                           .color = {200, 200, 128, 255}});
    // The title is positioned by its centre: at a height of 48 it sits at 24, and the next part
    // starts at 48 + 32 = 80.
    double y = title->contentBounds().height() / 2;
    title->setPosition(0, y);
    y += title->contentBounds().height() / 2 + 32;
    if (auto body = MarkupText::New(gg, gg.Localizer.localize("Review_contents"),
                                    {.width = 0.8 * w, .fontSize = 30})) {
        content->insert(body->group);
        const auto box = body->group->contentBounds();
        // Taking off xMin and yMin places the drawn bounds rather than the group's origin: with
        // xMin 10 and width 500 the group goes to -260, so the text spans -250 to 250.
        body->group->setPosition(-box.width() / 2 - box.xMin, y - box.yMin);
        y += box.height();
    }
    y += 64;
    BoxLink link;
    // Captures a copy of the link while it is still empty; it is set below, before a button can be
    // pressed.
    auto answer = [&gg, link, status](const std::string& value) {
        gg.toolkit.sounds().Play("decide");
        link.close([&gg, status, value] {
            if (value == "Yes")
                if (auto page = reviewPage(gg.gameValues, gg.engine.device().targetStore))
                    gg.engine.nativeUi().openUrl(*page);
            if (status.store) status.store(value);
        });
    };
    for (const char* key : {"Yes", "No"}) {
        auto button = newGameButton(gg, gg.Localizer.localize(key),
                                    [answer, key](GameButton&) { answer(key); }, {.width = 280});
        content->insert(button->group);
        const double h = button->group->contentBounds().height();
        button->group->setPosition(0, y + h / 2);
        y += h + 10;
    }
    ModalDialogBoxOptions o;
    o.bDisableCancelButton = true;
    link.set(newModalDialogBox(gg, content, std::move(o)));
}

} // namespace lib
