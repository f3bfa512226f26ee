/*
 * Runs the confirmation dialog of one training and the purchase behind it. open() builds the
 * dialog and keeps its changing parts in dialog_, which refresh() compares with the game's current
 * figures on every frame, rewriting only what differs. Start copies what it needs, drops dialog_
 * and hands engageTraining to the closing box. From there the free function works without the
 * StartTraining object, so a purchase can still finish after that object is gone.
 */
#include "training/starttraining.h"

#include "lib/formattext.h"
#include "training/scene_training.h"
#include "training/trainingtableviewitem.h"

#include <algorithm>

namespace training {

using platform::ReferencePoint;

namespace {

constexpr double kWidth = 460;

// A value missing from the map counts as 0.
std::int64_t valueOf(const game::StatValues& values, const std::string& name) {
    const auto it = values.find(name);
    return it == values.end() ? 0 : it->second;
}

} // namespace

void engageTraining(lib::GameGlobal& gg, game::Game& game, const std::string& id) {
    const auto result = game.Player_EngageTraining(id);
    // The id is copied because the shop may call this long after the dialog that supplied it has
    // gone. A refusal other than a currency shortage, or a shortage without a shop, leaves the
    // player on the current screen.
    auto again = [&gg, &game, id] { engageTraining(gg, game, id); };
    if (result.ok())
        gg.engine.scenes().gotoScene(
            kScene, platform::SceneOptions{
                        .effect = "slideRight", .time = 200, .params = {{"tutorial", "1stBoughtTraining"}}});
    else if (result.status == game::kNoEnoughGold && gg.shop)
        gg.shop->Open_GoldBarShop(result.amount.value_or(0), again, {});
    else if (result.status == game::kNoEnoughDollar && gg.shop)
        gg.shop->Open_MoneyShop(result.amount.value_or(0), again, {});
}

lib::CostList StartTraining::costOf(const game::Price& price) const {
    return {{gg_.UiInfo.icon("Money").value_or(""), static_cast<double>(price.dollar.value_or(0))},
            {gg_.UiInfo.icon("Gold").value_or(""), static_cast<double>(price.gold.value_or(0))}};
}

std::shared_ptr<lib::ModalDialogBox> StartTraining::open(const std::string& id) {
    const auto entry = game_.Player_GetTrainingInfo(id);
    if (!entry || game_.Player_GetPlayerLevel() < entry->unlockLevel) return nullptr;
    // Comes after the checks, so a refused id leaves the state of a dialog already open untouched.
    forget();
    gg_.audio.Play("menu");
    auto& d = gg_.engine.display();
    auto& L = gg_.Localizer;
    Dialog dialog{.id = id};
    auto content = d.newGroup();
    auto title = lib::newTextWithUnderbar(gg_, content.get(), L.localize("Start Training"), 36);
    lib::placeBox(*title, ReferencePoint::TopCenter, 0, 0);
    auto name =
        d.newText(content.get(), {.text = L.localize(id), .font = platform::kSystemFontBold, .fontSize = 32});
    lib::placeBox(*name, ReferencePoint::TopCenter, 0, lib::shownBox(*title).yMax + 16);
    double y = lib::shownBox(*name).yMax + 20;
    // Each call places one icon row at y and moves y below it, so the order of calls is the order
    // on screen. The text stays empty until refresh() fills it.
    auto line = [&](const std::string& icon, std::shared_ptr<platform::Text>& text) {
        auto g = d.newGroup(content.get());
        if (auto i = d.newImageRect(g.get(), icon, 44, 44))
            lib::placeBox(*i, ReferencePoint::CenterLeft, 0, 0);
        text = d.newText(g.get(), {.text = "", .fontSize = 30});
        lib::placeBox(*g, ReferencePoint::TopLeft, -kWidth / 2 + 40, y);
        y = lib::shownBox(*g).yMax + 12;
    };
    for (const auto stat : game::PhysicalData) {
        const auto gain = entry->training.find(std::string(stat));
        if (gain == entry->training.end() || gain->second <= 0) continue;
        GainRow row{.stat = std::string(stat), .gain = gain->second};
        line(gg_.UiInfo.icon(row.stat).value_or(""), row.text);
        dialog.gains.push_back(std::move(row));
    }
    line("data/ui/clock.png", dialog.duration);
    dialog.priceShown = entry->price;
    dialog.start = lib::newGameButton(gg_, L.localize("Start"), lifetime_.guard([this](lib::GameButton& b) {
        // The id and the box are copied out before forget() destroys the dialog_ that holds them.
        // Forgetting first also stops the frame refresh while the box closes, and a second tap
        // finds no dialog_ and does nothing.
        if (!dialog_) return;
        b.disable();
        gg_.audio.Play("decide");
        const auto chosen = dialog_->id;
        auto box = dialog_->box;
        forget();
        box.close([&gg = gg_, &game = game_, chosen] { engageTraining(gg, game, chosen); });
    }),
                                      {.width = 300, .cost = costOf(entry->price)});
    dialog.start->group->setName("starttraining.start");
    content->insert(dialog.start->group);
    lib::placeBox(*dialog.start->group, ReferencePoint::TopCenter, 0, y + 12);
    // A transparent rectangle from x -230 to 230, down to the button's lower edge, keeps the
    // content at its full width while the row texts are still empty.
    auto room = d.newRect(content.get(), -kWidth / 2, 0, kWidth, lib::shownBox(*dialog.start->group).yMax);
    room->setFillColor({0, 0, 0, 0});
    room->toBack();
    lib::ModalDialogBoxOptions options;
    // Compares boxes before forgetting, so that an older box closing late does not wipe the state
    // of a dialog opened after it.
    options.onClosed = lifetime_.guard([this, box = dialog.box] {
        if (dialog_ && dialog_->box.get() == box.get()) forget();
    });
    auto modal =
        lib::newModalDialogBox(gg_, content, std::move(options), lifetime_.guard([this] { forget(); }));
    dialog.box.set(modal);
    // No real duration equals -1, so the first refresh() writes the text even for a duration of 0,
    // which the default of 0 would suppress.
    dialog.durationShown = -1;
    // Must be in place before refresh(), which returns at once without a dialog_.
    dialog_ = std::move(dialog);
    refresh();
    frames_ = gg_.engine.onEnterFrame([this](double) { refresh(); });
    return modal;
}

void StartTraining::refresh() {
    if (!dialog_) return;
    auto& L = gg_.Localizer;
    const auto data = game_.Player_GetCurrentTrainingData();
    for (auto& row : dialog_->gains) {
        const auto value = valueOf(data.current, row.stat), limit = valueOf(data.limit, row.stat);
        // Both start at -1, so the first pass fills the text; later passes skip unchanged rows.
        if (value == row.value && limit == row.limit) continue;
        row.value = value;
        row.limit = limit;
        // The result is capped at the limit: a value of 95 with a gain of 10 and a limit of 100
        // reads as 95 to 100, not 105.
        row.text->setText(lib::format(L.localize("A to B"), {value, std::min(limit, value + row.gain)}));
        lib::placeBox(*row.text, ReferencePoint::CenterLeft, 56, 0);
    }
    const auto entry = game_.Player_GetTrainingInfo(dialog_->id);
    // If the training is no longer listed, the last duration and price stay on show.
    if (!entry) return;
    if (const auto seconds = static_cast<std::int64_t>(entry->durationSec);
        seconds != dialog_->durationShown) {
        dialog_->durationShown = seconds;
        dialog_->duration->setText(durationText(seconds));
        lib::placeBox(*dialog_->duration, ReferencePoint::CenterLeft, 56, 0);
    }
    if (entry->price.dollar != dialog_->priceShown.dollar) {
        dialog_->priceShown = entry->price;
        dialog_->start->setCost(costOf(entry->price));
    }
}

// Ends the refresh and drops the references, but does not close the box itself.
void StartTraining::forget() {
    frames_.cancel();
    dialog_.reset();
}

} // namespace training
