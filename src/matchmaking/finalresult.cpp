#include "matchmaking/finalresult.h"

#include "game/jsonfields.h"
#include "pane/fightmoney.h"

namespace matchmaking::finalresult {

namespace jf = game::jsonfields;

namespace {

std::shared_ptr<platform::Group> content(lib::GameGlobal& gg, const game::ChampionshipPrizePackage& package) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    auto title = d.newEmbossedText(
        group.get(),
        {.text = gg.Localizer.localize("Championship prize"), .fontSize = 44, .color = {255, 220, 0, 255}});
    lib::stackBelow(*group, title, 0);
    if (auto name = jf::text(package.info, "name"))
        lib::stackBelow(*group, d.newText(nullptr, {.text = *name, .fontSize = 32}), 12);
    for (const auto& prize : package.prizes)
        for (const auto& [picture, amount] : pane::awardRows(prize)) {
            auto row = d.newGroup();
            double x = 0;
            if (auto icon = d.newImage(row.get(), picture)) {
                const double s = 48.0 / std::max(1, icon->naturalSize().height);
                icon->setScale(s, s);
                x = icon->naturalSize().width * s;
                icon->setPosition(x / 2, 24);
            }
            auto text = d.newEmbossedText(row.get(), {.text = amount, .fontSize = 40});
            text->setPosition(x + 8 + text->contentBounds().width() / 2, 24);
            lib::stackBelow(*group, row, 12);
        }
    return group;
}

} // namespace

std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, game::ChampionshipPrizePackage package,
                                          NextChampionship next, std::function<void()> onDone) {
    lib::ModalDialogBoxOptions o;
    o.bDisableCancelButton = true;
    o.bg_alpha = 0.5;
    auto link = std::make_shared<lib::BoxLink>();
    o.buttomButtons.push_back(
        {.icon = "data/ui/ok.png",
         .onSelected = [&gg, link, processed = package.processed, next, onDone](lib::GameButton&) {
             auto box = link->get();
             if (!box || box->isAlreadyBeingClosed) return;
             gg.toolkit.sounds().Play("decide");
             if (processed) processed();
             link->close([&gg, next, onDone] {
                 if (auto following = next ? next() : std::nullopt)
                     open(gg, std::move(*following), next, onDone);
                 else if (onDone)
                     onDone();
             });
         }});
    auto box = lib::newModalDialogBox(gg, content(gg, package), std::move(o));
    link->set(box);
    return box;
}

} // namespace matchmaking::finalresult
