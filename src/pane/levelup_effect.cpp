/*
 * Collects level-up events as they arrive and plays them one at a time once a screen calls
 * onLevelUp(). play() creates a Run for the front event and schedules its phases on timers; the
 * last phase calls showSummary(), which takes that event off the queue. Closing the summary leads
 * to finishSummary(), which starts the next run or, with the queue empty, goes through the
 * tutorial to finishAll(), where the waiting callbacks run. playing_ stays true across that whole
 * chain, so a call in between only adds its callback.
 */
#include "pane/levelup_effect.h"

#include "animation/anime.h"
#include "game/jsonfields.h"
#include "lib/formattext.h"
#include "lib/gameglobal.h"
#include "lib/markuptext.h"
#include "lib/ui.h"

#include <algorithm>
#include <array>

namespace pane {

namespace jf = game::jsonfields;

// A field that gives no integer, or one of 0 or less, adds no row: dStamina 5 with dBattlePoint 0
// yields the energy row alone. The order of kRows is the order on screen.
std::vector<SummaryRow> summaryRows(const nlohmann::json& deltas) {
    static constexpr std::array<std::array<const char*, 3>, 2> kRows{{
        {"dStamina", "Max Energy", "data/ui/energy.png"},
        {"dBattlePoint", "Max Battle Point", "data/ui/battlepoint.png"},
    }};
    std::vector<SummaryRow> rows;
    for (const auto& [field, label, icon] : kRows)
        if (auto v = jf::integer(deltas, field); v && *v > 0) rows.push_back({label, icon, *v});
    return rows;
}

// State of a single pass, replaced as a whole for each level-up so that nothing carries over. veil
// and anim are null outside the phases that use them, hence the checks before each removal.
struct LevelUpEffectModule::Run {
    std::shared_ptr<platform::Rect> veil;
    std::shared_ptr<animation::SpriteAnimation> anim;
    std::vector<platform::TimerHandle> timers;
    platform::TweenHandle fade;
    lib::BoxLink summary;
    // Set by the first finishSummary() of the run. Both the OK button and the skill-point callback
    // close the summary, and a second arrival must not advance the queue again.
    bool continued = false;
};

// The listener only stores a copy of the event; nothing plays until onLevelUp(). listener_ is the
// last member, so it is destroyed before the queue its callback writes to.
LevelUpEffectModule::LevelUpEffectModule(lib::GameGlobal& gg,
                                         std::function<void(std::function<void()>)> openSkillPoints)
    : gg_(gg), openSkillPoints_(std::move(openSkillPoints)),
      listener_(gg.engine.events().subscribe("game_level_up",
                                             [this](const nlohmann::json& e) { queue_.push_back(e); })) {}

// A run can be cut short here, so the animation and veil still on screen are taken down by hand
// and the music is given back even if the jingle has not completed.
LevelUpEffectModule::~LevelUpEffectModule() {
    if (run_ && run_->anim) gg_.AnimationSystem.Remove(*run_->anim);
    if (run_ && run_->veil) run_->veil->removeSelf();
    gg_.audio.DuckBGM(false);
}

std::shared_ptr<void> LevelUpEffectModule::summaryBox() const {
    return run_ ? std::static_pointer_cast<void>(run_->summary.get()) : nullptr;
}

void LevelUpEffectModule::onLevelUp(std::function<void()> onDone) {
    // This return comes before onDone is stored, so on the debug menu the callback is neither kept
    // nor called, and the queue stays as it is.
    if (gg_.engine.scenes().currentSceneName() == "setting.scene_debugmenu") return;
    if (onDone) onDone_.push_back(std::move(onDone));
    if (playing_) return;
    if (queue_.empty()) {
        finishAll();
        return;
    }
    playing_ = true;
    play();
}

void LevelUpEffectModule::play() {
    run_ = std::make_unique<Run>();
    auto& engine = gg_.engine;
    // Without settings the sound counts as off and the music is not lowered.
    const bool soundOn = gg_.GameSettings && gg_.GameSettings->Get("sound") == 1;
    // Lowered only for the jingle, and given back when it ends or cannot play.
    if (soundOn) gg_.audio.DuckBGM(true);
    engine.events().dispatch("level_up_effect", {{"phase", "began"}});
    auto channel = gg_.audio.Play(
        "levelup", platform::PlayOptions{
                       .onComplete = [this](const platform::AudioCompletion&) { gg_.audio.DuckBGM(false); }});
    // With no channel, no completion will arrive to give the music back.
    if (!channel) gg_.audio.DuckBGM(false);

    auto& d = engine.display();
    run_->veil = d.newRect(&d.stage(), d.screenOriginX(), d.screenOriginY(), d.actualContentWidth(),
                           d.actualContentHeight());
    // Added white at full strength whitens the picture completely; lowering alpha then lets the
    // scene show through again.
    run_->veil->setFillColor({255, 255, 255, 255});
    run_->veil->setBlendMode(platform::BlendMode::Add);
    // Reports touches as handled, so that the screen beneath does not react during the effect.
    run_->veil->addTouchListener([](const platform::TouchEvent&) { return true; });

    // Every phase keeps its time whether or not the sound or the animation could play.
    auto at = [this, &engine](double ms, std::function<void()> fn) {
        run_->timers.push_back(engine.timers().performWithDelay(ms, std::move(fn)));
    };
    at(kFadeStart,
       [this] { run_->fade = gg_.engine.tweens().to(run_->veil, {.alpha = 0.1}, {.time = kFadeMs}); });
    // With the header's values the fade runs from 750 to 2750 ms, the animation starts at 3250,
    // the fade-out at 4251, and the summary opens at 4501.
    const double animationStart = kFadeStart + kFadeMs + kPauseMs;
    at(animationStart, [this] {
        // If registration fails, anim stays null and the later phases go on without it.
        if (auto r = gg_.AnimationSystem.Register("levelup")) {
            run_->anim = r.value;
            gg_.AnimationSystem.Pause(*run_->anim, false);
            gg_.AnimationSystem.Show(*run_->anim, true);
        }
    });
    const double fadeOut = animationStart + kAnimationMs + kGapMs;
    at(fadeOut,
       [this] { run_->fade = gg_.engine.tweens().to(run_->veil, {.alpha = 0}, {.time = kFadeOutMs}); });
    at(fadeOut + kFadeOutMs, [this] {
        if (run_->anim) {
            gg_.AnimationSystem.Pause(*run_->anim, true);
            gg_.AnimationSystem.Remove(*run_->anim);
            run_->anim.reset();
        }
        // The summary opens before the veil goes, so there is no moment in which the screen
        // beneath is uncovered.
        showSummary();
        run_->veil->removeSelf();
        run_->veil.reset();
        gg_.engine.events().dispatch("level_up_effect", {{"phase", "ended"}});
    });
}

void LevelUpEffectModule::showSummary() {
    // Copied out because the pop destroys the queued element while the deltas are still being
    // read.
    const nlohmann::json event = queue_.empty() ? nlohmann::json::object() : queue_.front();
    if (!queue_.empty()) queue_.pop_front();
    const auto& deltas = jf::member(event, "deltas");
    const auto level = jf::integer(event, "level").value_or(0);
    auto& d = gg_.engine.display();
    const double w = d.contentWidth();
    auto localize = [this](const char* key) { return gg_.Localizer.localize(key); };
    auto content = d.newGroup();
    // The body's full width, so that the centred title and button sit in the middle of the box.
    d.newRect(content.get(), -0.4 * w, 0, 0.8 * w, 1)->setFillColor({0, 0, 0, 0});
    auto title = d.newText(content.get(), {.text = localize("level_up"), .fontSize = 60});
    const auto tb = title->contentBounds();
    title->setPosition(0, tb.height() / 2);
    d.newRect(content.get(), -tb.width() / 2, tb.height(), tb.width(), 5)->setFillColor({255, 255, 255, 255});
    // y is the running top of the next item: below the title come the 5-high rule and a gap of 40.
    double y = tb.height() + 5 + 40;
    const double left = -0.4 * w;
    // Places a line by its measured bounds, whatever its own origin, and moves y down by its
    // height. If no markup text can be made, y stays put.
    auto line = [&](const std::string& text) {
        if (auto m = lib::MarkupText::New(gg_, text, {.width = 0.8 * w, .fontSize = 30})) {
            content->insert(m->group);
            const auto b = m->group->contentBounds();
            m->group->setPosition(left - b.xMin, y - b.yMin);
            y += b.height();
        }
    };
    const auto dLevel = jf::integer(deltas, "dLevel").value_or(1);
    // The event's level is the one before the rise: level 4 with dLevel 1 reads as 4 to 5. A
    // missing dLevel counts as 1.
    line(localize("Level") + " " +
         lib::format(localize("A to B"), {std::to_string(level), std::to_string(level + dLevel)}));
    y += 40;
    line(localize("restored"));
    y += 40;
    for (const auto& row : summaryRows(deltas)) {
        auto group = d.newGroup(content.get());
        auto label = d.newText(group.get(), {.text = localize(row.label), .fontSize = 30});
        double x = label->contentBounds().width();
        label->setPosition(x / 2, 20);
        if (auto icon = d.newImage(group.get(), row.icon)) {
            // Brings the icon to 40 high, the height of a row; an 80-high image gets 0.5. The
            // lower bound of 1 avoids a division by zero.
            const double s = 40.0 / std::max(1, icon->naturalSize().height);
            icon->setScale(s, s);
            icon->setPosition(x + icon->naturalSize().width * s / 2, 20);
            x += icon->naturalSize().width * s;
        }
        auto value = d.newText(group.get(), {.text = " +" + std::to_string(row.value), .fontSize = 30});
        value->setPosition(x + value->contentBounds().width() / 2, 20);
        group->setPosition(left, y);
        y += 40;
    }
    if (deltas.contains("dBonusPoint")) {
        // Adds a gap of 40 only when summary rows stand above; without them the gap after the
        // restored line is enough.
        y += 40 - (summaryRows(deltas).empty() ? 40 : 0);
        auto sp =
            d.newText(content.get(), {.text = localize("Skill Point") + "+" +
                                              std::to_string(jf::integer(deltas, "dBonusPoint").value_or(0)),
                                      .fontSize = 30});
        sp->setPosition(left + sp->contentBounds().width() / 2, y + sp->contentBounds().height() / 2);
        y += sp->contentBounds().height();
    }
    y += 20;
    auto allocate = lib::newGameButton(gg_, localize("Allocate SP"), [this](lib::GameButton&) {
        gg_.toolkit.sounds().Play("decide");
        // The summary stays open under the skill-point dialog and closes only when that dialog
        // calls back.
        if (openSkillPoints_) openSkillPoints_([this] { run_->summary.close([this] { finishSummary(); }); });
    });
    content->insert(allocate->group);
    allocate->group->setPosition(0, y + allocate->buttonHeight() / 2);
    lib::ModalDialogBoxOptions o;
    o.bDisableCancelButton = true;
    o.buttomButtons.push_back({.icon = "data/ui/ok.png", .onSelected = [this](lib::GameButton&) {
                                   gg_.toolkit.sounds().Play("decide");
                                   run_->summary.close([this] { finishSummary(); });
                               }});
    run_->summary.set(lib::newModalDialogBox(gg_, content, std::move(o)));
}

void LevelUpEffectModule::finishSummary() {
    if (!run_ || run_->continued) return;
    run_->continued = true;
    // playing_ stays true here, and play() replaces the finished Run with a new one.
    if (!queue_.empty()) {
        play();
        return;
    }
    run_.reset();
    auto done = [this] { finishAll(); };
    // When the tutorial answers true, it has taken over and done is left for it to call; otherwise
    // done runs at once.
    if (!gg_.Tutorial || !gg_.Tutorial->is("1stLevelUp", done)) done();
}

void LevelUpEffectModule::finishAll() {
    // The flag and the list are reset before any callback runs, so a callback may call onLevelUp()
    // again and start a new run without disturbing this loop.
    playing_ = false;
    auto callbacks = std::move(onDone_);
    onDone_.clear();
    for (auto& fn : callbacks)
        if (fn) fn();
}

} // namespace pane
