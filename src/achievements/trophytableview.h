#pragma once

// The body of the Challenges screen: six tabs of trophy rows with their counters and notices, refreshed one
// row per frame while the screen is entered, and the Accept flow that collects a trophy.

#include "achievements/trophytableviewitem.h"
#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/lifetime.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "platform/handle.h"

#include <array>
#include <memory>
#include <nlohmann/json.hpp>

namespace achievements {

inline constexpr const char* kTrophyTable = "data/achievements/trophyClient.json";
inline constexpr const char* kMoveTable = "data/achievements/moveClient.json";

// A tab's label: its name and, below it, its received/total counter.
struct TrophyTab {
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Text> title;
    std::shared_ptr<platform::Text> counter;
    int received = -1, total = -1;
    // Rewrites the counter only when a number changed.
    void update(int received, int total);
};

class TrophyTableView {
public:
    static constexpr std::array<const char*, 6> kTabNames = {"Carrier", "Secret",   "Wins",
                                                             "Skills",  "Charisma", "Championship"};
    static constexpr const char* kTutorialTrophy = "tro_14";
    static constexpr int kTutorialTab = 5;

    // The tab bar's top at top, the lists under it.
    static std::shared_ptr<TrophyTableView> New(lib::GameGlobal& gg, game::Game& game, double top);
    TrophyTableView(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<lib::TabBar> tab;
    std::array<std::shared_ptr<lib::ListView>, 6> listView;
    std::array<TrophyTab, 6> tabItems;
    std::vector<std::shared_ptr<TrophyTableViewItem>> rows;
    int currentIndex = 1;

    // Shows the list of that tab (from 1) and makes it the one that scrolls.
    void filter(int index);
    // The tutorial's trophy, when it waits, brings its tab forward; then the pass starts.
    void activate();
    void deactivate();
    bool isActive() const { return pass_.active(); }
    TrophyTableViewItem* row(const std::string& id);
    // The tab's notice, as the pass last set it.
    bool noticeShown(int index) const { return notices_.at(index - 1); }
    // What every row's Accept runs: the tutorial's step, then the trophy received through the facade and its
    // reward box.
    void accept(TrophyTableViewItem& row);

private:
    void tick();
    void receive(TrophyTableViewItem& row, std::function<void()> closing);

    lib::GameGlobal& gg_;
    game::Game& game_;
    nlohmann::json moves_;
    std::size_t next_ = 0;
    std::array<bool, 6> notices_{};
    platform::Subscription pass_;
    lib::Lifetime lifetime_;
};

} // namespace achievements
