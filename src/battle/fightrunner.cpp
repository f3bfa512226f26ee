#include "battle/fightrunner.h"

#include <algorithm>

namespace battle {

// ---- engine timers ----

void EngineTimers::after(double ms, std::function<void()> fn) {
    entries_.push_back({now_ + ms, next_++, std::move(fn)});
}

void EngineTimers::advance(double dtMs) {
    now_ += dtMs;
    // Due timers by due time, then creation order; a timer made while they run waits for the next frame.
    std::vector<Entry> due;
    // Due entries are moved out before any runs, because a callback may call after() and grow
    // entries_, which would break a loop over it. Even a timer of 0 ms made there waits for the
    // next advance.
    std::erase_if(entries_, [&](Entry& e) {
        if (e.due > now_) return false;
        due.push_back(std::move(e));
        return true;
    });
    std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& e : due)
        e.fn();
}

// ---- the stand-in model ----

nlohmann::json StandInBattleModel::Player_GetPlayerStats(const std::string& key) {
    // Only the two drinks are kept here; any other key reads as null.
    if (key == "HPDrink") return hpDrinks;
    if (key == "RageDrink") return rageDrinks;
    return nullptr;
}

void StandInBattleModel::Player_TutorialGivingAway(const nlohmann::json& bundle) {
    hpDrinks += bundle.value("staminaDrink", 0);
    rageDrinks += bundle.value("rageDrink", 0);
    gifts.push_back(bundle);
}

nlohmann::json StandInBattleModel::Player_GetAchievementRewardInfo(const std::string& id) {
    auto it = achievementMoves.find(id);
    return it == achievementMoves.end() ? nlohmann::json(nullptr) : nlohmann::json{{"move", it->second}};
}

// ---- the stand-in ports ----

namespace {

double announcementLength(std::string_view name) {
    static const std::map<std::string_view, double> kLengths = {
        {"vs02", 1800}, {"fight", 1000}, {"ko", 1200},      {"win", 2000},
        {"lose", 2000}, {"rage", 1500},  {"getready", 1600}};
    auto it = kLengths.find(name);
    return it == kLengths.end() ? 1000 : it->second;
}

// Shared by the announcement and its timer, because the timer stays queued after the announcement
// has been destroyed and still writes done.
struct AnnouncementState {
    bool done = false;
    bool stopped = false;
    bool removed = false;
};

class StandInAnnouncement final : public Announcement {
public:
    explicit StandInAnnouncement(std::shared_ptr<AnnouncementState> state) : s_(std::move(state)) {}
    ~StandInAnnouncement() override { s_->removed = true; }
    bool isDone() const override { return s_->done; }
    void skipTransition() override { s_->stopped = true; }

private:
    std::shared_ptr<AnnouncementState> s_;
};

constexpr double kFrameMs = 1000.0 / 60;

} // namespace

// What every stand-in reaches: the runner's log, engine time, script and model.
struct RunnerContext {
    // These are references, so the objects they name must outlive the ports. The setting is filled
    // in after the context is made and is still seen here.
    FightLog& log;
    EngineTimers& timers;
    const FightScript& script;
    BattleModel& model;
    const BattleSetting& setting;
    void event(std::string e) { log.events.push_back(std::move(e)); }
    void call(std::string c) { log.calls.push_back(std::move(c)); }
};

namespace {

// The opening (500 + 1000 ms) and the skip's fade (1000 ms), on frame time like the real stage.
class StandInStage final : public Stage {
public:
    explicit StandInStage(RunnerContext& c) : c_(c) {}
    void show() override {
        c_.event("opening");
        // The second timer takes the slot from the first, so the opening lasts 1500 ms in all. An
        // empty slot means no opening is running, which is what isDoneOpening() reads, also before
        // show().
        opening_ =
            FrameTween::timer(500, [this] { opening_ = FrameTween::timer(1000, [this] { doneOpening(); }); });
    }
    bool isDoneOpening() const override { return !opening_; }
    void doneOpening() override { opening_.reset(); }
    void update(double dtMs) override {
        // The local copy of the pointer keeps a tween alive while its completion resets or
        // replaces the slot; without it the callback would be destroyed as it runs.
        for (auto* slot : {&opening_, &fade_})
            if (auto tween = *slot) tween->update(dtMs);
    }
    void attackCharacter(Side, const PatternStep&) override {}
    void damageCharacter(Side, const PatternStep&) override {}
    void flash(Side side, double ms) override {
        c_.event("flash " + std::string(sideName(side)) + " " + std::to_string(static_cast<int>(ms)));
    }
    void shake(std::string_view size) override { c_.event("shake " + std::string(size)); }
    void slideToRight() override { c_.event("slideToRight"); }
    void slideToLeft() override { c_.event("slideToLeft"); }
    void skipBattle(bool lose, std::function<void()> done) override {
        c_.event(lose ? "skipBattle lose" : "skipBattle win");
        doneOpening();
        fade_ = FrameTween::timer(1000, [this, done = std::move(done)] {
            // Cleared before done(), so done() may start another fade without losing it.
            fade_.reset();
            done();
        });
    }

private:
    RunnerContext& c_;
    std::shared_ptr<FrameTween> opening_, fade_;
};

// Only the critical effect's end matters to the fight.
class StandInEffects final : public Effects {
public:
    explicit StandInEffects(RunnerContext& c) : c_(c) {}
    void hitEffect(Side, const std::string&, const EffectBox&, double, int) override {}
    void criticalEffect(Side hit, double, std::function<void()> onEnd) override {
        c_.event("critical " + std::string(sideName(hit)));
        if (onEnd) c_.timers.after(1000, std::move(onEnd));
    }
    void flyNumber(Side, std::int64_t, bool, const EffectBox&) override {}
    void forget() override {}
    void removeAll() override {}

private:
    RunnerContext& c_;
};

class StandInAnnouncer final : public Announcer {
public:
    explicit StandInAnnouncer(RunnerContext& c) : c_(c) {}
    std::unique_ptr<Announcement> play(std::string_view timeline, std::string_view sound,
                                       std::function<void()> onDone) override {
        c_.event("announce " + std::string(timeline) + "/" + std::string(sound));
        auto state = std::make_shared<AnnouncementState>();
        c_.timers.after(announcementLength(timeline), [state, onDone = std::move(onDone)] {
            // Done is set even for a stopped or removed announcement, but onDone runs when neither
            // happened.
            state->done = true;
            if (!state->stopped && !state->removed && onDone) onDone();
        });
        return std::make_unique<StandInAnnouncement>(state);
    }
    void playVoice(std::string_view sound, std::function<void()> onComplete) override {
        c_.event("voice " + std::string(sound));
        c_.timers.after(announcementLength(sound), std::move(onComplete));
    }
    void playSound(std::string_view sound) override { c_.event("sound " + std::string(sound)); }

private:
    RunnerContext& c_;
};

class StandInView final : public ExchangeView {
public:
    explicit StandInView(RunnerContext& c) : c_(c) {}
    void update(double) override {}
    void showSkillIcon(Side, const std::string&, std::optional<double>) override {}
    void setCharge(double, double) override {}
    void fadeOutSkillIcon() override {}
    void offFader() override {}
    void lockPowerMeter(double) override {}
    void removeSkillIcon() override {}
    void showCombo(int, Side) override {}
    void removeCombo() override {}
    void showSlot(const std::vector<Plate>& plates) override {
        c_.event("slot " + std::to_string(plates.size()));
    }
    void drawReel(const SlotReel&) override {}
    void removeSlot() override {}
    void makeMoveLabel(int plate) override { c_.event("moveLabel " + std::to_string(plate)); }
    void placeMoveLabel(double) override {}
    void removeMoveLabel() override {}
    void showLessonVeil(bool shown) override { c_.event(shown ? "veil on" : "veil off"); }

private:
    RunnerContext& c_;
};

// The rage gauge eases as the real one does, so the knock-out waits as long; the buttons apply the setting.
class StandInHud final : public Hud {
public:
    explicit StandInHud(RunnerContext& c) : c_(c), gauge_(c.model.Player_GetRageMeter()) {}
    std::map<std::string, bool> buttons{{"rage", false}, {"stamina", false}, {"skip", false}};

    void update(double dtMs) override { gauge_.Update(dtMs, c_.model.Player_GetRageMeter()); }
    bool isRageBarActive() const override { return gauge_.isActive(c_.model.Player_GetRageMeter()); }
    void showHud() override { c_.event("hud"); }
    void showHeader(bool shown) override { c_.event(shown ? "header on" : "header off"); }
    void enableRageButton() override { buttons["rage"] = !c_.setting.disableRageDrink; }
    void disableRageButton() override { buttons["rage"] = false; }
    void enableStaminaButton() override { buttons["stamina"] = !c_.setting.disableStaminaDrink; }
    void disableStaminaButton() override { buttons["stamina"] = false; }
    void enableSkipButton() override { buttons["skip"] = !c_.setting.noSkip; }
    void disableSkipButton() override { buttons["skip"] = false; }
    void putArrowOnStaminaButton() override {
        c_.event("arrow stamina");
        // Set directly, so the lesson's button works even when the setting disables stamina
        // drinks; the rage arrow goes through enableRageButton() and so obeys its setting.
        buttons["stamina"] = true;
        disableRageButton();
    }
    void putArrowOnRageButton() override {
        c_.event("arrow rage");
        disableStaminaButton();
        enableRageButton();
    }
    void updateBonus(const BattleResult& r) override {
        c_.event("bonus " + std::to_string(r.bonusDollar.value_or(0)) + " " +
                 std::to_string(r.bonusExp.value_or(0)));
    }
    void resetBonusDisplay() override {}

private:
    RunnerContext& c_;
    RageGauge gauge_;
};

// The script's steps fire once each; their message closes on the next frame.
class StandInTutorial final : public Tutorial {
public:
    explicit StandInTutorial(RunnerContext& c) : c_(c) {}
    bool is(std::string_view id, std::function<void()> continuation) override {
        const std::string step(id);
        // A step is marked as fired only if the script names it, and insert() fails the second
        // time. On false the continuation is dropped; on true it runs from the timers about a
        // frame later.
        if (!c_.script.tutorialSteps.contains(step) || !fired_.insert(step).second) return false;
        c_.event("tutorial " + step);
        c_.timers.after(kFrameMs, std::move(continuation));
        return true;
    }
    bool isPositive(std::string_view id) override {
        return c_.script.positiveSteps.contains(std::string(id));
    }
    void removeArrow() override {}
    void forceCloseDialogBox() override { c_.event("forceCloseDialogBox"); }

private:
    RunnerContext& c_;
    std::set<std::string> fired_;
};

class StandInMode final : public BattleMode {
public:
    explicit StandInMode(RunnerContext& c) : c_(c) {}
    nlohmann::json checkOutBattle(const BattleResult&) override {
        c_.call("checkOutBattle");
        return c_.script.recruitOffer;
    }
    nlohmann::json getRewards(const BattleResult&) override {
        c_.call("getRewards");
        return c_.script.rewards;
    }
    std::optional<std::string> getTips(const BattleResult&) override {
        c_.call("getTips");
        return c_.script.tip;
    }
    bool sendMessage(const BattleResult&) override {
        c_.call("sendMessage");
        return false;
    }
    std::string rematch(const BattleResult&) override {
        c_.call("rematch");
        return "ok";
    }
    void closeBattle(const BattleResult&, const std::optional<std::string>&) override {
        c_.call("closeBattle");
        c_.log.closed = true;
    }

private:
    RunnerContext& c_;
};

} // namespace

class FightRunner::Ports {
public:
    Ports(RunnerContext context)
        : c(std::move(context)), stage(c), effects(c), announcer(c), view(c), hud(c), tutorial(c), mode(c),
          post(
              mode, {c.script.continues, c.script.rematches},
              [this](std::function<void()> fn) { c.timers.after(kFrameMs, std::move(fn)); },
              [this](const std::string& step) {
                  if (step.starts_with("rewards "))
                      c.event(step);
                  else
                      c.call(step);
              }) {}
    BattlePorts ports() { return {stage, effects, announcer, view, hud, c.model, tutorial, mode, post}; }

    RunnerContext c;
    StandInStage stage;
    StandInEffects effects;
    StandInAnnouncer announcer;
    StandInView view;
    StandInHud hud;
    StandInTutorial tutorial;
    StandInMode mode;
    StandInPostBattle post;
};

// ---- the runner ----

FightRunner::FightRunner(FightSetup setup, const BattleTables& tables, const nlohmann::json& gameValues,
                         FightScript script, lib::Console console, BattleModel* model)
    : script_(std::move(script)), random_(script_.seed) {
    // Copied before setup is moved away, and before the ports, whose gauge reads the model while
    // they are built.
    model_.fighter = setup.player;
    ports_ =
        std::make_unique<Ports>(RunnerContext{log_, timers_, script_, model ? *model : model_, setting_});
    // The ports already hold a reference to setting_, so filling it now reaches them; it has to
    // happen before the controller takes setup.
    setting_ = setup.setting;
    controller_ = std::make_unique<BattleController>(std::move(setup), tables, gameValues, random_.gameplay,
                                                     ports_->ports(), std::move(console));
    // The post-battle part and the observer are in place before enter(), so they miss nothing that
    // the entry sets off.
    ports_->post.attach(*controller_);
    controller_->setBlowObserver([this](const BlowRecord& b) { log_.blows.push_back(b); });
    controller_->enter();
}

// Defined here, where Ports is complete, because unique_ptr needs the full type to delete it.
FightRunner::~FightRunner() = default;

std::map<std::string, bool> FightRunner::buttons() const {
    return ports_->hud.buttons;
}

ScriptedTouches FightScriptPlayer::next(const BattleController& c, double frameMs) {
    ScriptedTouches out;
    const auto state = c.state();
    // A frame time above 0 keeps the tap off the first frame, which runs at 0 ms.
    if (script_.tapOpening && state == BattleState::processOpening && frameMs > 0 && !tappedOpening_) {
        tappedOpening_ = true;
        out.opening = true;
    }
    // seen_ holds the state left by the previous call, so this catches the entry into a drawing
    // phase and counts the exchange once. The player's own attacks are counted apart, as the tap
    // plans cover those alone.
    if (state == BattleState::processDrawing && seen_ != BattleState::processDrawing) {
        ++exchange_;
        if (c.tap().attacker() == Side::Player) ++playerExchange_;
        if (script_.skipAtExchange == exchange_) {
            out.skip = true;
            return out;
        }
    }
    if (state == BattleState::processDrawing && c.tap().attacker() == Side::Player && c.tap().listening()) {
        const auto& tap = c.tap();
        const auto i = static_cast<std::size_t>(playerExchange_ - 1);
        // Counts start at 1, so the first attack takes taps[0]; attacks past the end of the script
        // get a default plan.
        const TapPlan plan = i < script_.taps.size() ? script_.taps[i] : TapPlan{};
        // An early tap needs no open window, so it lands on the first listening frame. The other
        // kinds wait for the window: a plan at 300 taps on the first frame with an open window and
        // 300 or more elapsed.
        out.tapLayer = plan.kind == TapPlan::Kind::Early ||
                       (tap.windowOpen() && plan.kind == TapPlan::Kind::At && tap.elapsed() >= plan.atMs) ||
                       (tap.windowOpen() && plan.kind == TapPlan::Kind::Critical && tap.criticalOpened);
    }
    if (state == BattleState::processSlotmachine) {
        if (seen_ != BattleState::processSlotmachine) {
            ++spin_;
            spinFrames_ = 0;
        }
        const auto i = static_cast<std::size_t>(spin_ - 1);
        // The counter is compared before it rises, so a touch of 0 falls on the frame the spin is
        // first seen and 30 comes 30 frames later. A spin beyond the list gets no touch.
        out.reel = i < script_.reelTouches.size() && script_.reelTouches[i] == spinFrames_++;
    }
    seen_ = state;
    return out;
}

void FightRunner::applyScript() {
    auto& c = *controller_;
    const ScriptedTouches t = player_.next(c, time_);
    if (t.opening) {
        c.touchCatcher(); // a tap is two touch events
        c.touchCatcher();
    }
    // A skip takes the frame alone; no tap or reel touch follows it.
    if (t.skip) return c.skip();
    if (t.tapLayer) c.touchTapLayer();
    if (t.reel) c.touchReel();
}

void FightRunner::frame(double timeMs) {
    // The first frame has no earlier time to measure from and advances by 0.
    const double dt = time_ < 0 ? 0 : timeMs - time_;
    time_ = timeMs;
    // Touches come first and so act on the state the last frame left; engine timers then fire
    // before the controller's frame, which can react to them in the same frame.
    applyScript();
    timers_.advance(dt);
    controller_->onFrame(timeMs);
    ++log_.frames;
}

const FightLog& FightRunner::run(int maxFrames) {
    runUntil([this] { return log_.closed; }, maxFrames);
    return log_;
}

bool FightRunner::runUntil(const std::function<bool()>& done, int maxFrames) {
    // Time is computed from the total frame count, not added up, so rounding does not build up and
    // a second call goes on where the last stopped: frame 60 falls at 1000 ms. The condition is
    // tested before each frame, so one that already holds runs none.
    for (int i = 0; i < maxFrames && !done(); ++i)
        frame(static_cast<double>(log_.frames) * kFrameMs);
    return done();
}

} // namespace battle
