#pragma once

// The catalogue's four tabs, one per physical value, each listing the trainings that raise it: unlocked
// first, then by unlock level, then dearest first. A tab's list is built again only when its order changed;
// otherwise its rows are refreshed in place.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "training/trainingtableviewitem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace training {

// The items in the list's order at the level: unlocked before locked, locked by rising unlock level, then
// by falling gold price and falling dollar price (absent prices count 0); equal items keep their order.
std::vector<CatalogueItem> sortedItems(std::vector<CatalogueItem> items, std::int64_t level);

class TrainingTableView {
public:
    using OnSelect = std::function<void(const CatalogueItem& item)>;
    struct Tab {
        std::string label; // a physical value's name
        std::vector<CatalogueItem> items;
        std::optional<std::vector<std::string>> order; // of the built list
        std::shared_ptr<lib::ListView> list;
        std::vector<std::shared_ptr<TrainingTableViewItem>> rows; // in the list's order
    };

    // Placed from top down; the catalogue's items and their price copies are read now.
    static std::shared_ptr<TrainingTableView> New(lib::GameGlobal& gg, game::Game& game, double top,
                                                  OnSelect onSelect);
    TrainingTableView(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<lib::TabBar> tabBar;
    std::vector<Tab> tabs;
    int currentIndex = 1;
    // How many lists were built, for the tests of rebuilding.
    int builds = 0;

    void filter(int index);
    // A tab's label selects it; any other name changes nothing.
    void filterByName(const std::optional<std::string>& name);
    // Refreshes the selected tab's rows.
    void update();
    // Prepares the rows for showing, under the tutorial's rule, and selects the current tab again.
    void activate();
    void deactivate();

private:
    void build(double top);
    void buildList(Tab& tab, const std::vector<CatalogueItem>& sorted, std::int64_t level,
                   const TrainingList& entries);
    void applyRule(Tab& tab, bool firstLimitBreak, std::int64_t level, const TrainingList& entries);

    lib::GameGlobal& gg_;
    game::Game& game_;
    OnSelect onSelect_;
    double listTop_ = 0;
};

} // namespace training
