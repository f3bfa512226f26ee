#pragma once

// One row of the business screen: the business's picture and name and, by its state, what it needs
// (locked), its Start button (unlocked), or its income, efficiency bar, units and the Invest and Kick
// buttons (running). The screen calls update() on every frame.

#include "game/business.h"
#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace business {

enum class RowState { Locked, Unlocked, Running };
RowState RowStateOf(const game::BusinessInfo& info);

// The green bar over a grey one that shows value / maximum.
class EfficiencyBar {
public:
    static constexpr double kMaximum = 100;
    static constexpr double kGlideMs = 200;

    EfficiencyBar(lib::GameGlobal& gg, platform::Group& parent, double width, double height);
    // At once when immediate, else a linear glide from where the bar stands; 0 or less hides the bar.
    void Set(double value, bool immediate);
    double ratio() const { return ratio_; }

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Rect> green;

private:
    lib::GameGlobal& gg_;
    double ratio_ = 1;
    platform::TweenHandle glide_;
    double glideEnd_ = 1;
};

class TableViewItem {
public:
    using InvestHandler = std::function<void(const nlohmann::json& entry)>;

    static std::shared_ptr<TableViewItem> New(lib::GameGlobal& gg, game::Game& game,
                                              const nlohmann::json& entry, InvestHandler onInvest);
    TableViewItem(lib::GameGlobal& gg, game::Game& game, nlohmann::json entry, InvestHandler onInvest);

    void update();

    std::shared_ptr<platform::Group> group;
    std::optional<RowState> state;
    // The running state's parts, while it is shown.
    std::shared_ptr<EfficiencyBar> bar;
    std::shared_ptr<lib::GameButton> start, invest, kick;

private:
    void build();
    void buildState(RowState s, const game::BusinessInfo& info);
    void placeState(RowState s);
    void updateRunning(const game::BusinessInfo& info);
    void runKick();
    void rewardPopUp(std::int64_t dollars);
    std::string id() const;

    lib::GameGlobal& gg_;
    game::Game& game_;
    nlohmann::json entry_;
    InvestHandler onInvest_;
    std::shared_ptr<platform::Image> picture_; // none when the content lacks the picture
    std::shared_ptr<platform::Text> name_;
    std::shared_ptr<platform::Group> stateContent_, incomeBox_, ownCount_;
    std::optional<std::int64_t> shownIncome_, shownOwn_;
    std::optional<double> shownEfficiency_;
    bool named_ = false;
    lib::Lifetime lifetime_;
};

} // namespace business
