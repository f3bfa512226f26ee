/*
 * Builds the limit-break dialog from the next step of one value and carries out the purchase. open
 * stacks its rows from top to bottom along a running y, and its Train button passes buy on to the
 * closing of the dialog. buy then acts on the game's answer: a success is announced to listeners
 * and the tutorial, a shortage of dollars leads to the shop with buy as the follow-up.
 */
#include "training/limitbreak.h"

#include "training/trainingtableviewitem.h"

namespace training::limitbreak {

using platform::ReferencePoint;

namespace {

constexpr double kWidth = 440;

} // namespace

void buy(lib::GameGlobal& gg, game::Game& game, const std::string& name) {
    const auto result = game.Player_BuyLimitBreak(name);
    if (!result) return;
    if (result->ok()) {
        gg.engine.events().dispatch("UpgradedTraining");
        if (gg.Tutorial) gg.Tutorial->is("1stUpgradedTraining");
    } else if (result->status == game::kNoEnoughDollar && gg.shop) {
        // name is captured by value because the callback can run after this call has returned,
        // while gg and game must outlive the shop. The callback runs buy from the start, so the
        // price is asked of the game again.
        gg.shop->Open_MoneyShop(result->amount.value_or(0), [&gg, &game, name] { buy(gg, game, name); }, {});
    }
}

std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, game::Game& game, const std::string& name) {
    auto& d = gg.engine.display();
    auto& L = gg.Localizer;
    gg.audio.Play("menu");
    auto content = d.newGroup();
    auto title = lib::newTextWithUnderbar(gg, content.get(), L.localize("Limit Break Training"), 36);
    lib::placeBox(*title, ReferencePoint::TopCenter, 0, 0);
    // y is the top of the next free row; each block is placed at it and then moves it below
    // itself.
    double y = lib::shownBox(*title).yMax + 24;
    const auto step = game.Player_GetLimitBreakInfo(name);
    lib::BoxLink link;
    if (!step) {
        auto none = d.newText(content.get(), {.text = L.localize("No more Limit Break"), .fontSize = 30});
        lib::placeBox(*none, ReferencePoint::TopCenter, 0, y + 20);
        y = lib::shownBox(*none).yMax + 20;
    } else {
        for (const auto stat : game::PhysicalData) {
            const auto rise = step->increments.find(std::string(stat));
            // A value the step does not raise leaves y untouched, so no gap appears in the list.
            if (rise == step->increments.end() || rise->second <= 0) continue;
            auto line = d.newGroup(content.get());
            auto icon = d.newImageRect(line.get(), gg.UiInfo.icon(std::string(stat)).value_or(""), 48, 48);
            auto text = d.newText(line.get(), {.text = "+" + std::to_string(rise->second),
                                               .font = platform::kSystemFontBold,
                                               .fontSize = 32});
            if (icon) lib::placeBox(*icon, ReferencePoint::CenterLeft, 0, 0);
            lib::placeBox(*text, ReferencePoint::CenterLeft, 60, 0);
            // x = 0 is the middle of the box: at a width of 440 the rows start at -220 + 20 =
            // -200.
            lib::placeBox(*line, ReferencePoint::TopLeft, -kWidth / 2 + 20, y);
            y = lib::shownBox(*line).yMax + 12;
        }
        y += 16;
        // The unlock level itself counts: a step of level 10 is sold at level 10.
        if (step->unlockLevel <= game.Player_GetPlayerLevel()) {
            // The handler copies link before the box exists; link.set at the end supplies the box.
            auto train = lib::newGameButton(
                gg, L.localize("Train"),
                [&gg, &game, name, link](lib::GameButton& b) {
                    // Disabled first, so that a second tap during the closing cannot buy twice.
                    b.disable();
                    gg.audio.Play("decide");
                    link.close([&gg, &game, name] { buy(gg, game, name); });
                },
                {.width = 280,
                 .cost = lib::CostList{{gg.UiInfo.icon("Money").value_or(""),
                                        static_cast<double>(step->price.dollar.value_or(0))}}});
            train->group->setName("limitbreak.train");
            content->insert(train->group);
            lib::placeBox(*train->group, ReferencePoint::TopCenter, 0, y);
            y = lib::shownBox(*train->group).yMax;
        } else {
            auto locked =
                d.newText(content.get(), {.text = unlockText(L, step->unlockLevel), .fontSize = 30});
            lib::placeBox(*locked, ReferencePoint::TopCenter, 0, y);
            y = lib::shownBox(*locked).yMax;
        }
    }
    // The width the box takes, whatever the rows hold.
    auto room = d.newRect(content.get(), -kWidth / 2, 0, kWidth, y);
    room->setFillColor({0, 0, 0, 0});
    // Created last, it would otherwise lie over the rows.
    room->toBack();
    auto box = lib::newModalDialogBox(gg, content);
    link.set(box);
    return box;
}

} // namespace training::limitbreak
