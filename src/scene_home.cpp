/*
 * Decides what the home hub lets the player do next, and runs the hub. homeRoute walks a fixed
 * table of steps and asks about each through callbacks; SceneHome supplies these from the tutorial
 * and the game and turns the action into disabled menu buttons with an arrow, or a dialog. The
 * widgets are built in createScene, while the gym's place in the view, the fighter picture and the
 * subscriptions last for one visit, from willEnterScene and enterScene to exitScene. During a
 * visit refresh brings the game's figures into the widgets every frame.
 */
#include "scene_home.h"

#include "game/jsonfields.h"
#include "gym.h"
#include "lib/markuptext.h"
#include "lib/review.h"
#include "lib/sceneex.h"
#include "lib/ui.h"
#include "pane/drinkinventory.h"
#include "pane/fightmoney.h"
#include "pane/mainmenu.h"
#include "pane/shortcutmenu.h"
#include "profile/fpititle.h"
#include "profile/graphfightingskills.h"
#include "profile/large_character.h"
#include "profile/rankdetail.h"
#include "profile/stats.h"
#include "profile/viewfit.h"

#include <array>

namespace app {

namespace {

// How a row is decided. Fire asks the tutorial to fire the step and passes the action along as
// continuation; Test just asks whether the step holds; Trophy and Review leave the step name empty
// and ask a callback of their own.
enum class Kind { Fire, Test, Trophy, Review };
struct RouteStep {
    Kind kind;
    std::string_view step;
    std::string_view unless; // a test step that applies only while this one does not hold
    HomeAction action;
};

// The order is the priority, since homeRoute stops at the first row that applies. If 2ndHomeScreen
// does not fire but 1stStreetFightFinished holds, BattleOnly is taken and the trophy row is not
// asked. Lower the array size when removing a row: an unfilled place at the end would become a
// Fire row with an empty step.
constexpr std::array<RouteStep, 12> kRoute{{
    {Kind::Fire, "1stHomeScreen", "", HomeAction::Welcome},
    {Kind::Test, "1stTournamentNotFinished", "", HomeAction::QuestOnly},
    {Kind::Fire, "2ndHomeScreen", "", HomeAction::BattleOnly},
    {Kind::Test, "1stStreetFightFinished", "", HomeAction::BattleOnly},
    {Kind::Trophy, "", "", HomeAction::ChallengeOnly},
    {Kind::Fire, "3rdHomeScreen", "", HomeAction::TrainingOnly},
    {Kind::Test, "1stBoughtTraining", "TrainingScreenLocked", HomeAction::TrainingOnly},
    {Kind::Fire, "1stFinishTraining", "", HomeAction::StrictTrainingOnly},
    {Kind::Test, "1stUpgradedTraining", "1stTrainingFinished", HomeAction::StrictTrainingOnly},
    {Kind::Fire, "4thHomeScreen", "", HomeAction::BattleOnly},
    {Kind::Test, "1stLeague", "LeagueLocked", HomeAction::BattleOnly},
    {Kind::Review, "", "", HomeAction::Review},
}};

// The header buttons that only() can switch off for a visit and exitScene switches on again.
const std::vector<std::string> kHeaderButtons{"RANK",       "ENERGYSTATS", "BATTLEPOINTSTATS",
                                              "MONEYSTATS", "GOLDSTATS",   "FPI"};

// A tap: the release on the object.
void onTap(platform::DisplayObject& object, std::function<void()> fn) {
    // The listener owns fn, so whatever a caller captures in it, such as this, must stay valid
    // while the object can be touched.
    object.addTouchListener([fn = std::move(fn)](const platform::TouchEvent& e) {
        if (e.phase == platform::TouchPhase::Ended) fn();
        return true;
    });
}

// A callback left unset counts as a no, so a caller may supply just some of them. In a Test row
// the unless step is asked first and blocks the row: while LeagueLocked holds, 1stLeague is not
// asked. Asking a Fire row is more than a question, because a yes means the step has been fired.
bool applies(const RouteStep& s, const HomeRouteChecks& c) {
    switch (s.kind) {
    case Kind::Fire: return c.fire && c.fire(s.step, s.action);
    case Kind::Test: return c.holds && (s.unless.empty() || !c.holds(s.unless)) && c.holds(s.step);
    case Kind::Trophy: return c.trophy14Receivable && c.trophy14Receivable();
    case Kind::Review: return c.timeToReview && c.timeToReview();
    }
    // Reached only with a value outside the enumerators.
    return false;
}

} // namespace

HomeAction homeRoute(const HomeRouteChecks& checks) {
    for (const auto& s : kRoute) {
        if (!applies(s, checks)) continue;
        if (s.step == "4thHomeScreen" && checks.onFourthHomeScreen) checks.onFourthHomeScreen();
        // A Fire row has already handed its action to fire as the continuation, so applying it
        // here too would run it twice.
        if (s.kind != Kind::Fire && checks.apply) checks.apply(s.action);
        return s.action;
    }
    return HomeAction::None;
}

namespace {

// Side of the square that placeRankTitle fits the rank picture into.
constexpr double kRankTitleSide = 150;

class SceneHome final : public lib::SceneEx {
public:
    SceneHome(lib::GameGlobal& gg, game::Game& game, game::Model& model)
        : SceneEx(gg), game_(game), model_(model), awards_(gg) {}

    void createScene(const platform::SceneEvent&) override {
        auto& v = view();
        auto& d = gg.engine.display();
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        menu_ = pane::NewFooter_Full(gg, pane::menuChecksOf(gg, game_));
        // The stats box and the skill graph both stand on this line.
        const double base = menu_->getBottomY();
        // Called for its effect, with the result dropped: willEnterScene uses gg.TheGym without a
        // null check, so the gym has to be set up by then.
        theGym(gg, game_);
        stats_ = profile::StatsBox::New(gg, game_.Player_GetGymList());
        lib::placeBox(*stats_->group, platform::ReferencePoint::BottomLeft, 0, base);
        onTap(*stats_->group, [this] { go("training.scene_training"); });
        graph_ = profile::graphfightingskills::New(gg, game_.Player_GetCurrentFightingSkills().toJson());
        lib::placeBox(*graph_.group, platform::ReferencePoint::BottomRight, d.contentWidth(), base);
        drinks_ = pane::newDrinkInventory(gg, pane::drinkCountOf(game_), [this] {
            gg.toolkit.sounds().Play("menu");
            gg.engine.scenes().gotoScene(
                "shop.scene_shop",
                platform::SceneOptions{.effect = "slideLeft", .time = 120, .params = {{"tab", 2}}});
        });
        // Without a header the edge counts as 0 and the drink list starts at 70; with a header at
        // y 0 that is 100 high it starts at 170.
        const double headerBottom =
            gg.playerStatsView ? gg.playerStatsView->y() + gg.playerStatsView->getFrameHeight() : 0;
        lib::placeBox(*drinks_->group, platform::ReferencePoint::TopLeft, d.screenOriginX(),
                      headerBottom + 70);
        rankTitleTop_ = headerBottom;
        rankTitle_ = profile::RankTitleView::New(gg, game_.displayTable("ranktitleClient"),
                                                 game_.Player_GetCurrentRank(), [this] { openRankDetail(); });
        rankTitle_->group->setName("home.rankTitle");
        placeRankTitle();
        fighterLayer_ = d.newGroup();
        fighterLayer_->setName("home.fighters");
        // Insertion order is drawing order: the fighter lies at the back and the menu in front.
        // willEnterScene later puts the gym at index 0, behind them all.
        const std::shared_ptr<platform::DisplayObject> layers[] = {
            fighterLayer_, rankTitle_->group, drinks_->group, stats_->group, graph_.group, menu_->group};
        for (const auto& object : layers)
            v.insert(object);
    }

    void willEnterScene(const platform::SceneEvent&) override {
        gg.audio.PlayBGM("bgm_gym");
        auto& scenes = gg.engine.scenes();
        for (const char* s : {"charactercreation.scene_morvane", "charactercreation.scene_face",
                              "customize.transform.scene_base", "customize.transform.scene_face"})
            scenes.removeScene(s);
        auto& d = gg.engine.display();
        // The gym is reached through gg and not owned by the scene, so each visit positions and
        // attaches it again and exitScene detaches it.
        gg.TheGym->group->setPosition(d.contentCenterX(), d.screenOriginY());
        gg.TheGym->play("bg");
        gg.TheGym->attachTo(view());
        // Behind everything else of the screen.
        view().insert(0, gg.TheGym->group);
        // Made anew on each entry because exitScene drops the old picture, so a look changed on
        // another screen shows on return.
        addFighter();
        graph_.Update(game_.Player_GetCurrentFightingSkills().toJson());
        refresh();
    }

    void enterScene(const platform::SceneEvent&) override {
        auto& scenes = gg.engine.scenes();
        scenes.removeScene("charactercreation.scene_preview");
        scenes.removeScene("customize.transform.scene_base");
        // Subscribed before homeRoute runs, because 4thHomeScreen cancels this subscription; made
        // later, it would survive the cancel. The first step is called for its effect alone, and
        // the second narrows the menu as its continuation.
        trainingFinished_ = gg.engine.events().subscribe("TrainingFinished", [this](const nlohmann::json&) {
            if (!gg.Tutorial) return;
            gg.Tutorial->is("1stTrainingFinished");
            gg.Tutorial->is("1stFinishTraining", [this] { apply(HomeAction::StrictTrainingOnly); });
        });
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        // Everything is switched on first, so that limits from an earlier visit do not linger; the
        // route then narrows the menu again.
        menu_->enableButtons(menu_->buttonIds());
        if (gg.Tutorial) homeRoute(routeChecks());
        gg.engine.events().dispatch("onHomeSceneEntered");
        frames_ = gg.engine.onEnterFrame([this](double) { refresh(); });
        // The guard drops an answer that comes after the scene object is gone. An empty answer, or
        // an award without a dollar entry, opens nothing.
        game_.CheckAndRedeemAwards(lifetime_.guard([this](const std::optional<nlohmann::json>& award) {
            if (award && award->contains("dollar")) awards_.open(*award);
        }));
    }

    void exitScene(const platform::SceneEvent&) override {
        if (gg.TheGym) gg.TheGym->detachFrom(view());
        if (gg.Tutorial) gg.Tutorial->removeArrow();
        // Done whether or not the route switched them off, so that the next screen gets a working
        // header.
        if (gg.playerStatsView) gg.playerStatsView->enableButtons(kHeaderButtons);
        frames_.cancel();
        trainingFinished_.cancel();
        // The picture has to leave its layer before the pointer is dropped, as the layer stays
        // with the view for the next visit.
        if (fighter_) fighter_->group->removeSelf();
        fighter_.reset();
    }

    void destroyScene(const platform::SceneEvent&) override {
        // Repeated from exitScene for a scene that is destroyed without an exit; the gym belongs
        // to more than this view.
        if (gg.TheGym) gg.TheGym->detachFrom(view());
        if (drinks_) drinks_->closeSelf();
    }

private:
    // The callbacks use gg.Tutorial without a check, so they may be asked only while it is set, as
    // enterScene ensures. They also hold this and must not outlive the scene.
    HomeRouteChecks routeChecks() {
        HomeRouteChecks c;
        c.apply = [this](HomeAction a) { apply(a); };
        c.fire = [this](std::string_view step, HomeAction a) {
            return gg.Tutorial->is(step, [this, a] { apply(a); });
        };
        c.holds = [this](std::string_view step) { return gg.Tutorial->isPositive(step); };
        // No status, or no receivable flag, counts as a no. A missing received flag counts as not
        // yet received, so a status holding just receivable = true answers yes.
        c.trophy14Receivable = [this] {
            auto status = game_.Player_GetAchievementStatus(std::string("tro_14"));
            return status && game::jsonfields::flag(*status, "receivable").value_or(false) &&
                   !game::jsonfields::flag(*status, "received").value_or(false);
        };
        c.timeToReview = [this] { return game_.Player_isTimeToReview(); };
        c.onFourthHomeScreen = [this] { trainingFinished_.cancel(); };
        return c;
    }

    // Switches off every menu button except the given one and OPTION, then points the arrow at the
    // given one. Without strict that button keeps the state it had. With strict it is also enabled
    // and the old arrow removed first, which matters when TrainingFinished arrives during a visit
    // in which an earlier action has disabled TRAINING. headerOff takes the header buttons out as
    // well.
    void only(const std::string& button, bool headerOff, bool strict) {
        if (strict && gg.Tutorial) gg.Tutorial->removeArrow();
        std::vector<std::string> off;
        for (const auto& id : menu_->buttonIds())
            if (id != button && id != "OPTION") off.push_back(id);
        menu_->disableButtons(off);
        if (strict) menu_->enableButtons({button});
        if (headerOff && gg.playerStatsView) gg.playerStatsView->disableButtons(kHeaderButtons);
        // An id without a button gets no arrow.
        if (auto* b = menu_->getButton(button); b && gg.Tutorial) gg.Tutorial->putArrow(*b->group);
    }

    // Runs straight from the route for tested steps and as a tutorial continuation for fired ones,
    // so it can also be called in the middle of a visit.
    void apply(HomeAction a) {
        switch (a) {
        case HomeAction::None: break;
        case HomeAction::Welcome: welcome(); break;
        case HomeAction::QuestOnly: only("QUEST", true, false); break;
        case HomeAction::BattleOnly: only("BATTLE", false, false); break;
        case HomeAction::TrainingOnly: only("TRAINING", false, false); break;
        case HomeAction::StrictTrainingOnly: only("TRAINING", true, true); break;
        case HomeAction::ChallengeOnly: only("CHALLENGE", false, false); break;
        case HomeAction::Review:
            // The prompt asks through answered whether the game already holds a review record, and
            // hands the new status back through store.
            lib::Open(gg, {.answered = [this] { return !game_.Player_GetReviewDone().is_null(); },
                           .store =
                               [this](const std::string& status) {
                                   game_.Player_SetReviewStatus(nlohmann::json{{"status", status}});
                               }});
            break;
        }
    }

    void welcome() {
        auto& d = gg.engine.display();
        const double w = d.contentWidth();
        auto content = d.newGroup();
        double h = 0;
        if (auto text = lib::MarkupText::New(gg, gg.Localizer.localize("1stHomeScreen01"),
                                             {.width = 0.8 * w, .fontSize = 32})) {
            content->insert(text->group);
            const auto box = text->group->contentBounds();
            // Centres the text on the group's origin even when its bounds do not start at 0: with
            // xMin 10 and width 200, x becomes -110 and the text spans -100 to 100.
            text->group->setPosition(-box.width() / 2 - box.xMin, -box.height() / 2 - box.yMin);
            h = box.height();
        }
        lib::ModalDialogBoxOptions o;
        // With cancel off, the OK button is the dialog's way on to QuestOnly.
        o.bDisableCancelButton = true;
        // A content width of 640 and a text 200 high ask for a box of 536 by 296. If no text could
        // be made, h stays 0 and the height is 96.
        o.fixedWidth = w - 40 - 64;
        o.fixedHeight = h + 160 - 64;
        // The button needs the box and the box needs the button, so the callback takes a copy of
        // the link and the box is set into it at the end.
        lib::BoxLink link;
        o.buttomButtons.push_back({.icon = "data/ui/ok.png", .onSelected = [this, link](lib::GameButton&) {
                                       gg.toolkit.sounds().Play("decide");
                                       link.close(lifetime_.guard([this] { apply(HomeAction::QuestOnly); }));
                                   }});
        link.set(lib::newModalDialogBox(gg, content, std::move(o)));
    }

    // Leaves fighter_ null when member 1 is missing or has no id, or when its picture has no
    // folder or no boundary with a height. Other code must therefore check fighter_ before use.
    void addFighter() {
        const game::Appearance* member = model_.player()._GetMember(1);
        if (!member || member->id().is_null()) return;
        fighter_ = profile::FighterPicture::New(gg, model_.accessories(), fighterLayer_.get(), member->data(),
                                                "home");
        auto boundary = fighter_->getBoundaryInfo("home");
        if (!boundary || boundary->height <= 0 || fighter_->folder().empty()) {
            fighter_->group->removeSelf();
            fighter_.reset();
            return;
        }
        auto& d = gg.engine.display();
        // Scales the boundary to the full content height: a boundary of 480 on a height of 960
        // gives 2. The check above keeps the divisor over 0, and the scale comes before placeBox
        // so that the corner is aligned at the final size.
        fighter_->group->setScale(d.contentHeight() / boundary->height);
        lib::placeBox(*fighter_->group, platform::ReferencePoint::BottomRight,
                      d.screenOriginX() + d.actualContentWidth(), d.contentHeight());
        fighter_->group->setName("home.fighter");
        onTap(*fighter_->group, [this] { go("statistics.scene_statistics"); });
    }

    void go(const std::string& scene) {
        gg.toolkit.sounds().Play("menu");
        gg.engine.scenes().gotoScene(scene, platform::SceneOptions{.effect = "slideLeft", .time = 120});
    }

    void refresh() {
        stats_->Update(game_.Player_GetCurrentTrainingData().toJson());
        graph_.Update(game_.Player_GetCurrentFightingSkills().toJson());
        menu_->updateUnlockedState();
        // The figures are written every frame, but the title is rebuilt and fitted just when the
        // rank differs from the one shown.
        if (const auto rank = game_.Player_GetCurrentRank(); rank != rankTitle_->title) {
            rankTitle_->update(rank);
            placeRankTitle();
        }
    }

    // Each rank's picture has its own size: fitted anew whenever the rank changes.
    void placeRankTitle() {
        auto& title = *rankTitle_->group;
        // Back to full scale first, so that the fit starts from the new picture's own size and not
        // from the scale left by the former rank.
        title.setScale(1);
        profile::fitInto(title, kRankTitleSide, kRankTitleSide);
        lib::placeBox(title, platform::ReferencePoint::TopLeft, gg.engine.display().screenOriginX(),
                      rankTitleTop_);
    }

    void openRankDetail() {
        const auto box = rankTitle_->group->contentBounds();
        // Anchors the detail at the middle of the title's lower edge.
        profile::rankdetail::open(gg, game_, {.cx = box.center().x, .cy = box.yMax});
    }

    game::Game& game_;
    game::Model& model_;
    pane::FightMoney awards_;
    std::shared_ptr<pane::FullFooter> menu_;
    std::shared_ptr<pane::DrinkInventory> drinks_;
    std::shared_ptr<profile::StatsBox> stats_;
    profile::graphfightingskills::FramedGraph graph_;
    std::shared_ptr<profile::RankTitleView> rankTitle_;
    // The header's lower edge as found at creation, kept for placing the title again after a rank
    // change.
    double rankTitleTop_ = 0;
    std::shared_ptr<platform::Group> fighterLayer_;
    std::shared_ptr<profile::FighterPicture> fighter_;
    platform::Subscription frames_, trainingFinished_;
    // Guards the award answer and the follow-up of the welcome dialog. As the last member it is
    // destroyed first, before the widgets those callbacks use.
    lib::Lifetime lifetime_;
};

} // namespace

// The factory keeps references, so all three arguments must outlive the registration.
void registerHome(lib::GameGlobal& gg, game::Game& game, game::Model& model) {
    gg.engine.scenes().registerScene(
        "scene_home", [&gg, &game, &model] { return std::make_unique<SceneHome>(gg, game, model); });
}

} // namespace app
