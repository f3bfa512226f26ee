/*
 * Lays out the title and text of a recruit dialog over a panel and opens the failure dialog with
 * them. Its OK button first dispatches the event that closes the opponent's card and then closes
 * the dialog itself, with onClosed as the continuation.
 */
#include "battle/recruitfail.h"

#include "lib/gameglobal.h"
#include "lib/markuptext.h"

namespace battle::recruitfail {

using platform::ReferencePoint;

std::shared_ptr<platform::Rect> titleAndText(lib::GameGlobal& gg, platform::Group& content,
                                             const std::string& titleKey, const std::string& textKey,
                                             double& bottom) {
    auto& d = gg.engine.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    // Centred on x = 0, from -0.4 to 0.4 of the content width, like the title and the text.
    auto panel = d.newRect(&content, -0.4 * W, 0, 0.8 * W, 0.7 * H);
    panel->setFillColor(lib::kTouchBlockerColor);
    auto title = d.newText(&content, {.text = gg.Localizer.localize(titleKey), .fontSize = 60});
    // With a content width of 640 the limit is 512, so a title 1024 wide is halved.
    if (const double w = title->localBox().width(); w > 0.8 * W) title->setScale(0.8 * W / w);
    lib::placeBox(*title, ReferencePoint::TopCenter, 0, 0);
    bottom = lib::shownBox(*title).height() + 10;
    if (auto text =
            lib::MarkupText::New(gg, gg.Localizer.localize(textKey), {.width = 0.8 * W, .fontSize = 30})) {
        content.insert(text->group);
        lib::placeBox(*text->group, ReferencePoint::TopCenter, 0, bottom);
        // Tells the caller where the text ends; without a text it stays 10 below the title.
        bottom += lib::shownBox(*text->group).height();
    }
    return panel;
}

std::shared_ptr<lib::ModalDialogBox> openRecruitFail(lib::GameGlobal& gg, const nlohmann::json&,
                                                     std::function<void()> onClosed) {
    auto content = gg.engine.display().newGroup();
    double bottom = 0;
    titleAndText(gg, *content, "Fail", "RecruitFailure", bottom)
        ->addTouchListener([](const platform::TouchEvent&) { return true; });
    // The button's handler is made before the box exists, so it reaches the box through this link,
    // which is set once the box is built.
    lib::BoxLink link;
    lib::ModalDialogBoxOptions o;
    o.bDisableCancelButton = true;
    o.buttomButtons.push_back(
        {.icon = "data/ui/ok.png", .onSelected = [&gg, link, onClosed](lib::GameButton&) {
             gg.engine.events().dispatch("closeOpponentView");
             link.close(onClosed);
         }});
    auto box = lib::newModalDialogBox(gg, content, std::move(o));
    box->getBottomButton(1)->group->setName("recruitfail.button");
    link.set(box);
    return box;
}

} // namespace battle::recruitfail
