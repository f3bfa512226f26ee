#pragma once

#include "lib/ui.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace game {
class Game;
}
namespace profile::graphfightingskills {
class ApprenticeGraph;
}

namespace battle::recruitsuccess {

// "Success": a new apprentice. Under a white veil the recruit's picture shrinks away, the skill graph adds
// its points and the fighting power counts up; a touch or the forward button skips to the end, after which
// the button reads OK and raises "closeOpponentView", closes the dialog and runs the closed callback.
class RecruitSuccess : public std::enable_shared_from_this<RecruitSuccess> {
public:
    enum class Phase { Waiting, Shrinking, Graph, CountUp, Done };
    static constexpr double kVeilHoldMs = 750, kVeilFadeMs = 2000, kWaitMs = 1000, kShrinkMs = 1000;
    static constexpr double kCountMs = 450, kHoldMs = 100, kBackMs = 50;

    RecruitSuccess(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}

    std::shared_ptr<lib::ModalDialogBox> box;
    std::shared_ptr<platform::Rect> veil;
    std::shared_ptr<platform::Group> picture;
    std::shared_ptr<profile::graphfightingskills::ApprenticeGraph> graph;
    std::shared_ptr<platform::Text> counter;
    Phase phase = Phase::Waiting;
    std::int64_t startFpi = 0, endFpi = 0;

    // A touch on the panel or the forward button before the end.
    void skip();
    void pressButton();

private:
    friend std::shared_ptr<RecruitSuccess> open(lib::GameGlobal&, game::Game&, const nlohmann::json&,
                                                const nlohmann::json&, std::function<void()>);
    void build(const nlohmann::json& fighter, const nlohmann::json& info);
    void countUp();
    void showCount(double value, double scale, double redness);
    void done();

    lib::GameGlobal& gg_;
    game::Game& game_;
    std::function<void()> onClosed_;
    platform::TimerHandle timer_;
    platform::TweenHandle tween_, veilTween_;
    platform::Subscription counting_;
};

std::shared_ptr<RecruitSuccess> open(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& fighter,
                                     const nlohmann::json& info, std::function<void()> onClosed = {});

} // namespace battle::recruitsuccess
