#pragma once

#include "battle/battlecontroller.h"
#include "battle/battlerandom.h"
#include "battle/ragebar.h"
#include "battle/standinpostbattle.h"
#include "game/rage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A whole fight without a screen: the controller on headless stand-ins of its ports, played from a script of
// touches, for tests and benchmarks, and as the yardstick the battle scene must match.
namespace battle {

// Timers on engine time: they run while the fight is paused.
class EngineTimers {
public:
    void after(double ms, std::function<void()> fn);
    void advance(double dtMs);
    double now() const { return now_; }

private:
    struct Entry {
        double due;
        std::uint64_t order;
        std::function<void()> fn;
    };
    std::vector<Entry> entries_;
    double now_ = 0;
    std::uint64_t next_ = 0;
};

// The player's touch in one of the player's exchanges.
struct TapPlan {
    enum class Kind { None, Early, At, Critical };
    Kind kind = Kind::None;
    double atMs = 0; // after the window opened
};

struct FightScript {
    std::uint64_t seed = 1;
    // By the player's exchange, counted from 1; a plan past the list's end is "none".
    std::vector<TapPlan> taps;
    // By spin, counted from 1: after how many frames of spinning the reel is touched; none lets it run out.
    std::vector<std::optional<int>> reelTouches;
    bool tapOpening = false;             // a tap during the opening
    std::optional<int> skipAtExchange;   // the skip button at the wind-up of that exchange (any side)
    int continues = 0;                   // continues paid before one is declined
    int rematches = 0;                   // rematches asked for at the result
    std::set<std::string> tutorialSteps; // steps that fire (each once); their message closes a frame later
    std::set<std::string> positiveSteps; // steps whose condition holds
    nlohmann::json recruitOffer = nullptr;
    nlohmann::json rewards = nlohmann::json::object(); // null: the mode has none
    std::optional<std::string> tip;
};

// The touches a script asks for in the coming frame, decided from the fight as the last frame left it.
struct ScriptedTouches {
    bool opening = false; // a tap on the catcher: two touch events
    bool skip = false;
    bool tapLayer = false;
    bool reel = false;
};

// Follows a fight through its frames and answers, frame by frame, what the script's player does: the same
// decisions whether they reach the controller directly or as touches on the screen.
class FightScriptPlayer {
public:
    explicit FightScriptPlayer(const FightScript& script) : script_(script) {}
    // Before each frame, with that frame's time in ms.
    ScriptedTouches next(const BattleController& c, double frameMs);

private:
    const FightScript& script_;
    bool tappedOpening_ = false;
    int playerExchange_ = 0;
    int exchange_ = 0;
    int spin_ = 0;
    int spinFrames_ = 0;
    BattleState seen_ = BattleState::processOpening;
};

// What happened, in order.
struct FightLog {
    std::vector<std::string> calls; // the battle mode's hooks and the post-battle steps
    std::vector<BlowRecord> blows;
    std::vector<std::string> events; // the other ports' calls that a test may want to see
    bool closed = false;
    int frames = 0;
};

// The stand-in model: a rage meter, the drinks and the fighter, as the facade would hand them out.
class StandInBattleModel final : public BattleModel {
public:
    game::FightParameters fighter;
    game::RageMeter rage;
    double rageMultiplier = 1;
    std::int64_t hpDrinks = 0;
    std::int64_t rageDrinks = 0;
    std::map<std::string, std::string> achievementMoves; // achievement id -> move id
    std::vector<bool> noCriticalUpdates;
    std::vector<nlohmann::json> gifts;

    game::FightParameters Player_GetFightParameters() override { return fighter; }
    bool Player_AddRage(double amount) override { return rage.addRage(rageMultiplier * amount); }
    void Player_ActivateRage() override { rage.activate(); }
    double Player_getRagePercent() override { return rage.getPercent(); }
    double Player_GetRageMeter() override { return rage.rage; }
    nlohmann::json Player_GetPlayerStats(const std::string& key) override;
    void Player_TutorialGivingAway(const nlohmann::json& bundle) override;
    nlohmann::json Player_GetAchievementRewardInfo(const std::string& id) override;
    void Player_UpdateNoCriticalCount(bool hadCritical) override { noCriticalUpdates.push_back(hadCritical); }
};

class FightRunner {
public:
    // The fight talks to the given model (the facade), else to the stand-in model.
    FightRunner(FightSetup setup, const BattleTables& tables, const nlohmann::json& gameValues,
                FightScript script, lib::Console console = {}, BattleModel* model = nullptr);
    ~FightRunner();
    FightRunner(const FightRunner&) = delete;
    FightRunner& operator=(const FightRunner&) = delete;

    // One frame at the given time: the script's touches first, then engine time, then the driver.
    void frame(double timeMs);
    // Frames of 1000/60 ms from the runner's last time until the fight is closed or the frames run out.
    const FightLog& run(int maxFrames = 60 * 60 * 10);
    // Frames until done answers true (checked before each frame); answers done().
    bool runUntil(const std::function<bool()>& done, int maxFrames = 60 * 60 * 10);

    BattleController& controller() { return *controller_; }
    StandInBattleModel& model() { return model_; }
    const FightLog& log() const { return log_; }
    double time() const { return time_; }
    // The battle bar's buttons as the stand-in shows them: "rage", "stamina", "skip".
    std::map<std::string, bool> buttons() const;

private:
    class Ports;
    void applyScript();

    FightScript script_;
    BattleRandom random_;
    FightLog log_;
    BattleSetting setting_;
    EngineTimers timers_;
    StandInBattleModel model_;
    std::unique_ptr<Ports> ports_;
    std::unique_ptr<BattleController> controller_;
    double time_ = -1;
    FightScriptPlayer player_{script_};
};

} // namespace battle
