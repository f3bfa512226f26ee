/*
 * Ties the training screen together: the bar of the running training, the panel of values, the
 * buttons and the tutorial steps that lock parts of them. createScene builds what lasts, while the
 * panel is made anew in willEnterScene and dropped in exitScene. From enterScene on a frame
 * listener calls refresh, which reads the current training data and passes it to the panel and the
 * running bar. The tutorial branches in enterScene choose which bars react, and events for a
 * finished training or a bought limit break move the lesson on.
 */
#include "training/scene_training.h"

#include "lib/sceneex.h"
#include "lib/ui.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"
#include "setting/facebook.h"
#include "training/gym.h"
#include "training/physicaldatadetail.h"
#include "training/scene_trainingmenu.h"
#include "training/trainingtableviewitem.h"

namespace training {

using nlohmann::json;
using platform::ReferencePoint;

namespace {

// These strings are keys of the panel's rows. A misspelt one would be ignored without a sign,
// because enable and disable skip unknown names.
const std::vector<std::string> kAllBars{"Stamina", "Standing Strength", "Ground Strength", "Defense"};
const std::vector<std::string> kButStamina{"Standing Strength", "Ground Strength", "Defense"};
constexpr double kTrainingBarHeight = 80;
constexpr double kStripHeight = 100;

class SceneTraining final : public lib::SceneEx {
public:
    SceneTraining(lib::GameGlobal& gg, game::Game& game, game::Player& player)
        : SceneEx(gg), game_(game), player_(player) {}

    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        pane::NewFooter_1(gg, *this, "scene_home");
        title_ = lib::newTitleLabel(gg, gg.Localizer.localize("Training"), lib::InfoAction{"scene_training"});
        title_->group->setY(pane::headerBottom(gg));
        // The gym picture and the running bar both hang from this edge, so it must be known before
        // either is made.
        top_ = title_->group->contentBounds().yMax;
        const double bottom = d.screenOriginY() + d.actualContentHeight();
        gym_ = Gym::New(gg, game_, bottom - top_);
        gym_->group->setAlpha(0.55);
        gym_->group->setPosition(d.contentCenterX(), top_);
        view().insert(gym_->group);
        view().insert(title_->group);
        buildRunningBar();
        buildButtons();
    }

    void willEnterScene(const platform::SceneEvent& e) override {
        // Kept for enterScene, which looks here for a tutorial step.
        params_ = e.params;
        gym_->update();
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        auto& d = gg.engine.display();
        // The panel fills the room between the running bar and the strip of 100 held free for the
        // buttons.
        const double top = lib::shownBox(*bar_).yMax;
        const double bottom = d.screenOriginY() + d.actualContentHeight() - kStripHeight;
        panel_ = PhysicalDataDetail::New(gg, game_, bottom - top);
        panel_->group->setY(top);
        view().insert(panel_->group);
        // The panel is inserted on each entry and would lie over the title and footer, so both are
        // raised again.
        title_->group->toFront();
        if (footer) footer->group()->toFront();
        // Frames start only in enterScene; this call fills the rows before that, so they do not
        // come in reading 0/0.
        refresh();
    }

    void enterScene(const platform::SceneEvent&) override {
        footer->enableButtons({"BACK", "HOME"});
        frames_ = gg.engine.onEnterFrame([this](double) { refresh(); });
        if (!gg.Tutorial) {
            panel_->enable(kAllBars);
            return;
        }
        auto& T = *gg.Tutorial;
        // When this step takes hold, the bars stay disabled and its callback leads back out of the
        // scene.
        if (T.is("TrainingScreenLocked", lifetime_.guard([this] { pane::virtualPushBackButton(gg); })))
            return;
        // All bars are opened first; the branches below then narrow the choice where a lesson
        // needs it.
        panel_->enable(kAllBars);
        // A step named by the caller goes before the branches that look at the tutorial's own
        // progress.
        if (auto step = params_.find("tutorial"); step != params_.end() && step->is_string()) {
            T.is(step->get<std::string>());
            if (T.isPositive("1stTrainingFinished")) awaitFinish();
        } else if (T.isPositive("1stBoughtTraining")) {
            // Tested before 1stLimitBreak, so when both are positive the limit-break step is fired
            // rather than the Stamina lock alone.
            if (T.isPositive("1stMaxOutStamina")) {
                fireLimitBreakStep();
            } else if (T.isPositive("1stLimitBreak")) {
                auto next = lifetime_.guard([this] {
                    // The price is given before the lock goes on. When the step does not run, the
                    // lock is set without a gift.
                    gift(game_.Player_GetTrainingInfo("ite_101"));
                    lockStamina();
                });
                if (!T.is("1stTrainingScreen", next)) lockStamina();
            }
        } else if (T.isPositive("1stTrainingFinished")) {
            awaitFinish();
        } else if (!T.is("1stLimitBreak", lifetime_.guard([this] { giftAndLockLimitBreak(); }))) {
            // When the limit-break step does not run but the upgrade is still positive, the lock
            // returns without giving the price a second time.
            if (T.isPositive("1stUpgradedTraining")) lockLimitBreak();
        }
    }

    void exitScene(const platform::SceneEvent&) override {
        footer->disableButtons({"BACK", "HOME"});
        // The subscriptions end before the panel goes, since their handlers work on it.
        frames_.cancel();
        finished_.cancel();
        upgraded_.cancel();
        if (panel_) panel_->_removeSelf();
        panel_.reset();
        if (gg.Tutorial) gg.Tutorial->removeArrow();
    }

    void destroyScene(const platform::SceneEvent&) override {
        // After exitScene the pointer is already empty; this covers a scene destroyed while it
        // still holds a panel.
        if (panel_) panel_->_removeSelf();
        panel_.reset();
    }

private:
    void buildRunningBar() {
        auto& d = gg.engine.display();
        bar_ = d.newGroup(&view());
        const double w = d.actualContentWidth();
        if (auto bg =
                d.newImageRect(bar_.get(), "data/ui/UI_template/top_blue_bar.png", w, kTrainingBarHeight))
            lib::placeBox(*bg, ReferencePoint::TopCenter, 0, 0);
        name_ = d.newGroup(bar_.get());
        clock_ = d.newGroup(bar_.get());
        clock_->setName("training.clock");
        // refresh finds this image as the clock group's first child, so nothing may be created in
        // the group before it.
        d.newImageRect(clock_.get(), "data/ui/clock.png", 32, 32);
        clockText_ = d.newText(clock_.get(), {.text = "", .fontSize = 26});
        clock_->setVisible(false);
        // The group's origin is the top centre of the bar, so its contents use negative x for the
        // left half.
        bar_->setPosition(d.contentCenterX(), top_);
    }

    void buildButtons() {
        auto& d = gg.engine.display();
        auto& L = gg.Localizer;
        const double y = d.screenOriginY() + d.actualContentHeight() - kStripHeight / 2;
        train_ = lib::newGameButton(gg, L.localize("Start"), [this](lib::GameButton&) { onTrain(); },
                                    {.width = 260});
        train_->group->setName("training.train");
        view().insert(train_->group);
        train_->group->setPosition(d.contentCenterX() + 150, y);
        // Start has been placed by now and keeps its spot right of the centre even when it stands
        // alone.
        if (!gg.switches.g_bEnableFacebookConnect) return;
        auto sparring =
            lib::newGameButton(gg, L.localize("Sparring"), [this](lib::GameButton&) { onSparring(); },
                               {.width = 260, .icon = setting::facebook::kIcon});
        sparring->group->setName("training.sparring");
        view().insert(sparring->group);
        sparring->group->setPosition(d.contentCenterX() - 150, y);
    }

    void refresh() {
        const auto data = game_.Player_GetCurrentTrainingData();
        if (panel_) panel_->update(data);
        // refresh runs on each frame, so the layout work is done only when the remaining time
        // changes.
        if (data.remaining != shownRemaining_) {
            shownRemaining_ = data.remaining;
            clockText_->setText(durationText(data.remaining, true));
            lib::placeBox(*clockText_, ReferencePoint::CenterRight, 0, 0);
            // The clock is laid out from right to left: the text ends at the group's origin and
            // the icon stands 6 before it. A wider text therefore pushes the icon left instead of
            // running off the screen.
            lib::placeBox(*clock_->children().front(), ReferencePoint::CenterRight,
                          lib::shownBox(*clockText_).xMin - 6, 0);
            const auto& d = gg.engine.display();
            // At a content width of 640 the right edge lies at 320 - 16 = 304 from the bar's
            // centre.
            clock_->setPosition(d.contentWidth() / 2 - 16, 22);
        }
        // Outside the comparison above, because the state can change while the remaining time
        // stays the same.
        clock_->setVisible(data.trainingState == game::TrainingState::Active && data.remaining > 0);
        // named_ forces the first build. Without a training the absent ID equals the empty
        // shownID_, and the notice that none is working would not appear.
        if (data.trainingID != shownID_ || !named_) {
            named_ = true;
            shownID_ = data.trainingID;
            rebuildName(data);
        }
        // trainOn_ starts empty and so differs from both answers, which makes the first refresh
        // set the button. It stays off while 1stUpgradedTraining is positive, leaving the bars as
        // the way on.
        if (const bool on = !gg.Tutorial || !gg.Tutorial->isPositive("1stUpgradedTraining"); on != trainOn_) {
            trainOn_ = on;
            if (on)
                train_->enable();
            else
                train_->disable();
        }
        const std::string label = gg.Localizer.localize(data.trainingID ? "Change" : "Start");
        if (label != trainLabel_) {
            trainLabel_ = label;
            train_->setText(label);
        }
    }

    void rebuildName(const game::TrainingData& data) {
        auto& d = gg.engine.display();
        // The list is copied because removing a child changes the one it stands in.
        for (auto& c : std::vector(name_->children()))
            c->removeSelf();
        const double left = -d.contentWidth() / 2 + 16;
        if (!data.trainingID) {
            auto none = d.newText(name_.get(),
                                  {.text = gg.Localizer.localize("no working training"), .fontSize = 28});
            lib::placeBox(*none, ReferencePoint::Center, 0, kTrainingBarHeight / 2);
            return;
        }
        auto name = d.newText(name_.get(), {.text = gg.Localizer.localize(*data.trainingID),
                                            .font = platform::kSystemFontBold,
                                            .fontSize = 26});
        lib::placeBox(*name, ReferencePoint::TopLeft, left, 6);
        // x runs along the second line: 4 between an icon and its number, 16 before the next pair.
        // When an icon cannot be made, x stays and the number takes its place.
        double x = left;
        for (const auto stat : game::PhysicalData) {
            const auto rate = data.trainingRate.find(std::string(stat));
            if (rate == data.trainingRate.end() || rate->second <= 0) continue;
            if (auto icon =
                    d.newImageRect(name_.get(), gg.UiInfo.icon(std::string(stat)).value_or(""), 30, 30)) {
                lib::placeBox(*icon, ReferencePoint::CenterLeft, x, 58);
                x = lib::shownBox(*icon).xMax + 4;
            }
            auto gain = d.newText(name_.get(), {.text = "+" + std::to_string(rate->second), .fontSize = 24});
            lib::placeBox(*gain, ReferencePoint::CenterLeft, x, 58);
            x = lib::shownBox(*gain).xMax + 16;
        }
    }

    void onTrain() {
        gg.audio.Play("decide");
        // The empty object carries no filter, whereas a tap on a bar passes the name of its value.
        gotoTrainingMenu(gg, game_, json::object());
    }

    void onSparring() {
        gg.audio.Play("decide");
        auto go = [this] {
            gg.engine.scenes().gotoScene(
                "friend.scene_friends",
                platform::SceneOptions{.effect = "slideLeft", .time = 200, .params = {{"tabIndex", 2}}});
        };
        if (game_.Player_IsFBConnected()) {
            go();
            return;
        }
        // The login answers later, when the scene may be gone, so this path needs the guard; the
        // direct call above does not. A failed login leaves the player here.
        setting::facebook::login(gg, player_, lifetime_.guard([go](bool ok) {
            if (ok) go();
        }));
    }

    // ---- the training tutorial ----

    void gift(const std::optional<game::TrainingRow>& row) {
        // Without a row there is no price, and nothing is given.
        if (row) game_.Player_TutorialGivingAway(row->price.toJson());
    }

    void giftLimitBreakPrice() {
        if (auto step = game_.Player_GetLimitBreakInfo("Stamina"))
            game_.Player_TutorialGivingAway(step->price.toJson());
    }

    void giftAndLockLimitBreak() {
        // The price comes before the lock, so the player can already pay when the tap on Stamina
        // opens the dialog.
        giftLimitBreakPrice();
        lockLimitBreak();
    }

    void fireLimitBreakStep() {
        // Either the step runs and its callback gives the price and locks, or the lock is set at
        // once without a gift.
        if (!gg.Tutorial->is("1stLimitBreak", lifetime_.guard([this] { giftAndLockLimitBreak(); })))
            lockLimitBreak();
    }

    // Lock S: only the Stamina bar reacts, under the arrow, while the training tutorial runs.
    void lockStamina() {
        if (!panel_ || !gg.Tutorial) return;
        // One positive step of the two is enough for the lock; with neither, the bars stay as they
        // are.
        if (!gg.Tutorial->isPositive("1stBoughtTraining") && !gg.Tutorial->isPositive("1stUpgradedTraining"))
            return;
        onlyStamina();
    }

    void onlyStamina() {
        if (!panel_) return;
        panel_->disable(kButStamina);
        // Stamina is enabled explicitly because awaitFinish may have disabled all bars before.
        panel_->enable({"Stamina"});
        panel_->putArrow({"Stamina"});
    }

    // Lock L: Stamina alone until a limit break is bought.
    void lockLimitBreak() {
        // limitbreak::buy raises this event after a successful purchase. The handler takes back
        // the lock and the offer made below.
        upgraded_ = gg.engine.events().subscribe("UpgradedTraining", [this](const json&) {
            if (panel_) {
                panel_->enable(kAllBars);
                panel_->offerLimitBreak("Stamina", false);
            }
            if (gg.Tutorial) gg.Tutorial->removeArrow();
            // Ends the subscription from within its own handler, so later purchases do not run it;
            // keep it as the last statement.
            upgraded_.cancel();
        });
        onlyStamina();
        // Without the offer, a tap on Stamina below its limit would lead to the catalogue instead
        // of the dialog.
        if (panel_) panel_->offerLimitBreak("Stamina", true);
    }

    // Handler H: the first finished training leads into the limit break.
    void awaitFinish() {
        // The bars stay off until the event arrives, so the player waits for the training to end.
        panel_->disable(kAllBars);
        finished_ = gg.engine.events().subscribe("TrainingFinished", [this](const json&) {
            // An open dialog is closed before the next step is fired. The callback can come after
            // exitScene has dropped the panel, hence the second check of both pointers.
            gg.Tutorial->forceCloseDialogBox(lifetime_.guard([this] {
                if (!gg.Tutorial || !panel_) return;
                gg.Tutorial->is("1stTrainingFinished");
                // When the step runs, the bars stay off until its callback enables Stamina alone;
                // otherwise nothing would open them again, so they are enabled here.
                if (!gg.Tutorial->is("1stLimitBreak", lifetime_.guard([this] { giftAndLockLimitBreak(); })))
                    panel_->enable(kAllBars);
            }));
        });
    }

public:
    PhysicalDataDetail* panel() const { return panel_.get(); }

private:
    game::Game& game_;
    game::Player& player_;
    json params_ = json::object();
    double top_ = 0;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<Gym> gym_;
    std::shared_ptr<platform::Group> bar_, name_, clock_;
    std::shared_ptr<platform::Text> clockText_;
    std::shared_ptr<lib::GameButton> train_;
    std::shared_ptr<PhysicalDataDetail> panel_;
    std::optional<std::int64_t> shownRemaining_;
    std::optional<std::string> shownID_;
    bool named_ = false;
    std::optional<bool> trainOn_;
    std::string trainLabel_;
    platform::Subscription frames_, finished_, upgraded_;
    // guard wraps callbacks that capture this and may come late. As the last member it is
    // destroyed first, ahead of the members those callbacks use.
    lib::Lifetime lifetime_;
};

} // namespace

PhysicalDataDetail* shownPanel(platform::Scene* scene) {
    // The cast gives null for a null pointer or another kind of scene, so the caller need not
    // check first. The returned panel is borrowed and lasts only until the scene exits; before
    // entry it is null.
    auto* training = dynamic_cast<SceneTraining*>(scene);
    return training ? training->panel() : nullptr;
}

void registerSceneTraining(lib::GameGlobal& gg, game::Game& game, game::Player& player) {
    // The factory makes a new scene on each call and keeps references, so gg, game and player must
    // outlive the registration.
    gg.engine.scenes().registerScene(
        kScene, [&gg, &game, &player] { return std::make_unique<SceneTraining>(gg, game, player); });
}

} // namespace training
