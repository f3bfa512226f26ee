/*
 * Turns a chain of asynchronous answers into the ranked card list: login, own profile, friend
 * list, ranking, then opponent records for the top places. The flag building_ is set for the whole
 * chain, so a second build started meanwhile returns at once, and each ending of the chain has to
 * clear it and take the loading icon away. The uids of the last ranking are kept in cached; when a
 * new ranking has the same uids in the same order, the cards are updated in place and no records
 * are requested. The panel above the list runs separately, from enterFrame, and rewrites its texts
 * only when a shown value changes.
 */
#include "friend/friendlistview.h"

#include "friend/apprenticelistview.h"
#include "game/jsonfields.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace friends {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

// Cuts the fraction off and splits the rest: 3725.8 becomes 3725, so h = 1, m = 62 - 60 = 2 and s
// = 3725 - 120 - 3600 = 5, giving "1:02:05". 65 seconds give "01:05", and a negative time counts
// as 0, "00:00".
std::string SparringCountdown(double seconds) {
    const auto t = std::max<std::int64_t>(0, jf::floorToInt(seconds));
    const auto h = t / 3600, m = t / 60 - 60 * h, s = t - 60 * m - 3600 * h;
    char text[64];
    if (h > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(h),
                      static_cast<long long>(m), static_cast<long long>(s));
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(m),
                      static_cast<long long>(s));
    return text;
}

// The own entry is appended last and the sort is stable, so a friend with equal fighting power
// ranks above the player. Without a friend list the result is the player alone, at rank 1.
std::vector<json> RankEntries(const std::optional<json>& friends, json self) {
    std::vector<json> out;
    if (friends && friends->is_array()) out.assign(friends->begin(), friends->end());
    out.push_back(std::move(self));
    std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
        return jf::numberOr(a, "_FPI", 0) > jf::numberOr(b, "_FPI", 0);
    });
    // Ranks are written only after sorting and count from 1, replacing any fbrank already there.
    // Entries that are not objects become empty ones first, so that fbData can be set on them.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!out[i].is_object()) out[i] = json::object();
        if (!out[i]["fbData"].is_object()) out[i]["fbData"] = json::object();
        out[i]["fbData"]["fbrank"] = i + 1;
    }
    return out;
}

// The own entry is skipped but still uses up its place: with the player at rank 4 of 15, nine uids
// come back, not ten.
std::vector<json> UidsToFetch(const std::vector<json>& ranking) {
    std::vector<json> uids;
    for (std::size_t i = 0; i < ranking.size() && i < kRankingPlaces; ++i)
        if (!jf::flag(ranking[i], "bYourself").value_or(false)) uids.push_back(jf::member(ranking[i], "uid"));
    return uids;
}

namespace {
// Unlike UidsToFetch, this takes the whole ranking, the player included, so a change at any place
// alters the result that rank() compares with cached.
std::vector<json> uidsOf(const std::vector<json>& ranking) {
    std::vector<json> uids;
    for (const auto& e : ranking)
        uids.push_back(jf::member(e, "uid"));
    return uids;
}
} // namespace

std::shared_ptr<FriendListView> FriendListView::New(lib::GameGlobal& gg, game::Game& game, double top,
                                                    OpenCard openCard) {
    // The tap handler and top_ must be set before the two build calls: buildPanel positions itself
    // by top_, and the rows use both later.
    auto view = std::make_shared<FriendListView>(gg, game);
    view->openCard_ = std::move(openCard);
    view->top_ = top;
    view->group = gg.engine.display().newGroup();
    view->buildPanel();
    view->buildListView();
    return view;
}

// The list is cleaned up before its pointer is dropped. With listView empty, a later build cannot
// take the shortcut in rank(), even though cached is kept.
void FriendListView::remove() {
    if (listView) listView->cleanUp();
    listView.reset();
    cards.clear();
    group->removeSelf();
}

void FriendListView::buildPanel() {
    auto& d = gg_.engine.display();
    // The height set here is also the offset at which the list starts and from which the loading
    // icon is centred.
    panelHeight_ = 84;
    sparringPointPanelInstance = d.newGroup(group.get());
    auto band = lib::newRectWithGradient2V(gg_, 0, 0, d.actualContentWidth(), panelHeight_, {30, 30, 70, 240},
                                           {80, 80, 150, 240}, 0.5);
    sparringPointPanelInstance->insert(band);
    // The panel swallows touches.
    band->addTouchListener([](const platform::TouchEvent&) { return true; });
    auto icon =
        d.newImageRect(sparringPointPanelInstance.get(), gg_.UiInfo.icon("Sparring").value_or(""), 56, 56);
    icon->setPosition(50, panelHeight_ / 2);
    points_ =
        d.newText(sparringPointPanelInstance.get(),
                  {.text = "99/99", .x = 160, .y = 26, .font = platform::kSystemFontBold, .fontSize = 30});
    time_ =
        d.newText(sparringPointPanelInstance.get(), {.text = "00:00:00", .x = 160, .y = 62, .fontSize = 22});
    sparringPointPanelInstance->setPosition(d.screenOriginX(), top_);
    // Replaces the placeholder texts before the first frame is drawn.
    enterFrame();
}

// Cheap enough to run each frame: the last shown values are compared first, and being empty
// optionals at the start they differ on the first call, so both texts get written.
void FriendListView::enterFrame() {
    const json meter = game_.Player_GetPlayerStats(std::string("sparringPoint"));
    const double val = jf::numberOr(meter, "val", 0);
    if (shownPoints_ != val) {
        shownPoints_ = val;
        points_->setText(std::to_string(jf::floorToInt(val)) + "/" +
                         std::to_string(jf::floorToInt(jf::numberOr(meter, "base", 0))));
    }
    const double toFull = jf::numberOr(meter, "secToFull", 0);
    if (toFull > 0) {
        // With count_down_mode 1, or without settings, the time runs to the next point; otherwise
        // it runs to the full meter.
        const bool toNext = !gg_.GameSettings || gg_.GameSettings->Get("count_down_mode") == 1;
        const double t = toNext ? jf::numberOr(meter, "secToRegen", 0) : toFull;
        if (shownTime_ != t) {
            shownTime_ = t;
            time_->setText(SparringCountdown(t));
        }
    } else if (shownTime_ != -1.0) {
        // -1 marks that the label stands in place of a time, so it is localized once and not on
        // each frame while nothing is refilling.
        shownTime_ = -1;
        time_->setText(gg_.Localizer.localize("Friendship Points"));
    }
    time_->setX(points_->x());
}

// An icon already shown is removed first, so repeated calls with true never stack two.
void FriendListView::showAccessingIndicator(bool on) {
    if (accessing) accessing->removeSelf();
    accessing = nullptr;
    if (!on) return;
    auto& d = gg_.engine.display();
    accessing = lib::newLoadingIcon(gg_);
    group->insert(accessing);
    // Centres the icon in the space between the panel's lower edge and the bottom of the screen.
    const double panelBottom = top_ + panelHeight_;
    accessing->setPosition(d.contentCenterX(),
                           (panelBottom + d.screenOriginY() + d.actualContentHeight()) / 2);
}

void FriendListView::buildListView() {
    if (accessing || building_) return;
    // Set before the login call, because a callback that runs at once may already clear it.
    building_ = true;
    game_.FB_Login(lifetime_.guard([this](bool ok) {
        // A failed login ends the build; a list from an earlier build stays on screen.
        if (!ok) {
            building_ = false;
            showAccessingIndicator(false);
            return;
        }
        game_.FB_GetMeInFB(lifetime_.guard([this](const std::optional<json>& me) {
            if (!me) {
                building_ = false;
                showAccessingIndicator(false);
                return;
            }
            rank(*me);
        }));
    }));
    // If the chain has already finished inside the call above, building_ is false again and an
    // icon shown now would have nothing to remove it.
    if (building_) showAccessingIndicator(true);
}

void FriendListView::rank(const json& me) {
    game_.FB_GetFriendList(lifetime_.guard([this, me](const std::optional<json>& friends) {
        // The own entry comes from the local player stats; bYourself is what later keeps it out of
        // the record request and the replacement in show().
        json self = game_.Player_GetPlayerStats();
        self["bYourself"] = true;
        // The own profile comes as {fbData = {fbname, remotePic}}.
        const json& profile = jf::member(me, "fbData");
        self["fbData"] = profile.is_object() ? profile : json::object();
        auto ranking = RankEntries(friends, std::move(self));
        const auto uids = uidsOf(ranking);
        // The check for listView matters after remove(), or when no list was made yet: equal uids
        // alone would leave nothing to update.
        if (cached && *cached == uids && listView) {
            // The same order: each card takes the fresh entry of its place.
            for (const auto& card : cards)
                for (const auto& entry : ranking)
                    if (jf::member(entry, "uid") == card->uid) card->update(entry);
            listView->activate();
            building_ = false;
            showAccessingIndicator(false);
            return;
        }
        // Stored before the records arrive. That is harmless for a parallel build, since building_
        // stays true until show().
        cached = uids;
        game_.Matchmaking_GetOpponentInfosByUIDs(
            UidsToFetch(ranking), "SP",
            lifetime_.guard([this, ranking](const std::optional<json>& records) { show(ranking, records); }));
    }));
}

// Runs with or without records: when the request brings none, the list is built from the friend
// entries as they came.
void FriendListView::show(std::vector<json> ranking, const std::optional<json>& records) {
    building_ = false;
    showAccessingIndicator(false);
    if (records && records->is_array())
        for (const auto& record : *records)
            for (auto& entry : ranking)
                if (jf::member(entry, "uid") == jf::member(record, "uid") &&
                    !jf::flag(entry, "bYourself").value_or(false)) {
                    // The record replaces the entry as a whole, so fbData, which holds the rank
                    // read by the row callback, is saved and put back.
                    json fbData = entry["fbData"];
                    entry = record;
                    entry["fbData"] = std::move(fbData);
                }
    if (listView) {
        listView->cleanUp();
        listView->group->removeSelf();
    }
    // The row callback appends to cards, so the old list's cards have to go before the new list is
    // made.
    cards.clear();
    lib::ListOptions o;
    o.data = json(ranking);
    o.top = top_ + panelHeight_;
    o.bottom = 0;
    o.callback = [this](const json& entry, lib::ListView&) -> std::optional<lib::RowContent> {
        // An entry without a rank counts as place 1 and so gets the full card.
        const auto place = jf::integer(jf::member(entry, "fbData"), "fbrank").value_or(1);
        // The leading places get the full card; the others the small one, which fetches its fighter on a tap.
        auto card = place > static_cast<std::int64_t>(kRankingPlaces)
                        ? matchmaking::Mini(gg_, game_, entry, "SP", openCard_)
                        : matchmaking::New(gg_, game_, entry, "SP", openCard_);
        if (!card) return std::nullopt;
        cards.push_back(card);
        auto row = gg_.engine.display().newGroup(nullptr);
        row->insert(card->group);
        // Shifts the card down by half its height, so that a card drawn around its own origin
        // starts at the row's top edge.
        card->group->setY(lib::shownBox(*card->group).height() / 2);
        // The row's handler holds the card weakly; the owning reference is the one in cards, and a
        // tap after that is cleared does nothing.
        std::weak_ptr<matchmaking::CharacterCard> weak = card;
        lib::RowContent content{.object = row, .onRelease = [weak](const platform::TouchEvent&, const json&) {
                                    if (auto c = weak.lock()) c->onRelease();
                                    return true;
                                }};
        // The player's own card ignores taps, so it shows no press either.
        if (!jf::flag(entry, "bYourself").value_or(false)) content.over = pressHighlight(gg_, *row);
        return content;
    };
    listView = lib::tableView::newList(gg_, o);
    group->insert(listView->group);
    // The list was inserted last and would cover the panel. In front, the panel hides rows
    // scrolled beneath it and its band takes their touches.
    sparringPointPanelInstance->toFront();
    if (accessing) accessing->toFront();
}

} // namespace friends
