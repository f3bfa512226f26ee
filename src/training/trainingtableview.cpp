/*
 * Builds the tabbed catalogue and keeps its rows current. New() sorts the game's trainings into
 * tabs by the values they raise, and filter() does the central work: it orders the selected tab
 * for the player's level, then builds its list or refreshes the rows, and hides the other lists.
 * Lists are therefore built only when their tab is first selected or its order changes. activate()
 * and deactivate() bracket a showing: the second empties the rows but keeps the lists, and the
 * first fills them again.
 */
#include "training/trainingtableview.h"

#include "game/jsonfields.h"

#include <algorithm>

namespace training {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

namespace {
constexpr double kCatalogueTabMargin = 16, kCatalogueTabIcon = 40;
} // namespace

// At level 5, take A (unlock 3, 100 dollars), B (unlock 5, 2 gold), C (unlock 8) and D (unlock 6).
// A and B are open, and B's gold puts it ahead of A whatever the dollars; D's lower unlock level
// puts it ahead of C. The result is B, A, D, C.
std::vector<CatalogueItem> sortedItems(std::vector<CatalogueItem> items, std::int64_t level) {
    std::stable_sort(items.begin(), items.end(), [level](const CatalogueItem& a, const CatalogueItem& b) {
        const bool openA = a.unlockLevel <= level, openB = b.unlockLevel <= level;
        if (openA != openB) return openA;
        // Unlock levels matter only among locked items; open ones go straight on to the prices.
        if (!openA && a.unlockLevel != b.unlockLevel) return a.unlockLevel < b.unlockLevel;
        const auto goldA = a.price.gold.value_or(0), goldB = b.price.gold.value_or(0);
        if (goldA != goldB) return goldA > goldB;
        return a.price.dollar.value_or(0) > b.price.dollar.value_or(0);
    });
    return items;
}

std::shared_ptr<TrainingTableView> TrainingTableView::New(lib::GameGlobal& gg, game::Game& game, double top,
                                                          OnSelect onSelect) {
    // The constructor leaves group and tabBar null and tabs empty, so the object is usable only
    // after build().
    auto view = std::make_shared<TrainingTableView>(gg, game);
    view->onSelect_ = std::move(onSelect);
    view->build(top);
    return view;
}

void TrainingTableView::build(double top) {
    auto& d = gg_.engine.display();
    group = d.newGroup();
    std::vector<lib::TabItem> items;
    // Two tabs to a row; the icon and its label, narrowed where they need to, stay inside their tab.
    const double room = d.contentWidth() / 2 - 2 * kCatalogueTabMargin;
    for (const auto stat : game::PhysicalData) {
        const std::string name(stat);
        auto face = d.newGroup();
        auto icon = d.newImageRect(face.get(), gg_.UiInfo.icon(name).value_or(""), kCatalogueTabIcon,
                                   kCatalogueTabIcon);
        auto label = d.newText(
            face.get(),
            {.text = gg_.Localizer.localize(name), .font = platform::kSystemFontBold, .fontSize = 24});
        const double iconW = icon ? kCatalogueTabIcon + 4 : 0;
        // With a content width of 640 a tab has 320 - 32 = 288 of room, and the icon takes 44 of
        // it. A label 305 wide is scaled by 244 / 305 = 0.8 to fit the rest.
        if (label->width() > room - iconW) label->setXScale(std::max(0.0, room - iconW) / label->width());
        // Centres icon and label as a pair: 44 + 244 = 288 wide starts at -144.
        const double left = -(iconW + lib::shownBox(*label).width()) / 2;
        if (icon) lib::placeBox(*icon, ReferencePoint::CenterLeft, left, 0);
        lib::placeBox(*label, ReferencePoint::CenterLeft, left + iconW, 0);
        items.push_back({face});
        // Grows in step with the bar's items, so tab number n of the bar is tabs[n - 1].
        tabs.push_back({.label = name});
    }
    tabBar = lib::newTabBar(gg_, std::move(items), 1,
                            [this](int index, lib::ButtonEx&) {
                                filter(index);
                                return std::optional<bool>(false);
                            },
                            {.nItemsInRow = 2});
    group->insert(tabBar->group);
    tabBar->group->setY(top);
    // Measured after setY, so that the lists start below the bar's final position.
    listTop_ = tabBar->group->contentBounds().yMax;

    const auto entries = game_.Player_GetTrainingList();
    const auto& client = game_.displayTable("trainingClient");
    // The table's row order is the order that equal items keep in the stable sort. Rows without an
    // id, or with one the training list does not know, are skipped.
    if (client.is_array())
        for (const auto& row : client) {
            const auto id = jf::text(row, "id");
            const auto entry = id ? entries.find(*id) : entries.end();
            if (entry == entries.end()) continue;
            const CatalogueItem item{*id, entry->second.price, entry->second.unlockLevel};
            // A training that raises several values is listed in each of their tabs.
            for (auto& tab : tabs)
                if (auto gain = entry->second.training.find(tab.label);
                    gain != entry->second.training.end() && gain->second > 0)
                    tab.items.push_back(item);
        }
    filter(1);
}

void TrainingTableView::filter(int index) {
    // Ignoring numbers out of range keeps currentIndex valid, which update() and activate() rely
    // on when they index tabs.
    if (index < 1 || index > static_cast<int>(tabs.size())) return;
    currentIndex = index;
    Tab& tab = tabs[static_cast<std::size_t>(index - 1)];
    const auto level = game_.Player_GetPlayerLevel();
    const auto sorted = sortedItems(tab.items, level);
    std::vector<std::string> ids;
    ids.reserve(sorted.size());
    for (const auto& item : sorted)
        ids.push_back(item.id);
    const auto entries = game_.Player_GetTrainingList();
    // A new level alone does not force a build. Going from 5 to 6 changes the ids' order only if
    // some training moves, for example when one unlocked at 6 passes ahead of the locked ones;
    // otherwise Update() is enough.
    if (!tab.list || tab.order != ids) {
        tab.order = std::move(ids);
        buildList(tab, sorted, level, entries);
    } else {
        for (const auto& row : tab.rows)
            row->Update(level, entries);
    }
    for (auto& other : tabs)
        if (&other != &tab && other.list) other.list->group->setVisible(false);
    tab.list->activate();
    tab.list->group->setVisible(true);
}

void TrainingTableView::buildList(Tab& tab, const std::vector<CatalogueItem>& sorted, std::int64_t level,
                                  const TrainingList& entries) {
    // activate() compares this counter before and after filter() to learn whether a new list
    // appeared.
    ++builds;
    json data = json::array();
    for (std::size_t i = 0; i < sorted.size(); ++i)
        data.push_back({{"id", sorted[i].id}, {"index", i}});
    std::vector<std::shared_ptr<TrainingTableViewItem>> rows;
    // The row callback captures locals by reference, so it may run only while buildList does; it
    // also collects the rows in list order. onRelease is called later, on a tap, and so holds its
    // own copy of sorted.
    auto list = lib::tableView::newList(
        gg_, {.data = std::move(data),
              .callback = [&](const json& item, lib::ListView&) -> std::optional<lib::RowContent> {
                  const auto& source = sorted[item.value("index", std::size_t{0})];
                  auto row = TrainingTableViewItem::New(gg_, source, level, entries);
                  rows.push_back(row);
                  return lib::RowContent{.object = row->group, .over = row->over};
              },
              .onRelease =
                  [this, sorted](const platform::TouchEvent&, const json& item) {
                      if (onSelect_) onSelect_(sorted[item.value("index", std::size_t{0})]);
                      return true;
                  },
              .top = listTop_,
              .bottom = 0});
    // The previous list is taken out only after its replacement has been built.
    if (tab.list) {
        tab.list->cleanUp();
        tab.list->group->removeSelf();
    }
    tab.list = list;
    tab.rows = std::move(rows);
    // Index 0 puts the list behind the tab bar.
    group->insert(0, list->group);
}

void TrainingTableView::filterByName(const std::optional<std::string>& name) {
    if (!name) return;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].label == *name) {
            // The bar's marking and the visible list are set separately; both count from 1.
            tabBar->SetActiveItem(static_cast<int>(i) + 1);
            filter(static_cast<int>(i) + 1);
            return;
        }
}

void TrainingTableView::update() {
    const Tab& tab = tabs[static_cast<std::size_t>(currentIndex - 1)];
    if (tab.rows.empty()) return;
    const auto level = game_.Player_GetPlayerLevel();
    const auto entries = game_.Player_GetTrainingList();
    for (const auto& row : tab.rows)
        row->Update(level, entries);
}

void TrainingTableView::activate() {
    const auto level = game_.Player_GetPlayerLevel();
    const auto entries = game_.Player_GetTrainingList();
    // Any earlier arrow goes first, because applyRule() below may put up a new one.
    if (gg_.Tutorial) gg_.Tutorial->removeArrow();
    const bool firstLimitBreak = gg_.Tutorial && gg_.Tutorial->isPositive("1stUpgradedTraining");
    // Covers each tab, not just the current one, since deactivate() emptied the rows of them all.
    // Tabs without a list yet are passed over.
    for (auto& tab : tabs)
        applyRule(tab, firstLimitBreak, level, entries);
    if (firstLimitBreak)
        tabBar->disable();
    else
        tabBar->enable();
    const int built = builds;
    filter(currentIndex);
    // A list that the level's new order built just now follows the rule too.
    if (builds != built)
        applyRule(tabs[static_cast<std::size_t>(currentIndex - 1)], firstLimitBreak, level, entries);
}

// While the first limit break is taught, "ite_101" alone is listed, under the arrow.
void TrainingTableView::applyRule(Tab& tab, bool firstLimitBreak, std::int64_t level,
                                  const TrainingList& entries) {
    if (!tab.list) return;
    const auto& items = tab.list->rows();
    // rows and the list's own rows share one order, so index i means the same training in both.
    for (std::size_t i = 0; i < tab.rows.size() && i < items.size(); ++i) {
        auto& row = *tab.rows[i];
        const bool shown = !firstLimitBreak || row.id == "ite_101";
        if (shown) {
            // Enabling comes before Update(), which does nothing for a row without contents.
            row.enable(entries);
            items[i]->show();
        } else {
            row.disable();
            items[i]->hide();
        }
        row.Update(level, entries);
        if (shown && firstLimitBreak && gg_.Tutorial) gg_.Tutorial->putArrow(*row.group);
    }
    // Runs once after the loop, when it is settled which rows are shown.
    tab.list->updatePositions(false);
}

void TrainingTableView::deactivate() {
    for (auto& tab : tabs)
        for (auto& row : tab.rows)
            row->disable();
}

} // namespace training
