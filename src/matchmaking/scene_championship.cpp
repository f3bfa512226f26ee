/*
 * Lists championships on three tabs, keeps their remaining time current and leads the player into
 * joining or continuing one. refresh fetches the list into list_data_; showTab turns it into a
 * page through pageOf, which evaluates and groups the records, and the list's callback builds a
 * Row for each. A one-second timer then re-evaluates the rows' own copies of the records, and tap
 * acts on the action found there. Joining runs through a dialog and join, and both joining and
 * continuing end in enter, which fills gg.matchmaking and changes scene. active_ keeps late
 * answers from touching a scene the player has left.
 */
#include "matchmaking/scene_championship.h"

#include "game/championship.h"
#include "game/gtimer.h"
#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/composetext.h"
#include "lib/sceneex.h"
#include "lib/shopdialogs.h"
#include "lib/tableView.h"
#include "lib/util.h"
#include "matchmaking/championship.h"
#include "pane/championship_prize.h"
#include "pane/shortcutmenu.h"

#include <algorithm>
#include <cstdio>

namespace matchmaking::scene_championship {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::Group;
using platform::ReferencePoint;

// secLeft counts down to the end, so the championship is open while it lies between 0 and the
// duration in seconds. With 60 minutes, 4000 is "waiting", 3600 is already open and -1 is
// "finished". Time is tested before stats, so being joined matters only in the open window. Any
// other stats value there keeps the previous action.
std::string actionOf(const std::string& stats, std::int64_t secLeft, std::int64_t durationMin,
                     const std::string& previous) {
    if (secLeft < 0) return "finished";
    if (secLeft > 60 * durationMin) return "waiting";
    if (stats == "joined") return "continue";
    if (stats == "notJoined") return "join";
    return previous;
}

// Grey covers "waiting", "finished" and any action not named here, the empty one included.
lib::Color tintOf(const std::string& action) {
    if (action == "join") return {0, 130, 180, 255};
    if (action == "continue") return {180, 130, 0, 255};
    return {100, 100, 100, 255};
}

// Shows only the largest unit, with a plus for the dropped remainder, and minutes and seconds
// below one hour. Before translation, 90000 seconds give "1 day+", 7200 give "2 hours+" and 3599
// give "59:59". Negative input counts as zero.
std::string shortForm(lib::Localizer& loc, std::int64_t seconds) {
    const auto t = game::GetDHMSFromSec(std::max<std::int64_t>(0, seconds));
    if (t.day > 1) return std::to_string(t.day) + " " + loc.localize("days") + "+";
    if (t.day == 1) return "1 " + loc.localize("day") + "+";
    if (t.hour > 1) return std::to_string(t.hour) + " " + loc.localize("hours") + "+";
    if (t.hour == 1) return "1 " + loc.localize("hour") + "+";
    char out[24];
    std::snprintf(out, sizeof out, "%02lld:%02lld", static_cast<long long>(t.min),
                  static_cast<long long>(t.sec));
    return out;
}

// Before the start it counts down to the opening, not to the end: with a duration of 60 minutes
// and 10800 seconds left, 10800 - 3600 = 7200 are shown, as "Starts in 2 hours+" before
// translation.
std::string timeLine(lib::Localizer& loc, std::int64_t secLeft, std::int64_t durationMin) {
    if (secLeft > 60 * durationMin)
        return loc.localize("Starts in ") + shortForm(loc, secLeft - 60 * durationMin);
    if (secLeft > 0) return shortForm(loc, secLeft);
    return loc.localize("Finished");
}

// Takes an array or an object, whose keys are dropped; anything else gives an empty array, which
// showTab turns into its message.
json sortHistory(const json& entries) {
    std::vector<json> list;
    if (entries.is_object() || entries.is_array())
        for (const auto& e : entries)
            list.push_back(e);
    const auto rankOf = [](const json& e) {
        const auto r = jf::integer(e, "highestRank");
        // A missing, zero or negative rank means no placing and sorts last, so ranks 3, 0, 1 come
        // out as 1, 3, 0.
        return r && *r > 0 ? *r : INT64_MAX;
    };
    std::stable_sort(list.begin(), list.end(), [&](const json& a, const json& b) {
        // Equal ranks, including two missing ones, are ordered by the higher maxScore, a missing
        // score counting as -1. Full ties keep their incoming order, because the sort is stable.
        if (rankOf(a) != rankOf(b)) return rankOf(a) < rankOf(b);
        return jf::numberOr(a, "maxScore", -1) > jf::numberOr(b, "maxScore", -1);
    });
    return json(list);
}

// Dollars win when a fee names both currencies. A missing or zero fee becomes a badge of 0
// dollars, so the join button still has a cost to show.
lib::CostEntry joinBadge(const json& entryFee) {
    if (const auto d = jf::numberOr(entryFee, "dollar", 0); d > 0) return {"data/ui/money.png", d};
    if (const auto g = jf::numberOr(entryFee, "gold", 0); g > 0) return {"data/ui/gold.png", g};
    return {"data/ui/money.png", 0};
}

namespace {

// These are the tab bar's indexes, counted from 1, and must match the order of the names in
// createScene.
constexpr int kAll = 1, kJoined = 2, kHistory = 3;
constexpr double kRowH = 190, kIconSide = 120;

std::shared_ptr<platform::Text> textAt(lib::GameGlobal& gg, Group& parent, const std::string& text,
                                       ReferencePoint point, double x, double y, double size,
                                       const std::string& font = platform::kSystemFont) {
    auto t = gg.engine.display().newText(&parent, {.text = text, .font = font, .fontSize = size});
    // Placed by its box once the text exists, since the box depends on the text's size.
    lib::placeBox(*t, point, x, y);
    return t;
}

// One row of a page, with its record; championship rows refresh their time and tint.
class Row {
public:
    Row(lib::GameGlobal& gg, json record) : info(std::move(record)), gg_(gg) {}
    std::shared_ptr<Group> group;
    std::shared_ptr<Group> frame;
    std::shared_ptr<Group> timeGroup;
    std::shared_ptr<platform::Text> timeText;
    std::shared_ptr<platform::Image> clockIcon, joinedMark;
    // The row's own copy of the record. tick updates this one and not list_data_, and tap reads
    // it.
    json info;
    // Schedule and history rows leave this false, so tick passes over them; they have neither a
    // countdown nor a tint that changes.
    bool refreshed = false; // championship rows of All and Joined

    // Does nothing on a row without time text. The clock shows only while the championship is
    // open, and the text moves 36 units right to make room for it, so it has to be placed again on
    // each update.
    void updateTimeLeft(std::int64_t secLeft) {
        if (!timeText) return;
        const std::int64_t duration = jf::integerOr(info, "duration", 0);
        const bool running = secLeft > 0 && secLeft <= 60 * duration;
        timeText->setText(timeLine(gg_.Localizer, secLeft, duration));
        if (clockIcon) clockIcon->setVisible(running);
        lib::placeBox(*timeText, ReferencePoint::CenterLeft, running ? 36 : 0, 0);
    }
    void updateFrameColor(const std::string& action) {
        if (frame) lib::setFillColor(*frame, tintOf(action));
    }

private:
    lib::GameGlobal& gg_;
};

class SceneChampionship final : public lib::SceneEx {
public:
    SceneChampionship(lib::GameGlobal& gg, game::Game& game) : SceneEx(gg), game_(game) {}

    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        pane::NewFooter_1(gg, *this, "matchmaking.scene_battlemenu");
        if (auto bg = gg.assets.background("scene_championship")) {
            lib::newFullScreenBGImage(gg, &view(), *bg);
            auto dark = d.newRect(&view(), d.screenOriginX(), d.screenOriginY(), d.actualContentWidth(),
                                  d.actualContentHeight());
            dark->setFillColor({0, 0, 0, 140});
        }
        auto title = lib::newTitleLabel(gg, gg.Localizer.localize("Championship"),
                                        lib::InfoAction{std::string("scene_championship")});
        view().insert(title->group);
        title->group->setY(pane::headerBottom(gg));
        std::vector<lib::TabItem> items;
        for (const char* name : {"All", "Joined", "History"})
            items.push_back({d.newText(
                nullptr,
                {.text = gg.Localizer.localize(name), .font = platform::kSystemFontBold, .fontSize = 28})});
        tabs_ = lib::newTabBar(gg, std::move(items), kAll, [this](int index, lib::ButtonEx&) {
            // Leaves the page alone while the scene is inactive. In an active scene, pressing the
            // tab already shown does not rebuild its page.
            if (!active_) return std::optional<bool>(true);
            if (index != tab_) showTab(index);
            return std::optional<bool>(false);
        });
        view().insert(tabs_->group);
        tabs_->group->setY(lib::shownBox(*title->group).yMax);
        // Pages start below the tab bar, so this is measured after the bar has been moved under
        // the title.
        pageTop_ = lib::shownBox(*tabs_->group).yMax;
    }

    void willEnterScene(const platform::SceneEvent&) override {
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        // Has to be set before refresh, whose answer builds a page only when active_ is true.
        active_ = true;
        tabs_->SetActiveItem(kAll);
        refresh();
        footer->group()->toFront();
    }

    void enterScene(const platform::SceneEvent&) override {
        footer->enableButtons({"BACK", "HOME"});
        if (gg.Tutorial) gg.Tutorial->is("1stLeague");
        // There is no list yet if the server has not answered or the page shows only its message.
        if (list_) list_->activate();
        ticker_ = gg.engine.timers().performWithDelay(
            1000, [this] { tick(); }, 0);
    }

    void exitScene(const platform::SceneEvent&) override {
        footer->disableButtons({"BACK", "HOME"});
        // From here on, an answer to a join request no longer changes scene, and a list that
        // arrives is stored without being shown. The next willEnterScene fetches afresh.
        active_ = false;
        ticker_.cancel();
        busy_.reset();
    }

    void destroyScene(const platform::SceneEvent&) override {
        active_ = false;
        ticker_.cancel();
        busy_.reset();
        removePage();
        if (tabs_) tabs_->group->removeSelf();
    }

private:
    std::int64_t secLeftOf(const json& record) const {
        return gg.gtimer.GetDiffFromCurrentTime(jf::integer(record, "expire"));
    }

    // Sets stats, secLeft and action on a championship record.
    void evaluate(json& record) const {
        // A record without a usable id keeps whatever fields it has. If it has no action, pageOf
        // sorts it in with the joinable ones.
        const auto id = game::championshipId(jf::member(record, "id"));
        if (!id) return;
        record["stats"] = game_.Player_GetChampionshipStats(*id);
        record["secLeft"] = secLeftOf(record);
        // stats and secLeft must be written first, as the action is derived from them. The
        // record's old action is passed in as the fallback, so it carries over from one evaluation
        // to the next.
        record["action"] =
            actionOf(record["stats"].get<std::string>(), record["secLeft"].get<std::int64_t>(),
                     jf::integerOr(record, "duration", 0), jf::text(record, "action").value_or(""));
    }

    // Clears the page before asking, so old rows are not left on screen while the request runs.
    // Without an active scene the answer still replaces list_data_ but builds nothing.
    void refresh() {
        removePage();
        lib::SetNativeActivityIndicator(gg, true);
        game_.Player_Championship_GetList(lifetime_.guard([this](const std::optional<json>& list) {
            // No answer, or one that is not an array, counts as an empty list. The All tab then
            // still holds its schedule row.
            list_data_ = list && list->is_array() ? *list : json::array();
            // Marks that no tab is shown. showTab then sets the tab before SetActiveItem, so the
            // tab handler would find nothing to change if it runs.
            tab_ = -1;
            if (active_) {
                showTab(kAll);
                tabs_->SetActiveItem(kAll);
            }
            indicatorOff_ = gg.engine.timers().performWithDelay(
                500, [this] { lib::SetNativeActivityIndicator(gg, false); });
        }));
    }

    // Builds a page's entries in display order: schedule row, then running and joined, joinable,
    // waiting and finished. Within a group the server's order stays. For example, finished, join,
    // continue becomes schedule, continue, join, finished. The Joined tab takes only the first
    // group, so a championship that has not started is not on it.
    json pageOf(int tab) {
        if (tab == kHistory) return sortHistory(game_.Player_GetChampionshipInfo());
        std::vector<json> groups[4];
        // Iterates by reference so that each record in list_data_ remembers its action for the
        // next evaluation; the page gets copies.
        for (auto& record : list_data_) {
            evaluate(record);
            const std::string action = jf::text(record, "action").value_or("");
            const int g = action == "continue" ? 0 : action == "waiting" ? 2 : action == "finished" ? 3 : 1;
            groups[g].push_back(record);
        }
        json out = json::array();
        if (tab == kAll) out.push_back({{"action", "schedule"}});
        for (int g = 0; g < 4; ++g)
            if (tab == kAll || g == 0)
                for (auto& r : groups[g])
                    out.push_back(r);
        return out;
    }

    void showTab(int tab) {
        removePage();
        tab_ = tab;
        const json entries = pageOf(tab);
        auto& d = gg.engine.display();
        // Can happen on Joined and History only, because All starts with the schedule row.
        if (entries.empty()) {
            auto text = lib::ComposedText::New(
                gg, gg.Localizer.localize("Misc_NoChamp"),
                {.width = 0.8 * d.contentWidth(), .fontSize = 32, .anchor = ReferencePoint::TopCenter});
            if (!text) return;
            empty_ = text->group;
            view().insert(empty_);
            // Centres the message between the tab bar and the bottom of the screen: with pageTop_
            // at 200 and the bottom at 1000, its middle is at 600.
            lib::placeBox(*empty_, ReferencePoint::Center, d.contentWidth() / 2,
                          (pageTop_ + d.screenOriginY() + d.actualContentHeight()) / 2);
            return;
        }
        lib::ListOptions o;
        o.data = entries;
        o.top = pageTop_;
        o.callback = [this, tab](const json& entry, lib::ListView&) -> std::optional<lib::RowContent> {
            // The tab is tested before the action, because history records do not pass through
            // evaluate and need not have one.
            auto row = tab == kHistory                           ? historyRow(entry)
                       : entry.value("action", "") == "schedule" ? scheduleRow(entry)
                                                                 : championshipRow(entry);
            rows_.push_back(row);
            auto over = gg.engine.display().newRect(row->group.get(), 0, 0,
                                                    gg.engine.display().actualContentWidth(), kRowH);
            over->setX(gg.engine.display().screenOriginX());
            over->setFillColor({255, 255, 255, 60});
            over->setVisible(false);
            // rows_ owns the row and the handler only watches it. Once removePage has cleared
            // rows_, a late release finds no row and does nothing.
            std::weak_ptr<Row> weak = row;
            return lib::RowContent{.object = row->group,
                                   .onRelease =
                                       [this, weak, tab](const platform::TouchEvent&, const json&) {
                                           if (auto r = weak.lock()) tap(*r, tab);
                                           return true;
                                       },
                                   .over = over};
        };
        list_ = lib::tableView::newList(gg, o);
        view().insert(list_->group);
        // The list was inserted last and would otherwise lie over the footer.
        footer->group()->toFront();
    }

    // The shared base of all three row kinds. The entry is moved into the row as its info, so
    // callers read from their own copy afterwards.
    std::shared_ptr<Row> frameRow(json entry, const std::string& action) {
        auto& d = gg.engine.display();
        auto row = std::make_shared<Row>(gg, std::move(entry));
        row->group = d.newGroup();
        const double w = d.actualContentWidth();
        // The frame is 8 shorter than the row and starts 4 down, which leaves a gap of 8 between
        // neighbouring rows.
        row->frame = lib::newGraphicFrame(gg, w, kRowH - 8, "data/ui/color_box/UI_dialogue_box_white.png",
                                          128, 128, 40, 40);
        row->group->insert(row->frame);
        row->frame->setPosition(d.screenOriginX(), 4);
        row->updateFrameColor(action);
        return row;
    }

    // The league icon, the downloaded one first, then the shipped one, then the default trophy.
    void leagueIcon(Group& g, const json& info) {
        auto& d = gg.engine.display();
        std::shared_ptr<platform::Image> icon;
        // A key that is missing or whose image cannot be created leaves icon empty, so the next
        // choice is tried.
        for (const char* key : {"cdnIcon", "icon"})
            if (!icon)
                if (auto file = jf::text(info, key)) icon = d.newImage(&g, "data/ui/league_icons/" + *file);
        if (!icon) icon = d.newImage(&g, "data/ui/trophies/boxing_champion_blue.png");
        if (!icon) return;
        const auto n = icon->naturalSize();
        // Fits the longer side to 120 and keeps the proportions: an icon of 240 by 160 gets 0.5
        // and is shown at 120 by 80. The max avoids a division by zero.
        const double s = kIconSide / std::max(1, std::max(n.width, n.height));
        icon->setScale(s, s);
        // The centre is at 80, so the icon spans 20 to 140 and the text columns, starting at 160,
        // stay clear of it.
        icon->setPosition(20 + kIconSide / 2, kRowH / 2);
    }

    // Draws one cell for each skill and each of the two strengths, marking those not allowed. A
    // list that is missing or not an array allows nothing, so all its cells are marked.
    void ruleStrip(Group& g, const json& info, double x, double y) {
        auto& d = gg.engine.display();
        const auto allowed = [](const json& list, std::string_view name) {
            return list.is_array() && std::find(list.begin(), list.end(), std::string(name)) != list.end();
        };
        std::vector<std::pair<std::string_view, bool>> icons;
        for (auto s : game::FightingSkills)
            icons.push_back({s, allowed(jf::member(info, "skills"), s)});
        for (auto s : {std::string_view("Standing Strength"), std::string_view("Ground Strength")})
            icons.push_back({s, allowed(jf::member(info, "physicals"), s)});
        for (const auto& [name, ok] : icons) {
            auto cell = d.newGroup(&g);
            if (auto path = gg.UiInfo.icon(name))
                if (auto icon = d.newImage(cell.get(), *path)) {
                    const double s = 36.0 / std::max(1, icon->naturalSize().height);
                    icon->setScale(s, s);
                }
            if (!ok)
                if (auto no = d.newImage(cell.get(), "data/ui/prohibited.png")) {
                    const double s = 36.0 / std::max(1, no->naturalSize().height);
                    no->setScale(s, s);
                }
            // A cell takes its 42 units even when its icon is missing, so the cells after it keep
            // their places.
            cell->setPosition(x + 20, y);
            x += 42;
        }
    }

    // Expects a record that pageOf has already evaluated, since the action, stats and secLeft are
    // read from it and not worked out here.
    std::shared_ptr<Row> championshipRow(const json& entry) {
        auto& d = gg.engine.display();
        const std::string action = jf::text(entry, "action").value_or("");
        auto row = frameRow(entry, action);
        auto& g = *row->group;
        row->refreshed = true;
        leagueIcon(g, entry);
        const double left = 40 + kIconSide;
        const std::string title = jf::text(entry, "name").value_or("") + "(" +
                                  std::to_string(jf::integerOr(entry, "nTimes", 0)) + ")";
        // A long title shrinks into the room left of the joined mark.
        const double room = d.contentWidth() - left - 70;
        // The shadow goes first so that the title is drawn over it. Both are measured and scaled
        // the same way and keep their offset of 2.
        for (auto [dx, shade] : {std::pair{2.0, true}, std::pair{0.0, false}}) {
            auto t = textAt(gg, g, title, ReferencePoint::CenterLeft, left + dx, 34 + dx, 32,
                            platform::kSystemFontBold);
            if (shade) t->setTextColor({0, 0, 0, 200});
            if (t->contentWidth() > room) {
                const double k = room / t->contentWidth();
                t->setScale(k, k);
                // Scaling changes the box, so the text has to be placed again to keep its left
                // edge.
                lib::placeBox(*t, ReferencePoint::CenterLeft, left + dx, 34 + dx);
            }
        }
        ruleStrip(g, entry, left, 84);
        const std::string stats = jf::text(entry, "stats").value_or("");
        const bool joined = stats == "joined" || stats == "finished";
        const auto id = game::championshipId(jf::member(entry, "id")).value_or(0);
        if (joined) {
            auto& loc = gg.Localizer;
            // The record's own score and rank win over the ones the game holds for the player,
            // which fill in only for missing fields.
            const auto score = jf::integer(entry, "score").value_or(game_.Player_GetChampionshipScore(id));
            const auto rank = jf::integer(entry, "rank").value_or(game_.Player_GetChampionshipRank(id));
            textAt(gg, g,
                   std::to_string(score) + " " + loc.localize("pts.") + "  " + loc.localize("Rank") + " " +
                       std::to_string(rank) + "/" + std::to_string(jf::integerOr(entry, "num_people", 0)),
                   ReferencePoint::CenterLeft, left, 130, 26);
        } else {
            auto people = d.newImage(&g, "data/ui/playericon.png");
            double x = left;
            if (people) {
                const double s = 30.0 / std::max(1, people->naturalSize().height);
                people->setScale(s, s);
                people->setPosition(left + 15, 130);
                // Without the icon, the number moves to the left edge instead of leaving a gap.
                x += 36;
            }
            textAt(gg, g, std::to_string(jf::integerOr(entry, "num_people", 0)), ReferencePoint::CenterLeft,
                   x, 130, 26);
        }
        row->timeGroup = d.newGroup(&g);
        row->clockIcon = d.newImage(row->timeGroup.get(), "data/ui/clock.png");
        if (row->clockIcon) {
            const double s = 30.0 / std::max(1, row->clockIcon->naturalSize().height);
            row->clockIcon->setScale(s, s);
            row->clockIcon->setPosition(15, 0);
        }
        row->timeText = d.newText(row->timeGroup.get(), {.text = "", .fontSize = 26});
        row->timeGroup->setPosition(d.contentWidth() - 230, 130);
        // Fills in the empty text and sets the clock's visibility. It must follow the creation of
        // both, and later ticks go through the same method.
        row->updateTimeLeft(jf::integerOr(entry, "secLeft", 0));
        if (joined)
            if ((row->joinedMark = d.newImage(&g, "data/ui/ok.png"))) {
                const double s = 48.0 / std::max(1, row->joinedMark->naturalSize().height);
                row->joinedMark->setScale(s, s);
                lib::placeBox(*row->joinedMark, ReferencePoint::TopRight, d.contentWidth() - 12, 12);
            }
        return row;
    }

    // Borrows the tint of "continue". The entry holds nothing but its action, which is what tap
    // checks to open the schedule.
    std::shared_ptr<Row> scheduleRow(const json& entry) {
        auto row = frameRow(entry, "continue");
        textAt(gg, *row->group, gg.Localizer.localize("See schedule"), ReferencePoint::Center,
               gg.engine.display().contentWidth() / 2, kRowH / 2, 40, platform::kSystemFontBold);
        return row;
    }

    std::shared_ptr<Row> historyRow(const json& entry) {
        auto& loc = gg.Localizer;
        auto row = frameRow(entry, "join");
        auto& g = *row->group;
        leagueIcon(g, entry);
        const double left = 40 + kIconSide;
        textAt(gg, g, jf::text(entry, "name").value_or(""), ReferencePoint::CenterLeft, left, 34, 32,
               platform::kSystemFontBold);
        ruleStrip(g, entry, left, 84);
        const auto best = jf::integer(entry, "highestRank");
        const auto maxScore = jf::integer(entry, "maxScore");
        std::string first;
        // A rank is shown only together with a score. A highestRank of 2 and a maxScore of 900
        // read "Rank 2, Pts.900" before translation; a score alone gives just the points, and a
        // rank alone leaves the line out.
        if (best && *best > 0 && maxScore)
            first = loc.localize("Rank") + " " + std::to_string(*best) + ", " + loc.localize("Pts.") +
                    std::to_string(*maxScore);
        else if (maxScore)
            first = loc.localize("Pts.") + std::to_string(*maxScore);
        std::string second;
        if (const auto last = jf::integer(entry, "lastRank"))
            second = loc.localize("Last") + ": " + loc.localize("Rank") + " " + std::to_string(*last) + ", " +
                     loc.localize("Pts.") + std::to_string(jf::integerOr(entry, "lastScore", 0));
        if (!first.empty()) textAt(gg, g, first, ReferencePoint::CenterLeft, left, 130, 26);
        if (!second.empty()) textAt(gg, g, second, ReferencePoint::CenterLeft, left, 162, 22);
        return row;
    }

    // The action comes from the row's copy as last evaluated by tick, so a championship that ended
    // while on screen is treated as finished. "continue", like any action not handled above it,
    // goes straight to enter. A history row without an "earned" field does nothing.
    void tap(Row& row, int tab) {
        if (tab == kHistory) {
            if (const json* earned = jf::find(row.info, "earned")) pane::showEarnedPrizeDialog(gg, *earned);
            return;
        }
        const std::string action = jf::text(row.info, "action").value_or("");
        if (action == "schedule") return openSchedule();
        if (action == "finished") return;
        gg.toolkit.sounds().Play("menu");
        if (action == "join" || action == "waiting") return openJoin(row.info);
        enter(row.info);
    }

    void openSchedule() {
        const auto& device = gg.engine.device();
        // Tizen and the simulator open the schedule as a web page; other platforms use the scene
        // inside the app.
        if (device.platformName == "Tizen" || device.isSimulator()) {
            gg.engine.nativeUi().openUrl(
                lib::_GetURLOfChampionshipSchedule(gg.gameValues, gg.Localizer, gg.console));
            return;
        }
        gg.engine.scenes().gotoScene("matchmaking.scene_championshipschedule",
                                     platform::SceneOptions{.effect = "slideLeft", .time = 100});
    }

    void openJoin(const json& record) {
        lib::GameButtonOptions params;
        params.cost = lib::CostList{joinBadge(jf::member(record, "entryFee"))};
        // The button's handler holds its own copy of the record, because the row it came from may
        // be gone by the time JOIN is pressed.
        championship::showInfo(
            gg, game_, record,
            {{.name = "JOIN", .params = params, .onPressed = [this, record](lib::ModalDialogBox& box) {
                  join(record, box.weak_from_this());
              }}});
    }

    // Asks the game to join and deals with two results: the status returned at once, which can
    // send the player to a shop, and the later answer, which leads into the championship. The
    // dialog is held weakly, so it may be closed while either is pending.
    void join(const json& record, std::weak_ptr<lib::ModalDialogBox> dialog) {
        // Shared with the callback, which may run before Championship_Join returns. Without it,
        // the cover would go up after the answer that should remove it.
        auto answered = std::make_shared<bool>(false);
        // The history keeps the server's record, not what this screen added to it.
        json plain = record;
        for (const char* key : {"stats", "secLeft", "action"})
            plain.erase(key);
        const auto status =
            game_.Championship_Join(plain, lifetime_.guard([this, answered, record, dialog](int result) {
                *answered = true;
                busy_.reset();
                // The player may have left meanwhile: the late answer leads nowhere.
                if (!active_ || result < 0) return;
                json joined = record;
                // The record still carries the action it had when the dialog opened, so the copy
                // passed on is brought up to date by hand.
                joined["action"] = "continue";
                enter(joined);
                if (auto box = dialog.lock(); box && !box->isAlreadyBeingClosed) box->closeSelf();
            }));
        if (!status) return;
        // Handed to the shop so that the same join can be repeated with the same record and
        // dialog.
        auto retry = [this, record, dialog] { join(record, dialog); };
        if (status->status == game::kNoEnoughDollar && gg.shop)
            gg.shop->Open_MoneyShop(status->amount.value_or(0), retry, {});
        else if (status->status == game::kNoEnoughGold && gg.shop)
            gg.shop->Open_GoldBarShop(status->amount.value_or(0), retry, {});
        else if (status->ok() && !*answered && !busy_)
            busy_ = lib::BusyCover::show(gg);
    }

    // Replaces gg.matchmaking as a whole, so nothing from an earlier street fight remains.
    // championshipID is null when the record has no id.
    void enter(const json& record) {
        gg.matchmaking = {
            {"type", "LG"}, {"championshipID", record.value("id", json())}, {"championshipInfo", record}};
        gg.engine.scenes().gotoScene("matchmaking.scene_matchmaking",
                                     platform::SceneOptions{.effect = "slideLeft", .time = 100});
        gg.toolkit.sounds().Play("menu");
    }

    // Rows keep their group and place; only the time and the tint follow the clock.
    void tick() {
        if (!active_ || !list_) return;
        for (auto& row : rows_) {
            if (!row->refreshed) continue;
            // Works on the row's copy, so a row whose action changes is recoloured where it
            // stands; it moves to its new group only when pageOf builds a page again.
            evaluate(row->info);
            row->updateTimeLeft(jf::integerOr(row->info, "secLeft", 0));
            row->updateFrameColor(jf::text(row->info, "action").value_or(""));
        }
    }

    // Clears whichever kind of page is up, message or list, and can be called when there is none.
    // Dropping rows_ also ends the rows that the release handlers watch.
    void removePage() {
        if (empty_) empty_->removeSelf();
        empty_ = nullptr;
        lib::ListView::drop(list_);
        rows_.clear();
    }

    game::Game& game_;
    // The last list from the server, with the fields evaluate adds; it stays until the next
    // answer, so changing tabs needs no new request.
    json list_data_ = json::array();
    int tab_ = -1;
    bool active_ = false;
    double pageTop_ = 0;
    std::shared_ptr<lib::TabBar> tabs_;
    std::shared_ptr<lib::ListView> list_;
    std::shared_ptr<Group> empty_;
    std::vector<std::shared_ptr<Row>> rows_;
    std::shared_ptr<lib::BusyCover> busy_;
    platform::TimerHandle ticker_, indicatorOff_;
    // Declared last and therefore destroyed first, before the members that the guarded callbacks
    // use.
    lib::Lifetime lifetime_;
};

} // namespace

// Each run of the factory makes a new scene. It keeps references to gg and game, so both must
// outlive the registration.
void registerSceneChampionship(lib::GameGlobal& gg, game::Game& game) {
    gg.engine.scenes().registerScene("matchmaking.scene_championship",
                                     [&gg, &game] { return std::make_unique<SceneChampionship>(gg, game); });
}

} // namespace matchmaking::scene_championship
