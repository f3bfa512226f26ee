/*
 * Shows the opponents of a street fight or of the opened championship in one scene; the type in
 * gg.matchmaking, read on entry, picks between the two. Entering lays title, championship ticker
 * and tabs from the top down, then loads the current tab, either from the per-tab cache or from
 * the server. A list starts with rows that have no cards; a pass run on each frame hides some
 * rows, makes the cards and refreshes their marks. That pass matches slots_ to the list's rows by
 * index, so the two have to be filled in the same order and dropped together. Leaving stops the
 * pass, the timers and the request and removes the list.
 */
#include "matchmaking/scene_matchmaking.h"

#include "game/jsonfields.h"
#include "lib/composetext.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "matchmaking/championship.h"
#include "matchmaking/championship_ticker.h"
#include "matchmaking/character_card.h"
#include "pane/shortcutmenu.h"

#include <array>
#include <map>

namespace matchmaking {

namespace {

using nlohmann::json;

// Tabs count from 1, so this is the last entry of kStreet.tabs. A championship has only two tabs,
// and its code paths test league() beside this number.
constexpr int kRivalsTab = 4;
// Milliseconds before a cached list is built, so that the work is not done inside the tab's tap.
constexpr double kRebuildMs = 66;
// The cards made in a frame for the rows off the screen.
constexpr int kCardsPerFrame = 2;

// The tab names are text keys, and their order matters: the position goes to the server as
// filterIndex, so moving a name changes which opponents it shows.
struct Mode {
    std::vector<const char*> tabs;
    const char* background;
};

const Mode kStreet{{"Higher", "Mid", "Lower", "Rivals"}, "data/ui/bg_match_making.jpg"};
const Mode kLeague{{"Tops", "Higher"}, "data/ui/bg_league.jpg"};

// A row of the list: its fighter and, once made, the fighter's card.
struct FighterRow {
    json fighter;
    std::shared_ptr<platform::Group> row;
    // Empty until makeCard fills it, from the frame pass or from a tap that comes first.
    std::shared_ptr<CharacterCard> card;
};

class SceneMatchmaking final : public lib::SceneEx {
public:
    SceneMatchmaking(lib::GameGlobal& gg, game::Game& game, BattleCheckIn& checkIn, OpenOpponentDialog open)
        : SceneEx(gg), game_(game), checkIn_(checkIn), openDialog_(std::move(open)) {}

    // The footer and area_ are made once per view, the rest on every entry. area_ comes before the
    // title and the tabs, so rows scrolled upwards pass beneath them.
    void createScene(const platform::SceneEvent&) override {
        pane::NewFooter_1(gg, *this, "matchmaking.scene_battlemenu");
        area_ = gg.engine.display().newGroup(&view());
    }

    void willEnterScene(const platform::SceneEvent& e) override {
        type_ = gg.matchmaking.value("type", std::string("SF"));
        const Mode& mode = league() ? kLeague : kStreet;
        gg.audio.PlayBGM("match_making");
        // The old background goes only now and not in exitScene, so it stays behind the scene
        // while it slides away.
        if (bg_) bg_->removeSelf();
        bg_ = lib::newFullScreenBGImage(gg, &view(), mode.background);
        bg_->toBack();
        const auto championship = gg.matchmaking.value("championshipInfo", json::object());
        const std::optional<lib::InfoAction> help =
            league() ? lib::InfoAction{std::function<void()>(
                           [this, championship] { championship::showInfo(gg, game_, championship); })}
                     : lib::InfoAction{std::string("scene_matchmaking")};
        title_ = lib::newTitleLabel(
            gg, league() ? championship.value("name", std::string()) : gg.Localizer.localize("Street Fight"),
            help);
        view().insert(title_->group);
        title_->group->setY(pane::headerBottom(gg));
        // tabsTop_ moves down as parts are added: the title's bottom edge, then the ticker's
        // height for a championship. buildTabs places the tabs there and sets listTop_ from them.
        tabsTop_ = lib::shownBox(*title_->group).yMax;
        const bool fromBattle = e.params.is_object() && e.params.value("bFromBattle", false);
        if (league()) {
            const auto id = championshipId();
            ticker_ = championship_ticker::New(gg, game_, championship);
            view().insert(ticker_->group);
            ticker_->group->setPosition(gg.engine.display().contentWidth() / 2,
                                        tabsTop_ + championship_ticker::Ticker::kHeight / 2);
            tabsTop_ += championship_ticker::Ticker::kHeight;
            // The count of 0 makes the timer repeat each second until watchExpiry or exitScene
            // cancels it.
            expiryWatch_ = gg.engine.timers().performWithDelay(
                1000, [this] { watchExpiry(); }, 0);
            const auto rank = game_.Player_GetChampionshipRank(id);
            // Ranks 1 to 9 open "Tops"; rank 10, or 0 for no rank, opens "Higher".
            currentTab_ = rank >= 1 && rank <= 9 ? 1 : 2;
            cache_.clear();
            if (fromBattle) game_.Player_InvalidateChampionshipRank(id);
            if (game::jsonfields::flag(gg.gameValues, "showPlayersRank").value_or(false) && currentTab_ != 1)
                game_.Player_UpdateChampionshipRank(id);
        } else if (!fromBattle || type_ != cachedType_) {
            // Street lists are kept only on the way back from a battle of the same type, so the
            // player finds the same tab and opponents. Any other entry starts afresh on "Mid".
            cache_.clear();
            currentTab_ = 2;
        }
        // Set after the comparison above, and for championships too. cache_ is keyed by the tab
        // number alone, so without this a street fight could show a championship's lists.
        cachedType_ = type_;
        const bool locked = !league() && gg.Tutorial && gg.Tutorial->isPositive("2ndHPLessThanHalf");
        // While this tutorial check holds, the player is kept on "Lower": the tab is forced here
        // and the bar disabled once it is built.
        if (locked) currentTab_ = 3;
        buildTabs(mode);
        if (locked) tabs_->disable();
        tabs_->SetActiveItem(currentTab_);
        // Has to be cleared before loading, as the list's answer is dropped and refreshRivals does
        // not reload while it is set.
        exiting_ = false;
        loadTab(currentTab_);
        // Fills in the count on the newly built Rivals tab. On a return to that tab it also turns
        // the Remove mode on again, which exitScene turned off.
        refreshRivals();
        footer->SetSceneToBack(league() ? "matchmaking.scene_championship" : "matchmaking.scene_battlemenu");
        // Over the title bar, which would hide BACK and HOME.
        if (footer->group()) footer->group()->toFront();
    }

    void enterScene(const platform::SceneEvent&) override {
        footer->enableButtons({"BACK", "HOME"});
        gg.engine.scenes().purgeScene("battle.scene_battle4");
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        if (!league() && gg.Tutorial && !gg.Tutorial->is("1stStreetFightMatchmake") &&
            gg.Tutorial->is("1stBribeOpponent"))
            gg.Tutorial->is("1stChallengeUnlocked");
        frames_ = gg.engine.onEnterFrame([this](double) { perFrame(false); });
        rivals_ =
            gg.engine.events().subscribe("onRivalListUpdated", [this](const json&) { refreshRivals(); });
    }

    void exitScene(const platform::SceneEvent&) override {
        footer->disableButtons({"BACK", "HOME"});
        exiting_ = true;
        frames_.cancel();
        rivals_ = {};
        // Otherwise a delayed buildList could still put a list into the scene after it was left.
        rebuild_.cancel();
        cancelPending();
        removeList();
        if (title_) title_->group->removeSelf();
        if (tabs_) tabs_->group->removeSelf();
        // The mode lives in the shared check-in and would otherwise outlast this scene.
        checkIn_.EnableRivalRemoveButton(false);
        expiryWatch_.cancel();
        if (ticker_) ticker_->group->removeSelf();
        ticker_ = nullptr;
    }

    void destroyScene(const platform::SceneEvent&) override { removeList(); }

private:
    bool league() const { return type_ == "LG"; }

    std::int64_t championshipId() const {
        return game::jsonfields::integerOr(gg.matchmaking.value("championshipInfo", json::object()), "id", 0);
    }

    // Once the championship has ended the list is left, and a card opened from it closes.
    void watchExpiry() {
        if (ticker_) ticker_->update();
        const auto expire =
            game::jsonfields::integer(gg.matchmaking.value("championshipInfo", json::object()), "expire");
        // A difference of 0 still counts as running; the list is left from -1 on.
        if (gg.gtimer.GetDiffFromCurrentTime(expire) >= 0) return;
        // Cancelled before leaving, or the next tick would change the scene and send the event a
        // second time.
        expiryWatch_.cancel();
        gg.engine.scenes().gotoScene("matchmaking.scene_championship",
                                     platform::SceneOptions{.effect = "slideRight", .time = 200});
        gg.engine.events().dispatch("view_championship_current_expired");
    }

    void buildTabs(const Mode& mode) {
        auto& d = gg.engine.display();
        std::vector<lib::TabItem> items;
        // The old text belonged to the previous tab bar. It stays null for a championship, and
        // refreshRivals then skips it.
        rivalCount_ = nullptr;
        for (const char* name : mode.tabs) {
            auto g = d.newGroup(nullptr);
            d.newText(
                g.get(),
                {.text = gg.Localizer.localize(name), .font = platform::kSystemFontBold, .fontSize = 28});
            if (std::string(name) == "Rivals") {
                // The name moves up to make room for the count below it.
                g->children().front()->setY(-12);
                rivalCount_ = d.newText(g.get(), {.text = "", .y = 18, .fontSize = 20});
            }
            items.push_back({g});
        }
        tabs_ = lib::newTabBar(gg, std::move(items), currentTab_, [this](int index, lib::ButtonEx&) {
            chooseTab(index);
            return std::optional<bool>(false);
        });
        view().insert(tabs_->group);
        tabs_->group->setY(tabsTop_);
        // Read after setY, because the bounds are in content coordinates and follow the bar's
        // position.
        listTop_ = tabs_->group->contentBounds().yMax;
    }

    void chooseTab(int index) {
        currentTab_ = index;
        // Any other tab turns the mode off again, so Remove is offered only from the Rivals list.
        if (!league()) checkIn_.EnableRivalRemoveButton(index == kRivalsTab);
        loadTab(index);
    }

    json request(int tab) const {
        json q = {{"battleType", type_}, {"filterIndex", tab}};
        if (league()) {
            const auto id = championshipId();
            q["championshipID"] = id;
            q["myScore"] = game_.Player_GetChampionshipScore(id);
        } else if (tab == kRivalsTab) {
            // Rivals are asked for by a flag, not by their tab number: tab 2 sends filterIndex 2,
            // tab 4 sends filterIndex 0 with bOnlyRivals.
            q["bOnlyRivals"] = true;
            q["filterIndex"] = 0;
        }
        return q;
    }

    void loadTab(int tab) {
        removeList();
        loading_ = lib::newLoadingIcon(gg);
        view().insert(loading_);
        // One request at a time: the answer for the tab just left is no longer wanted.
        cancelPending();
        if (cache_.count(tab)) {
            rebuild_ = gg.engine.timers().performWithDelay(kRebuildMs, [this] { buildList(); });
            return;
        }
        pending_ =
            game_.Matchmaking_GetOpponentList(request(tab), [this, tab](const std::optional<json>& list) {
                // The request is over, so a later cancelPending must not cancel its id.
                pending_.reset();
                // An answer without a list is not cached, so choosing the tab again asks again.
                if (exiting_ || !list) return;
                cache_[tab] = *list;
                // The answer is kept under the tab it was asked for and shown only if that tab is
                // still the current one.
                if (tab == currentTab_) buildList();
            });
    }

    void buildList() {
        removeList();
        const auto& list = cache_[currentTab_];
        auto& d = gg.engine.display();
        if (!list.is_array() || list.empty()) {
            const char* key = currentTab_ == kRivalsTab && !league() ? "No rivals" : "No opponent found";
            auto text = gg.Localizer.localize(key);
            // Shows the key itself when there is no translation. The text sits midway between the
            // tabs and the screen's bottom: with listTop_ 200, origin -40 and height 1040 the
            // bottom is at 1000 and the text at 600.
            empty_ = d.newText(&view(), {.text = text.empty() ? key : text,
                                         .x = d.contentWidth() / 2,
                                         .y = (listTop_ + d.screenOriginY() + d.actualContentHeight()) / 2,
                                         .fontSize = 32});
            return;
        }
        slots_.clear();
        lib::ListOptions o;
        o.data = list;
        o.top = listTop_;
        o.callback = [this](const json& fighter, lib::ListView&) -> std::optional<lib::RowContent> {
            auto& d = gg.engine.display();
            auto slot = std::make_shared<FighterRow>(
                FighterRow{.fighter = fighter, .row = d.newGroup(nullptr), .card = {}});
            // The card's place, and the highlight of a press over it: the list lays rows out by their top
            // edge and the card is centred on its origin.
            const double w = d.actualContentWidth();
            // The strip spans the whole screen, beyond the content area where the screen is wider:
            // content 640 and actual width 720 give x = -40, 40 more on each side.
            auto over = d.newRect(slot->row.get(), (d.contentWidth() - w) / 2, 0, w, CharacterCard::kHeight);
            over->setFillColor({255, 255, 255, 60});
            over->setVisible(false);
            slots_.push_back(slot);
            // The tap holds the slot weakly, since slots_ owns it: a release arriving after
            // removeList finds nothing. A row tapped before its card was made gets the card first.
            return lib::RowContent{
                .object = slot->row,
                .onRelease =
                    [this, weak = std::weak_ptr<FighterRow>(slot)](const platform::TouchEvent&, const json&) {
                        if (auto s = weak.lock()) makeCard(*s).onRelease();
                        return true;
                    },
                .over = over};
        };
        list_ = lib::tableView::newList(gg, o);
        area_->insert(list_->group);
        // Run at once rather than on the next frame, so the list never appears with empty rows on
        // the screen or with apprentices about to be hidden.
        perFrame(true);
    }

    CharacterCard& makeCard(FighterRow& slot) {
        // Safe to call repeatedly: a row keeps its first card.
        if (slot.card) return *slot.card;
        slot.card =
            New(gg, game_, slot.fighter, type_,
                openDialog_ ? [this](const json& f, const std::string& t,
                                     platform::Point at) { openDialog_(f, t, f.value("reward", json()), at); }
                            : CharacterCard::OnTap{});
        // Index 0 puts the card beneath the press highlight already in the row.
        slot.row->insert(0, slot.card->group);
        // Moves the centred card down by half its height, so its top meets the row's: a background
        // 170 high gives y = 85.
        slot.card->group->setY(slot.card->dispBG->contentHeight() / 2);
        return *slot.card;
    }

    // A card takes about a millisecond: the rows on the screen get theirs at once, in the frame the list
    // comes, the others `more` a frame after it, in the list's order.
    void makeCards(int more) {
        auto& d = gg.engine.display();
        const double top = d.screenOriginY(), bottom = top + d.actualContentHeight();
        const auto& rows = list_->rows();
        for (std::size_t i = 0; i < rows.size() && i < slots_.size(); ++i) {
            FighterRow& slot = *slots_[i];
            if (slot.card) continue;
            const auto box = slot.row->contentBounds();
            // A hidden row counts as off the screen, so its card comes out of the per-frame
            // allowance and is ready should the row be shown.
            const bool onScreen = rows[i]->enabled && box.yMax > top && box.yMin < bottom;
            // The allowance is used up only by rows off the screen, as the right side is not
            // evaluated for the others. With 2 a frame, 8 such rows are done in 4 frames.
            if (onScreen || more-- > 0) makeCard(slot);
        }
    }

    // Apprentices not worth recruiting leave the street tabs; every card's marks follow the model.
    void perFrame(bool initial) {
        if (!list_) return;
        bool moved = false;
        const auto& rows = list_->rows();
        for (std::size_t i = 0; i < rows.size() && i < slots_.size(); ++i) {
            const json& info = slots_[i]->fighter;
            const bool hide = !league() && currentTab_ != kRivalsTab &&
                              game_.Player_isApprentice(info.value("uid", json())) &&
                              !game_.Player_isWorthToAddApprentice(info);
            // The |= always evaluates its right side, so each row is hidden or shown even after an
            // earlier one has set moved.
            moved |= hide ? rows[i]->hide() : rows[i]->show();
        }
        // Comes before makeCards, which measures where the rows are to decide which need a card
        // now.
        if (moved) list_->updatePositions(!initial);
        makeCards(initial ? 0 : kCardsPerFrame);
        for (const auto& slot : slots_)
            if (slot->card) slot->card->update();
    }

    void refreshRivals() {
        if (league()) return;
        // The cached list is out of date once rivals change. It is fetched again now if that tab
        // is open, else when it is next chosen.
        cache_.erase(kRivalsTab);
        if (currentTab_ == kRivalsTab && !exiting_) {
            loadTab(kRivalsTab);
            checkIn_.EnableRivalRemoveButton(true);
        }
        // The count is refreshed whichever street tab is open, for example "3/10".
        const auto [count, max] = game_.Player_GetRivalCount();
        if (rivalCount_) rivalCount_->setText(std::to_string(count) + "/" + std::to_string(max));
    }

    void cancelPending() {
        if (pending_) gg.GameServer.cancel(*pending_);
        pending_.reset();
    }

    // Clears whatever fills the space below the tabs, be it the loading icon, the empty-list text
    // or the list, so both loadTab and buildList can start with it.
    void removeList() {
        if (loading_) loading_->removeSelf();
        loading_ = nullptr;
        if (empty_) empty_->removeSelf();
        empty_ = nullptr;
        lib::ListView::drop(list_);
        slots_.clear();
    }

    game::Game& game_;
    BattleCheckIn& checkIn_;
    OpenOpponentDialog openDialog_;
    // cachedType_ is the type of the previous entry, empty before the first.
    std::string type_ = "SF", cachedType_;
    std::map<int, json> cache_;
    int currentTab_ = 2;
    bool exiting_ = true;
    double listTop_ = 0, tabsTop_ = 0;
    std::shared_ptr<championship_ticker::Ticker> ticker_;
    platform::TimerHandle expiryWatch_;
    std::optional<game::Game::RequestId> pending_;
    std::shared_ptr<platform::Group> area_, loading_;
    std::shared_ptr<platform::Image> bg_;
    std::shared_ptr<platform::Text> empty_, rivalCount_;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<lib::TabBar> tabs_;
    std::shared_ptr<lib::ListView> list_;
    // In the order of list_->rows(); the frame pass relies on equal indexes.
    std::vector<std::shared_ptr<FighterRow>> slots_;
    platform::Subscription frames_, rivals_;
    platform::TimerHandle rebuild_;
};

} // namespace

// The scene keeps references to gg, game and checkIn, which must outlive it; the dialog callback
// is copied into each scene made.
void registerSceneMatchmaking(lib::GameGlobal& gg, game::Game& game, BattleCheckIn& checkIn,
                              OpenOpponentDialog openDialog) {
    gg.engine.scenes().registerScene("matchmaking.scene_matchmaking", [&gg, &game, &checkIn, openDialog] {
        return std::make_unique<SceneMatchmaking>(gg, game, checkIn, openDialog);
    });
}

} // namespace matchmaking
