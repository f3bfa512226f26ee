#pragma once

#include "battle/battleresult.h"
#include "battle/battlesystem.h"
#include "battle/damagepatterns.h"
#include "battle/skillslot.h"
#include "battle/slotmachine.h"
#include "game/battletypes.h"
#include "lib/console.h"
#include "lib/jsonExtension.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {
class Game;
}

// What the battle controller reaches outside itself. The battle scene implements these on the display tree;
// the fight runner and the tests implement them headless.
namespace battle {

// The fight's setting as the battle mode hands it to startBattle.
struct BattleSetting {
    nlohmann::json allowedSkills = nlohmann::json::object();
    Positions allowedPositions;
    bool allowContinue = false; // only an exact true offers the paid continue
    bool noSkip = false;
    bool disableStaminaDrink = false;
    bool disableRageDrink = false;
    bool playerAttacksFirst = false;
    std::optional<std::string> location;
    nlohmann::json round;

    static BattleSetting fromJson(const nlohmann::json& setting);
};

// One fight: both sides as the model built them, the setting and the battle-type code.
struct FightSetup {
    game::FightParameters player; // the player's own copy
    game::FightParameters opponent;
    BattleSetting setting;
    std::string type;       // "SF", "News", "TN", "LG", "SP", "SC", "Tutorial", ...
    bool winAlways = false; // debug: a skipped fight ignores the opponent's blows
    bool demo = false;      // the trade-show build: the slot offers the demo moves, the drinks are on
};

// The tables a fight reads.
struct BattleTables {
    MoveTable moves;
    DamagePatterns patterns;
    nlohmann::json moveAchievements = nlohmann::json::array(); // the ordered move-achievement rows
};

// The shipped tables: data/moves, data/attacks and data/achievements/moveClient (missing ones empty).
BattleTables loadBattleTables(lib::JsonFiles& files, const nlohmann::json& gameValues,
                              lib::Console console = {});

// The picture behind the fight. Its opening, moves, flashes, slides and fade advance only through update,
// which the controller skips while the fight is paused; shakes run on engine time.
class Stage {
public:
    virtual ~Stage() = default;
    virtual void show() = 0; // the opening
    virtual bool isDoneOpening() const = 0;
    virtual void doneOpening() = 0; // the fight layout at once
    virtual void update(double dtMs) = 0;
    virtual void attackCharacter(Side side, const PatternStep& step) = 0;
    virtual void damageCharacter(Side side, const PatternStep& step) = 0;
    virtual void flash(Side side, double ms) = 0;
    virtual void shake(std::string_view size) = 0; // "S", "M", "L", "XL"
    virtual void slideToRight() = 0;               // the player won
    virtual void slideToLeft() = 0;
    // The end layout of a skipped fight under a 1000 ms white fade; done runs when it has faded.
    virtual void skipBattle(bool lose, std::function<void()> done) = 0;
};

// Hit effects and flying numbers. They run on engine time and may outlive their phase; placement inside a
// box draws from the cosmetic stream.
class Effects {
public:
    virtual ~Effects() = default;
    // count effects of the hit-effect table's row, each at a random point of the box around the hit picture.
    virtual void hitEffect(Side hit, const std::string& name, const EffectBox& box, double scale,
                           int count) = 0;
    // The critical effect above the hit picture; onEnd (when given) runs when it has played.
    virtual void criticalEffect(Side hit, double scale, std::function<void()> onEnd) = 0;
    // A number flying to the hit side's HP bar: red from the critical effect, else white from the box.
    virtual void flyNumber(Side hit, std::int64_t value, bool fromCritical, const EffectBox& box) = 0;
    // The exchange lets go of the running ones; they finish by themselves.
    virtual void forget() = 0;
    virtual void removeAll() = 0;
};

// A playing announcer animation with its sound. Dropping it removes it (onDone then never runs).
class Announcement {
public:
    virtual ~Announcement() = default;
    virtual bool isDone() const = 0;
    // Stops picture and sound; onDone then never runs.
    virtual void skipTransition() = 0;
};

// The announcer: "vs02", "fight", "ko", "win", "lose" and "rage" with their sounds, on engine time.
class Announcer {
public:
    virtual ~Announcer() = default;
    // onDone runs once both the timeline and the sound have ended.
    virtual std::unique_ptr<Announcement> play(std::string_view timeline, std::string_view sound,
                                               std::function<void()> onDone) = 0;
    // A voice alone ("getready"); onComplete when it has ended.
    virtual void playVoice(std::string_view sound, std::function<void()> onComplete) = 0;
    virtual void playSound(std::string_view sound) = 0;
};

// The exchange's own widgets and the slot. update runs only while the fight is not paused (the skill icon's
// flash, the combo's slide); the reel is drawn after its steps on every frame.
class ExchangeView {
public:
    virtual ~ExchangeView() = default;
    virtual void update(double dtMs) = 0;
    // The skill icon of the blow (with the attacker's value in the skill); the player's has a power meter.
    virtual void showSkillIcon(Side attacker, const std::string& skill, std::optional<double> value) = 0;
    virtual void setCharge(double glowAlpha, double meterRatio) = 0;
    virtual void fadeOutSkillIcon() = 0;
    virtual void offFader() = 0;
    virtual void lockPowerMeter(double ratio) = 0;
    virtual void removeSkillIcon() = 0; // with the power meter
    virtual void showCombo(int combo, Side hit) = 0;
    virtual void removeCombo() = 0;
    virtual void showSlot(const std::vector<Plate>& plates) = 0;
    virtual void drawReel(const SlotReel& reel) = 0;
    virtual void removeSlot() = 0;
    // The title of the plate (from 1) becomes the move label, then flies (progress 0 to 1).
    virtual void makeMoveLabel(int plate) = 0;
    virtual void placeMoveLabel(double progress) = 0;
    virtual void removeMoveLabel() = 0;
    // The practice's veil with the blinking circle on the power meter.
    virtual void showLessonVeil(bool shown) = 0;
};

// The HUD and the battle bar. update runs on every frame, paused or not (rage bar, drink counts, bar).
class Hud {
public:
    virtual ~Hud() = default;
    virtual void update(double dtMs) = 0;
    virtual bool isRageBarActive() const = 0;
    virtual void showHud() = 0;
    virtual void showHeader(bool shown) = 0;
    // The bar applies the drink settings and the skip button's absence.
    virtual void enableRageButton() = 0;
    virtual void disableRageButton() = 0;
    virtual void enableStaminaButton() = 0;
    virtual void disableStaminaButton() = 0;
    virtual void enableSkipButton() = 0;
    virtual void disableSkipButton() = 0;
    virtual void putArrowOnStaminaButton() = 0;
    virtual void putArrowOnRageButton() = 0;
    virtual void updateBonus(const BattleResult& result) = 0;
    // Deleted and made again, empty.
    virtual void resetBonusDisplay() = 0;
};

// The game model as the battle reads and changes it (the facade's calls).
class BattleModel {
public:
    virtual ~BattleModel() = default;
    virtual game::FightParameters Player_GetFightParameters() = 0;
    // True when the meter is then full.
    virtual bool Player_AddRage(double amount) = 0;
    virtual void Player_ActivateRage() = 0;
    virtual double Player_getRagePercent() = 0;
    virtual double Player_GetRageMeter() = 0; // the meter's rage, 0 to 1
    virtual nlohmann::json Player_GetPlayerStats(const std::string& key) = 0;
    virtual void Player_TutorialGivingAway(const nlohmann::json& bundle) = 0;
    virtual nlohmann::json Player_GetAchievementRewardInfo(const std::string& id) = 0;
    virtual void Player_UpdateNoCriticalCount(bool hadCritical) = 0;
};

// The facade itself, as the battle reaches it.
class GameBattleModel final : public BattleModel {
public:
    explicit GameBattleModel(game::Game& game) : game_(game) {}
    game::FightParameters Player_GetFightParameters() override;
    bool Player_AddRage(double amount) override;
    void Player_ActivateRage() override;
    double Player_getRagePercent() override;
    double Player_GetRageMeter() override;
    nlohmann::json Player_GetPlayerStats(const std::string& key) override;
    void Player_TutorialGivingAway(const nlohmann::json& bundle) override;
    nlohmann::json Player_GetAchievementRewardInfo(const std::string& id) override;
    void Player_UpdateNoCriticalCount(bool hadCritical) override;

private:
    game::Game& game_;
};

// The tutorial engine's steps.
class Tutorial {
public:
    virtual ~Tutorial() = default;
    // True when the step fired: its message shows and the continuation runs when it closes.
    virtual bool is(std::string_view id, std::function<void()> continuation) = 0;
    virtual bool isPositive(std::string_view id) = 0;
    virtual void removeArrow() = 0;
    virtual void forceCloseDialogBox() = 0;
};

// The battle mode's handlers, reached through the hooks of GameGlobal.
class BattleMode {
public:
    virtual ~BattleMode() = default;
    virtual nlohmann::json checkOutBattle(const BattleResult& result) = 0; // a recruit offer or null
    virtual nlohmann::json getRewards(const BattleResult& result) = 0;     // a reward bundle or null
    virtual std::optional<std::string> getTips(const BattleResult& result) = 0;
    virtual bool sendMessage(const BattleResult& result) = 0;
    virtual std::string rematch(const BattleResult& result) = 0;
    virtual void closeBattle(const BattleResult& result, const std::optional<std::string>& nextScene) = 0;
};

// The dialogs after the knock-out and the lessons' gifts.
class PostBattle {
public:
    virtual ~PostBattle() = default;
    // The paid continue; it answers with continueFight or declineContinue of the controller.
    virtual void offerContinue() = 0;
    // The recruit offer, then the rewards flow; the rewards flow alone. Both end in closeBattle or rematch.
    virtual void recruitOffer(const nlohmann::json& offer) = 0;
    virtual void rewardsFlow() = 0;
    // The "You Got" box of a lesson's gift.
    virtual void showRewards(const std::string& title, const nlohmann::json& bundle,
                             std::function<void()> onDone) = 0;
};

struct BattlePorts {
    Stage& stage;
    Effects& effects;
    Announcer& announcer;
    ExchangeView& view;
    Hud& hud;
    BattleModel& model;
    Tutorial& tutorial;
    BattleMode& mode;
    PostBattle& post;
};

} // namespace battle
