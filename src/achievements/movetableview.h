#pragma once

// The Skills tab of the Statistics screen: one row per special move, refreshed one row per frame while the
// tab is shown; a row that turns into its plate makes the list close up at once.

#include "achievements/movetableviewitem.h"
#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/tableView.h"
#include "platform/handle.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace achievements {

inline constexpr const char* kRankFiles = "data/ranking/ranktitleClient.json";

class MoveTableView {
public:
    // The list's top at top.
    static std::shared_ptr<MoveTableView> New(lib::GameGlobal& gg, game::Game& game, double top);
    MoveTableView(lib::GameGlobal& gg) : gg_(gg) {}

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<lib::ListView> listView;
    std::vector<std::shared_ptr<MoveTableViewItem>> rows;

    void activate();
    void deactivate();
    bool isActive() const { return pass_.active(); }

private:
    void tick();

    lib::GameGlobal& gg_;
    nlohmann::json rankFiles_;
    std::size_t next_ = 0;
    platform::Subscription pass_;
};

} // namespace achievements
