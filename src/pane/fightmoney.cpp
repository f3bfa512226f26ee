/*
 * Shows an award as a modal box with a title, a body text and one picture row per displayable
 * kind. open() lays these out from top to bottom with a running y, takes the rows from
 * awardRows(), and passes the content to openReportBox(). The box is stored in last_, through
 * which the next open() closes it.
 */
#include "pane/fightmoney.h"

#include "game/jsonfields.h"
#include "lib/gameglobal.h"
#include "lib/markuptext.h"
#include "pane/rewardkinds.h"

namespace pane {

std::vector<std::pair<std::string, std::string>> awardRows(const nlohmann::json& award) {
    std::vector<std::pair<std::string, std::string>> rows;
    if (!award.is_object()) return rows;
    for (const auto& [kind, amount] : award.items()) {
        // No fallback picture here: a kind without one, such as the server key, is not shown.
        auto picture = rewardKindImage(kind, false);
        if (!picture) continue;
        // A string is used as it is, because dump() would put quotes round it: both 50 and "50"
        // become "+50".
        rows.emplace_back(*picture, "+" + (amount.is_string() ? amount.get<std::string>() : amount.dump()));
    }
    return rows;
}

void FightMoney::open(const nlohmann::json& award) {
    auto& audio = gg_.audio;
    gg_.engine.audio().stop(2);
    gg_.engine.audio().setVolume(2, 0.25);
    audio.Play("bonus", platform::PlayOptions{.channel = 2});
    // Closed while last_ still refers to the old box. The fresh link then keeps the old OK
    // handler, which has its own copy, apart from the new box.
    last_.close();
    last_ = lib::BoxLink{};
    auto& d = gg_.engine.display();
    const double w = d.contentWidth();
    auto content = d.newGroup();
    auto title = d.newEmbossedText(
        content.get(),
        {.text = gg_.Localizer.localize("scout_reward_title"), .fontSize = 50, .color = {255, 220, 0, 255}});
    // Only the width shrinks: on a screen 640 wide the limit is 512, so a title of 600 gets an x
    // scale of about 0.85.
    if (title->contentBounds().width() > 0.8 * w) title->setXScale(0.8 * w / title->contentBounds().width());
    double y = title->contentBounds().height() / 2;
    title->setPosition(0, y);
    y += title->contentBounds().height() / 2;
    if (auto body = lib::MarkupText::New(gg_, gg_.Localizer.localize("scout_reward_body"),
                                         {.width = 0.8 * w, .fontSize = 40})) {
        content->insert(body->group);
        const auto box = body->group->contentBounds();
        // Subtracting the bounds' minimums centres the text and puts its top at y, wherever the
        // group's own origin lies.
        body->group->setPosition(-box.width() / 2 - box.xMin, y - box.yMin);
        y += box.height();
    }
    y += 64;
    for (const auto& [picture, amount] : awardRows(award)) {
        auto row = d.newGroup(content.get());
        auto icon = d.newImage(row.get(), picture);
        double x = 0;
        if (icon) {
            // Brings the picture to a height of 60, so 120 becomes scale 0.5; the minimum of 1
            // prevents a division by zero.
            const double s = 60.0 / std::max(1, icon->naturalSize().height);
            icon->setScale(s, s);
            x = icon->naturalSize().width * s;
            icon->setPosition(x / 2, 30);
        }
        auto text =
            d.newEmbossedText(row.get(), {.text = amount, .fontSize = 48, .color = {255, 220, 0, 255}});
        text->setPosition(x + 8 + text->contentBounds().width() / 2, 30);
        // The row is built from x = 0 rightwards, so its width is known only now and half of it is
        // taken off to centre it.
        row->setPosition(-row->contentBounds().width() / 2, y);
        y += 60 + 16;
    }
    openReportBox(gg_, content, last_);
}

void openReportBox(lib::GameGlobal& gg, std::shared_ptr<platform::Group> content, lib::BoxLink& link) {
    lib::ModalDialogBoxOptions o;
    o.bDisableCancelButton = true;
    o.bg_alpha = 0.5;
    // The handler copies link before set() below stores the box, so closing relies on copies of a
    // BoxLink sharing their target.
    o.buttomButtons.push_back({.icon = "data/ui/ok.png", .onSelected = [&gg, link](lib::GameButton&) {
                                   gg.toolkit.sounds().Play("decide");
                                   link.close();
                               }});
    link.set(lib::newModalDialogBox(gg, std::move(content), std::move(o)));
}

} // namespace pane
