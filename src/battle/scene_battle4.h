#pragma once

#include "battle/battle_popuptext.h"
#include "battle/battlebar.h"
#include "battle/battlecontroller.h"
#include "battle/battlefield.h"
#include "battle/effect.h"
#include "battle/hpbar.h"
#include "battle/inventory.h"
#include "battle/postbattleflow.h"
#include "battle/powermeter.h"
#include "battle/ragebar.h"
#include "battle/skillicon.h"
#include "battle/slotmachine.h"
#include "lib/lifetime.h"
#include "lib/sceneex.h"
#include "platform/handle.h"
#include "platform/renderer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game {
class AccessoryDatabase;
class Game;
} // namespace game
namespace lib {
class AnimationWithSound;
}
namespace profile {
class FighterPicture;
}

namespace battle {

// A plate of the slot as drawn, and its title, which becomes the move label.
struct PlateView {
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Group> title;
};

// What the battle scene takes from the app besides GameGlobal.
struct SceneBattle4Options {
    // The two streams' seed of every fight; drawn from the app's generator when absent.
    std::optional<std::uint64_t> seed;
    // The views the post-battle flow opens; those left empty are stand-ins.
    PostBattleViews views;
};

// A fighter's full-body picture, referenced by its top centre: the fighter view, or a drawn stand-in while
// the character data has not come yet.
std::shared_ptr<platform::Group> fighterPicture(lib::GameGlobal& gg, const game::AccessoryDatabase& rules,
                                                const game::AppearanceData& fighter,
                                                std::shared_ptr<profile::FighterPicture>* view = nullptr);
// A move plate of the slot, centred on its origin and as wide as the reel's frame.
PlateView movePlate(lib::GameGlobal& gg, const nlohmann::json& record);

// Registers "battle.scene_battle4", the one battle scene, entered through startBattle.
void registerSceneBattle4(lib::GameGlobal& gg, game::Game& game, const game::AccessoryDatabase& accessories,
                          SceneBattle4Options options = {});

// The debug fight ("FY") against a fixture opponent: the fight the battle scene plays when it is entered
// without startBattle (the simulator's --scene).
void prepareDebugFight(lib::GameGlobal& gg);

class SceneBattle4;

// Hit effects and flying numbers of the scene. Those an exchange lets go of are still removed when the
// scene is left, so that no end of theirs reaches it afterwards.
class SceneEffects final : public Effects {
public:
    SceneEffects(SceneBattle4& scene) : scene_(scene) {}
    void hitEffect(Side hit, const std::string& name, const EffectBox& box, double scale, int count) override;
    void criticalEffect(Side hit, double scale, std::function<void()> onEnd) override;
    void flyNumber(Side hit, std::int64_t value, bool fromCritical, const EffectBox& box) override;
    void forget() override;
    void removeAll() override;
    // Everything, forgotten ones too.
    void exit();
    std::size_t alive() const;

    struct Running {
        std::shared_ptr<HitEffect> effect;
        std::shared_ptr<PopUpText> number;
        bool forgotten = false;
    };

private:
    platform::Point randomPoint(Side hit, const EffectBox& box);
    platform::Point criticalPoint(Side hit) const;
    void track(Running r);
    std::function<void()> untrackLater(const void* key, std::function<void()> then = {});
    void drop(const void* key);

    SceneBattle4& scene_;
    std::vector<Running> running_;
};

class SceneAnnouncer final : public Announcer {
public:
    SceneAnnouncer(SceneBattle4& scene) : scene_(scene) {}
    std::unique_ptr<Announcement> play(std::string_view timeline, std::string_view sound,
                                       std::function<void()> onDone) override;
    void playVoice(std::string_view sound, std::function<void()> onComplete) override;
    void playSound(std::string_view sound) override;
    // Stops and takes away every animation still shown.
    void exit();

private:
    SceneBattle4& scene_;
    std::vector<std::weak_ptr<lib::AnimationWithSound>> shown_;
};

class SceneExchangeView final : public ExchangeView {
public:
    SceneExchangeView(SceneBattle4& scene) : scene_(scene) {}
    void update(double dtMs) override;
    void showSkillIcon(Side attacker, const std::string& skill, std::optional<double> value) override;
    void setCharge(double glowAlpha, double meterRatio) override;
    void fadeOutSkillIcon() override;
    void offFader() override;
    void lockPowerMeter(double ratio) override;
    void removeSkillIcon() override;
    void showCombo(int combo, Side hit) override;
    void removeCombo() override;
    void showSlot(const std::vector<Plate>& plates) override;
    void drawReel(const SlotReel& reel) override;
    void removeSlot() override;
    void makeMoveLabel(int plate) override;
    void placeMoveLabel(double progress) override;
    void removeMoveLabel() override;
    void showLessonVeil(bool shown) override;
    void exit();

    std::unique_ptr<SkillIcon> skillIcon;
    std::unique_ptr<PowerMeter> powerMeter;
    std::shared_ptr<platform::Group> combo;
    std::unique_ptr<SlotMachineView> slot;
    std::shared_ptr<platform::Group> moveLabel;

private:
    SceneBattle4& scene_;
    std::shared_ptr<FrameTween> comboSlide_;
    std::vector<PlateView> plates_;
    std::vector<platform::Point> titleCenters_;
    std::unique_ptr<SlotMachineView> oldSlot_;
    platform::Point labelFrom_, labelTo_;
    std::shared_ptr<platform::Rect> veil_;
    std::shared_ptr<platform::Image> circle_;
    platform::TimerHandle blink_;
};

// The HUD (both HP bars, the rage bar, the drink counter), the battle bar with its two drink flows, and
// the bonus display.
class SceneHud final : public Hud {
public:
    SceneHud(SceneBattle4& scene) : scene_(scene) {}
    void build();
    void update(double dtMs) override;
    bool isRageBarActive() const override { return rageBar->isActive(); }
    void showHud() override;
    void showHeader(bool shown) override;
    void enableRageButton() override { bar->enableRageButton(); }
    void disableRageButton() override { bar->disableRageButton(); }
    void enableStaminaButton() override { bar->enableStaminaButton(); }
    void disableStaminaButton() override { bar->disableStaminaButton(); }
    void enableSkipButton() override { bar->enableSkipBattleButton(); }
    void disableSkipButton() override { bar->disableSkipBattleButton(); }
    void putArrowOnStaminaButton() override { bar->putArrowOnStaminaButton(); }
    void putArrowOnRageButton() override { bar->putArrowOnRageButton(); }
    void updateBonus(const BattleResult& result) override;
    void resetBonusDisplay() override;
    void exit();

    // The drink buttons' actions.
    void pressRage();
    void pressStamina();
    bool drinkFlowRunning() const { return rageFlow_ || staminaFlow_; }

    std::shared_ptr<platform::Group> group; // the HUD group, hidden until the fight starts
    std::unique_ptr<HpBarWidget> playerBar, opponentBar;
    std::unique_ptr<RageBar> rageBar;
    std::unique_ptr<Inventory> inventory;
    std::unique_ptr<BattleBar> bar;
    std::unique_ptr<BonusDisplay> bonus;
    std::shared_ptr<platform::Text> practiceCaption;

private:
    void rageDrinkStep(bool pausedByLesson);
    void staminaDrinkStep(std::int64_t percent);
    // The drink is in: both bars drain again, the player's with the fight's resumption.
    void wakeBars();
    void sleepBars();

    SceneBattle4& scene_;
    bool rageFlow_ = false;
    bool staminaFlow_ = false;
};

class SceneBattle4 final : public lib::SceneEx {
public:
    SceneBattle4(lib::GameGlobal& gg, game::Game& game, const game::AccessoryDatabase& accessories,
                 SceneBattle4Options options);
    ~SceneBattle4() override;

    void createScene(const platform::SceneEvent& event) override;
    void willEnterScene(const platform::SceneEvent& event) override;
    void enterScene(const platform::SceneEvent& event) override;
    void exitScene(const platform::SceneEvent& event) override;
    void destroyScene(const platform::SceneEvent& event) override;

    BattleController& controller() { return *controller_; }
    Battlefield& stage() { return *stage_; }
    SceneHud& hud() { return hud_; }
    SceneExchangeView& exchangeView() { return view_; }
    ScenePostBattle& postBattle() { return *post_; }
    // The player's fighter view on the stage; none while the stand-in picture shows.
    const std::shared_ptr<profile::FighterPicture>& playerPicture() const { return playerPicture_; }
    SceneEffects& effects() { return effects_; }
    const FightSetup& setup() const { return controller_->setup(); }
    std::uint64_t seed() const { return seed_; }
    const std::shared_ptr<platform::Rect>& tapLayer() const { return tapLayer_; }

private:
    friend class SceneEffects;
    friend class SceneAnnouncer;
    friend class SceneExchangeView;
    friend class SceneHud;
    struct Tables;

    FightSetup fightSetup();
    PostBattleViews postBattleViews();
    void prepareFightPictures();
    // Runs fn a frame from now, unless the scene has been left.
    void later(double ms, std::function<void()> fn);
    template <class F>
    auto guard(F f) {
        return lifetime_->guard(std::move(f));
    }
    platform::Group& layer() { return *layers_; }
    double W() const { return W_; }
    double H() const { return H_; }
    double mx() const { return mx_; }
    double my() const { return my_; }

    game::Game& game_;
    const game::AccessoryDatabase& accessories_;
    SceneBattle4Options options_;
    std::unique_ptr<BattleModel> battleModel_;
    std::uint64_t seed_ = 0;
    std::unique_ptr<BattleRandom> random_;
    double W_ = 640, H_ = 960, mx_ = 0, my_ = 0;

    std::shared_ptr<platform::Group> layers_;
    std::shared_ptr<platform::Rect> catcher_;
    std::shared_ptr<platform::Rect> tapLayer_;
    std::shared_ptr<platform::Group> effectLayer_;
    std::shared_ptr<platform::Group> popUpLayer_;
    std::unique_ptr<Battlefield> stage_;
    const EffectTable* effectTable_ = nullptr;

    SceneEffects effects_{*this};
    SceneAnnouncer announcer_{*this};
    SceneExchangeView view_{*this};
    SceneHud hud_{*this};
    class Tutorial;
    class Mode;
    std::unique_ptr<battle::Tutorial> tutorial_;
    std::unique_ptr<BattleMode> mode_;
    std::unique_ptr<ScenePostBattle> post_;
    std::shared_ptr<profile::FighterPicture> playerPicture_;
    std::unique_ptr<BattleController> controller_;

    std::vector<platform::TimerHandle> timers_;
    // The pictures the fight shows after its first frame, kept ready while it runs.
    std::vector<platform::Renderer::PictureHold> readied_;
    platform::Subscription frame_;
    platform::Subscription finishPractice_;
    // Made anew when the scene is left: what was guarded during one stay ends with it.
    std::unique_ptr<lib::Lifetime> lifetime_ = std::make_unique<lib::Lifetime>();
};

} // namespace battle
