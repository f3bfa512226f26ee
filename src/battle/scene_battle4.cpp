/*
 * Builds one fight as a scene and runs it. Creation gathers the fight's setup, stacks the display
 * layers, then makes the controller last, because it is handed the stage, HUD, effects, model,
 * tutorial, mode and post-battle flow and needs them to exist. Entering starts the controller
 * before the frame listener that drives it, and leaving stops both and replaces the lifetime that
 * guards late callbacks. When no opponent has been set, a debug fight is written into the shared
 * GameGlobal first, and the setup is then read from there like that of a real one.
 */
#include "battle/scene_battle4.h"

#include "battle/combo.h"
#include "game/game.h"
#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "profile/large_character.h"

#include <random>

namespace battle {

namespace jf = game::jsonfields;
using platform::ReferencePoint;

namespace {

constexpr const char* kSceneName = "battle.scene_battle4";

// Only the `self` part of the skills and physical data is filled; the bonus and apprentice parts
// keep their defaults. The team has exactly one fighter, whose id is a string, which is what
// fightSetup looks for in a usable profile.
game::FightParameters debugFighter(const char* character, std::int64_t level, game::StatValues skills,
                                   game::StatValues physical, const nlohmann::json& ai) {
    game::FightParameters f;
    f._level = level;
    f.team.push_back({character, {}});
    f.fightingSkills.self = std::move(skills);
    f.physicalData.self = std::move(physical);
    f.ai = ai;
    return f;
}

} // namespace

// GameGlobal's tutorial engine as the fight asks it. Before the user is known there is none: no step fires
// and none holds.
class SceneBattle4::Tutorial final : public battle::Tutorial {
public:
    explicit Tutorial(lib::GameGlobal& gg) : gg_(gg) {}
    // With no tutorial the answer is false and the continuation is dropped unrun, so a caller that
    // gets false must go on by itself, as the drink buttons do.
    bool is(std::string_view id, std::function<void()> continuation) override {
        return gg_.Tutorial && gg_.Tutorial->is(id, std::move(continuation));
    }
    bool isPositive(std::string_view id) override { return gg_.Tutorial && gg_.Tutorial->isPositive(id); }
    void removeArrow() override {
        if (gg_.Tutorial) gg_.Tutorial->removeArrow();
    }
    void forceCloseDialogBox() override {
        if (gg_.Tutorial) gg_.Tutorial->forceCloseDialogBox();
    }

private:
    lib::GameGlobal& gg_;
};

// The battle mode's handlers, through the hooks of GameGlobal.
class SceneBattle4::Mode final : public BattleMode {
public:
    explicit Mode(lib::GameGlobal& gg) : gg_(gg) {}
    // The result is turned into JSON at the moment of the call, so a handler sees the fight's
    // figures as they stand then, not a view that follows later changes.
    nlohmann::json checkOutBattle(const BattleResult& r) override {
        return gg_.launch.checkOutBattle(r.toJson());
    }
    nlohmann::json getRewards(const BattleResult& r) override { return gg_.launch.getRewards(r.toJson()); }
    std::optional<std::string> getTips(const BattleResult& r) override {
        return gg_.launch.getTips(r.toJson());
    }
    bool sendMessage(const BattleResult& r) override { return gg_.launch.sendMessage(r.toJson()); }
    std::string rematch(const BattleResult& r) override { return gg_.launch.rematch(r.toJson()); }
    void closeBattle(const BattleResult& r, const std::optional<std::string>& next) override {
        gg_.launch.closeBattle(r.toJson(), next);
    }

private:
    lib::GameGlobal& gg_;
};

// The tables every fight reads, loaded once for the scene's registration.
struct SceneBattle4::Tables {
    // Set after both tables have been read, so a load that throws leaves it false and the next
    // scene tries again.
    bool loaded = false;
    BattleTables battle;
    EffectTable effects;
};

// The game, the globals and the accessory database are captured by reference and must outlive the
// registration. The options are copied, and each scene made gets its own copy.
void registerSceneBattle4(lib::GameGlobal& gg, game::Game& game, const game::AccessoryDatabase& accessories,
                          SceneBattle4Options options) {
    gg.engine.scenes().registerScene(kSceneName, [&gg, &game, &accessories, options] {
        return std::make_unique<SceneBattle4>(gg, game, accessories, options);
    });
}

// Overwrites the opponent, the battle setting and all battle handlers of GameGlobal, and only the
// "type" entry of its matchmaking.
void prepareDebugFight(lib::GameGlobal& gg) {
    // A file that can't be loaded becomes an empty object, so the AI lookup below yields null and
    // does not throw.
    const auto touch = gg.json.loadDefault("data/touch.json").value_or(nlohmann::json::object());
    const auto opponent = debugFighter(
        "pc_kar", 12, {{"Boxing", 30}, {"KungFu", 35}, {"Wrestling", 20}, {"Jujutsu", 20}, {"Karate", 60}},
        {{"Stamina", 420}, {"Standing Strength", 45}, {"Ground Strength", 35}, {"Defense", 30}},
        touch.value("npcAI_1", nlohmann::json()));
    // fightSetup tests for this same type when it decides whether an empty profile gets a
    // ready-made fighter.
    gg.matchmaking["type"] = "FY";
    gg.opponent = opponent.toJson();
    gg.battleSetting = std::make_shared<nlohmann::json>(nlohmann::json{
        {"allowedSkills",
         {{"Boxing", true}, {"KungFu", true}, {"Wrestling", true}, {"Jujutsu", true}, {"Karate", true}}},
        {"allowedPositions", {{"Standing", true}, {"Ground", true}}},
        {"allowContinue", true}});
    // What the debug fight's mode answers comes from its script, so that every dialog after the fight can be
    // reached in the running game.
    const auto script = gg.json.loadDefault("data/debugfight.json").value_or(nlohmann::json::object());
    // The script's value is looked up here, once for each key, and the handler then returns it on
    // every call whatever the battle result is. A missing key, or a script that is no object,
    // makes the answer null.
    auto answer = [script](const char* key) {
        const nlohmann::json value =
            script.is_object() ? script.value(key, nlohmann::json()) : nlohmann::json();
        return [value](const nlohmann::json&) { return value; };
    };
    lib::BattleHandlers handlers;
    handlers.onCheckOutBattle = answer("recruit");
    handlers.onGetRewards = answer("rewards");
    handlers.onGetTips = answer("tip");
    handlers.onSendMessage = answer("sendMessage");
    handlers.onRematch = answer("rematch");
    handlers.onCloseBattle = [&gg](const nlohmann::json& result, const std::optional<std::string>& next) {
        gg.console.print("debug fight over: " + result.dump());
        auto& scenes = gg.engine.scenes();
        // Home, unless a tip named another screen.
        const std::string back = next.value_or("scene_home");
        // An empty name or this scene's own name starts no transition. With no name given, the
        // fade goes to "scene_home".
        if (!back.empty() && back != kSceneName)
            scenes.gotoScene(back, platform::SceneOptions{.effect = "fade"});
    };
    gg.battleHandlers = std::move(handlers);
}

// ---- the scene ----

SceneBattle4::SceneBattle4(lib::GameGlobal& gg, game::Game& game, const game::AccessoryDatabase& accessories,
                           SceneBattle4Options options)
    : SceneEx(gg), game_(game), accessories_(accessories), options_(options) {}

SceneBattle4::~SceneBattle4() = default;

FightSetup SceneBattle4::fightSetup() {
    // Must come first: the opponent, setting and type read below may be the ones this call writes.
    // A caller that sets the opponent itself must also set battleSetting, which is dereferenced
    // unchecked.
    if (gg.opponent.is_null()) prepareDebugFight(gg);
    FightSetup s;
    s.player = battleModel_->Player_GetFightParameters();
    s.opponent = game::FightParameters::fromJson(gg.opponent);
    s.setting = BattleSetting::fromJson(*gg.battleSetting);
    // A missing type becomes the empty string, which matches none of the special types.
    s.type = jf::text(gg.matchmaking, "type").value_or("");
    s.winAlways = gg.winAlways;
    s.demo = gg.g_VersionTizenDevConference;
    // A profile that has no fighter yet still gets a debug fight worth playing.
    if (s.type == "FY" && (s.player.team.empty() || !s.player.team.front().id.is_string()))
        s.player = debugFighter(
            "pc_box", 10,
            {{"Boxing", 60}, {"KungFu", 30}, {"Wrestling", 25}, {"Jujutsu", 25}, {"Karate", 30}},
            {{"Stamina", 600}, {"Standing Strength", 50}, {"Ground Strength", 40}, {"Defense", 40}},
            nlohmann::json());
    return s;
}

PostBattleViews SceneBattle4::postBattleViews() {
    auto v = standInViews(gg, game_);
    const auto& given = options_.views;
    if (given.openOpponentCard) v.openOpponentCard = given.openOpponentCard;
    if (given.openTips) v.openTips = given.openTips;
    if (given.openRewards) v.openRewards = given.openRewards;
    if (given.openUnlocked) v.openUnlocked = given.openUnlocked;
    if (given.isLevelUp) v.isLevelUp = given.isLevelUp;
    if (given.onLevelUp) v.onLevelUp = given.onLevelUp;
    return v;
}

// Handles that have run out are dropped on each call, so the list doesn't grow through a long
// fight. The guard ties fn to the current stay: exitScene makes a new lifetime, and fn then no
// longer runs.
void SceneBattle4::later(double ms, std::function<void()> fn) {
    std::erase_if(timers_, [](const platform::TimerHandle& t) { return !t.active(); });
    timers_.push_back(gg.engine.timers().performWithDelay(ms, std::function<void()>(guard(std::move(fn)))));
}

void SceneBattle4::createScene(const platform::SceneEvent&) {
    auto& d = gg.engine.display();
    W_ = d.contentWidth();
    H_ = d.contentHeight();
    // The bands are the screen space beyond the content area on each side. With a content width of
    // 640 and a band of 40, the catcher below starts at -40 and is 720 wide, so it ends at 680,
    // the screen's right edge.
    mx_ = d.bandWidth();
    my_ = d.bandHeight();
    auto& tables = moduleState<Tables>();
    if (!tables.loaded) {
        tables.battle = loadBattleTables(gg.json, gg.gameValues, gg.console);
        tables.effects =
            EffectTable(gg.json.loadDefault("data/effect.json").value_or(nlohmann::json()), gg.console);
        tables.loaded = true;
    }
    // Needed before fightSetup, which asks the model for the player's parameters.
    battleModel_ = std::make_unique<GameBattleModel>(game_);
    // The seed is kept so that seed() can report it and the fight's streams can be repeated. The
    // argument of value_or is evaluated in either case, so the app's generator advances even when
    // the options give a seed.
    seed_ = options_.seed.value_or(std::uniform_int_distribution<std::uint64_t>()(gg.random));
    random_ = std::make_unique<BattleRandom>(seed_);
    // Stays a local until the controller takes it over by move; the pictures and the stage must
    // read it before that.
    FightSetup setup = fightSetup();

    layers_ = d.newGroup(&view());
    // 1. The touch catcher at the very back.
    catcher_ = d.newRect(layers_.get(), -mx_, -my_, W_ + 2 * mx_, H_ + 2 * my_);
    catcher_->setFillColor({0, 0, 0, 255});
    // The listener exists before the controller does, hence the null check. A touch counts as
    // handled only while the controller is listening for it.
    catcher_->addTouchListener([this](const platform::TouchEvent&) {
        if (!controller_ || !controller_->catcherListening()) return false;
        controller_->touchCatcher();
        return true;
    });
    // 2. to 4. The pop-up layer, the HUD and the stage with both fighters.
    popUpLayer_ = d.newGroup();
    // Has to follow fightSetup, since it reads the battle setting and matchmaking type that a
    // debug fight may just have filled in. It also uses the content size, the bands and the model
    // set above.
    hud_.build();
    // An empty team is drawn from default appearance data. Only the player's call asks for the
    // fighter view, which later receives accessories.
    auto picture = [&](const game::FightParameters& f, std::shared_ptr<profile::FighterPicture>* view) {
        return fighterPicture(gg, accessories_, f.team.empty() ? game::AppearanceData{} : f.team.front(),
                              view);
    };
    // The stage draws from the cosmetic stream and the controller from the gameplay one, so a
    // change in what the stage draws doesn't shift the outcome of a seeded fight.
    stage_ = std::make_unique<Battlefield>(gg, picture(setup.player, &playerPicture_),
                                           picture(setup.opponent, nullptr), setup.setting.location,
                                           random_->cosmetic);
    // 5. Stage, letterbox bars, tap layer, HUD, pop-ups; the battle bar on top.
    layers_->insert(stage_->group());
    // Created right after the stage is inserted and before the bars, so effects lie over the
    // fighters but under the letterbox bars, the tap layer and the HUD.
    effectLayer_ = d.newGroup(layers_.get());
    // Points into the shared tables, not a copy. It has to be set before prepareFightPictures
    // runs.
    effectTable_ = &tables.effects;
    // With a height of 960 and a band of 50, one bar covers -50 to 0 and the other 960 to 1010.
    // Without a band no bars are made.
    if (my_ > 0)
        for (double top : {-my_, H_}) {
            auto bar = d.newRect(layers_.get(), 0, top, W_, my_);
            bar->setFillColor({0, 0, 0, 255});
        }
    tapLayer_ = newTapLayer(d, layers_.get(), [this] { return controller_ && controller_->touchTapLayer(); });
    layers_->insert(hud_.group);
    layers_->insert(popUpLayer_);
    // The battle bar is a group of its own, outside the HUD's group, so hiding that group leaves
    // the bar visible.
    layers_->insert(hud_.bar->group);

    // 6. The rules and the machine.
    tutorial_ = std::make_unique<Tutorial>(gg);
    mode_ = std::make_unique<Mode>(gg);
    post_ = std::make_unique<ScenePostBattle>(
        gg, game_, *mode_, *tutorial_, postBattleViews(),
        [this](const nlohmann::json& accessory) {
            if (playerPicture_) playerPicture_->EquipAccessoryLocal(accessory);
        },
        [this](std::function<void()> fn) { return std::function<void()>(guard(std::move(fn))); });
    // From here on the setup lives in the controller and the local is moved from. The controller
    // is declared after the objects passed to it, so it is destroyed before them; keep that order
    // in the class.
    controller_ = std::make_unique<BattleController>(
        std::move(setup), tables.battle, gg.gameValues, random_->gameplay,
        BattlePorts{*stage_, effects_, announcer_, view_, hud_, *battleModel_, *tutorial_, *mode_, *post_},
        gg.console);
    // The flow and the controller need each other: the flow is built first without a controller
    // and gets it here.
    post_->attach(*controller_);
    controller_->playerBar().setView(hud_.playerBar.get());
    controller_->opponentBar().setView(hud_.opponentBar.get());

    // 7. The model holds its pop-ups back while the scene exists.
    game_.suppressPopUp(true);
    // 8. The practice's caption.
    if (controller_->setup().type == "Tutorial") {
        hud_.practiceCaption =
            d.newText(layers_.get(), {.text = gg.Localizer.localize("Battle Practice"), .fontSize = 50});
        // Clear of the screen's edge, which would cut its last letter.
        lib::placeBox(*hud_.practiceCaption, ReferencePoint::BottomRight, W_ + mx_ - 16, hud_.bar->top());
    }
    // Runs last, since it reads the setup from the controller and the effect table set above.
    prepareFightPictures();
}

namespace {

// One positive value in any of the three parts is enough. A self value of 0 with a bonus of 5
// counts as having the skill; a missing entry or a zero everywhere does not.
bool hasSkill(const game::FightParameters& f, std::string_view skill) {
    const auto& s = f.fightingSkills;
    for (const auto* part : {&s.self, &s.bonus, &s.apprentice})
        if (auto it = part->find(std::string(skill)); it != part->end() && it->second > 0) return true;
    return false;
}

// The sheets of the effects of the blows of the skills either fighter has, each once.
std::vector<std::string> effectSheets(const FightSetup& setup, const DamagePatterns& patterns,
                                      const EffectTable& effects) {
    std::vector<std::string> sheets;
    for (std::string_view skill : game::FightingSkills) {
        // The prefix is cut just after its first underscore, so a prefix "ab_cd" would ask for the
        // effects of "ab_".
        const std::string prefix = blowPrefix(skill, "");
        if (prefix.empty() || !(hasSkill(setup.player, skill) || hasSkill(setup.opponent, skill))) continue;
        for (const auto& effect : patterns.effectsOf(prefix.substr(0, prefix.find('_') + 1)))
            if (const HitEffectRow* row = effects.find(effect);
                row && std::find(sheets.begin(), sheets.end(), row->path()) == sheets.end())
                sheets.push_back(row->path());
    }
    return sheets;
}

} // namespace

// What the fight shows after its first frame is decoded from its start, so that no picture is still being
// decoded when it first appears: the hit effects, the combo count, the announcer's animations, the skill
// icons, the power meter and the bars' bands of low health and full rage.
void SceneBattle4::prepareFightPictures() {
    std::vector<std::string> pictures =
        effectSheets(controller_->setup(), moduleState<Tables>().battle.patterns, *effectTable_);
    for (auto& p : comboPictures())
        pictures.push_back(std::move(p));
    // The timelines the controller has the announcer play.
    for (const char* name : {"vs02", "fight", "rage", "ko", "win", "lose"})
        if (const auto timeline = gg.AnimationSystem.timelines().GetData(name).timeline)
            for (const auto& track : *timeline)
                pictures.push_back(std::string(animation::Timelines::kFolder) + "/" + track.name);
    // Icons are readied for every skill, not only those the fighters have as with the effect
    // sheets. A skill without an icon is left out.
    for (std::string_view skill : game::FightingSkills)
        if (auto icon = gg.UiInfo.icon(skill)) pictures.push_back(std::move(*icon));
    pictures.insert(pictures.end(),
                    {PowerMeter::kBase, PowerMeter::kCover, RageBar::kFill, HpBarWidget::kRed});
    // The holds are stored for as long as the fight runs, and exitScene lets them go.
    for (const auto& p : pictures)
        readied_.push_back(gg.engine.renderer().prepare(p, platform::BaseDirectory::Resource));
}

void SceneBattle4::willEnterScene(const platform::SceneEvent&) {
    controller_->playerBar().init();
    controller_->opponentBar().init();
}

void SceneBattle4::enterScene(const platform::SceneEvent&) {
    // Before the subscriptions, so that no frame and no practice event reaches a controller that
    // has not been entered.
    controller_->enter();
    frame_ = gg.engine.onEnterFrame([this](double t) { controller_->onFrame(t); });
    finishPractice_ = gg.engine.events().subscribe(
        "FINISH PRACTICE", [this](const nlohmann::json&) { controller_->finishPractice(); });
}

void SceneBattle4::exitScene(const platform::SceneEvent&) {
    // The flow and the controller end first, while the effects, views and HUD they work with are
    // still in place.
    post_->exit();
    controller_->exit();
    frame_.cancel();
    finishPractice_.cancel();
    // Whatever answers after this (a shop, a sound, an effect, the reel) finds the stay over.
    lifetime_ = std::make_unique<lib::Lifetime>();
    timers_.clear();
    readied_.clear();
    // These follow the new lifetime, so callbacks guarded during this stay are already dead when
    // the visuals are taken away.
    view_.exit();
    effects_.exit();
    announcer_.exit();
    hud_.exit();
}

void SceneBattle4::destroyScene(const platform::SceneEvent&) {
    // Pairs with the call in createScene, not with leaving: pop-ups stay held back between
    // exitScene and this.
    game_.suppressPopUp(false);
}

} // namespace battle
