#pragma once

#include "battle/battleinterfaces.h"
#include "battle/battleresult.h"
#include "battle/battlesystem.h"
#include "battle/customtransition.h"
#include "battle/hpbar.h"
#include "battle/skillslot.h"
#include "battle/skippedfight.h"
#include "battle/slotmachine.h"
#include "battle/tap.h"
#include "lib/console.h"
#include "lib/lifetime.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace battle {

enum class BattleState {
    processOpening,
    processVS,
    processFight,
    processDraw,
    processDrawing,
    processAttack,
    processAttacking,
    processDamage,
    processDamaging,
    processHPBar,
    processWaitVoice,
    processGameOver,
    processTutorial,
    processSlotmachine,
    processMoveLabel,
    processSkipped,
    processContinue,
    processRematch,
};
std::string_view stateName(BattleState state);

// One resolved blow, for whoever keeps a log of the fight.
struct BlowRecord {
    DamageInfo blow;      // as the rules computed it
    NetResult hit;        // what the struck bar took
    bool skipped = false; // decided by the skip simulation
};

// One fight's state machine and exchange cycle, from the opening to the hand-back: ticked with the frame
// time and fed touches, it reaches the display, the announcer, the HUD, the model, the tutorial and the
// battle mode only through the ports, and draws only from the gameplay stream.
class BattleController {
public:
    BattleController(FightSetup setup, const BattleTables& tables, const nlohmann::json& gameValues,
                     RandomSource& gameplay, BattlePorts ports, lib::Console console = {});
    BattleController(const BattleController&) = delete;
    BattleController& operator=(const BattleController&) = delete;

    // The scene is entered: the opening starts.
    void enter();
    // The scene is left: the machine stops and lets go of its timers, reel and announcements.
    void exit();
    // The per-frame driver, with the frame's time in ms.
    void onFrame(double timeMs);

    // Touches, any phase. The catcher lies behind the stage, the tap layer over it, the reel on top.
    void touchCatcher();
    bool touchTapLayer();
    bool touchReel();

    // The skip button.
    void skip();
    // The continue offer's answers: paid (the dialog has closed) or declined.
    void continueFight();
    void declineContinue();
    // The battle mode answered "ok" to a rematch (the result dialogs have closed).
    void rematch();
    // "FINISH PRACTICE": the practice ends wherever it stands.
    void finishPractice();
    // The last step of the fight; the mode leaves the scene. Runs once per fight.
    void closeBattle(const std::optional<std::string>& nextScene = std::nullopt);

    // For the drink flows: they pause the fight and wake the bars with a completion that resumes it.
    void setPaused(bool paused) { paused_ = paused; }
    // The rage drink may not fill the meter while a reel spins.
    bool rageDrinkAllowed() const { return !reel_; }
    // A low-health lesson still to come keeps the drinks off until it is given.
    bool lowHealthLesson(std::string_view step);

    void setBlowObserver(std::function<void(const BlowRecord&)> observer) { onBlow_ = std::move(observer); }

    BattleState state() const { return state_; }
    bool paused() const { return paused_; }
    BattleResult& result() { return result_; }
    const BattleResult& result() const { return result_; }
    HpBar& playerBar() { return playerBar_; }
    HpBar& opponentBar() { return enemyBar_; }
    const BattleSystem& rules() const { return rules_; }
    const Tap& tap() const { return tap_; }
    const SlotReel* reel() const { return reel_.get(); }
    const std::vector<Plate>& plates() const { return plates_; }
    const std::optional<SpecialMove>& pendingSpecial() const { return pendingSpecial_; }
    const std::optional<AttackInfo>& currentAttack() const { return attack_; }
    std::size_t timelineTweens() const { return timelines_.size(); }
    bool catcherListening() const { return catcherArmed_; }
    const FightSetup& setup() const { return setup_; }

private:
    enum class CatcherAction { EndOpening, StopVS, StopFight, StopListening };
    enum class Phase { Draw, Strike, Reaction };

    bool is(std::string_view type) const { return setup_.type == type; }
    bool practice() const { return is("Tutorial"); }
    // A callback of a port that does nothing once the fight has stopped or gone.
    template <class F>
    auto guard(F f) {
        return lifetime_.guard([this, f = std::move(f)](auto&&... args) mutable {
            if (running_) f(std::forward<decltype(args)>(args)...);
        });
    }
    void offer(std::string_view step, std::function<void()> then);
    void retire(std::unique_ptr<Announcement>& announcement);

    void runState();
    void advanceFight(double dt);
    void rageCheck();

    // Opening and the start of the fight.
    void fightStep();
    void playFightAnimation();
    void startFight();
    void switchButtonsAtStart();
    void resetResult(bool isContinue);

    // The exchange.
    void nextExchange();
    void processDraw();
    void processDrawing();
    void goToAttack();
    void processAttack();
    void processDamage();
    void afterDamage();
    void processHPBar();
    void knockOut();
    void giftDrink(bool rage);
    void buttonsOff();
    void playTimeline(std::shared_ptr<const Pattern> steps, Side attacker, Phase phase);
    void playStep(const PatternStep& step, Side attacker, Phase phase);
    void clearDrawWidgets();

    // Rage and the slot.
    void activateRage();
    nlohmann::json slotSkills(bool dollar, bool exp) const;
    void openSlot(const nlohmann::json& skills);
    void slotResult(int plate);
    void moveLabelArrived(const SpecialMove& move);
    void setRageButton(bool on);
    void dropReel();

    // After the knock-out.
    void processSkipped();
    void continueOffer();
    void gameOver();
    void practiceEnd();
    void restart(bool isContinue);

    FightSetup setup_;
    const BattleTables& tables_;
    const nlohmann::json& gameValues_;
    RandomSource& random_;
    BattlePorts ports_;
    lib::Console console_;
    BattleSystem rules_;
    Tap tap_;
    HpBar playerBar_;
    HpBar enemyBar_;

    bool running_ = false;
    BattleState state_ = BattleState::processOpening;
    bool paused_ = false;
    double lastFrame_ = -1;
    std::optional<AttackInfo> attack_;
    std::optional<SpecialMove> pendingSpecial_;
    std::optional<Side> lastAttacker_;
    FrameTweenList timelines_;
    std::shared_ptr<FrameTween> moveLabelTween_;
    bool moveLabel_ = false;
    bool catcherArmed_ = false;
    CatcherAction catcherAction_ = CatcherAction::EndOpening;
    BattleResult result_;
    std::unique_ptr<Announcement> vs_, fight_, ko_, ending_, rage_;
    std::vector<std::unique_ptr<Announcement>> retired_;
    bool getReadyDone_ = false;
    bool fightStepWaiting_ = false;
    std::unique_ptr<SlotReel> reel_;
    std::vector<Plate> plates_;
    bool skillIcon_ = false;
    bool powerMeter_ = false;
    bool iconFlashPending_ = false;
    double meterRatio_ = 0;
    std::optional<double> lessonTimer_;
    double rageGain_ = 0;
    bool closed_ = false;
    std::function<void(const BlowRecord&)> onBlow_;
    lib::Lifetime lifetime_;
};

} // namespace battle
