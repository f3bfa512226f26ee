/*
 * Builds the six tabs of trophy rows, keeps them current and collects a trophy's reward. New makes
 * each row once and offers the whole set to each list, which keeps the rows whose filter is its
 * tab's name. After activate, each frame refreshes one row and then recounts the tabs from the
 * flags the rows stored. A press on Accept goes through accept, perhaps waits for a tutorial step,
 * and ends in receive, which changes the player's state through game_, refreshes the row and opens
 * the reward box.
 */
#include "achievements/trophytableview.h"

#include "achievements/screenparts.h"
#include "achievements/tutorial.h"
#include "game/jsonfields.h"
#include "lib/notificationdialog.h"
#include "profile/rewards.h"

namespace achievements {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::ReferencePoint;

// The stored counts start at -1, so the first call writes the text even when it is still 0/0.
void TrophyTab::update(int nowReceived, int nowTotal) {
    if (nowReceived == received && nowTotal == total) return;
    received = nowReceived;
    total = nowTotal;
    counter->setText(std::to_string(received) + "/" + std::to_string(total));
}

std::shared_ptr<TrophyTableView> TrophyTableView::New(lib::GameGlobal& gg, game::Game& game, double top) {
    auto& d = gg.engine.display();
    auto view = std::make_shared<TrophyTableView>(gg, game);
    view->group = d.newGroup();
    view->group->attach(view);
    // Loaded before the rows are made, because each row keeps a reference to moves_ and reads it
    // when it builds its reward line.
    view->moves_ = gg.json.loadDefault(kMoveTable).value_or(json::array());
    const json table = gg.json.loadDefault(kTrophyTable).value_or(json::array());

    std::vector<lib::TabItem> items;
    for (std::size_t i = 0; i < kTabNames.size(); ++i) {
        auto& t = view->tabItems[i];
        t.group = d.newGroup();
        t.title = d.newText(
            t.group.get(),
            {.text = gg.Localizer.localize(kTabNames[i]), .font = platform::kSystemFontBold, .fontSize = 30});
        // A third of the width, since the bar puts three tabs in a line. The counter is placed
        // after this, under the title as finally shown.
        narrow(*t.title, d.actualContentWidth() / 3);
        t.counter = d.newText(t.group.get(), {.text = "0/0", .fontSize = 24});
        lib::placeBox(*t.counter, ReferencePoint::TopCenter, 0, lib::shownBox(*t.title).yMax);
        items.push_back({t.group});
    }
    // The tab bar and the rows belong to the view and hold these callbacks, so a strong pointer in
    // them would form a cycle and the view would never be freed.
    std::weak_ptr<TrophyTableView> weak = view;
    view->tab = lib::newTabBar(gg, std::move(items), 1,
                               [weak](int index, lib::ButtonEx&) -> std::optional<bool> {
                                   if (auto v = weak.lock()) v->filter(index);
                                   return false;
                               },
                               {.nItemsInRow = 3});
    view->tab->group->setY(top);
    const double listTop = top + view->tab->group->contentBounds().height();

    if (table.is_array())
        for (const auto& displayRow : table)
            view->rows.push_back(TrophyTableViewItem::New(gg, game, displayRow, view->moves_,
                                                          [weak](TrophyTableViewItem& row) {
                                                              if (auto v = weak.lock()) v->accept(row);
                                                          }));
    for (std::size_t t = 0; t < kTabNames.size(); ++t) {
        const std::string name = kTabNames[t];
        // The index a list asks for is the index in rows, so a list gets nullptr for rows of other
        // tabs. A row with filter "Wins" appears in listView[2], which is tab 3; one whose filter
        // matches no tab name appears nowhere and is not counted.
        auto list = newRowList(
            gg, view->rows.size(),
            [weak, name](std::size_t i) -> std::shared_ptr<platform::DisplayObject> {
                auto v = weak.lock();
                if (!v || v->rows.at(i)->filter != name) return nullptr;
                return v->rows.at(i)->group;
            },
            listTop);
        list->group->setX(d.screenOriginX());
        view->group->insert(list->group);
        view->listView[t] = list;
    }
    view->group->insert(view->tab->group);
    view->filter(1);
    return view;
}

// The first row with that id, or null. The row stays owned by rows.
TrophyTableViewItem* TrophyTableView::row(const std::string& id) {
    for (auto& r : rows)
        if (r->id == id) return r.get();
    return nullptr;
}

void TrophyTableView::filter(int index) {
    // Everything is hidden and stopped first, so one list is left scrolling whichever was shown
    // before. Index runs from 1 to 6: 3 shows listView[2].
    for (auto& list : listView) {
        list->group->setVisible(false);
        list->deactivate();
    }
    auto& shown = listView.at(index - 1);
    shown->group->setVisible(true);
    shown->activate();
    currentIndex = index;
}

void TrophyTableView::activate() {
    const auto status = game_.Player_GetAchievementStatus(kTutorialTrophy);
    // currentIndex is set here as well as the bar's active item, because the filter call below
    // goes by currentIndex. Without a waiting tutorial trophy the tab last shown comes back.
    if (status && jf::flag(*status, "receivable").value_or(false)) {
        currentIndex = kTutorialTab;
        tab->SetActiveItem(kTutorialTab);
        if (auto* r = row(kTutorialTrophy)) {
            r->Update(); // its button may be newer than its last refresh
            r->putArrowOnButton();
        }
    }
    filter(currentIndex);
    // The test keeps a repeated activate from starting a second pass.
    if (!pass_) pass_ = gg_.engine.onEnterFrame([this](double) { tick(); });
}

void TrophyTableView::deactivate() {
    // next_ is kept, so a later activate goes on with the row after the last one refreshed.
    pass_.cancel();
}

void TrophyTableView::tick() {
    if (rows.empty()) return;
    // Wraps before use: with 40 rows, next_ reaches 40 after the last row and becomes 0 here. A
    // row's turn thus comes once in 40 frames.
    next_ %= rows.size();
    rows[next_++]->Update();
    std::array<int, 6> received{}, total{};
    std::array<bool, 6> waiting{};
    for (const auto& r : rows)
        for (std::size_t t = 0; t < kTabNames.size(); ++t)
            if (r->filter == kTabNames[t]) {
                ++total[t];
                received[t] += r->received.value_or(false);
                waiting[t] = waiting[t] || r->receivable.value_or(false);
            }
    for (std::size_t t = 0; t < kTabNames.size(); ++t) {
        // putNotice is called only on a change, and its tabs count from 1 while the arrays count
        // from 0.
        if (waiting[t] != notices_[t]) {
            tab->putNotice(static_cast<int>(t) + 1, "UNLOCKED", waiting[t]);
            notices_[t] = waiting[t];
        }
        tabItems[t].update(received[t], total[t]);
    }
}

void TrophyTableView::accept(TrophyTableViewItem& row) {
    // A second press while the first is under way asks nothing.
    if (std::exchange(row.accepting, true)) return;
    if (row.button) row.button->disable();
    if (gg_.Tutorial) gg_.Tutorial->removeArrow();
    // The rows go with the view, and so does the guard.
    auto receiveLater = lifetime_.guard(
        [this, r = &row] { receive(*r, lifetime_.guard([this] { showTutorial(gg_, game_); })); });
    // Without a tutorial, or when is answers false, the trophy is received at once and nothing
    // follows the reward box. Otherwise it is left to receiveLater, whose closing opens the
    // end-of-tutorial boxes.
    if (!gg_.Tutorial || !gg_.Tutorial->is("1stReceiveTrophy", receiveLater)) receive(row, {});
}

void TrophyTableView::receive(TrophyTableViewItem& row, std::function<void()> closing) {
    const std::string id = row.id;
    auto* r = &row;
    // Cleared before the outcome is known, so a refused trophy can be tried again; that path also
    // enables the button that accept disabled, and drops closing.
    r->accepting = false;
    if (!game_.Player_ReceiveAchievement(id)) {
        auto& d = gg_.engine.display();
        auto content = d.newGroup();
        auto title = d.newText(content.get(), {.text = gg_.Localizer.localize("Error"), .fontSize = 20});
        auto text =
            d.newText(content.get(), {.text = gg_.Localizer.localize("Unknown Achievement"), .fontSize = 16});
        lib::placeBox(*title, ReferencePoint::TopCenter, 0, 0);
        lib::placeBox(*text, ReferencePoint::TopCenter, 0, lib::shownBox(*title).yMax + 8);
        lib::notificationdialog::open(gg_, content);
        if (r->button) r->button->enable();
        return;
    }
    // Read after the trophy was received, so that the row refreshes to the new state.
    const auto info = game_.Player_GetAchievementInfo(id);
    gg_.audio.Play("decide");
    r->Update(info);
    json rewards = json::object();
    if (info)
        for (const auto& clause : jf::member(*info, "reward")) {
            // An operand ["gold", 500] becomes the entry "gold": 500. A later clause with the same
            // key replaces the earlier one, and operands of another shape are skipped.
            const json& operand = jf::member(clause, "operand");
            if (operand.is_array() && operand.size() >= 2 && operand[0].is_string())
                rewards[operand[0].get<std::string>()] = operand[1];
        }
    profile::rewards::open(gg_, game_, "You Got", rewards, std::move(closing));
}

} // namespace achievements
