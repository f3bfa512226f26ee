/*
 * Drives one fight from its opening to the rewards as a state machine: each unpaused frame onFrame
 * runs the handler of state_, and handlers start timers and announcements whose callbacks choose
 * the next state. An exchange goes round draw, strike, damage and HP bars until a fighter is down.
 * attack_ carries the blow through that round, result_ gathers the score, and pendingSpecial_
 * holds a move won on the slot until its strike. Lessons stop the round through paused_, and
 * whatever continues the fight has to clear it again. Frames do nothing before enter() and, apart
 * from freeing retired announcements, nothing after exit().
 */
#include "battle/battlecontroller.h"

#include "game/jsonfields.h"

#include <algorithm>
#include <cmath>

namespace battle {

namespace jf = game::jsonfields;

namespace {

// Effect names with this prefix shake the stage instead of drawing an effect; the rest of the name
// is the strength, so "shake_L" passes "L".
constexpr std::string_view kShake = "shake_";

// An aliasing pointer with an empty owner, so a shipped table can go through playTimeline in the
// same way as the patterns that processAttack and processDamage build for a single blow.
std::shared_ptr<const Pattern> borrowed(const Pattern& table) {
    // The table outlives the fight: no ownership.
    return std::shared_ptr<const Pattern>(std::shared_ptr<const Pattern>{}, &table);
}

// The latest start of a step, 0 for an empty pattern. Durations do not count: steps starting at 0,
// 300 and 120 ms give 300, however long they last.
double latestTime(const Pattern& steps) {
    double t = 0;
    for (const auto& s : steps)
        t = std::max(t, s.time);
    return t;
}

} // namespace

// The value of the state is the index, so the names must stand in the order of the enumerators; a
// state added to the enum needs its name at the same position here.
std::string_view stateName(BattleState state) {
    static constexpr std::string_view kNames[] = {
        "processOpening",   "processVS",        "processFight",    "processDraw",        "processDrawing",
        "processAttack",    "processAttacking", "processDamage",   "processDamaging",    "processHPBar",
        "processWaitVoice", "processGameOver",  "processTutorial", "processSlotmachine", "processMoveLabel",
        "processSkipped",   "processContinue",  "processRematch"};
    return kNames[static_cast<std::size_t>(state)];
}

// setup is moved into setup_ first, so the rules and the bars must be built from setup_ and not
// from the emptied parameter.
BattleController::BattleController(FightSetup setup, const BattleTables& tables,
                                   const nlohmann::json& gameValues, RandomSource& gameplay,
                                   BattlePorts ports, lib::Console console)
    : setup_(std::move(setup)), tables_(tables), gameValues_(gameValues), random_(gameplay), ports_(ports),
      console_(std::move(console)), rules_(setup_.player, setup_.opponent, setup_.setting.allowedSkills,
                                           setup_.setting.allowedPositions, gameValues, gameplay, console_),
      tap_(gameValues, gameplay),
      playerBar_(
          setup_.player, gameValues, gameplay,
          [this] {
              // Asked anew at each call, because the answer changes once the lesson has been
              // given.
              return (is("SF") || is("News") || is("TN")) && ports_.tutorial.isPositive("2ndHPLessThanHalf");
          },
          console_),
      enemyBar_(setup_.opponent, gameValues, gameplay, {}, console_) {
    // Without playerAttacksFirst no side is named here, which leaves the first turn to the rules.
    rules_.reset(setup_.setting.playerAttacksFirst ? std::optional(Side::Player) : std::nullopt);
}

// ---- helpers ----

void BattleController::offer(std::string_view step, std::function<void()> then) {
    // When the tutorial takes the step, it calls then later and the fight stands still meanwhile;
    // otherwise then runs at once, before offer returns. Nothing here ends the pause, so a then
    // that goes on with the fight must clear paused_ itself.
    if (ports_.tutorial.is(step, guard(then)))
        paused_ = true;
    else
        then();
}

void BattleController::retire(std::unique_ptr<Announcement>& announcement) {
    // Announcements are dropped from inside their own callbacks: they go at the next frame.
    if (announcement) retired_.push_back(std::move(announcement));
}

// Those lessons are met only in street fights and area tournaments, which a trade-show visitor never
// reaches: the demo counts them as given, so that its drinks (and the demo moves a full rage opens) are
// there to be used.
bool BattleController::lowHealthLesson(std::string_view step) {
    // Only asks whether the lesson is still to come; it does not start it.
    return !setup_.demo && ports_.tutorial.isPositive(step);
}

void BattleController::setRageButton(bool on) {
    // A spinning reel overrules the request: asking for the button then turns it off, so that rage
    // cannot be refilled in the middle of a spin.
    if (on && !reel_)
        ports_.hud.enableRageButton();
    else
        ports_.hud.disableRageButton();
}

void BattleController::clearDrawWidgets() {
    ports_.view.removeSkillIcon();
    ports_.view.removeCombo();
    // The three flags tell advanceFight which widgets it may still drive, so they must fall
    // together with the widgets.
    skillIcon_ = powerMeter_ = iconFlashPending_ = false;
}

// ---- scene events and the driver ----

void BattleController::enter() {
    running_ = true;
    paused_ = false;
    // Below 0 marks that no frame has been seen: the first one then gets a dt of 0 instead of the
    // whole clock.
    lastFrame_ = -1;
    ports_.stage.show();
    catcherArmed_ = true;
    result_ = BattleResult{};
    resetResult(false);
    state_ = BattleState::processOpening;
    catcherAction_ = CatcherAction::EndOpening;
    ports_.hud.showHeader(false);
    // Cleared before the voice starts, so that a callback coming at once is not overwritten.
    // processVS waits for this flag as well as for its own announcement.
    getReadyDone_ = false;
    ports_.announcer.playVoice("getready", guard([this] { getReadyDone_ = true; }));
}

// Stops everything that could still call back into the fight. Announcements are only retired here;
// the next onFrame frees them, even though the fight no longer runs.
void BattleController::exit() {
    running_ = false;
    catcherArmed_ = false;
    clearDrawWidgets();
    timelines_.cancelAll();
    ports_.effects.removeAll();
    dropReel();
    moveLabelTween_.reset();
    lessonTimer_.reset();
    for (auto* a : {&vs_, &fight_, &ko_, &ending_, &rage_})
        retire(*a);
}

void BattleController::onFrame(double timeMs) {
    // Comes before the running_ test, so that announcements retired by exit() are freed too.
    retired_.clear();
    if (!running_) return;
    if (lastFrame_ < 0) lastFrame_ = timeMs;
    const double dt = timeMs - lastFrame_;
    lastFrame_ = timeMs;
    if (!paused_) advanceFight(dt);
    // Asked again because a callback inside advanceFight may have led to exit().
    if (!running_) return;
    // Engine time: the bars' drain, the HUD, the lesson's timer and the reel go on while paused.
    ports_.hud.update(dt);
    playerBar_.update(dt);
    enemyBar_.update(dt);
    // goToAttack sets this timer together with the pause, so it has to count outside advanceFight.
    // With 20 ms frames it ends at the 150th step, the first being taken in the very frame that
    // set it. The strike held back by the lesson starts only from the callback below.
    if (lessonTimer_ && (*lessonTimer_ -= dt) <= 0) {
        lessonTimer_.reset();
        ports_.view.showLessonVeil(false);
        offer("1stBattleTutorial", [this] {
            state_ = BattleState::processAttack;
            paused_ = false;
        });
    }
    if (reel_) {
        reel_->advance(dt);
        // advance can report the plate to slotResult, which drops the reel, so the pointer is
        // tested again before drawing.
        if (reel_) ports_.view.drawReel(*reel_);
    }
}

void BattleController::advanceFight(double dt) {
    // The state goes first and rageCheck last: a tap is acted on before the timelines move on, and
    // a full rage breaks in only after this frame's callbacks have run.
    runState();
    ports_.stage.update(dt);
    tap_.update(dt);
    // The local copy keeps the tween alive through its own update, whatever its callbacks do to
    // the member.
    if (auto label = moveLabelTween_) label->update(dt);
    timelines_.update(dt);
    ports_.view.update(dt);
    // The first value grows late, the second evenly: p = 0.5 gives 0.0625 and 0.475, p = 1 gives 1
    // and 0.95. meterRatio_ follows only for the player's own attack and is read again when the
    // strike locks the meter.
    if (skillIcon_ && tap_.percent) {
        const double p = *tap_.percent;
        if (powerMeter_) meterRatio_ = 0.95 * p;
        ports_.view.setCharge(std::pow(p, 4), 0.95 * p);
    }
    // The flag lets the fade start once per draw, though criticalOpened is looked at every frame.
    if (tap_.criticalOpened && iconFlashPending_) {
        ports_.view.fadeOutSkillIcon();
        iconFlashPending_ = false;
    }
    rageCheck();
}

void BattleController::runState() {
    // States without a case here, such as processAttacking, processDamaging or processWaitVoice,
    // only wait: a timer, a callback or a player's choice takes the fight out of them.
    switch (state_) {
    case BattleState::processOpening:
        if (ports_.stage.isDoneOpening()) {
            vs_ = ports_.announcer.play("vs02", "vs", {});
            catcherAction_ = CatcherAction::StopVS;
            state_ = BattleState::processVS;
        }
        break;
    case BattleState::processVS:
        // A missing announcement counts as done. Should fightStep show a message, the state stays
        // processVS, and only the pause keeps this branch from running again.
        if ((!vs_ || vs_->isDone()) && getReadyDone_) {
            catcherArmed_ = false;
            retire(vs_);
            fightStep();
        }
        break;
    case BattleState::processFight:
        if (!fight_ || fight_->isDone()) startFight();
        break;
    case BattleState::processDraw: processDraw(); break;
    case BattleState::processDrawing: processDrawing(); break;
    case BattleState::processAttack: processAttack(); break;
    case BattleState::processDamage: processDamage(); break;
    case BattleState::processHPBar: processHPBar(); break;
    case BattleState::processSkipped: processSkipped(); break;
    case BattleState::processContinue: restart(true); break;
    case BattleState::processRematch: restart(false); break;
    default: break;
    }
}

void BattleController::rageCheck() {
    // Rage breaks in only on the player's turn and before the blow has landed. Damage and HP bar
    // states are left out, so a blow under way is fully booked first and rage gained from it waits
    // for the player's next draw.
    if (practice() || rules_.GetTurn() != Side::Player) return;
    switch (state_) {
    case BattleState::processDraw:
    case BattleState::processDrawing:
    case BattleState::processAttack:
    case BattleState::processAttacking:
    case BattleState::processMoveLabel:
        if (ports_.model.Player_getRagePercent() == 100) activateRage();
        break;
    default: break;
    }
}

// ---- touches ----

void BattleController::touchCatcher() {
    // While a FIGHT step's message shows, its dialog covers the catcher.
    if (!running_ || !catcherArmed_ || fightStepWaiting_) return;
    // Each action jumps over the wait of its own phase. A touch during the opening goes straight
    // to the FIGHT step, passing over both the VS picture and the wait for the voice; the one
    // after the fight merely disarms the catcher.
    switch (catcherAction_) {
    case CatcherAction::EndOpening:
        ports_.stage.doneOpening();
        fightStep();
        break;
    case CatcherAction::StopVS:
        if (vs_) vs_->skipTransition();
        retire(vs_);
        fightStep();
        break;
    case CatcherAction::StopFight:
        if (fight_) fight_->skipTransition();
        startFight();
        break;
    case CatcherAction::StopListening: catcherArmed_ = false; break;
    }
}

bool BattleController::touchTapLayer() {
    // Only records the tap; processDrawing sees it through tap_.touched in the next unpaused frame
    // and cuts the wind-up short.
    return running_ && tap_.touch();
}

bool BattleController::touchReel() {
    // The sound belongs to a touch the reel accepted, so a refused one stays silent and is
    // reported as not taken.
    if (!reel_ || !reel_->touch()) return false;
    ports_.announcer.playSound("decide");
    return true;
}

// ---- opening and the start of the fight ----

void BattleController::fightStep() {
    // Raised until the animation starts, so that touchCatcher cannot start the step a second time
    // behind the message. offer may call back at once, hence it is set first.
    fightStepWaiting_ = true;
    offer(practice() ? "1stFight" : "2ndFight", [this] {
        paused_ = false;
        playFightAnimation();
    });
}

void BattleController::playFightAnimation() {
    fightStepWaiting_ = false;
    fight_ = ports_.announcer.play("fight", "fight", {});
    catcherAction_ = CatcherAction::StopFight;
    state_ = BattleState::processFight;
}

void BattleController::startFight() {
    // Reached both from the end of the FIGHT announcement and from a touch that skips it.
    paused_ = false;
    catcherArmed_ = false;
    ports_.hud.showHud();
    // The state moves to processDraw before the lessons are offered; they pause the fight in front
    // of its first draw, which then starts as soon as the pause ends.
    nextExchange();
    retire(fight_);
    // Chained, so that the second lesson is offered only when the first is closed or was not due;
    // the innermost callback ends the pause for both.
    offer("NoCriticalIn5Battles", [this] { offer("NoGuardIn5Battles", [this] { paused_ = false; }); });
    switchButtonsAtStart();
}

void BattleController::switchButtonsAtStart() {
    // A drink button stays off while the lesson that will point at it is still to come. In "SF"
    // and "News" either lesson holds back drinks and skip alike; in "TN" only the first counts, so
    // with just the second to come all three are on; elsewhere both hold back the drinks but skip
    // is on.
    const bool first = lowHealthLesson("1stHPLessThanHalf"), second = lowHealthLesson("2ndHPLessThanHalf");
    bool drinks = !(first || second), skipOn = true;
    if (is("SF") || is("News"))
        skipOn = drinks;
    else if (is("TN"))
        skipOn = drinks = !first;
    setRageButton(drinks);
    drinks ? ports_.hud.enableStaminaButton() : ports_.hud.disableStaminaButton();
    skipOn ? ports_.hud.enableSkipButton() : ports_.hud.disableSkipButton();
}

void BattleController::resetResult(bool isContinue) {
    // With no last attacker the next nextExchange cannot take the practice lesson branch.
    lastAttacker_.reset();
    result_ = BattleResult::reset(result_, isContinue);
    // The buttons stay off until startFight sets them through switchButtonsAtStart.
    ports_.hud.disableRageButton();
    ports_.hud.disableStaminaButton();
    ports_.hud.disableSkipButton();
    // A continued fight keeps the display of the bonuses already won.
    if (!isContinue) ports_.hud.resetBonusDisplay();
}

// ---- the exchange ----

void BattleController::nextExchange() {
    state_ = BattleState::processDraw;
    auto& r = result_;
    // Practice talks about the player's strikes in pairs: goToAttack clears the counters before
    // the third strike and the code below after each talk, so at 4 they cover strikes 3 and 4, at
    // 6 strikes 5 and 6.
    if (!practice() || lastAttacker_ != Side::Player || r.nAttacked < 4 || r.nAttacked % 2 != 0) return;
    state_ = BattleState::processTutorial;
    std::string_view step;
    // One hit in the pair is enough for success; only two misses count as a failure.
    if (r.normal > 0 || r.critical > 0) {
        step = r.sawFirstSuccess ? "2ndAttackSuccess" : "1stAttackSuccess";
        (r.sawFirstSuccess ? r.sawSecondSuccess : r.sawFirstSuccess) = true;
    } else {
        step = r.sawFirstFail ? "2ndAttackFail" : "1stAttackFail";
        r.sawFirstFail = true;
    }
    r.critical = r.normal = r.miss = 0;
    // processDraw is set again in the callback, so the next draw waits for the message, or follows
    // at once when none is shown.
    offer(step, [this] {
        state_ = BattleState::processDraw;
        paused_ = false;
    });
}

void BattleController::processDraw() {
    result_.finishBlow = false;
    result_.overKill = false;
    // The won move is only lent here. It stays in pendingSpecial_ until the strike starts, so that
    // a skip during the wind-up still hands it to the simulated fight.
    attack_ = rules_.attack(pendingSpecial_ ? &*pendingSpecial_ : nullptr);
    clearDrawWidgets();
    const Side a = attack_->attacker;
    ports_.view.showSkillIcon(a, attack_->skill, attack_->attackerFightingSkill);
    skillIcon_ = true;
    powerMeter_ = iconFlashPending_ = a == Side::Player;
    meterRatio_ = 0;
    // The enemy's tap is played from its ai settings; for the player a null value is passed and
    // the touch decides.
    tap_.resetTouchTime(a, a == Side::Enemy ? setup_.opponent.ai : nlohmann::json());
    const Pattern& steps = tables_.patterns.draw(*attack_);
    playTimeline(borrowed(steps), a, Phase::Draw);
    const auto w = windUpTimes(steps);
    // The tap window opens at w.begin and lasts w.end - w.begin: a begin of 400 and an end of 900
    // open it at 400 ms for 500 ms.
    timelines_.add(
        FrameTween::timer(w.begin, [this, window = w.end - w.begin] { tap_.beginTouchTime(window); }));
    // The end of a wind-up that nobody cut short. Callbacks run by timelines_ empty it with
    // clear(), while code outside them uses cancelAll().
    timelines_.add(FrameTween::timer(w.length, [this] {
        ports_.tutorial.removeArrow();
        goToAttack();
        tap_.closeTouch();
        timelines_.clear();
    }));
    state_ = BattleState::processDrawing;
}

// A tap ends the wind-up early: the remaining draw steps and the timer that would have ended it
// are cancelled, otherwise they would run into the strike.
void BattleController::processDrawing() {
    if (!tap_.touched) return;
    goToAttack();
    if (skillIcon_) ports_.view.offFader();
    tap_.closeTouch();
    timelines_.cancelAll();
    ports_.tutorial.removeArrow();
}

void BattleController::goToAttack() {
    state_ = BattleState::processAttack;
    // Two finished strikes mean this is the third: practice stops before it to explain the power
    // meter. The tap's outcome stays in tap_, where processAttack reads it once the lesson is
    // over.
    if (!practice() || !attack_ || attack_->attacker != Side::Player || result_.nAttacked != 2) return;
    ports_.view.showLessonVeil(true);
    state_ = BattleState::processTutorial;
    paused_ = true;
    result_.critical = result_.normal = result_.miss = 0;
    lessonTimer_ = 3000;
}

void BattleController::processAttack() {
    // The tap is copied into attack_ here, after the touch has closed; the damage is later
    // reckoned from this copy.
    auto& a = *attack_;
    a.timingMultiplier = tap_.damage;
    a.critical = tap_.critical;
    a.normal = tap_.touched;
    a.miss = tap_.miss;
    // A speed multiplier that is no positive number plays the strike at its own speed.
    auto speed = [this](const char* key, double fallback) {
        const double v = jf::numberOr(gameValues_, key, fallback);
        return v > 0 ? 1 / v : 1.0;
    };
    // A critical comes before a miss. With the fallbacks a critical halves the times and a miss
    // stretches them by 1 / 0.3: a step at 600 ms starts at 300 or at 2000.
    const double f = a.critical ? speed("criticalSpeedMultiplier", 2)
                     : a.miss   ? speed("failAttackSpeedMultiplier", 0.3)
                                : 1;
    // A copy, because the scaling below must not reach the shared table.
    auto steps = std::make_shared<Pattern>(tables_.patterns.attack(a));
    for (auto& s : *steps) {
        s.time *= f;
        // Damage steps only start earlier or later; their own length is kept.
        if (s.kind != PatternStep::Kind::Damage) {
            s.duration *= f;
            s.stay *= f;
        }
    }
    playTimeline(steps, a.attacker, Phase::Strike);
    // meterRatio_ is 0.95 times the tap's percent, so the last branch needs a percent above 1; a
    // lower one leaves the meter unlocked.
    if (a.attacker == Side::Player && powerMeter_) {
        if (a.critical)
            ports_.view.lockPowerMeter(1);
        else if (a.miss)
            ports_.view.lockPowerMeter(0);
        else if (meterRatio_ > 0.95)
            ports_.view.lockPowerMeter(0.95);
    }
    timelines_.add(FrameTween::timer(timelineLength(*steps), [this] {
        state_ = BattleState::processDamage;
        timelines_.clear();
        ports_.effects.forget();
    }));
    // attack_ carries the move from here on; kept longer, it would be lent to the next draw as
    // well.
    pendingSpecial_.reset();
    state_ = BattleState::processAttacking;
}

void BattleController::processDamage() {
    const auto& a = *attack_;
    DamageInfo blow = rules_.damage(a);
    const Side hit = otherSide(blow.attacker);
    ports_.view.showCombo(blow.combo, hit);
    NetResult net;
    if (blow.attacker == Side::Player) {
        ++result_.nAttacked;
        result_.opponentDamage[blow.skill] += blow.damage;
        // A special blow asks for its own treatment explicitly; an ordinary one passes no wish and
        // leaves the choice to the bar.
        net = enemyBar_.calcEffectiveDamage(blow.damage, a.special ? std::optional(true) : std::nullopt);
    } else {
        ++result_.nReceived;
        result_.myDamage[blow.skill] += blow.damage;
        net = playerBar_.calcEffectiveDamage(blow.damage, false);
    }
    // The listener gets the blow with its reckoned damage next to the net result. Afterwards
    // blow.damage becomes the amount to apply, so that the reaction's steps share out what really
    // leaves the bar.
    if (onBlow_) onBlow_({blow, net, false});
    blow.damage = net.toApply;
    auto steps = std::make_shared<Pattern>(tables_.patterns.damage(blow, net.left <= 0));
    playTimeline(steps, blow.attacker, Phase::Reaction);
    // A reaction that carries no share of the blow would lose it, and a fight of such blows never ends:
    // the blow lands whole as the reaction starts.
    const bool carried = std::any_of(steps->begin(), steps->end(),
                                     [](const PatternStep& s) { return s.damage.value_or(0) > 0; });
    if (!carried && net.toApply > 0) {
        (hit == Side::Player ? playerBar_ : enemyBar_).setDeltaHP(-net.toApply);
        ports_.stage.flash(hit, blow.critical ? 400 : 200);
    }
    if (blow.attacker == Side::Player) {
        result_.critical += blow.critical;
        result_.normal += blow.normal;
        result_.miss += blow.miss;
        result_.finishBlow = blow.special;
        if (net.netted) result_.overKill = true;
        rageGain_ = 0;
    } else {
        // Only kept here; the timer below pays it out once the reaction has played. The player's
        // own blows set it to 0.
        rageGain_ = rageGain(net.effective, playerBar_.MaxHP(), gameValues_);
    }
    lastAttacker_ = blow.attacker;
    // The reaction is over 700 ms after its last step starts: a last step at 400 ms gives 1100.
    // Both ways out end in afterDamage, the lesson's only when its message is closed.
    timelines_.add(FrameTween::timer(latestTime(*steps) + 200 + 500, [this, special = blow.special] {
        timelines_.clear();
        if (!practice()) ports_.model.Player_AddRage(rageGain_);
        if (special && is("TN") && lowHealthLesson("1stHPLessThanHalf"))
            offer("PostRageAttack", [this] {
                afterDamage();
                paused_ = false;
            });
        else
            afterDamage();
    }));
    pendingSpecial_.reset();
    state_ = BattleState::processDamaging;
}

void BattleController::playTimeline(std::shared_ptr<const Pattern> steps, Side attacker, Phase phase) {
    // One timer per step. Each holds the shared pointer and an index, which keeps a pattern built
    // for one blow alive until its last timer is gone. The draw's touch marks are left out because
    // processDraw sets the tap window itself.
    for (std::size_t i = 0; i < steps->size(); ++i) {
        const auto& s = (*steps)[i];
        if (phase == Phase::Draw && (s.isMark("beginTouch") || s.isMark("endTouch"))) continue;
        timelines_.add(FrameTween::timer(
            s.time, [this, steps, i, attacker, phase] { playStep((*steps)[i], attacker, phase); }));
    }
}

void BattleController::playStep(const PatternStep& step, Side attacker, Phase phase) {
    const Side hit = otherSide(attacker);
    if (step.kind == PatternStep::Kind::Attacker) return ports_.stage.attackCharacter(attacker, step);
    if (step.kind == PatternStep::Kind::Attackee) return ports_.stage.damageCharacter(hit, step);
    const EffectBox box = step.range.value_or(EffectBox{});
    const double scale = step.scale.value_or(1);
    // Before the blow lands effects are mere show: no HP, no flash and no number.
    if (phase != Phase::Reaction) {
        for (const auto& name : step.effects) {
            if (name.starts_with(kShake))
                ports_.stage.shake(std::string_view(name).substr(kShake.size()));
            else
                ports_.effects.hitEffect(hit, name, box, scale, 1);
        }
        return;
    }
    const std::int64_t damage = step.damage.value_or(0);
    // Each step takes its own share, so a blow of several hits drains the bar in parts.
    if (damage > 0) {
        (hit == Side::Player ? playerBar_ : enemyBar_).setDeltaHP(-damage);
        ports_.stage.flash(hit, step.critical ? 400 : 200);
    }
    for (const auto& name : step.effects) {
        if (name.starts_with(kShake)) {
            // In a reaction a step without damage does not shake, and a critical one shakes at
            // "XL" whatever its name says.
            if (damage > 0)
                ports_.stage.shake(step.critical ? "XL" : std::string_view(name).substr(kShake.size()));
        } else if (name == "critical") {
            std::function<void()> lesson;
            const auto& r = result_;
            // processDamage has already counted this blow, so critical == 1 means the first
            // critical since the counters were last cleared. criticalEffect gets the lesson as a
            // callback; firstCritical is set only when the lesson is through.
            if (practice() && attacker == Side::Player && step.critical && r.nAttacked >= 3 &&
                !r.firstCritical && r.critical == 1)
                lesson = guard([this] {
                    offer("1stCriticalHit", [this] {
                        result_.firstCritical = true;
                        paused_ = false;
                    });
                });
            ports_.effects.criticalEffect(hit, scale, std::move(lesson));
            // A damage field of 0 still flies its number; a step without the field flies none.
            if (step.damage) ports_.effects.flyNumber(hit, damage, true, box);
        } else {
            ports_.effects.hitEffect(hit, name, box, scale, step.nEffect);
            if (step.damage) ports_.effects.flyNumber(hit, damage, false, box);
        }
    }
}

void BattleController::afterDamage() {
    playerBar_.wakeup();
    enemyBar_.wakeup();
    state_ = BattleState::processHPBar;
    clearDrawWidgets();
    ports_.view.removeMoveLabel();
    moveLabel_ = false;
    setRageButton(!(lowHealthLesson("1stHPLessThanHalf") || lowHealthLesson("2ndHPLessThanHalf")));
}

void BattleController::processHPBar() {
    // Death and the next exchange are judged only when both HP bars and the rage bar are at rest,
    // so this state repeats frame by frame until then.
    auto idle = [this] {
        return !playerBar_.isActive() && !ports_.hud.isRageBarActive() && !enemyBar_.isActive();
    };
    if (practice() && idle()) {
        // Nobody falls before the second success lesson; after it only the opponent can.
        auto refill = [](HpBar& bar) {
            bar.recover(bar.MaxHP());
            bar.wakeup();
        };
        const bool playerHurt = playerBar_.getHPPrecisePercent() < 100;
        if (result_.sawSecondSuccess) {
            if (playerHurt) refill(playerBar_);
        } else if (playerHurt || enemyBar_.getHPPrecisePercent() < 100) {
            refill(playerBar_);
            refill(enemyBar_);
        }
    }
    // Asked a second time because a refill above may have set the bars moving again.
    if (!idle()) return;
    if (moveLabel_) {
        ports_.view.removeMoveLabel();
        moveLabel_ = false;
    }
    if (!playerBar_.isAlive() || !enemyBar_.isAlive()) return knockOut();
    bool fired = false;
    // "SF" and "News" look only after an enemy blow and below 33; "TN" takes 25 itself too, but
    // only with a rage meter under 1. The state stays processHPBar during the lesson, so the bars
    // are judged afresh when the pause ends.
    const auto percent = playerBar_.getHPPercent();
    if ((is("SF") || is("News")) && lastAttacker_ == Side::Enemy && percent < 33)
        fired = ports_.tutorial.is("2ndHPLessThanHalf", guard([this] { giftDrink(false); }));
    else if (is("TN") && percent <= 25 && ports_.model.Player_GetRageMeter() < 1)
        fired = ports_.tutorial.is("1stHPLessThanHalf", guard([this] { giftDrink(true); }));
    // After a lesson the arrowed drink button's flow ends the pause.
    if (fired)
        paused_ = true;
    else
        nextExchange();
}

void BattleController::giftDrink(bool rage) {
    // A stat that cannot be read as a number counts as no stock. The player then gets one drink
    // and sees the reward box before the arrow points at the button; with stock the arrow comes at
    // once.
    const auto stock =
        jf::toInteger(ports_.model.Player_GetPlayerStats(rage ? "RageDrink" : "HPDrink")).value_or(0);
    auto arrow = [this, rage] {
        if (!rage) return ports_.hud.putArrowOnStaminaButton();
        ports_.hud.putArrowOnRageButton();
        // A rage button the fight keeps off cannot end the pause: the lesson's message does.
        if (setup_.setting.disableRageDrink) paused_ = false;
    };
    if (stock > 0) return arrow();
    const nlohmann::json gift = {{rage ? "rageDrink" : "staminaDrink", 1}};
    ports_.model.Player_TutorialGivingAway(gift);
    ports_.post.showRewards("You Got", gift, guard(arrow));
}

void BattleController::knockOut() {
    buttonsOff();
    const bool playerUp = playerBar_.isAlive(), enemyUp = enemyBar_.isAlive();
    // With both fighters down, whoever struck last wins.
    const bool win = playerUp || (!enemyUp && lastAttacker_ == Side::Player);
    win ? ports_.stage.slideToRight() : ports_.stage.slideToLeft();
    result_.win = win;
    // A chain: the KO announcement starts the win or lose one, whose end leads to the rewards or
    // the continue offer. processWaitVoice holds the fight meanwhile.
    if (!ko_)
        ko_ = ports_.announcer.play("ko", "gong", guard([this, win] {
                                        retire(ko_);
                                        ending_ = ports_.announcer.play(
                                            win ? "win" : "lose", win ? "win" : "lose", guard([this, win] {
                                                if (win)
                                                    gameOver();
                                                else
                                                    continueOffer();
                                            }));
                                    }));
    state_ = BattleState::processWaitVoice;
}

void BattleController::buttonsOff() {
    ports_.hud.disableRageButton();
    ports_.hud.disableStaminaButton();
    ports_.hud.disableSkipButton();
}

// ---- rage and the slot ----

void BattleController::activateRage() {
    // Throws away the exchange under way, including a move won earlier but not yet struck: its
    // timers, effects, widgets and open tap would otherwise run on beneath the slot. The bars and
    // the result keep what has already landed.
    ports_.model.Player_ActivateRage();
    pendingSpecial_.reset();
    buttonsOff();
    ports_.view.removeSkillIcon();
    skillIcon_ = powerMeter_ = iconFlashPending_ = false;
    dropReel();
    if (moveLabelTween_) moveLabelTween_->cancel();
    moveLabelTween_.reset();
    timelines_.cancelAll();
    ports_.effects.removeAll();
    playerBar_.wakeup();
    enemyBar_.wakeup();
    tap_.closeTouch();
    rage_ = ports_.announcer.play("rage", "rage", {});
    // A bonus already won in this fight is not added to the plates again.
    openSlot(slotSkills(!result_.bonusDollar, !result_.bonusExp));
}

nlohmann::json BattleController::slotSkills(bool dollar, bool exp) const {
    // Works on a copy, so the bonus entries never enter the fight's own settings; "SP" fights add
    // none.
    nlohmann::json skills = setup_.setting.allowedSkills;
    if (is("SP")) return skills;
    if (exp) skills["Exp"] = true;
    if (dollar) skills["Dollar"] = true;
    return skills;
}

void BattleController::openSlot(const nlohmann::json& skills) {
    const auto fighter = ports_.model.Player_GetFightParameters();
    plates_ = choosePlates({fighter, 6, skills, setup_.setting.allowedPositions, tables_.moves,
                            tables_.moveAchievements,
                            [this](const std::string& id) {
                                return jf::text(ports_.model.Player_GetAchievementRewardInfo(id), "move");
                            },
                            setup_.demo},
                           random_);
    paused_ = false;
    if (moveLabel_) ports_.view.removeMoveLabel();
    moveLabel_ = false;
    if (plates_.empty()) {
        // A table with nothing to offer: the rage is spent and the exchange goes on.
        console_.print("the slot has no plate to offer");
        return nextExchange();
    }
    reel_ = std::make_unique<SlotReel>(static_cast<int>(plates_.size()),
                                       [this](int plate) { slotResult(plate); });
    ports_.view.showSlot(plates_);
    reel_->spin(random_);
    state_ = BattleState::processSlotmachine;
}

void BattleController::dropReel() {
    if (!reel_) return;
    reel_.reset();
    ports_.view.removeSlot();
}

void BattleController::slotResult(int plate) {
    // Plates count from 1: plate 3 is plates_[2]. A result that arrives after the fight has left
    // the slot, through a skip for instance, is ignored.
    if (state_ != BattleState::processSlotmachine || plate < 1 || plate > static_cast<int>(plates_.size()))
        return;
    // Looked up before the reel is dropped. An id that the move table lacks ends the slot without
    // a move, and the exchange goes on.
    const auto* row = tables_.moves.find(plates_[static_cast<std::size_t>(plate - 1)].id);
    dropReel();
    if (rage_ && !rage_->isDone()) rage_->skipTransition();
    retire(rage_);
    if (!row) return nextExchange();
    ports_.view.makeMoveLabel(plate);
    moveLabel_ = true;
    state_ = BattleState::processMoveLabel;
    ports_.hud.enableStaminaButton();
    ports_.hud.enableSkipButton();
    // A move is the player's next blow from here on, so a skip while its label flies strikes with it.
    const bool bonus = row->skill == "Dollar" || row->skill == "Exp";
    if (!bonus) pendingSpecial_ = *row;
    // The callback takes its own copy of the row for the arrival 400 ms later.
    moveLabelTween_ = FrameTween::to(
        {{0, 1, [this](double p) { ports_.view.placeMoveLabel(p); }}},
        {.time = 400, .transition = {}, .onComplete = [this, move = *row] { moveLabelArrived(move); }});
}

void BattleController::moveLabelArrived(const SpecialMove& move) {
    paused_ = false;
    if (move.skill == "Dollar" || move.skill == "Exp") {
        // A bonus is no blow, so the reel spins again without it. After Dollar the other bonus may
        // still be added; after both, slotSkills adds neither, and a blow won then leads on to the
        // draw.
        const bool dollar = move.skill == "Dollar";
        (dollar ? result_.bonusDollar : result_.bonusExp) = move.multiplier;
        openSlot(dollar ? slotSkills(false, !result_.bonusExp) : slotSkills(!result_.bonusDollar, false));
        ports_.hud.updateBonus(result_);
        return;
    }
    nextExchange();
}

// ---- skip, continue, rematch, the end ----

void BattleController::skip() {
    // Clears whatever the fight was waiting for, whichever phase it is in, and leaves the rest to
    // processSkipped in the next frame.
    if (!running_ || result_.win) return;
    clearDrawWidgets();
    catcherArmed_ = false;
    for (auto* a : {&vs_, &fight_}) {
        if (*a) (*a)->skipTransition();
        retire(*a);
    }
    tap_.closeTouch();
    ports_.tutorial.removeArrow();
    if (moveLabelTween_) moveLabelTween_->cancel();
    moveLabelTween_.reset();
    ports_.view.removeMoveLabel();
    moveLabel_ = false;
    timelines_.cancelAll();
    ports_.effects.removeAll();
    // A lesson waiting to teach the power meter would take the fight back to a strike.
    if (lessonTimer_) {
        lessonTimer_.reset();
        ports_.view.showLessonVeil(false);
    }
    // Ten seconds at once bring running drains to their end, so that the simulation starts from
    // settled bars.
    for (auto* bar : {&playerBar_, &enemyBar_}) {
        bar->wakeup();
        bar->update(10000);
    }
    dropReel();
    buttonsOff();
    // A skip during a lesson must lift its pause, or runState would never reach processSkipped.
    paused_ = false;
    state_ = BattleState::processSkipped;
}

void BattleController::processSkipped() {
    // The remaining blows are reckoned on the real bars and result_, beginning with a won move if
    // one is pending. The flag true tells the listener of onBlow_ that a blow was simulated;
    // processDamage passes false. Practice earns no rage here either.
    SkippedFightRules rules;
    rules.winAlways = setup_.winAlways;
    if (!practice()) rules.addRage = [this](double rage) { ports_.model.Player_AddRage(rage); };
    if (onBlow_)
        rules.onBlow = [this](const DamageInfo& blow, const NetResult& net) { onBlow_({blow, net, true}); };
    SimulateSkippedFight(rules_, playerBar_, enemyBar_, result_, pendingSpecial_, gameValues_, rules);
    const bool win = playerBar_.isAlive();
    ports_.stage.skipBattle(!win, guard([this, win] {
        ending_ = ports_.announcer.play(win ? "win" : "lose", win ? "win" : "lose", guard([this, win] {
                                            if (win)
                                                gameOver();
                                            else
                                                continueOffer();
                                        }));
    }));
    result_.win = win;
    state_ = BattleState::processWaitVoice;
}

void BattleController::continueOffer() {
    if (setup_.setting.allowContinue)
        ports_.post.offerContinue();
    else
        gameOver();
}

void BattleController::continueFight() {
    // Valid only after a lost fight that still waits for the choice: once the state has changed, a
    // repeated answer does nothing. The restart itself comes with the next unpaused frame.
    if (state_ == BattleState::processWaitVoice && result_.win == false)
        state_ = BattleState::processContinue;
}

void BattleController::declineContinue() {
    // gameOver leaves processWaitVoice, so a second refusal is ignored.
    if (state_ == BattleState::processWaitVoice && result_.win == false) gameOver();
}

void BattleController::gameOver() {
    retire(ending_);
    catcherArmed_ = true;
    catcherAction_ = CatcherAction::StopListening;
    state_ = BattleState::processGameOver;
    ports_.hud.showHeader(true);
    // Practice leaves before the checkout: it books no critical count and brings neither rewards
    // nor a recruit offer.
    if (practice()) return practiceEnd();
    ports_.model.Player_UpdateNoCriticalCount(result_.critical > 0);
    // Must be filled in before checkOutBattle, which is handed the result. A non-null answer from
    // it is a recruit offer and takes the place of the rewards flow.
    result_.healthPercent = playerBar_.getHPPrecisePercent();
    auto offer = ports_.mode.checkOutBattle(result_);
    if (!offer.is_null())
        ports_.post.recruitOffer(offer);
    else
        ports_.post.rewardsFlow();
}

void BattleController::practiceEnd() {
    // An open box is closed first, so that the closing message does not meet it.
    ports_.tutorial.forceCloseDialogBox();
    offer("1stPostPractice", [this] { closeBattle(); });
}

void BattleController::finishPractice() {
    if (running_) practiceEnd();
}

void BattleController::closeBattle(const std::optional<std::string>& nextScene) {
    // More than one way can lead here; the flag makes sure the mode is told once per fight, until
    // restart clears it.
    if (closed_) return;
    closed_ = true;
    ports_.mode.closeBattle(result_, nextScene);
}

void BattleController::rematch() {
    // Only a finished fight can be fought again; restart does the work in the next unpaused frame.
    if (state_ == BattleState::processGameOver) state_ = BattleState::processRematch;
}

void BattleController::restart(bool isContinue) {
    ports_.hud.showHeader(false);
    retire(ending_);
    playerBar_.init();
    // A continue refills only the player and keeps the damage done to the opponent; a rematch
    // refills both.
    if (!isContinue) enemyBar_.init();
    resetResult(isContinue);
    // The opening is passed over: the new round begins with the FIGHT step.
    ports_.stage.doneOpening();
    // A continue always gives the player the first strike, a rematch only when the setting says
    // so.
    rules_.reset(isContinue || setup_.setting.playerAttacksFirst ? std::optional(Side::Player)
                                                                 : std::nullopt);
    closed_ = false;
    fightStep();
}

} // namespace battle
