#pragma once

// The stats box: the four physical values as value bars with icons, names and numbers on one common
// stepped scale. The home screen shows it in a collapsible window whose tab reads "STATS"; the opponent card
// shows it bare.

#include "lib/gameglobal.h"
#include "profile/collapsibleview.h"
#include "profile/training.h"

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace profile {

// The scale of the box for the largest limit: the first of 200, 400, 800, 1500, 2500 and 5000 that holds
// it, or the limit itself above 5000.
double statsScale(double largestLimit);

class StatsBox : public std::enable_shared_from_this<StatsBox> {
public:
    static constexpr const char* kFrame = "data/ui/UI_template/stats_box.png";
    static constexpr double kBarWidth = 195, kBarHeight = 25;

    // The gym view (Player_GetGymList) gives each value's colour maximum, its "max" entry.
    static std::shared_ptr<StatsBox> New(lib::GameGlobal& gg, nlohmann::json gymView);

    struct Number {
        std::shared_ptr<platform::Text> text;
        double shown = -1;
    };
    std::shared_ptr<platform::Group> group;
    std::map<std::string, std::shared_ptr<ValueBar>> bars;
    std::map<std::string, Number> textNumber;
    nlohmann::json gym;

    // The bars and numbers of a values record (Player_GetCurrentTrainingData's shape).
    void Update(const nlohmann::json& values);
};

using StatsWindow = CollapsibleView<StatsBox>;
// The box in its window; a short tap on the open box calls onPressed.
StatsWindow newStatsWindow(lib::GameGlobal& gg, nlohmann::json gymView, std::function<void()> onPressed);

} // namespace profile
