/*
 * Shows the quests of the current area and turns a row press into a quest step, a mini-boss fight
 * or a tournament. Entering builds the title and list from the game model, and a frame callback
 * keeps the rows' progress current until the scene is left. A won mini-boss fight comes back with
 * its area and quest ids as scene parameters, and the quest is progressed on entry. A completed
 * quest goes through animation, level-up and finish text before the list is rebuilt. The reward
 * icon functions at the end work without the scene, given a parent group and a start point.
 */
#include "quest/scene_mission.h"

#include "game/jsonfields.h"
#include "lib/animationwithsound.h"
#include "lib/questdialog.h"
#include "lib/sceneex.h"
#include "lib/ui.h"
#include "lib/util.h"
#include "pane/shortcutmenu.h"
#include "profile/rewards.h"
#include "quest/questview.h"
#include "quest/randomencounter.h"

#include <random>

namespace quest {

namespace {

using nlohmann::json;
namespace jf = game::jsonfields;

constexpr const char* kMission = "quest.scene_mission";
constexpr const char* kQuestArea = "quest.scene_questarea";

// The default is an empty object, which makes a mission screen entered this way skip
// progressAfterBoss.
void go(lib::GameGlobal& gg, const std::string& scene, json params = json::object()) {
    gg.engine.scenes().gotoScene(
        scene, platform::SceneOptions{.effect = "fade2", .time = 200, .params = std::move(params)});
}

// A fight left through a tip's shortcut goes there, to come back here.
bool toTipScene(lib::GameGlobal& gg, const std::optional<std::string>& next) {
    // False tells the caller that no shortcut was taken and that it has to choose the destination
    // itself.
    if (!next) return false;
    go(gg, *next, {{"backTo", kMission}});
    return true;
}

// The background and footer are made once in createScene, while title, list and rows are made anew
// on entry and after a completed quest. Callbacks that use the scene go through lifetime_.guard;
// the battle handlers hold the game and globals instead of the scene.
class SceneMission final : public lib::SceneEx {
public:
    explicit SceneMission(const Context& ctx) : SceneEx(ctx.gg), ctx_(ctx) {}

    void createScene(const platform::SceneEvent&) override {
        pane::NewFooter_1(gg, *this, kQuestArea);
        background_ = lib::newFullScreenBGImage(gg, &view(), "data/quest/worldmap.jpg");
        // The footer was made first, so the picture has to be moved behind it.
        if (background_) background_->toBack();
    }

    void willEnterScene(const platform::SceneEvent&) override {
        gg.audio.PlayBGM("bgm_gym");
        build();
        footer->group()->toFront();
    }

    void enterScene(const platform::SceneEvent& e) override {
        footer->enableButtons({"BACK", "HOME"});
        gg.engine.scenes().purgeScene("battle.scene_battle4");
        // Both ids are needed. They are set on the way back from a won mini-boss fight, whose
        // quest gets its step here, not in the battle handler.
        if (e.params.contains("area_id") && e.params.contains("quest_id"))
            progressAfterBoss(e.params.value("area_id", ""), e.params.value("quest_id", ""));
        openingText();
        if (list_) list_->activate();
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        frames_ = gg.engine.onEnterFrame([this](double) { refresh(false); });
    }

    void exitScene(const platform::SceneEvent&) override {
        footer->disableButtons({"BACK", "HOME"});
        if (gg.Tutorial) gg.Tutorial->removeArrow();
        removeList();
        frames_.cancel();
        if (mask_) mask_->removeSelf();
        mask_.reset();
    }

    void destroyScene(const platform::SceneEvent&) override {
        rows_.reset();
        // exitScene has normally removed the list already; this takes one that was built without
        // an exit following.
        if (list_) {
            lib::tableView::push_currentTarget(gg);
            removeList();
            lib::tableView::pop_currentTarget(gg);
        }
    }

private:
    const std::string& area() const { return gg.currentQuestArea; }

    void removeList() {
        if (!list_) return;
        // The list is paused and cleaned up while its group is still on the display, and the
        // pointer goes last, so a second call finds nothing to do.
        list_->pause();
        list_->cleanUp();
        list_->group->removeSelf();
        list_.reset();
    }

    void build() {
        // Old rows, list and title go first, because build also runs over a screen that is already
        // showing. On the first call there are none and these steps do nothing.
        rows_.reset();
        removeList();
        if (title_) title_->group->removeSelf();
        auto& game = ctx_.game;
        const auto info = game.Quest_GetAreaInfo(area());
        auto log = newShowLogButton(gg, game, area());
        title_ = lib::newTitleLabel(gg, gg.Localizer.localize(info ? info->value("area_name", "") : ""),
                                    std::nullopt, log);
        view().insert(title_->group);
        title_->group->setY(pane::headerBottom(gg));
        // The list starts at the lower edge of the title, so the title has to be placed before
        // this is measured.
        auto made = newQuestListView(gg, game, lib::shownBox(*title_->group).yMax, area(),
                                     game.Quest_GetQuestList(area()), game.Player_GetQuestStats(area()), info,
                                     lifetime_.guard([this](const RowButton& b) { onPress(b); }));
        list_ = made.view;
        rows_ = std::move(made.rows);
        view().insert(list_->group);
        title_->group->toFront();
        footer->group()->toFront();
        // New rows take their values at once; without this their bars would glide up from 0 on
        // each rebuild.
        refresh(true);
    }

    void refresh(bool immediate) {
        // An area without a quest list has no row map, and nothing to refresh.
        if (!rows_) return;
        auto& game = ctx_.game;
        for (const auto& [id, row] : *rows_) {
            // The row keyed by the area's own id shows area progress instead of quest progress, as
            // done or not done: area stats of 1 give 0, stats of 2 give 1.
            if (id == area()) {
                row->updateProgress(game.Player_GetAreaStats(area()).value_or(0) > 1 ? 1 : 0, immediate);
                continue;
            }
            row->updateProgress(static_cast<double>(game.Player_GetQuestStats(area(), id).value_or(0)),
                                immediate);
        }
    }

    // The order of the tests decides: a tournament row first, then a row that carries a fighter,
    // and what is left is a plain quest step.
    void onPress(const RowButton& b) {
        if (gg.Tutorial) gg.Tutorial->removeArrow();
        if (b.isTournament) {
            gg.audio.Play("decide");
            return enterTournament(b.area_id);
        }
        if (!b.middleBoss.is_null()) return fightMiniBoss(b);
        questStep(b);
    }

    // ---- the quest step ----

    void questStep(const RowButton& b) {
        auto& game = ctx_.game;
        // This call changes the model; the code below shows its outcome. The frame callback picks
        // up the new progress by itself, so the row is not updated here.
        const auto r = game.Quest_ProgressQuest(b.area_id, b.quest_id);
        const json q = game.Quest_GetQuestInfo(b.area_id, b.quest_id).value_or(json::object());
        const std::string result = r.value("result", "");
        const json reward = r.value("reward", json::object());
        const std::string sfx = q.value("sfx", "");
        // Held by the callbacks, because the icons start from the button after the reward dialog,
        // when b itself may be gone.
        auto button = b.button;
        if (result == "quest_completed") {
            profile::rewards::open(gg, game, gg.Localizer.localize("You Got"), reward,
                                   lifetime_.guard([this, reward, button, sfx, q] {
                                       fly(reward, button, sfx);
                                       completionChain(q.value("finish text", ""));
                                   }));
        } else if (result == "quest_not_enough_stamina") {
            // The retry copies the whole target and takes the step again from the beginning, with
            // a new result.
            outOfStamina(ctx_, lifetime_.guard([this, b] { questStep(b); }));
        } else if (result == "ok") {
            // The quest's own sound replaces both defaults: "wind1" for the step here and "jump"
            // for the icons in fly.
            gg.audio.Play(sfx.empty() ? "wind1" : sfx);
            // What follows a plain step: the reward dialog, the flying icons, then level-up and
            // unlocks. A random encounter is asked for only when playLevelUpThenUnlocks returns
            // false, so the two do not overlap.
            auto then = lifetime_.guard([this, reward, button, sfx, area = b.area_id] {
                profile::rewards::open(gg, ctx_.game, gg.Localizer.localize("You Got"), reward,
                                       lifetime_.guard([this, reward, button, sfx, area] {
                                           fly(reward, button, sfx);
                                           if (playLevelUpThenUnlocks(ctx_, {})) return;
                                           const auto enc = ctx_.game.Quest_RandomEncounter(area);
                                           if (enc.status == "ok" && enc.record)
                                               randomencounter::New(ctx_, *enc.record);
                                       }));
            });
            // When the tutorial takes the step it is given the continuation; when it returns
            // false, or there is no tutorial, the continuation runs at once.
            if (!gg.Tutorial || !gg.Tutorial->is("1stQuestPerformance", then)) then();
        }
    }

    void fly(const json& reward, const std::shared_ptr<lib::GameButton>& button, const std::string& sfx) {
        if (!button) return;
        // The button sits inside the list's groups, so its origin is converted to content
        // coordinates before the icons are placed in the scene's view.
        const auto at = button->group->localToContent({0, 0});
        launchRewardIcons(gg, view(), reward, at, gg.random, sfx.empty() ? "jump" : sfx);
    }

    void completionChain(const std::string& finishText) {
        auto& d = gg.engine.display();
        // The cover goes in before the animation's sprite, which therefore stands above it.
        auto dark = lib::newScreenCover(d, &view(), {0, 0, 0, 100});
        // The animation keeps itself while it plays and holds this callback: a weak link back to it.
        auto animation = std::make_shared<std::weak_ptr<lib::AnimationWithSound>>();
        // Runs at the end of the animation. The level-up sequence gets the final step as its
        // continuation; if it returns false, the final step is run here. Animation and cover are
        // removed after that.
        auto done = lifetime_.guard([this, dark, animation, finishText] {
            auto final = lifetime_.guard([this, finishText] {
                auto rebuild = lifetime_.guard([this] {
                    build();
                    // enterScene activates the list built on entry; a list rebuilt later has to be
                    // activated here.
                    if (list_) list_->activate();
                });
                // A mini-boss quest has no finish text: nothing to read, the next row at once.
                if (finishText.empty()) return rebuild();
                lib::questdialog::open(gg, gg.Localizer.localize(finishText), rebuild);
            });
            if (!playLevelUpThenUnlocks(ctx_, final)) final();
            if (auto played = animation->lock()) played->removeSelf();
            dark->removeSelf();
        });
        auto made = lib::AnimationWithSound::New(gg, "complete", "coin1", done);
        // Without an animation the chain goes on at once; the weak link is still empty then, so
        // just the cover is removed.
        if (!made) return done();
        *animation = made.value;
        made.value->sprite()->setName("quest.completion");
        view().insert(made.value->sprite());
    }

    // ---- the opening text ----

    void openingText() {
        if (!gg.Tutorial) return;
        const auto info = ctx_.game.Quest_GetAreaInfo(area());
        const std::string key = info ? info->value("opening_text", "") : "";
        if (key.empty()) return;
        // Three stages, each begun from the callback of the one before: the area's opening text,
        // the first-visit tutorial, then the arrows on the rows.
        gg.Tutorial->is(key, lifetime_.guard([this, key] {
            lib::questdialog::open(gg, gg.Localizer.localize(key), lifetime_.guard([this] {
                if (gg.Tutorial) gg.Tutorial->is("1stMissionScreen", lifetime_.guard([this] { arrows(); }));
            }));
        }));
    }

    void arrows() {
        if (!rows_) return;
        for (const auto& [id, row] : *rows_)
            row->putArrowOnPerform();
    }

    // ---- fights ----

    void putMask() {
        // Asking again while a mask is up keeps the first one. It stays until exitScene, so the
        // rows cannot be pressed while the battle is starting.
        if (!mask_) mask_ = lib::newScreenCover(gg.engine.display(), &view(), lib::kTouchBlockerColor);
    }

    void fightMiniBoss(const RowButton& b) {
        gg.audio.Play("decide");
        auto& game = ctx_.game;
        // A copy of the shared pointer, so the reward handler can still read the ticket id after
        // this scene is destroyed.
        auto ticket = randomEncounterTicketID_;
        lib::BattleHandlers h;
        h.onGetRewards = [&game, ticket](const json& result) -> json {
            // A result that is not a win claims nothing from the ticket and returns null.
            if (jf::flag(result, "win") != true) return json();
            return game.RandomEncounter_GetRewards(*ticket, result).value_or(json::object());
        };
        h.onGetTips = [&game](const json& result) {
            const auto tip = game.RandomEncounter_GetTips(result);
            return tip ? json(*tip) : json();
        };
        // A local reference, because capturing the member gg would capture this scene.
        auto& g = gg;
        h.onCloseBattle = [&g, area = b.area_id, quest = b.quest_id](const json& result,
                                                                     const std::optional<std::string>& next) {
            if (toTipScene(g, next)) return;
            // A win takes the ids along so that enterScene progresses the quest; after another
            // result the parameters are empty and the quest stays where it was.
            go(g, kMission,
               jf::flag(result, "win") == true ? json{{"area_id", area}, {"quest_id", quest}}
                                               : json::object());
        };
        gg.matchmaking["type"] = "Mini Boss";
        const auto in = game.RandomEncounter_CheckIntoBattle("Mini Boss", b.middleBoss);
        *ticket = in.ticketId;
        if (in.ok()) {
            auto setting = std::make_shared<json>(questBattleSetting());
            (*setting)["allowContinue"] = gg.gameValues.value("allowContinueOnMission", false);
            (*setting)["location"] = b.location;
            putMask();
            gg.playBattleBGM();
            gg.launch.startBattle(b.middleBoss, std::move(h), std::move(setting));
        } else if (in.status == "not_enough_battlepoint") {
            outOfSpirit(ctx_, lifetime_.guard([this, b] { fightMiniBoss(b); }));
        }
    }

    void progressAfterBoss(const std::string& areaId, const std::string& questId) {
        auto& game = ctx_.game;
        const auto r = game.Quest_ProgressQuest(areaId, questId);
        // No reward dialog opens here, unlike in questStep: the fight's reward went through
        // onGetRewards.
        if (r.value("result", "") != "quest_completed") return;
        const auto q = game.Quest_GetQuestInfo(areaId, questId).value_or(json::object());
        completionChain(q.value("finish text", ""));
    }

    void enterTournament(const std::string& areaId) {
        auto& game = ctx_.game;
        const auto in = game.Quest_CheckInTournament(areaId);
        if (in.status == "ok" && in.record) {
            putMask();
            auto& g = gg;
            gg.launch.startTournament(*in.record,
                                      {.onTournamentFinished =
                                           [&game](const json& ticket, const json& result) {
                                               return game.Quest_GetRewardsTournament(ticket, result);
                                           },
                                       .onCloseBattle =
                                           [&g, &game](const json& ticket, const json& result,
                                                       const std::optional<std::string>& next) {
                                               // The check-out comes before the scene change on
                                               // both ways out, so leaving through a tip's shortcut
                                               // also closes the ticket.
                                               game.Quest_CheckOutTournament(ticket, result);
                                               if (toTipScene(g, next)) return;
                                               // A won tournament leads back to the area list,
                                               // another result to this area's quests.
                                               go(g, jf::flag(result, "win") == true ? kQuestArea : kMission);
                                           }});
        } else if (in.status == "not_enough_battle_point") {
            outOfSpirit(ctx_, lifetime_.guard([this, areaId] { enterTournament(areaId); }));
        } else {
            alert_ = gg.engine.nativeUi().showAlert("Quest", in.status, {"OK"}, [](int) {});
        }
    }

    Context ctx_;
    std::shared_ptr<platform::Image> background_;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<QuestListView> list_;
    std::optional<RowMap> rows_;
    std::shared_ptr<platform::Rect> mask_;
    // One box for the mini-boss fights of this scene. A retry writes its new ticket id over the
    // old one, which handlers sharing the box then read.
    std::shared_ptr<std::int64_t> randomEncounterTicketID_ = std::make_shared<std::int64_t>(-1);
    platform::Subscription frames_;
    platform::Subscription alert_;
    lib::Lifetime lifetime_;
};

} // namespace

// u is the upward pull at the start and g what the flight takes from it by its end. As g is 1.6 to
// 2.1 times u, the icon turns downward at u/g, between about 0.48 and 0.63 of the flight. d is the
// sideways distance covered.
IconFlight drawFlight(lib::Rng& random) {
    IconFlight f;
    f.u = static_cast<int>(lib::RandInt(random, 6, 10));
    f.g = f.u * std::uniform_real_distribution<double>(1.6, 2.1)(random);
    f.d = static_cast<int>(lib::RandInt(random, -200, 120));
    f.delayMs = static_cast<int>(lib::RandInt(random, 0, 300));
    return f;
}

std::optional<std::vector<RewardIcon>> rewardIcons(const json& reward) {
    // One of these three keys must be present, even with the value 0. A reward of a single
    // rageDrink gives nullopt, and launchRewardIcons then plays no sound either.
    if (!reward.contains("expForPlayer") && !reward.contains("dollar") && !reward.contains("battlePoint"))
        return std::nullopt;
    // Pairs of reward key and icon name, in the order of the result. The names do not match one to
    // one: energyDrink shows StaminaDrink, while staminaDrink shows HPDrink.
    static constexpr const char* kOrder[][2] = {
        {"expForPlayer", "Exp"},        {"dollar", "Money"},
        {"battlePoint", "BattlePoint"}, {"energyDrink", "StaminaDrink"},
        {"spiritDrink", "SpiritDrink"}, {"staminaDrink", "HPDrink"},
        {"rageDrink", "RageDrink"}};
    std::vector<RewardIcon> out;
    // Amounts of 0 or below are left out: dollar 50, expForPlayer 0 and rageDrink 1 give Money 50
    // and RageDrink 1.
    for (const auto& [key, icon] : kOrder)
        if (const double v = jf::numberOr(reward, key, 0); v > 0) out.push_back({icon, v});
    return out;
}

void launchRewardIcons(lib::GameGlobal& gg, platform::Group& parent, const json& reward,
                       platform::Point start, lib::Rng& random, const std::string& sound) {
    const auto icons = rewardIcons(reward);
    if (!icons) return;
    auto& d = gg.engine.display();
    constexpr double kFlightMs = 1000;
    for (const auto& icon : *icons) {
        auto g = d.newGroup(&parent);
        g->setName("quest.flying");
        // An icon without a picture still flies, as its amount alone.
        if (auto path = gg.UiInfo.icon(icon.icon)) d.newImageRect(g.get(), *path, 40, 40);
        auto t = d.newText(g.get(), {.text = "+" + lib::FormatNumberWithComma(gg.Localizer, icon.amount, 0),
                                     .font = platform::kSystemFontBold,
                                     .fontSize = 28});
        lib::placeBox(*t, platform::ReferencePoint::CenterLeft, 24, 0);
        // Measured once picture and text are in place. A box from -20 to 80 shifts g by -30, which
        // puts its middle on the holder's origin, so the flight can move the holder alone.
        const auto b = lib::shownBox(*g);
        // Centred on the start point.
        auto holder = d.newGroup(&parent);
        holder->insert(g);
        g->setPosition(-(b.xMin + b.xMax) / 2, -(b.yMin + b.yMax) / 2);
        holder->setPosition(start.x, start.y);
        // Drawn per icon, so that several icons spread out. With u 8 and g 16 a frame at the start
        // lifts the icon by 16, one halfway by 0, and one at the end lowers it by 16; x is
        // computed from the start point instead of being added up.
        const auto f = drawFlight(random);
        // The flight moves the icon every frame by what the frame's fraction of it says.
        gg.engine.tweens()
            .value(0, 1,
                   [holder, f, start](double p) {
                       holder->setPosition(start.x + p * f.d, holder->y() - 2 * (f.u - f.g * p));
                   },
                   {.time = kFlightMs,
                    .delay = static_cast<double>(f.delayMs),
                    .onComplete = [holder] { holder->removeSelf(); }})
            .release();
    }
    // Once for the whole launch, not per icon, and also when no amount was above 0.
    gg.audio.Play(sound);
}

void registerSceneMission(const Context& ctx) {
    // The factory keeps its own copy of the context and makes a new scene object whenever it is
    // called.
    ctx.gg.engine.scenes().registerScene(kMission, [ctx] { return std::make_unique<SceneMission>(ctx); });
}

} // namespace quest
