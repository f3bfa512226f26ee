#pragma once

#include "pane/popups.h"
#include "platform/handle.h"

#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace lib {
class GameGlobal;
}

namespace pane {

// The level-up summary's rows: (label key, icon, value) of the raised maxima above 0, energy first.
struct SummaryRow {
    const char* label;
    const char* icon;
    std::int64_t value;
};
std::vector<SummaryRow> summaryRows(const nlohmann::json& deltas);

// The celebration of the model's level-ups, played when a screen reaches a calm point: per queued level-up a
// white flash with the jingle and the level-up animation, then the summary, from which the skill-point
// dialog opens. The music is silenced for the jingle without touching the player's volume.
class LevelUpEffectModule final : public LevelUpEffect {
public:
    // openSkillPoints opens the skill-point dialog; its argument runs when a commit leaves no point unspent.
    LevelUpEffectModule(lib::GameGlobal& gg,
                        std::function<void(std::function<void()> whenNoMorePoints)> openSkillPoints);
    ~LevelUpEffectModule() override;

    bool isLevelUp() const override { return !queue_.empty(); }
    // Nothing on the debug menu; a call during a run adds its onDone to that run's end; an empty queue
    // calls onDone at once.
    void onLevelUp(std::function<void()> onDone) override;

    bool playing() const { return playing_; }
    // The summary open now, for tests.
    std::shared_ptr<void> summaryBox() const;

    // The phases of a run, in ms from its start.
    static constexpr double kFadeStart = 750, kFadeMs = 2000, kPauseMs = 500, kAnimationMs = 1000, kGapMs = 1,
                            kFadeOutMs = 250;

private:
    struct Run;
    void play();
    void showSummary();
    void finishSummary();
    void finishAll();

    lib::GameGlobal& gg_;
    std::function<void(std::function<void()>)> openSkillPoints_;
    std::deque<nlohmann::json> queue_;
    std::vector<std::function<void()>> onDone_;
    bool playing_ = false;
    std::unique_ptr<Run> run_;
    platform::Subscription listener_;
};

} // namespace pane
