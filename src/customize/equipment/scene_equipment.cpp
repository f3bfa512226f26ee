/*
 * Shows the player's gloves that have a rarity, filters them by tab and lets the player wear or
 * sell one. The title and tabs are built when the scene is created, while the rows and their list
 * are made before each entry and dropped on each exit. A tap on a row opens a box with two
 * actions, and selling goes through a second box. Tab changes, wearing and selling all end in
 * refresh, which asks the game for the current state and updates the existing rows instead of
 * rebuilding them.
 */
#include "customize/equipment/scene_equipment.h"

#include "customize/equipment/tableviewitem.h"
#include "customize/screenparts.h"
#include "game/inventory.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "lib/util.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace customize::equipment {

namespace {

using nlohmann::json;
using platform::ReferencePoint;

// The list holds positions in rows_, not gloves, so rows_ must keep its order and length for as
// long as the list exists.
class SceneEquipment final : public lib::SceneEx {
public:
    SceneEquipment(lib::GameGlobal& gg, game::Game& game, std::shared_ptr<int> filter)
        : SceneEx(gg), game_(game), filter_(std::move(filter)) {}

    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        pane::NewFooter_1(gg, *this, kHubScene);
        title_ =
            lib::newTitleLabel(gg, gg.Localizer.localize("Equipment"), lib::InfoAction{"scene_equipment"});
        title_->group->setY(pane::headerBottom(gg));
        view().insert(title_->group);
        std::vector<lib::TabItem> items;
        for (const auto& tab : kTabs)
            items.push_back({d.newText(nullptr, {.text = gg.Localizer.localize(tab.caption),
                                                 .font = platform::kSystemFontBold,
                                                 .fontSize = 30})});
        // Built with the held tab active, so that a rebuilt screen shows the tab its rows are filtered by.
        tabs_ = lib::newTabBar(gg, std::move(items), *filter_,
                               [this](int index, lib::ButtonEx&) {
                                   *filter_ = index;
                                   // refresh reads the tab from filter_, so the new index has to
                                   // be stored first.
                                   refresh(false);
                                   return std::optional<bool>(false);
                               },
                               {.nItemsInRow = 3});
        tabs_->group->setY(lib::shownBox(*title_->group).yMax);
        view().insert(tabs_->group);
    }

    void willEnterScene(const platform::SceneEvent&) override {
        showGym(gg, view(), "rightHalf");
        std::vector<json> gloves;
        for (auto& a : game_.Player_GetPurchasedAccessories())
            if (game::hasRarity(a)) gloves.push_back(std::move(a));
        // A stable sort keeps gloves that compare equal in the order the game returned them.
        std::stable_sort(gloves.begin(), gloves.end(), game::gloveOrder);
        rows_.clear();
        for (const auto& glove : gloves)
            rows_.push_back(TableViewItem::New(gg, game_, glove));
        // With positions as data, two gloves with equal contents still lead to their own rows.
        json data = json::array();
        for (std::size_t i = 0; i < rows_.size(); ++i)
            data.push_back(i);
        list_ = lib::tableView::newList(
            gg, {.data = std::move(data),
                 .callback = [this](const json& i, lib::ListView&) -> std::optional<lib::RowContent> {
                     const auto& row = rows_.at(i);
                     return lib::RowContent{.object = row->group, .over = row->over};
                 },
                 .onRelease =
                     [this](const platform::TouchEvent&, const json& i) {
                         openActions(rows_.at(i));
                         return true;
                     },
                 .top = lib::shownBox(*tabs_->group).yMax,
                 .bottom = 0});
        view().insert(list_->group);
        // Each glove has a row in the list, whatever the tab. This call hides those the held tab
        // leaves out and sets the marks and tints.
        refresh(false);
        // The list was inserted last and would cover the header. Raising the tabs, then the title,
        // then the footer leaves the footer on top.
        tabs_->group->toFront();
        title_->group->toFront();
        if (footer) footer->group()->toFront();
    }

    // The tutorial steps are tried in order. If the locked step answers true, the others are
    // skipped and its callback goes back. Otherwise the second step follows the first one as its
    // callback, or runs at once when the first answers false.
    void enterScene(const platform::SceneEvent&) override {
        enterSubScreen(gg, *footer, list_.get());
        if (!gg.Tutorial) return;
        if (gg.Tutorial->is("EquipmentScreenLocked",
                            lifetime_.guard([this] { pane::virtualPushBackButton(gg); })))
            return;
        auto second = lifetime_.guard([this] {
            // This may run later as a callback, so the tutorial is checked again.
            if (gg.Tutorial) gg.Tutorial->is("2ndEquipmentScreen");
        });
        if (!gg.Tutorial->is("1stEquipmentScreen", second)) second();
    }

    void exitScene(const platform::SceneEvent&) override {
        exitSubScreen(gg, *footer, view());
        // A box may still be open when the scene leaves. A link without a box is passed over, and
        // so is a box already closing, so that none is closed twice.
        for (auto& link : {actions_, confirm_})
            if (auto box = link.get(); box && !box->isAlreadyBeingClosed) box->closeSelf();
        // The list goes before the rows, because its callbacks index into rows_.
        lib::tableView::dropList(list_);
        rows_.clear();
    }

private:
    // The apprentice marks go to the first spare gloves of the whole list, whichever tab shows.
    void refresh(bool animated) {
        if (tabs_) tabs_->SetActiveItem(*filter_);
        // The list does not exist between createScene and willEnterScene or after an exit; then
        // only the tab bar is updated.
        if (!list_) return;
        std::int64_t marks = game_.Player_GetNumberOfApprentice();
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            auto& row = *rows_[i];
            // update returns true for a spare glove even when no mark was asked for, so marks may
            // drop below zero, which still means none are left. With two apprentices and rows
            // spare, worn, spare, spare, the first and third rows get the marks and the fourth
            // gets none.
            if (row.update(marks > 0)) --marks;
            // A glove sold down to zero is hidden but stays in rows_, so the positions held by the
            // list remain valid.
            const bool shown = row.getQuantity() > 0 && tabShows(*filter_, row.getRarity());
            // The list's children are counted from the other end: of three rows, position 0 is
            // child 3 and position 2 is child 1.
            const int child = static_cast<int>(rows_.size() - i);
            if (shown)
                list_->showItem(child);
            else
                list_->hideItem(child);
        }
        list_->updatePositions(animated);
    }

    // Opens the box with the two actions. The chosen action is handed to link.close as its
    // follow-up, so selling can open its own box in turn.
    void openActions(const std::shared_ptr<TableViewItem>& row) {
        gg.audio.Play("menu");
        auto& d = gg.engine.display();
        auto& L = gg.Localizer;
        const bool worn = game_.Player_IsAccessoryEquipped(row->accessory);
        auto content = d.newGroup();
        // The buttons are made before the box that holds them, so their handlers carry copies of
        // this link, which link.set fills further down.
        lib::BoxLink link;
        auto act = [this, link](std::function<void()> then) {
            return [this, link, then](lib::GameButton& b) {
                // Disabled first, so that a second tap cannot start the action again while the box
                // closes.
                b.disable();
                gg.audio.Play("decide");
                link.close(lifetime_.guard(then));
            };
        };
        auto sell =
            lib::newGameButton(gg, L.localize("Sell"), act([this, row] { openSell(row); }), {.width = 280});
        auto wear = lib::newGameButton(gg, L.localize(worn ? "Unequip" : "Equip"), act([this, row] {
                                           // Asked again at the moment of the action; the value
                                           // read above only chooses the caption.
                                           if (game_.Player_IsAccessoryEquipped(row->accessory))
                                               game_.Player_RemoveAccessory(row->accessory);
                                           else
                                               game_.Player_EquipAccessory(row->accessory);
                                           refresh(false);
                                       }),
                                       {.width = 280});
        sell->group->setName("equipment.sell");
        wear->group->setName("equipment.wear");
        content->insert(sell->group);
        content->insert(wear->group);
        // The right edge of one button at -10 and the left edge of the other at 10 leave a gap of
        // 20 around the middle. The height below is measured after both are placed.
        lib::placeBox(*sell->group, ReferencePoint::CenterRight, -10, 0);
        lib::placeBox(*wear->group, ReferencePoint::CenterLeft, 10, 0);
        lib::ModalDialogBoxOptions o;
        o.fixedHeight = lib::shownBox(*content).height() + 160;
        // The captured pointers keep the buttons alive while the box is open. The lambda is
        // mutable so that it can release them on closing.
        o.onClosed = [sell, wear]() mutable {
            sell.reset();
            wear.reset();
        };
        link.set(lib::newModalDialogBox(gg, content, std::move(o), {}));
        // Kept so that exitScene can close the box.
        actions_ = link;
    }

    // Asks for confirmation before the sale. The line with the amount appears only for a glove
    // with a positive dollar price; without it the button moves up under the title.
    void openSell(const std::shared_ptr<TableViewItem>& row) {
        auto& d = gg.engine.display();
        auto& L = gg.Localizer;
        auto content = d.newGroup();
        auto title = d.newText(content.get(), {.text = L.localize("Sell"), .fontSize = 60});
        lib::placeBox(*title, ReferencePoint::TopCenter, 0, 0);
        double bottom = lib::shownBox(*title).yMax;
        if (const double price = game::dollarPriceOf(row->accessory); price > 0) {
            auto line = d.newGroup(content.get());
            auto money = d.newImageRect(line.get(), gg.UiInfo.icon("Money").value_or(""), 60, 60);
            auto amount = d.newText(line.get(), {.text = ":" + lib::FormatNumberWithCommaForMoney(
                                                                   L, static_cast<double>(sellPrice(price))),
                                                 .fontSize = 60});
            // Without the money picture the amount starts at the left edge instead of leaving a
            // gap of 60.
            if (money) lib::placeBox(*money, ReferencePoint::CenterLeft, 0, 0);
            lib::placeBox(*amount, ReferencePoint::CenterLeft, money ? 60 : 0, 0);
            // Placed once both parts are inside, so that the full line is centred and bottom takes
            // its real height.
            lib::placeBox(*line, ReferencePoint::TopCenter, 0, bottom);
            bottom = lib::shownBox(*line).yMax;
        }
        lib::BoxLink link;
        auto button = lib::newGameButton(gg, L.localize("Sell"),
                                         [this, link, row](lib::GameButton& b) {
                                             b.disable();
                                             gg.audio.Play("decide");
                                             link.close(lifetime_.guard([this, row] {
                                                 // A refused sale changes nothing in the list. After
                                                 // a successful one, refresh hides the row if no such
                                                 // glove is left and may pass its apprentice mark on
                                                 // to the next spare one.
                                                 if (game_.Player_SellAccessory(row->accessory).ok())
                                                     refresh(true);
                                             }));
                                         },
                                         {.width = 280, .cost = lib::CostList{{row->icon, 1}}});
        button->group->setName("equipment.confirmsell");
        content->insert(button->group);
        lib::placeBox(*button->group, ReferencePoint::TopCenter, 0, bottom + 10);
        lib::ModalDialogBoxOptions o;
        o.onClosed = [button]() mutable { button.reset(); };
        link.set(lib::newModalDialogBox(gg, content, std::move(o), {}));
        confirm_ = link;
    }

    game::Game& game_;
    // Shared with the factory in registerSceneEquipment, so the next scene object starts from the
    // same tab.
    std::shared_ptr<int> filter_;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<lib::TabBar> tabs_;
    std::shared_ptr<lib::ListView> list_;
    std::vector<std::shared_ptr<TableViewItem>> rows_;
    lib::BoxLink actions_, confirm_;
    // Declared last and so destroyed first, while the members used by the guarded callbacks still
    // exist.
    lib::Lifetime lifetime_;
};

} // namespace

// The first tab accepts a glove even without a rarity; the others need one. Tabs count from 1 and
// the array from 0, so tab 3 reads kTabs[2] and accepts "rare" and "rare+". Numbers outside the
// table, such as 0 or 6, show nothing.
bool tabShows(int tab, const std::optional<std::string>& rarity) {
    if (tab == 1) return true;
    if (tab < 1 || tab > static_cast<int>(kTabs.size()) || !rarity) return false;
    const auto& grades = kTabs[static_cast<std::size_t>(tab - 1)].grades;
    return std::find(grades.begin(), grades.end(), *rarity) != grades.end();
}

// A price of 99 gives 12.375 and pays 12; a positive price below 8 pays 0.
std::int64_t sellPrice(double dollarPrice) {
    return static_cast<std::int64_t>(std::floor(dollarPrice / 8));
}

void registerSceneEquipment(lib::GameGlobal& gg, game::Game& game) {
    // The tab chosen last outlives the screen.
    auto filter = std::make_shared<int>(1);
    // The factory keeps references to gg and game, so both must outlive the registration. The
    // filter is captured as a shared pointer, so every scene made here uses the same integer.
    gg.engine.scenes().registerScene(
        kScene, [&gg, &game, filter] { return std::make_unique<SceneEquipment>(gg, game, filter); });
}

} // namespace customize::equipment
