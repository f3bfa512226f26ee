/*
 * Builds a list with one row per entry of the move table and refreshes those rows in turn while
 * the view is active. New makes the rows before the list, whose callback fetches them by index.
 * activate subscribes tick to the frame event, and deactivate cancels that pass.
 */
#include "achievements/movetableview.h"

#include "achievements/trophytableview.h"

namespace achievements {

using nlohmann::json;

std::shared_ptr<MoveTableView> MoveTableView::New(lib::GameGlobal& gg, game::Game& game, double top) {
    auto view = std::make_shared<MoveTableView>(gg);
    view->group = gg.engine.display().newGroup();
    view->group->attach(view);
    // The rows keep a reference to this member and read it in their first refresh, so it is filled
    // before they are made.
    view->rankFiles_ = gg.json.loadDefault(kRankFiles).value_or(json::array());
    const json moves = gg.json.loadDefault(kMoveTable).value_or(json::array());
    if (moves.is_array())
        for (const auto& move : moves)
            view->rows.push_back(MoveTableViewItem::New(gg, game, move, view->rankFiles_));
    // The view owns the list, so a strong pointer in the list's callback could keep both alive.
    std::weak_ptr<MoveTableView> weak = view;
    view->listView = newRowList(
        gg, view->rows.size(),
        [weak](std::size_t i) -> std::shared_ptr<platform::DisplayObject> {
            auto v = weak.lock();
            return v ? v->rows.at(i)->group : nullptr;
        },
        top);
    view->group->insert(view->listView->group);
    return view;
}

void MoveTableView::activate() {
    listView->activate();
    if (!pass_) pass_ = gg_.engine.onEnterFrame([this](double) { tick(); });
}

void MoveTableView::deactivate() {
    listView->deactivate();
    pass_.cancel();
}

void MoveTableView::tick() {
    if (rows.empty()) return;
    // With three rows the turns run 0, 1, 2, then 3 wraps to 0, so a full round takes three
    // frames.
    next_ %= rows.size();
    if (rows[next_++]->Update()) listView->updatePositions(false);
}

} // namespace achievements
