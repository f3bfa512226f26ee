#pragma once

// The middle of the training screen: one row per physical value with its bonus icon and value bar. A bar at
// its limit blinks while a limit break is open and opens the limit-break dialog when tapped; a bar below its
// limit leads to the catalogue of that value; while a training raises a value, its icon lights up once per
// cycle for a short window in which a tap adds a point.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "platform/display.h"
#include "platform/handle.h"
#include "platform/timers.h"
#include "profile/training.h"

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace training {

// One bonus cycle: its length, the window's delay from the cycle's start and its length, in ms.
struct BonusCycle {
    double cycleMs = 0;
    double delayMs = 0;
    double windowMs = 0;
};
// The cycle of the tuning's InteractiveTraining_Cycle and _Window (seconds) for a draw r from [0, 1): none
// without a cycle of at least a second; the window is kept within the cycle.
std::optional<BonusCycle> bonusCycleOf(const nlohmann::json& gameValues, double r);

// Whether the limit overlay shows: the value stands at its limit and the next step is open at the level.
bool limitBreakOpen(double current, double potential, const std::optional<game::LimitBreakStep>& next,
                    std::int64_t level);

// The overlay's opacity ms after the rows were made: cycles of 2000 ms around 0.3.
double blinkAlpha(double ms);

class PhysicalDataDetail : public std::enable_shared_from_this<PhysicalDataDetail> {
public:
    static constexpr double kBlinkMs = 2000;
    static constexpr double kPopUpMs = 1000;
    // A uniform draw from [0, 1); the app's random generator when none is given.
    using Random = std::function<double()>;

    struct Row {
        std::string name;
        std::shared_ptr<platform::Group> icon;  // the icon and its flash
        std::shared_ptr<platform::Image> flash; // shown while a window is open
        std::shared_ptr<platform::Group> area;  // the bar and its texts, which take the taps
        std::shared_ptr<profile::ValueBar> bar;
        std::shared_ptr<platform::Text> value;
        std::shared_ptr<platform::Rect> overlay;
        std::shared_ptr<platform::Text> popUp;
        lib::TutorialSteps::Arrow arrow;
        double current = 0, potential = 0;
        bool drawn = false, enabled = false, pressed = false, cycling = false;
        platform::TimerHandle cycle, windowOpens, windowCloses, popUpEnds;
    };

    // The rows' bars do not react to taps until enable names them.
    static std::shared_ptr<PhysicalDataDetail> New(lib::GameGlobal& gg, game::Game& game, double height,
                                                   Random random = {});
    PhysicalDataDetail(lib::GameGlobal& gg, game::Game& game, Random random);

    std::shared_ptr<platform::Group> group;
    std::map<std::string, Row, std::less<>> stats;

    // Names without a row are ignored.
    void enable(const std::vector<std::string>& names);
    void disable(const std::vector<std::string>& names);
    void putArrow(const std::vector<std::string>& names);
    void removeArrow(const std::vector<std::string>& names);
    // While the first limit break is taught, a tap on the value's bar offers its limit break even below the
    // limit: the lesson has paid for it, and the catalogue's training may cost more than the player holds.
    void offerLimitBreak(const std::string& name, bool on);
    void update(const game::TrainingData& data);
    // Stops every cycle, window, pop-up and the blinking, then removes the panel.
    void _removeSelf();

private:
    void build(double height);
    void updateIcon(Row& row, std::int64_t rate);
    void startCycle(Row& row);
    void stopCycle(Row& row);
    void updateBar(Row& row, const nlohmann::json& values);
    bool onBarTouch(Row& row, const platform::TouchEvent& e);
    bool onIconTouch(Row& row, const platform::TouchEvent& e);
    void released(Row& row);

    lib::GameGlobal& gg_;
    game::Game& game_;
    Random random_;
    double bornMs_ = 0;
    platform::Subscription blink_;
    std::set<std::string, std::less<>> limitBreakOffered_;
};

} // namespace training
