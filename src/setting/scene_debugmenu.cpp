/*
 * Builds the debug menu as tabs of buttons, each button tied to a member function through a table
 * of rows. createScene lays out the fixed parts and calls showTab, which replaces the list with
 * one holding the chosen tab's buttons as a single tall row. A press runs its action at once or
 * opens a box made by choice, whose buttons finish the job. What must survive the scene sits in
 * one DebugState that registerSceneDebugMenu creates and hands to each scene it builds.
 * debugButtonLabels reads the same tables, so it matches what is on screen.
 */
#include "setting/scene_debugmenu.h"

#include "game/game.h"
#include "game/model.h"
#include "lib/downloadui.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/tableView2.h"
#include "lib/ui.h"
#include "lib/util.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "profile/rankup.h"

#include <array>

namespace setting {

namespace {

using nlohmann::json;
using platform::ReferencePoint;

constexpr const char* kBattleScene = "battle.scene_battle4";
constexpr const char* kNpcListScene = "matchmaking.scene_opponent";
constexpr std::array<const char*, 3> kRankItems{"gra_301", "gra_304", "gra_505"};
constexpr std::array<const char*, 8> kGloveGrades{"common", "common+", "uncommon", "uncommon+",
                                                  "rare",   "rare+",   "srare",    "srare+"};
constexpr std::array<int, 6> kDownloadsAtOnce{1, 2, 3, 4, 8, 10};
constexpr int kProfiles = 7;
// Height kept free under the list for the device model's line.
constexpr double kModelLineRoom = 40;

platform::SceneOptions fadeMs(double ms) {
    return {.effect = "fade", .time = ms};
}

// Takes one random number per digit; 16 divides evenly into the digits of kHex, so the index stays
// in range. Zero digits give an empty string.
std::string randomHex(lib::GameGlobal& gg, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < digits; ++i)
        s += kHex[gg.random() % 16];
    return s;
}

// The state that outlives the screen: the frame-rate load stays on until switched off or the app ends.
struct DebugState {
    // Holding the subscription keeps the per-frame callback running; assigning an empty one ends
    // it. It changes together with killing, which tells the next press which way to switch.
    platform::Subscription frameKiller;
    bool killing = false;
    // Counts presses of Buy 200 Golds over all scenes built from one registration, so two presses
    // within the same millisecond still get different identifiers.
    std::int64_t goldCredits = 0;
};

// Declared ahead because Action, a pointer to a member function, has to name the class before its
// body.
class SceneDebugMenu;
using Action = void (SceneDebugMenu::*)();
struct Row {
    const char* label;
    Action action;
};

class SceneDebugMenu final : public lib::SceneEx {
public:
    SceneDebugMenu(const DebugMenuContext& c, std::shared_ptr<DebugState> state)
        : SceneEx(c.gg), ctx_(c), state_(std::move(state)) {}

    static const std::vector<Row>& rows(const std::string& tab);

    // The order matters: the footer comes first because its lower edge sets top, then the tab bar
    // goes at top, and only its measured height gives listTop_, which showTab needs.
    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        pane::NewFooter_1(gg, *this, std::nullopt);
        tabs_ = debugTabs(gg.switches);
        std::vector<lib::TabItem> items;
        for (const auto& t : tabs_) {
            auto label = d.newText(nullptr, {.text = t, .font = platform::kSystemFontBold, .fontSize = 30});
            label->setName("debugmenu.tab." + t);
            items.push_back({label});
        }
        tabBar_ =
            lib::newTabBar(gg, std::move(items), 1, [this](int index, lib::ButtonEx&) -> std::optional<bool> {
                showTab(index);
                return false;
            });
        // Under the footer's buttons, which hang below the header.
        const double top = footer ? lib::shownBox(*footer->group()).yMax + 4 : pane::headerBottom(gg);
        // The row of BACK and HOME: the list scrolls under it, as under a title bar.
        cover_ = d.newRect(&view(), d.screenOriginX(), d.screenOriginY(), d.actualContentWidth(),
                           top - d.screenOriginY());
        cover_->setFillColor({0, 0, 0, 255});
        cover_->setName("debugmenu.titleRow");
        // Claims touches on the strip, so that a list button scrolled under it can't be pressed
        // through it.
        cover_->addTouchListener([](const platform::TouchEvent&) { return true; });
        tabBar_->group->setY(top);
        view().insert(tabBar_->group);
        listTop_ = top + tabBar_->group->contentBounds().height();
        model_ = d.newText(&view(), {.text = gg.engine.device().model, .fontSize = 22});
        lib::placeBox(*model_, ReferencePoint::BottomCenter, d.contentCenterX(),
                      d.screenOriginY() + d.actualContentHeight() - 8);
        // With both switches off tabs_ is empty, and showTab would index past its end. Tab numbers
        // start at 1, as in the tab bar.
        if (!tabs_.empty()) showTab(1);
    }

    void willEnterScene(const platform::SceneEvent&) override {
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        if (footer) footer->group()->toFront();
    }

    // The list is active only between enterScene and exitScene; showTab activates a list that is
    // created while the scene is already on screen.
    void enterScene(const platform::SceneEvent&) override {
        if (footer) footer->enableButtons({"BACK", "HOME"});
        if (list_) list_->activate();
    }

    void exitScene(const platform::SceneEvent&) override {
        if (footer) footer->disableButtons({"BACK", "HOME"});
        if (list_) list_->deactivate();
    }

    // ---- the Tester tab ----
    void buyGold() {
        // Each press is its own credit: the identifier keeps two presses from counting as one receipt.
        ctx_.game.Shop_Gold(200, 0,
                            "debug_gold_" + std::to_string(gg.engine.clock().nowMs()) + "_" +
                                std::to_string(++state_->goldCredits));
    }
    void switchProfile();
    void resetQuests() { ctx_.game.Debug_ResetAllQuestProgress(); }
    void addExp() { ctx_.game.Debug_PlayerAddExpToPlayer(0.3); }
    void resetPlayer() {
        ctx_.game.Debug_PlayerResetAll();
        gg.engine.scenes().gotoScene("scene_init", fadeMs(200));
    }
    void straightDay() { ctx_.game.Debug_PlayerAddStraightDay(); }
    void totalDay() { ctx_.game.Debug_PlayerAddTotalDay(); }
    void fillApprentices() { ctx_.game.Debug_PlayerFillApprenticesList(); }
    void rankingItem();
    void gloves();
    void fullPhysical() { ctx_.game.Debug_FullPhysicalData(); }
    void socialUp() { ctx_.model.player().UpdateSparringPoint(1); }
    void socialDown() { ctx_.model.player().UpdateSparringPoint(-1); }
    void easierQuests() { ctx_.model.quest().Debug_MakeQuestsEasier(); }
    void questRoundUp() { ctx_.model.player().IncrementQuestRound(); }
    void resetQuestRound() { ctx_.game.Debug_PlayerResetQuestRound(); }
    void winAlways() {
        choice({"On", "Off"}, true, [this](const std::string& c) { gg.winAlways = c == "On"; });
    }
    void reviewProgress();
    void resetReview() { ctx_.game.Player_ResetReviewStatus(); }

    // ---- the Dev tab ----
    void fightYourself();
    void fightNpcs() { gg.engine.scenes().gotoScene(kNpcListScene, fadeMs(200)); }
    void frameKiller();
    void checkLocalized() {
        // Hands over the label itself, "On" or "Off", not a bool as Win Always does.
        choice({"On", "Off"}, true, [this](const std::string& c) { gg.Localizer.SetCheckLocalized(c); });
    }
    void fbTest() { gg.engine.scenes().gotoScene("friend.scene_fbtest", fadeMs(200)); }
    void contentTest();
    // The recipient is the current user id with "_1" added, the same ending profileSuffix(1)
    // gives. Without a user id it is "_1" alone.
    void sendAwards() { ctx_.game.Debug_SendAwards(gg.uid.GetUID().value_or("") + "_1", 100); }
    void checkAwards() { ctx_.game.CheckAndRedeemAwards({}); }
    void resetFbLogin() { ctx_.game.FB_Logout(); }
    void fbError() { gg.fbManager.debugFBErrorAlways = true; }
    void trackPurchase() {
        auto& q = gg.engine.quorvik();
        // Needs both the game value and a platform that offers the call; otherwise the press does
        // nothing.
        if (gg.gameValues.value("enabledPartyTrack", false) && q.offers("PT_OnPurchased"))
            q.PT_OnPurchased(ctx_.settings.trackingItem, 50, "USD", 1);
    }
    void checkReceipt();
    void testChampionshipRank() {
        ctx_.model.championship().GetRank(100, ctx_.settings.testChampionship, [this](std::int64_t rank) {
            gg.console.print("championship rank of 100: " + std::to_string(rank));
        });
    }
    void deployNpcs() { ctx_.model.botGenerator()._Debug_UploadDummyOpponents(); }
    void deployPrizeNpcs() { ctx_.model.botGenerator()._Debug_UploadPrizeNPC(); }

private:
    void showTab(int index);
    std::shared_ptr<platform::Group> column(const std::vector<Row>& rows);
    // A modal box of one debug button per label; a press runs onPick and closes the box when closeOnPick.
    std::shared_ptr<lib::ModalDialogBox> choice(std::vector<std::string> labels, bool closeOnPick,
                                                std::function<void(const std::string&)> onPick,
                                                std::shared_ptr<platform::Group> extra = nullptr);

    // A copy, but its gg, game and model are references, so those three must outlive the scene.
    DebugMenuContext ctx_;
    std::shared_ptr<DebugState> state_;
    std::vector<std::string> tabs_;
    std::shared_ptr<lib::TabBar> tabBar_;
    std::shared_ptr<lib::ListView> list_;
    std::shared_ptr<platform::Text> model_;
    std::shared_ptr<platform::Rect> cover_;
    // Created at the first content test and kept in the scene, since its callbacks run after
    // contentTest has returned.
    std::unique_ptr<lib::DownloadUi> downloadUi_;
    double listTop_ = 0;
};

// The tables are function statics, so the returned reference stays valid until the program ends.
// showTab relies on that when its row callback captures it by reference. A new button needs a
// method and a line here; the order here is the order on screen.
const std::vector<Row>& SceneDebugMenu::rows(const std::string& tab) {
    using S = SceneDebugMenu;
    static const std::vector<Row> tester{
        {"Buy 200 Golds", &S::buyGold},
        {"Switch Profile", &S::switchProfile},
        {"Reset all quest progression", &S::resetQuests},
        {"Add exp(player)", &S::addExp},
        {"Reset Player", &S::resetPlayer},
        {"Check DailyBonus (straight day)", &S::straightDay},
        {"Check DailyBonus (total day)", &S::totalDay},
        {"Fill ApprenticesList.", &S::fillApprentices},
        {"Give Ranking Item", &S::rankingItem},
        {"Give Gloves", &S::gloves},
        {"Full Physical", &S::fullPhysical},
        {"+1 SocialPoints", &S::socialUp},
        {"-1 SocialPoints", &S::socialDown},
        {"Make Quest Easier", &S::easierQuests},
        {"+1 Quest Round", &S::questRoundUp},
        {"Reset Quest Round", &S::resetQuestRound},
        {"Win Always", &S::winAlways},
        {"Check Review Flag", &S::reviewProgress},
        {"Reset Review Flag", &S::resetReview},
    };
    static const std::vector<Row> dev{
        {"Fight to yourself", &S::fightYourself},
        {"Fight to NPCs", &S::fightNpcs},
        {"Turn On/Off framerateKiller(TM)", &S::frameKiller},
        {"Check Localized", &S::checkLocalized},
        {"FB Test", &S::fbTest},
        {"CDN Test", &S::contentTest},
        {"(Award)Send $100 to profile1", &S::sendAwards},
        {"Check Awards", &S::checkAwards},
        {"Reset FB Login", &S::resetFbLogin},
        {"FB Test Error", &S::fbError},
        {"PartyTrack Send PurchasedEvent", &S::trackPurchase},
        {"Check receipt", &S::checkReceipt},
        {"Test ChRank", &S::testChampionshipRank},
        {"Deploy NPCs to the server\n(takes long time)", &S::deployNpcs},
        {"Deploy Prize NPCs to the server", &S::deployPrizeNpcs},
    };
    // A name other than "Dev" gets the tester rows, so a new tab needs its own case here.
    return tab == "Dev" ? dev : tester;
}

// Replaces the list instead of refilling it. The index counts from 1 and must name an existing
// tab: 1 reads tabs_[0].
void SceneDebugMenu::showTab(int index) {
    // The old list is cleaned up and taken out of the view first; overwriting list_ alone would
    // leave its group in the view.
    if (list_) {
        list_->cleanUp();
        list_->group->removeSelf();
    }
    const auto& rs = rows(tabs_[static_cast<std::size_t>(index - 1)]);
    lib::ListOptions o;
    // One row for the whole tab, with the index as a token. The callback builds the column of
    // buttons when the list asks for it.
    o.data = json::array({index});
    o.top = listTop_;
    o.bottom = kModelLineRoom;
    o.callback = [this, &rs](const json&, lib::ListView&) -> std::optional<lib::RowContent> {
        return lib::RowContent{.object = column(rs)};
    };
    list_ = lib::tableView::newList(gg, o);
    view().insert(list_->group);
    // The new list was inserted last and so lies on top. Each fixed part is raised over it in
    // turn, ending with the footer, which must lie above cover_ to be seen.
    cover_->toFront();
    tabBar_->group->toFront();
    if (model_) model_->toFront();
    if (footer) footer->group()->toFront();
    // While the scene is being created it isn't current yet and enterScene does the activation;
    // after a later tab press nobody else would.
    if (gg.engine.scenes().currentSceneName() == kDebugMenuScene) list_->activate();
}

// Stacks the buttons downwards in one group. The panel is created first so that it lies behind
// them, with a provisional height of 10, and gets its real height once y has passed the last
// button.
std::shared_ptr<platform::Group> SceneDebugMenu::column(const std::vector<Row>& rs) {
    auto& d = gg.engine.display();
    auto g = d.newGroup(nullptr);
    auto panel = d.newRect(g.get(), 0, 0, d.actualContentWidth(), 10);
    panel->setFillColor({20, 30, 90, 230});
    double y = 24;
    for (const auto& r : rs) {
        auto b =
            lib::newDebugButton(gg, r.label, [this, act = r.action](lib::DebugButton&) { (this->*act)(); });
        g->insert(b->group);
        // A long label shrinks to the screen.
        const double room = d.actualContentWidth() - 24, wide = b->group->contentBounds().width();
        // Both scales shrink alike: on a screen 480 wide the room is 456, so a button 600 wide
        // gets 0.76. This comes before the placing and before y grows, as both use the scaled
        // bounds.
        if (wide > room) b->group->setScale(room / wide, room / wide);
        lib::placeBox(*b->group, ReferencePoint::TopCenter, d.contentCenterX(), y);
        y += b->group->contentBounds().height() + 16;
    }
    panel->setSize(d.actualContentWidth(), y + 8);
    lib::placeBox(*panel, ReferencePoint::TopLeft, d.screenOriginX(), 0);
    return g;
}

std::shared_ptr<lib::ModalDialogBox> SceneDebugMenu::choice(std::vector<std::string> labels, bool closeOnPick,
                                                            std::function<void(const std::string&)> onPick,
                                                            std::shared_ptr<platform::Group> extra) {
    auto& d = gg.engine.display();
    auto content = d.newGroup(nullptr);
    // The buttons are made before the box exists, so each handler takes a copy of link, and
    // link.set below supplies the box they close.
    lib::BoxLink link;
    double y = 0;
    for (const auto& label : labels) {
        auto b = lib::newDebugButton(gg, label, [label, onPick, closeOnPick, link](lib::DebugButton&) {
            onPick(label);
            if (closeOnPick) link.close();
        });
        content->insert(b->group);
        lib::placeBox(*b->group, ReferencePoint::TopCenter, 0, y);
        y += b->group->contentBounds().height() + 12;
    }
    // The extra group goes below the label buttons and has its own handlers: pressing something in
    // it neither calls onPick nor closes the box.
    if (extra) {
        content->insert(extra);
        lib::placeBox(*extra, ReferencePoint::TopCenter, 0, y);
    }
    auto box = lib::newModalDialogBox(gg, content,
                                      {.bEnableCancelWithBGMask = true, .bEnableCancelWithFrame = true});
    link.set(box);
    return box;
}

void SceneDebugMenu::switchProfile() {
    std::vector<std::string> labels{"Default"};
    for (int i = 1; i <= kProfiles; ++i)
        labels.push_back("Profile " + std::to_string(i));
    choice(labels, true, [this](const std::string& label) {
        // Skips the eight characters of "Profile ": "Profile 3" gives 3 and the suffix "_3", while
        // "Default" gives 0 and an empty suffix. The labels above must keep this form, or stoi
        // throws.
        const int profile = label == "Default" ? 0 : std::stoi(label.substr(8));
        gg.uid._Debug_SetSuffix(profileSuffix(profile));
        // The suffix is already set here, so the start-up begins under the new user. The net cache
        // and the built scenes are dropped before it, or they could carry the former profile's
        // data over.
        ctx_.game.Game_ClearInternalNetCache();
        gg.engine.scenes().purgeAll();
        // The start-up loads the chosen profile's saved state; it renews the tutorial engine for that user.
        gg.Tutorial.reset();
        gg.engine.scenes().gotoScene("scene_init", fadeMs(200));
    });
}

void SceneDebugMenu::rankingItem() {
    std::vector<std::string> labels(kRankItems.begin(), kRankItems.end());
    // The box stays open, so several items can be given in a row. After each one the rank-up
    // information is asked for, and the rank-up view opens if there is any.
    choice(labels, false, [this](const std::string& id) {
        ctx_.game.Debug_GiveRankingItem(id);
        if (auto info = ctx_.game.Player_GetRankUpInfo()) profile::rankup::open(gg, ctx_.game, *info);
    });
}

void SceneDebugMenu::gloves() {
    std::vector<std::string> labels(kGloveGrades.begin(), kGloveGrades.end());
    choice(labels, false, [this](const std::string& grade) { ctx_.game.Debug_GiveGloves(grade); });
}

void SceneDebugMenu::reviewProgress() {
    auto& d = gg.engine.display();
    // A file that can't be loaded counts as an empty object, which leaves the list without rows.
    // Only the keys are used, as the ids to ask the game about.
    const json table = gg.json.loadDefault("data/achievements/reviewServer.json").value_or(json::object());
    json rows = json::array();
    if (table.is_object())
        for (const auto& [id, row] : table.items())
            rows.push_back(id);
    const double height = d.actualContentHeight() * 0.6;
    lib::ListOptions o;
    o.data = rows;
    o.bottom = height;
    o.callback = [this, &d](const json& id, lib::ListView&) -> std::optional<lib::RowContent> {
        std::string text = id.get<std::string>();
        const auto describe = [](const json& a, const std::string& op, const json& b) {
            // Strings appear without the quotes that dump would put around them; other values
            // appear as JSON.
            const auto str = [](const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
            return str(a) + op + str(b);
        };
        // The call runs once, before the loop, so it gets the bare id although the body then
        // appends to text. Each clause takes two lines, first its operands and then their values:
        // operands "level" and 10 with the operator ">=" and values 7 and 10 print "level>=10" and
        // then "7>=10".
        for (const auto& group : ctx_.game.Player_GetReviewProgress(text))
            for (const auto& clause : group)
                text += "\n " + describe(clause.operand1, clause.op, clause.operand2) + "\n   " +
                        describe(game::toJson(clause.value1), clause.op, game::toJson(clause.value2));
        auto t = d.newText(nullptr, {.text = text, .width = 480, .fontSize = 22});
        return lib::RowContent{.object = t};
    };
    auto window = d.newGroup(nullptr);
    // A nearly transparent backing that gives the window its full 480 by height even when the rows
    // fill less.
    d.newRect(window.get(), 0, 0, 480, height)->setFillColor({0, 0, 0, 1});
    auto list = lib::tableView2::newList(gg, o);
    window->insert(list->group);
    if (window->setMask("data/ui/shop_mask.png")) {
        window->setMaskScale((480 + 32) / 128.0, height / 128);
        window->setMaskPosition(240, height / 2);
    }
    // The onClosed handler holds the list by shared pointer, which keeps it alive after this
    // method returns, and cleans it up when the box closes.
    lib::newModalDialogBox(
        gg, window, {.bEnableCancelWithBGMask = true, .bEnableCancelWithFrame = true, .onClosed = [list] {
                         list->cleanUp();
                     }});
    list->activate();
}

// Starts a battle in which the opponent is built from the player's own fight parameters. The
// handlers run long after this method has returned, so they capture shared pointers and copies,
// not its locals.
void SceneDebugMenu::fightYourself() {
    auto& game = ctx_.game;
    gg.matchmaking["type"] = "FY";
    const json opponent = game.Player_GetFightParameters().toJson();
    auto setting = std::make_shared<json>(
        json{{"allowedSkills",
              {{"Boxing", true}, {"KungFu", true}, {"Wrestling", true}, {"Jujutsu", true}, {"Karate", true}}},
             {"allowedPositions", {{"Standing", true}, {"Ground", true}}}});
    lib::BattleHandlers h;
    // The reward of the current fight, shared by two handlers: onGetRewards fills it and onRematch
    // empties it, so that the next fight is counted anew.
    auto booked = std::make_shared<std::optional<json>>();
    h.onGetRewards = [this, booked, uid = opponent.value("uid", json())](const json& result) {
        // Asked again for the same fight, it answers what was counted, and counts nothing more.
        if (*booked) return **booked;
        const bool won = result.value("win", false) == true;
        // A won fight gives {"win": {"battletype": {"FY": 1}, "opponent": ..., "time": ...},
        // "rematch": 0}; a lost one has "lose" as the first key.
        json bundle{{won ? "win" : "lose",
                     {{"battletype", {{"FY", 1}}}, {"opponent", uid}, {"time", gg.gtimer.GetCurrentTime()}}},
                    {"rematch", 0}};
        ctx_.game.ApplyReward(bundle, "debug");
        *booked = bundle;
        return bundle;
    };
    h.onRematch = [booked](const json&) {
        booked->reset();
        return json("ok");
    };
    h.onCloseBattle = [this](const json&, const std::optional<std::string>&) {
        gg.engine.scenes().gotoScene(kDebugMenuScene, fadeMs(200));
        gg.engine.scenes().purgeScene(kBattleScene);
    };
    gg.launch.startBattle(opponent, std::move(h), std::move(setting));
}

// Toggles an artificial load on each frame. The first press subscribes, the next drops the
// subscription, even from a menu scene built later, because both fields live in the shared state.
void SceneDebugMenu::frameKiller() {
    if (state_->killing) {
        state_->frameKiller = {};
        state_->killing = false;
        return;
    }
    state_->killing = true;
    // The callback may outlive this scene, so it captures the global object by reference and not
    // the scene's this pointer.
    auto& gg_ = gg;
    state_->frameKiller = gg.engine.onEnterFrame([&gg_](double) {
        // Volatile keeps the compiler from removing a loop whose result nobody reads. The random
        // count makes the frame time uneven, not just long.
        volatile double x = 1e9;
        const auto n = lib::RandInt(gg_.random, 200000, 3500000);
        for (std::int64_t i = 0; i < n; ++i)
            x = x / 1.0000001;
    });
}

void SceneDebugMenu::contentTest() {
    auto& d = gg.engine.display();
    // The production endpoint comes first, then those from the settings in their order; this is
    // also the order of the buttons.
    std::vector<std::pair<std::string, lib::ContentEndpoint>> endpoints{
        {"AmazonS3", lib::endpointFromJson(gg.gameValues.value("CDN_INFO", json::object()))}};
    for (const auto& e : ctx_.settings.contentEndpoints)
        endpoints.push_back(e);
    std::vector<std::string> labels;
    for (const auto& [label, endpoint] : endpoints)
        labels.push_back(label);
    // The settings under the endpoints stay in the dialog.
    auto extra = d.newGroup(nullptr);
    double y = 0;
    // The helper uses extra and y by reference, which works because it is called only within this
    // method; each button keeps its own copy of act.
    auto add = [&](const std::string& label, std::function<void()> act) {
        auto b = lib::newDebugButton(gg, label, [act](lib::DebugButton&) { act(); });
        extra->insert(b->group);
        lib::placeBox(*b->group, ReferencePoint::TopCenter, 0, y);
        y += b->group->contentBounds().height() + 8;
    };
    for (int n : kDownloadsAtOnce)
        add("Set N=" + std::to_string(n), [this, n] { gg.downloadManager.SetNDownloadsAtOnce(n); });
    add("Reset cache", [this] { gg.downloadManager.ResetAllCachedFiles(); });
    choice(
        labels, true,
        [this, endpoints](const std::string& label) {
            for (const auto& [name, e] : endpoints)
                if (name == label) {
                    gg.folders.cdnDataBaseLocation = platform::BaseDirectory::Documents;
                    gg.downloadManager.SetCDNInfo(e.root, e.protocolForInfo, e.protocolForData);
                }
            // One DownloadUi serves the later tests too. Retrying after a failure opens this
            // dialog again, so a different endpoint can be chosen.
            if (!downloadUi_) downloadUi_ = std::make_unique<lib::DownloadUi>(gg);
            downloadUi_->ShowDownloadLatest([this](bool ok, const std::optional<lib::DownloadResult>&) {
                if (!ok && downloadUi_) downloadUi_->ShowErrorAndRetry([this] { contentTest(); });
            });
        },
        extra);
}

void SceneDebugMenu::checkReceipt() {
    // A copy, so the changes below leave the settings as they were for the next check.
    json t = ctx_.settings.testReceipt;
    if (!t.is_object()) {
        gg.console.print("receipt check: no test receipt in the settings");
        return;
    }
    // The receipt's address field is new at every check, so that the server sees a fresh transaction.
    json receipt = json::parse(t.value("receipt", std::string("{}")), nullptr, false);
    if (receipt.is_object()) receipt["address"] = randomHex(gg, 64);
    t["receipt"] = receipt.is_object() ? receipt.dump() : t.value("receipt", std::string());
    t["store"] = "tizen";
    t["date"] = "today";
    t["state"] = "purchased";
    ctx_.game.Shop_Gold_WithCheck(
        2, 1, t, [this](const std::string& verdict) { gg.console.print("receipt check: " + verdict); });
}

} // namespace

// Each setting is optional and an absent one leaves its default or adds no endpoint. Receipt text
// that doesn't parse becomes a discarded value, which checkReceipt turns down as not an object.
DebugSettings DebugSettings::from(const platform::Settings& settings) {
    DebugSettings d;
    if (auto receipt = settings.text("debugTestReceipt"))
        d.testReceipt = json::parse(*receipt, nullptr, false);
    d.testChampionship = settings.integer("debugTestChampionship").value_or(0);
    if (auto item = settings.text("debugTrackingItem")) d.trackingItem = *item;
    // A result without CDN_INFO is read as an empty object, not treated as an error.
    const auto manifestAt = [](const std::string& host) {
        return lib::endpointFromJson(lib::contentEndpoints(host).value("CDN_INFO", json::object()));
    };
    const auto config = lib::downloadConfig(settings);
    if (!config.contentHost.empty()) d.contentEndpoints.emplace_back("Local", manifestAt(config.contentHost));
    if (auto error = settings.text("debugContentErrorHost")) {
        auto e = manifestAt(*error);
        e.protocolForInfo = "https://";
        d.contentEndpoints.emplace_back("ErrorURL", e);
    }
    if (auto dev = settings.text("debugContentDevHost"))
        d.contentEndpoints.emplace_back("DevNetwork", manifestAt(*dev));
    return d;
}

std::vector<std::string> debugButtonLabels(const std::string& tab) {
    std::vector<std::string> out;
    for (const auto& r : SceneDebugMenu::rows(tab))
        out.push_back(r.label);
    return out;
}

// Both switches off give an empty list; createScene then opens the menu without a list.
std::vector<std::string> debugTabs(const lib::BuildSwitches& switches) {
    std::vector<std::string> tabs;
    if (switches.g_bEnableTesterDebugFeatures) tabs.push_back("Tester");
    if (switches.g_bEnableDevDebugFeatures) tabs.push_back("Dev");
    return tabs;
}

std::string profileSuffix(int profile) {
    return profile <= 0 ? std::string() : "_" + std::to_string(profile);
}

void registerSceneDebugMenu(DebugMenuContext context) {
    // Created once and captured by the factory, so successive scenes share it and a running load
    // can still be switched off. The captured context holds references that must stay valid as
    // long as the scene is registered.
    auto state = std::make_shared<DebugState>();
    context.gg.engine.scenes().registerScene(
        kDebugMenuScene, [context, state] { return std::make_unique<SceneDebugMenu>(context, state); });
}

} // namespace setting
