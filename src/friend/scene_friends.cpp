/*
 * Draws a scene with an apprentice list on tab 1 and, when the connect switch is on, a friend
 * ranking on tab 2. createScene makes the title, tab bar and footer, willEnterScene picks the tab
 * and fills it, enterScene subscribes to updates and starts the tutorial steps, and exitScene
 * takes the lists down again. Tab presses and apprentice updates both run through
 * UpdateListWithCurrentData into showTab, which rebuilds or reveals the chosen list. Login and
 * scouting answer later, so their callbacks are tied to lifetime_ and also test exiting_ before
 * they touch the screen.
 */
#include "friend/scene_friends.h"

#include "friend/apprenticelistview.h"
#include "friend/friendlistview.h"
#include "friend/moneyflow.h"
#include "game/jsonfields.h"
#include "lib/notificationdialog.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"
#include "setting/facebook.h"

#include <algorithm>
#include <cctype>

namespace friends {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

// The two paths treat a bad tab differently. Without parameters the current tab is clamped, so
// current 2 with one tab gives 1. With parameters an out-of-range tabIndex such as 5 falls back to
// 1, not to the last tab. tabCount must be at least 1 for the clamp to be valid.
int TabOnEntry(const json& params, int current, int tabCount) {
    if (!params.is_object() || params.empty()) return std::clamp(current, 1, tabCount);
    int tab = static_cast<int>(jf::integer(params, "tabIndex").value_or(1));
    // This overrides tabIndex but still passes the range test below, so a one-tab screen opens tab
    // 1 after such a battle.
    if (jf::flag(params, "bFromBattle").value_or(false) && jf::text(params, "battleType") == "SP") tab = 2;
    return tab >= 1 && tab <= tabCount ? tab : 1;
}

// The length is tested before the codes are compared, so an empty ownCode can never match and a
// player without a code can still send a request.
ScoutInput CheckScoutInput(const std::string& text, const std::string& ownCode) {
    if (text.empty()) return ScoutInput::Close;
    if (text.size() != 9) return ScoutInput::NotFound;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    auto lower = [](std::string s) {
        for (auto& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return lower(text) == lower(ownCode) ? ScoutInput::NotFound : ScoutInput::Request;
}

namespace {

constexpr const char* kFooterButtons[] = {"BACK", "HOME"};

// The scene can be entered more than once. The title, tab bar and content group last from
// createScene on, while the lists, subscriptions and mask last from one entry to the next exit.
class SceneFriends final : public lib::SceneEx {
public:
    SceneFriends(lib::GameGlobal& gg, game::Game& game, FriendsScreenDeps deps)
        : SceneEx(gg), game_(game), deps_(std::move(deps)) {}

    // The order matters: buildTabs places the tab bar by the title's bounds, so the title must
    // already be at its final height. content_ goes into the view before both.
    void createScene(const platform::SceneEvent&) override {
        currentTab_ = 1;
        if (auto bg = gg.assets.background("scene_friend")) lib::newFullScreenBGImage(gg, &view(), *bg);
        content_ = gg.engine.display().newGroup(&view());
        title_ = lib::newTitleLabel(gg, gg.Localizer.localize("Friends"), lib::InfoAction{"scene_friends"});
        view().insert(title_->group);
        title_->group->setY(pane::headerBottom(gg));
        buildTabs();
        pane::NewFooter_1(gg, *this, "scene_home");
    }

    void willEnterScene(const platform::SceneEvent& e) override {
        gg.audio.PlayBGM("bgm_gym");
        footer->SetSceneToBack(jf::text(e.params, "backTo").value_or("scene_home"));
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        // currentTab_ still holds the tab of the last visit here, which is what an entry without
        // parameters returns to.
        currentTab_ = TabOnEntry(e.params, currentTab_, tabCount());
        // Cleared before selectTab, because a login callback started there gives up while exiting_
        // is true.
        exiting_ = false;
        // Passing true holds back the tutorial steps, which enterScene starts itself.
        selectTab(currentTab_, true);
        tabs_->SetActiveItem(currentTab_);
        // The view is tested on each frame because it is created only when tab 2 is first shown.
        frames_ = gg.engine.onEnterFrame([this](double) {
            if (friendView_) friendView_->enterFrame();
        });
    }

    void enterScene(const platform::SceneEvent&) override {
        for (auto* id : kFooterButtons)
            footer->enableButtons({id});
        gg.engine.scenes().purgeScene("battle.scene_battle4");
        // A true result means this step has taken over, so the chain below is skipped. Its
        // callback leaves the screen as if BACK had been pressed.
        if (gg.Tutorial && gg.Tutorial->is("FriendsScreenLocked",
                                           lifetime_.guard([this] { pane::virtualPushBackButton(gg); }))) {
        } else if (currentTab_ == 1) {
            tutorialChain();
        }
        // The list is rebuilt before the second event goes out, so whoever handles that event runs
        // after the new rows exist.
        apprentices_ = gg.engine.events().subscribe("onApprenticeListUpdated", [this](const json&) {
            UpdateListWithCurrentData();
            gg.engine.events().dispatch("bribedCharacter");
        });
        // Money changes update the existing rows in place rather than rebuilding the list.
        // moneyFlow_ is null and rows_ empty if only tab 2 has been shown in this visit.
        money_ = gg.engine.events().subscribe("MoneyFlowChanged", [this](const json&) {
            if (moneyFlow_) moneyFlow_->update();
            for (const auto& row : rows_)
                row->update();
        });
    }

    void exitScene(const platform::SceneEvent&) override {
        for (auto* id : kFooterButtons)
            footer->disableButtons({id});
        // Set first, so that a login or scouting answer arriving after the exit does nothing. The
        // lifetime guard alone would not stop it, since the scene object can outlive the exit.
        exiting_ = true;
        // Events and the frame handler are stopped before the views they update are dropped.
        apprentices_ = {};
        money_ = {};
        frames_.cancel();
        removeApprenticeList();
        if (friendView_) friendView_->remove();
        friendView_.reset();
        if (mask_) mask_->removeSelf();
        mask_ = nullptr;
    }

private:
    // TabOnEntry takes this count, so with the switch off a request for tab 2 ends on tab 1.
    int tabCount() const { return gg.switches.g_bEnableFacebookConnect ? 2 : 1; }

    // The order of items fixes the tab numbers used everywhere else: apprentices are 1 and friends
    // 2. counter_ starts empty and gets its text from UpdateListWithCurrentData.
    void buildTabs() {
        auto& d = gg.engine.display();
        std::vector<lib::TabItem> items;
        auto apprentice = d.newGroup(nullptr);
        d.newText(apprentice.get(), {.text = gg.Localizer.localize("Apprentice"),
                                     .y = -12,
                                     .font = platform::kSystemFontBold,
                                     .fontSize = 26});
        counter_ = d.newText(apprentice.get(), {.text = "", .y = 18, .fontSize = 20});
        apprentice->setName("friends.tab.apprentice");
        items.push_back({apprentice});
        if (tabCount() == 2) {
            auto social = d.newGroup(nullptr);
            auto icon = d.newImageRect(social.get(), setting::facebook::kIcon, 40, 40);
            auto label = d.newText(
                social.get(),
                {.text = gg.Localizer.localize("Friend"), .font = platform::kSystemFontBold, .fontSize = 26});
            lib::placeBox(*icon, ReferencePoint::CenterRight, -4, 0);
            lib::placeBox(*label, ReferencePoint::CenterLeft, 4, 0);
            social->setName("friends.tab.friend");
            items.push_back({social});
        }
        tabs_ = lib::newTabBar(gg, std::move(items), currentTab_, [this](int index, lib::ButtonEx&) {
            selectTab(index, false);
            return std::optional<bool>(false);
        });
        view().insert(tabs_->group);
        tabs_->group->setY(title_->group->contentBounds().yMax);
        // Measured after the bar has been moved under the title. Both lists use this value as
        // their top edge.
        contentTop_ = tabs_->group->contentBounds().yMax;
    }

    // currentTab_ is set before the update because the update shows whatever tab that field names.
    void selectTab(int index, bool atEntry) {
        currentTab_ = index;
        UpdateListWithCurrentData();
        if (!atEntry && index == 1) tutorialChain();
    }

    // The counter sits on the tab itself, so it is refreshed whichever tab is open. With 3 of 10
    // apprentices it reads "(3/10)".
    void UpdateListWithCurrentData() {
        const auto stats = game_.Player_GetApprenticesFriendsStats();
        counter_->setText("(" + std::to_string(stats.nApprentices) + "/" +
                          std::to_string(stats.nMaxApprentices) + ")");
        showTab(currentTab_);
    }

    // Both lists are hidden first, so while a login is pending neither is visible. The apprentice
    // list is rebuilt each time it is shown, whereas the ranking view is kept and only its rows
    // are rebuilt.
    void showTab(int tab) {
        if (apprenticeList_) apprenticeList_->group->setVisible(false);
        if (friendView_) friendView_->group->setVisible(false);
        if (tab == 2) {
            // Without a player to link there is no login, and the ranking view is shown even when
            // not connected.
            if (!game_.Player_IsFBConnected() && deps_.player) {
                setting::facebook::login(gg, *deps_.player, lifetime_.guard([this](bool ok) {
                    if (exiting_) return;
                    if (!ok) {
                        currentTab_ = 1;
                        tabs_->SetActiveItem(1);
                    }
                    // Uses currentTab_ rather than 2, because the login may have failed or the
                    // other tab may have been pressed while it was open.
                    showTab(currentTab_);
                }));
                return;
            }
            // Created on first use in a visit; exitScene drops it, so the next visit starts with a
            // new view.
            if (!friendView_) {
                friendView_ = FriendListView::New(
                    gg, game_, contentTop_,
                    [this](const json& fighter, const std::string& type, platform::Point at) {
                        if (deps_.openDialog)
                            deps_.openDialog(fighter, type, jf::member(fighter, "reward"), at);
                    });
                content_->insert(friendView_->group);
            } else {
                friendView_->buildListView();
            }
            friendView_->group->setVisible(true);
            return;
        }
        buildApprenticeList();
    }

    // Does nothing harmful when no list exists, so both the rebuild and the exit can call it. The
    // rows and money view go together with the list, because their groups were handed to it.
    void removeApprenticeList() {
        if (apprenticeList_) {
            apprenticeList_->cleanUp();
            apprenticeList_->group->removeSelf();
        }
        apprenticeList_ = nullptr;
        rows_.clear();
        moneyFlow_.reset();
    }

    void buildApprenticeList() {
        removeApprenticeList();
        auto apprentices = SortApprentices(game_.Player_GetPlayerApprenticeList());
        DressInSpareGloves(
            apprentices, game_.Player_GetSpareGloves(),
            [this](const std::string& id, const std::vector<json>& equipped, const json& glove) {
                return game_.Accessory_EquipAccessory(id, equipped, glove);
            },
            [this](const std::string& id, const std::vector<json>& equipped) {
                return game_.Accessory_RemoveRareAccessory(id, equipped);
            });
        // Three fixed rows come first. The "row" tag tells the callback below what to build, and
        // apprentice rows also carry their record as "copy".
        json data = json::array({{{"row", "id"}}, {{"row", "money"}}, {{"row", "scout"}}});
        // Each record is moved into its row, so apprentices must not be read after this loop.
        for (auto& a : apprentices)
            data.push_back({{"row", "apprentice"}, {"copy", std::move(a)}});
        int k = 0;
        lib::ListOptions o;
        o.data = std::move(data);
        o.top = contentTop_;
        o.bottom = 0;
        o.callback = [this, &k](const json& item, lib::ListView&) -> std::optional<lib::RowContent> {
            const std::string kind = item.value("row", "");
            if (kind == "id") return lib::RowContent{.object = playerIdRow()};
            if (kind == "money") {
                moneyFlow_ = MoneyFlow::New(gg, game_);
                return lib::RowContent{.object = moneyFlow_->group};
            }
            if (kind == "scout") return scoutRow();
            // ++k counts apprentice rows only: the first apprentice is number 1 although it is the
            // fourth row of the list.
            auto row = ApprenticeRow::New(
                gg, game_, item.at("copy"), ++k, RowForm::Screen, std::nullopt,
                [this](const json& copy, platform::Point at) { openApprentice(copy, at); });
            rows_.push_back(row);
            // The release handler holds a weak pointer so that it does not keep a row alive once
            // rows_ has been cleared.
            std::weak_ptr<ApprenticeRow> weak = row;
            return lib::RowContent{.object = row->group,
                                   .onRelease =
                                       [weak](const platform::TouchEvent&, const json&) {
                                           if (auto r = weak.lock()) r->onRelease();
                                           return true;
                                       },
                                   .over = pressHighlight(gg, *row->group)};
        };
        apprenticeList_ = lib::tableView::newList(gg, o);
        content_->insert(apprenticeList_->group);
    }

    std::shared_ptr<platform::Group> playerIdRow() {
        auto& d = gg.engine.display();
        auto row = d.newGroup();
        const double width = d.actualContentWidth();
        row->insert(
            lib::newRectWithGradient2V(gg, 0, 0, width, 64, {90, 60, 20, 230}, {170, 120, 40, 230}, 0.5));
        std::string code = game_.Player_GetFriendCode().value_or("");
        // Upper case is for display only. CheckScoutInput ignores case, so the player's own code
        // is recognised however it is typed.
        for (auto& c : code)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        d.newText(row.get(), {.text = gg.Localizer.localize("PlayerID:") + code,
                              .x = width / 2,
                              .y = 32,
                              .font = platform::kSystemFontBold,
                              .fontSize = 30});
        // The row is as wide as the actual screen, so it must start at the screen's origin rather
        // than at x 0 to cover it.
        row->setX(d.screenOriginX());
        return row;
    }

    lib::RowContent scoutRow() {
        auto& d = gg.engine.display();
        auto row = d.newGroup();
        const double width = d.actualContentWidth();
        row->insert(lib::newGraphicFrame(gg, width, 90, "data/ui/color_box/UI_dialogue_box_white.png", 128,
                                         128, 32, 32, platform::Color{255, 150, 190, 255}));
        d.newText(row.get(), {.text = gg.Localizer.localize("Friend_Scout_an_Apprentice"),
                              .x = width / 2,
                              .y = 45,
                              .font = platform::kSystemFontBold,
                              .fontSize = 32});
        row->setX(d.screenOriginX());
        row->setName("friends.scout");
        return lib::RowContent{.object = row,
                               .onRelease =
                                   [this](const platform::TouchEvent&, const json&) {
                                       scout();
                                       return true;
                                   },
                               .over = pressHighlight(gg, *row)};
    }

    void openApprentice(const json& copy, platform::Point at) {
        if (!deps_.cards) return;
        deps_.cards->openOpponentDataDialog(copy, std::string("Apprentice"), json(),
                                            {.cx = at.x, .cy = at.y});
    }

    void scout() {
        // The indicator is on while a lookup is pending, so it also serves as the lock against
        // opening a second dialog.
        if (lib::GetNativeActivityIndicatorMode(gg)) return;
        auto& L = gg.Localizer;
        lib::newTextDialog(
            gg, lastScouted_, L.localize("Scout_Input_PlayerID"), L.localize("SUBMIT"),
            lifetime_.guard([this](const std::string& text, lib::TextDialog& dialog) {
                const auto check = CheckScoutInput(text, game_.Player_GetFriendCode().value_or(""));
                // The dialog closes whatever the result, and before the notice or the request, so
                // neither appears behind it.
                dialog.closeSelf();
                if (check == ScoutInput::NotFound) notFound();
                if (check != ScoutInput::Request) return;
                lib::SetNativeActivityIndicator(gg, true);
                gg.matchmaking["type"] = "SC";
                game_.Matchmaking_GetOpponentInfoByPlayerID(
                    text, "SC", lifetime_.guard([this, text](const std::optional<json>& record) {
                        // Switched off before the exiting_ test. If the screen had been left and
                        // this came later, the indicator would stay on and scout would refuse to
                        // open.
                        lib::SetNativeActivityIndicator(gg, false);
                        // Left meanwhile: no card over another screen.
                        if (exiting_) return;
                        if (!record || !record->is_object()) return notFound();
                        // Only an ID that found a record is remembered; the next dialog starts
                        // with it.
                        lastScouted_ = text;
                        gg.audio.Play("menu");
                        if (deps_.openDialog)
                            deps_.openDialog(*record, "SC", jf::member(*record, "reward"), std::nullopt);
                    }));
            }),
            {.maxTextLength = 9, .bEnableCancel = true});
    }

    void notFound() {
        auto& d = gg.engine.display();
        auto text = d.newText(nullptr, {.text = gg.Localizer.localize("cant_find_opponent"), .fontSize = 30});
        lib::notificationdialog::open(gg, text);
    }

    // Each step is given the following one as its callback. If the first step returns false, bribe
    // is called at once; otherwise it runs as that step's callback. The lock to HOME is reached
    // only through the callbacks of the two later steps. Tutorial is tested again in each, as it
    // may be gone by then.
    void tutorialChain() {
        if (!gg.Tutorial) return;
        auto bribe = lifetime_.guard([this] {
            if (!gg.Tutorial) return;
            gg.Tutorial->is("1stBribeOpponent", lifetime_.guard([this] {
                if (gg.Tutorial)
                    gg.Tutorial->is("1stChallengeUnlocked", lifetime_.guard([this] { lockToHome(); }));
            }));
        });
        if (!gg.Tutorial->is("1stFriendsScreen", bribe)) bribe();
    }

    // Only HOME leads on.
    void lockToHome() {
        // This runs from a tutorial callback, which may come after the exit, when exitScene has
        // already removed the mask.
        if (exiting_) return;
        auto& d = gg.engine.display();
        mask_ = d.newRect(nullptr, d.screenOriginX(), d.screenOriginY(), d.actualContentWidth(),
                          d.actualContentHeight());
        // An alpha of 1 out of 255 leaves the rectangle practically invisible, while its listener
        // consumes the touches that land on it.
        mask_->setFillColor({0, 0, 0, 1});
        mask_->addTouchListener([](const platform::TouchEvent&) { return true; });
        footer->disableButtons({"BACK"});
        if (gg.playerStatsView)
            gg.playerStatsView->disableButtons(
                {"RANK", "ENERGYSTATS", "BATTLEPOINTSTATS", "MONEYSTATS", "GOLDSTATS", "FPI"});
        if (auto* home = footer->getButton("HOME"); home && gg.Tutorial) gg.Tutorial->putArrow(*home->obj);
        // The mask covers the whole screen, so the footer has to be raised above it afterwards or
        // HOME could not be pressed.
        footer->group()->toFront();
    }

    game::Game& game_;
    FriendsScreenDeps deps_;
    int currentTab_ = 1;
    // True until the first entry and again after each exit; late callbacks read it to tell whether
    // the screen is showing.
    bool exiting_ = true;
    double contentTop_ = 0;
    std::string lastScouted_;
    std::shared_ptr<platform::Group> content_;
    std::shared_ptr<platform::Rect> mask_;
    std::shared_ptr<platform::Text> counter_;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<lib::TabBar> tabs_;
    std::shared_ptr<lib::ListView> apprenticeList_;
    std::shared_ptr<MoneyFlow> moneyFlow_;
    std::vector<std::shared_ptr<ApprenticeRow>> rows_;
    std::shared_ptr<FriendListView> friendView_;
    // Assigning an empty subscription in exitScene drops the old one, so handlers do not pile up
    // over repeated visits.
    platform::Subscription frames_, apprentices_, money_;
    // Declared last and so destroyed first: guarded callbacks are cut off before the members they
    // use are destroyed.
    lib::Lifetime lifetime_;
};

} // namespace

// gg and game are captured by reference and must outlive the registration. deps is copied, but the
// cards and player it points to must stay valid as well.
void registerSceneFriends(lib::GameGlobal& gg, game::Game& game, FriendsScreenDeps deps) {
    gg.engine.scenes().registerScene(
        kScene, [&gg, &game, deps] { return std::make_unique<SceneFriends>(gg, game, deps); });
}

} // namespace friends
