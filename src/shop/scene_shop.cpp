/*
 * Shows the shop as tabs of rows, where a tap opens a further shop or another scene. createScene
 * builds the footer, title, tab bar and first list; a tab change runs buildList, which gets its
 * items from rowsOf and turns them into table rows holding an index into items_. While the screen
 * is shown, refreshCounts updates the owned amounts each frame and badgePass updates the sale
 * badges on a timer; exitScene stops both. items_, counts_, pending_ and list_ describe the same
 * tab and are replaced together in buildList.
 */
#include "shop/scene_shop.h"

#include "game/jsonfields.h"
#include "lib/formattext.h"
#include "lib/markuptext.h"
#include "lib/util.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"

namespace shop {

using nlohmann::json;
using platform::ReferencePoint;

namespace {

constexpr const char* kScene = "shop.scene_shop";
constexpr const char* kBadge = "LIMITEDTIME";
constexpr double kRowHeight = 190;
constexpr double kBadgeRoom = 48;
const std::vector<std::string> kFooterButtons = {"BACK", "HOME"};
constexpr const char* kTabKeys[] = {"shop_category_resources", "shop_category_drinks", "shop_category_misc"};
// The sale categories of each tab, with tab 1 at index 0. They repeat the last field of the items
// in rowsOf and must be kept in step with it: badgePass reads this table for the tabs and the
// items for the rows. The last tab sells nothing by category, so it gets no badge.
const std::vector<std::string> kTabOffers[] = {
    {"gold", "dollar"}, {"staminaDrink", "spiritDrink", "HPDrink", "RageDrink"}, {}};

platform::SceneOptions slideLeft() {
    return {.effect = "slideLeft", .time = 200};
}

} // namespace

SceneShop::SceneShop(lib::GameGlobal& gg, game::Game& game, game::Store& store)
    : SceneEx(gg), game_(game), store_(store) {}

// Builds the items of a tab, counted from 1; a number other than 1 or 2 gives the last tab. The
// last field of an item, where set, names both the player's stat shown as the owned amount and the
// sale category. An icon unknown to UiInfo becomes an empty path.
std::vector<ShopItem> SceneShop::rowsOf(int tab) {
    auto icon = [this](const char* name) { return gg.UiInfo.icon(name).value_or(""); };
    // Handed to the shops opened from here, so that they can make this list active again.
    auto again = [this] { reactivate(); };
    // The actions keep this raw pointer, so the shop object must live as long as the rows that use
    // it.
    auto* shop = gg.shop.get();
    switch (tab) {
    case 1:
        return {{"shop_goldbars", "shop_goldbars_desc", icon("Gold"),
                 [shop, again] { shop->Open_GoldBarShop(0, again, {}); }, "gold"},
                {"shop_dollars", "shop_dollars_desc", icon("Money"),
                 [shop, again] { shop->Open_MoneyShop(0, again, {}); }, "dollar"}};
    case 2:
        return {{"shop_stamina_drink", "shop_stamina_drink_desc", icon("StaminaDrink"),
                 [shop, again] { shop->Open_StaminaDrinkShop(again); }, "staminaDrink"},
                {"shop_spirit_drink", "shop_spirit_drink_desc", icon("SpiritDrink"),
                 [shop, again] { shop->Open_SpiritDrinkShop(again); }, "spiritDrink"},
                {"shop_hp_drink", "shop_hp_drink_desc", icon("HPDrink"),
                 [shop, again] { shop->Open_HPDrinkShop(again, {}); }, "HPDrink"},
                {"shop_rage_drink", "shop_rage_drink_desc", icon("RageDrink"),
                 [shop, again] { shop->Open_RageDrinkShop(again, {}); }, "RageDrink"}};
    default: {
        // Read when the tab is built, not when the row is tapped; a missing value counts as 0.
        const json cost = {{"gold", gg.gameValues.value("costForChangeName", 0)}};
        return {{"shop_change_name", "shop_change_name_desc", "data/ui/trophies/star_medal_gold.png",
                 [this, cost] {
                     auto o = slideLeft();
                     o.params = {{"scene_to_back", kScene}, {"cost", cost}};
                     gg.engine.scenes().gotoScene("customize.transform.scene_changename", o);
                 },
                 std::nullopt},
                {"shop_reset_looking", "shop_reset_looking_desc", "data/ui/character_change.png",
                 [this] { gg.engine.scenes().gotoScene("customize.transform.scene_base", slideLeft()); },
                 std::nullopt}};
    }
    }
}

// list_ is empty before the first buildList and after destroyScene, and a call at such a time does
// nothing.
void SceneShop::reactivate() {
    if (list_) list_->activate();
}

// Gold is kept in two fields that are shown as one sum: gold 120 and gold_real 1000 count as 1120.
// Other names are read directly, and a missing field counts as 0.
std::string SceneShop::countLine(const json& stats, const std::string& own) {
    auto field = [&](const char* name) { return game::jsonfields::integer(stats, name).value_or(0); };
    const std::int64_t n = own == "gold" ? field("gold") + field("gold_real") : field(own.c_str());
    return gg.Localizer.localize("owns") + ":" +
           lib::FormatNumberWithComma(gg.Localizer, static_cast<double>(n), 0);
}

// The gold that paid packs will bring once the server answers; empty while none waits.
std::string SceneShop::pendingLine() {
    const std::int64_t gold = game_.Shop_GetPendingGold();
    if (gold <= 0) return {};
    return lib::format(gg.Localizer.localize("shop_pending_gold"),
                       {lib::FormatNumberWithComma(gg.Localizer, static_cast<double>(gold), 0)});
}

// Replaces the list with that of the tab. counts_ and pending_ are emptied before the new list is
// made because its row callback fills them again; left alone, they would still point at texts of
// the removed rows.
void SceneShop::buildList(int tab) {
    if (list_) {
        list_->cleanUp();
        list_->group->removeSelf();
    }
    counts_.clear();
    pending_.reset();
    items_ = rowsOf(tab);
    auto& d = gg.engine.display();
    json data = json::array();
    // Rows carry the item's index, not the item, since JSON cannot hold its action; the callbacks
    // look the item up in items_.
    for (std::size_t i = 0; i < items_.size(); ++i)
        data.push_back(i);
    lib::ListOptions o;
    o.data = data;
    o.top = listTop_;
    o.bottom = 0;
    o.callback = [this, &d](const json& item, lib::ListView&) -> std::optional<lib::RowContent> {
        const auto& it = items_.at(item.get<std::size_t>());
        const double w = d.contentWidth();
        auto row = d.newGroup();
        row->insert(lib::newGraphicFrame(gg, w, kRowHeight, it.frame, 128, 128, 40, 40));
        auto icon = d.newImageRect(row.get(), it.icon, 96, 96);
        if (icon) lib::placeBox(*icon, ReferencePoint::TopLeft, 24, 24);
        if (auto title = lib::MarkupText::New(gg, gg.Localizer.localize(it.name),
                                              {.width = w - 180, .fontSize = 36})) {
            row->insert(title->group);
            lib::placeBox(*title->group, ReferencePoint::CenterLeft, 140, 72);
        }
        if (auto desc =
                lib::MarkupText::New(gg, gg.Localizer.localize(it.desc), {.width = w - 48, .fontSize = 22})) {
            row->insert(desc->group);
            lib::placeBox(*desc->group, ReferencePoint::TopLeft, 24, 128);
        }
        if (it.own) {
            auto count = d.newText(
                row.get(), {.text = countLine(game_.Player_GetPlayerStats(), *it.own), .fontSize = 26});
            // Left of the corner where the sale badge comes.
            lib::placeBox(*count, ReferencePoint::TopRight, w - 24 - kBadgeRoom, 18);
            // Added in row order, one for each item that has an owned amount. refreshCounts relies
            // on that order to find the text of an item.
            counts_.push_back(count);
        }
        // Just the gold row has this line, so on the other tabs pending_ stays empty and
        // refreshCounts stops early.
        if (it.own == "gold") {
            pending_ =
                d.newText(row.get(), {.text = pendingLine(), .fontSize = 22, .color = {255, 230, 120, 255}});
            lib::placeBox(*pending_, ReferencePoint::TopRight, w - 24, 50);
        }
        auto over = d.newRect(row.get(), 0, 0, w, kRowHeight);
        over->setFillColor({255, 255, 255, 60});
        over->setVisible(false);
        row->setName(it.name);
        return lib::RowContent{.object = row, .over = over};
    };
    o.onRelease = [this](const platform::TouchEvent&, const json& item) {
        gg.toolkit.sounds().Play("menu");
        const auto i = item.get<std::size_t>();
        if (i < items_.size() && items_[i].action) items_[i].action();
        return true;
    };
    list_ = lib::tableView::newList(gg, o);
    view().insert(list_->group);
    // Puts the badges on the new rows at once; otherwise they would appear only with the next
    // badgePass.
    for (const auto& row : list_->rows()) {
        const auto& it = items_.at(row->data.get<std::size_t>());
        if (it.own && store_.isLimitedTimeOffer(*it.own)) row->putNotice(std::string(kBadge));
    }
    refreshCounts();
    // The list was inserted last, so the title and footer are raised above it again.
    if (title_) title_->group->toFront();
    if (footer && footer->group()) footer->group()->toFront();
}

void SceneShop::refreshCounts() {
    // One copy of the record a frame: a copy for each row made the shop's frames the slowest of the game.
    const json stats = counts_.empty() ? json() : game_.Player_GetPlayerStats();
    // Counts the items with an owned amount and so indexes counts_, which has no entry for the
    // rest. On the last tab counts_ is empty, and the player's stats are not even fetched.
    std::size_t k = 0;
    for (const auto& it : items_)
        if (it.own && k < counts_.size()) {
            const auto line = countLine(stats, *it.own);
            // This runs every frame, so the text is set just when it differs.
            if (counts_[k]->text() != line) counts_[k]->setText(line);
            ++k;
        }
    if (!pending_) return;
    if (const auto line = pendingLine(); pending_->text() != line) {
        pending_->setText(line);
        // A new text changes the width of the box, so it is placed again to keep its right edge 24
        // from the side.
        lib::placeBox(*pending_, ReferencePoint::TopRight, gg.engine.display().contentWidth() - 24, 50);
    }
}

// A tab gets the badge if at least one of its categories is on sale, a row if its own is. A sale
// of "HPDrink" thus marks the second tab at any time, and its row while that tab is open. The else
// cases take the badge off again when a sale ends.
void SceneShop::badgePass() {
    for (int t = 1; t <= kTabs; ++t) {
        bool on = false;
        for (const auto& category : kTabOffers[t - 1])
            on = on || store_.isLimitedTimeOffer(category);
        tabs_->putNotice(t, kBadge, on);
    }
    if (!list_) return;
    for (const auto& row : list_->rows()) {
        const auto& it = items_.at(row->data.get<std::size_t>());
        if (!it.own) continue;
        row->putNotice(store_.isLimitedTimeOffer(*it.own) ? std::optional<std::string>(kBadge)
                                                          : std::nullopt);
    }
}

void SceneShop::createScene(const platform::SceneEvent&) {
    auto& d = gg.engine.display();
    pane::NewFooter_1(gg, *this, "scene_home");
    title_ = lib::newTitleLabel(gg, gg.Localizer.localize("Shop"), lib::InfoAction{"scene_shop"});
    view().insert(title_->group);
    title_->group->setY(pane::headerBottom(gg));
    std::vector<lib::TabItem> tabItems;
    for (const char* key : kTabKeys)
        tabItems.push_back({d.newText(nullptr, {.text = gg.Localizer.localize(key), .fontSize = 28})});
    tabs_ = lib::newTabBar(gg, std::move(tabItems), 1, [this](int index, lib::ButtonEx&) {
        tab_ = index;
        buildList(index);
        return std::optional<bool>(false);
    });
    view().insert(tabs_->group);
    tabs_->group->setY(title_->group->contentBounds().yMax);
    // The layout runs downwards: the title is placed under the header, the tabs under the title
    // and the list under the tabs. listTop_ must therefore be read after both are placed and
    // before the first buildList.
    listTop_ = tabs_->group->contentBounds().yMax;
    buildList(1);
    if (auto bg = gg.assets.background("scene_shop")) {
        // Made after the list, so it has to be sent behind everything else in the view.
        if (auto image = lib::newFullScreenBGImage(gg, &view(), *bg)) image->toBack();
    }
    title_->group->toFront();
    if (footer && footer->group()) footer->group()->toFront();
}

void SceneShop::willEnterScene(const platform::SceneEvent& e) {
    // Other scenes can ask for a tab through the "tab" parameter. If it is missing, not an integer
    // or outside 1 to kTabs, the tab shown last stays open.
    if (const auto t = game::jsonfields::integer(e.params, "tab"); t && *t >= 1 && *t <= kTabs) {
        tab_ = static_cast<int>(*t);
        buildList(tab_);
        tabs_->SetActiveItem(tab_);
    }
    // Brings the badges up to date before the screen is entered, as the timer runs just while it
    // is shown.
    badgePass();
}

void SceneShop::enterScene(const platform::SceneEvent&) {
    if (footer) footer->enableButtons(kFooterButtons);
    gg.engine.scenes().purgeScene("customize.transform.scene_base");
    if (gg.Tutorial) gg.Tutorial->is("1stDealerScreen");
    if (gg.SetHeaderMode) gg.SetHeaderMode(true);
    // Amounts may have changed while the screen was away, so they are corrected at once and then
    // at every frame.
    refreshCounts();
    frames_ = gg.engine.onEnterFrame([this](double) { refreshCounts(); });
    // The final 0 makes the timer repeat until it is cancelled in exitScene or destroyScene.
    badges_ = gg.engine.timers().performWithDelay(
        kBadgeMs, [this] { badgePass(); }, 0);
    reactivate();
}

void SceneShop::exitScene(const platform::SceneEvent&) {
    if (footer) footer->disableButtons(kFooterButtons);
    frames_ = {};
    badges_.cancel();
}

void SceneShop::destroyScene(const platform::SceneEvent&) {
    // Stops the same two callbacks as exitScene, since both use this object and must not run once
    // it is gone.
    frames_ = {};
    badges_.cancel();
    if (list_) {
        list_->cleanUp();
        list_->group->removeSelf();
        // Leaves list_ empty, which badgePass and reactivate test for.
        list_.reset();
    }
}

void registerSceneShop(lib::GameGlobal& gg, game::Game& game, game::Store& store) {
    // The factory keeps references, so gg, game and store must outlive the registration.
    gg.engine.scenes().registerScene(
        kScene, [&gg, &game, &store] { return std::make_unique<SceneShop>(gg, game, store); });
}

} // namespace shop
