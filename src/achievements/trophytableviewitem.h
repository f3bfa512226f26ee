#pragma once

// One row of the Challenges screen: a trophy's picture, name, description, progress, reward line and, while
// it can be collected, the Accept button, in a frame whose tint tells its state. Rows refresh themselves from
// the facade and rebuild a part only when what it shows changed.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace achievements {

class TrophyTableViewItem {
public:
    static constexpr platform::Color kLocked{200, 200, 200, 255};
    static constexpr platform::Color kReceived{16, 255, 100, 255};
    static constexpr platform::Color kReceivable{16, 100, 255, 255};
    static constexpr double kRewardLineWidth = 250;
    static constexpr double kTextSize = 30;

    using AcceptAction = std::function<void(TrophyTableViewItem& row)>;

    // A display row of the trophy table ({"id", "name", "description", "icon", "hidden", "filter"}),
    // refreshed once.
    // moves: the move display table, which names the moves a reward teaches.
    static std::shared_ptr<TrophyTableViewItem> New(lib::GameGlobal& gg, game::Game& game,
                                                    const nlohmann::json& displayRow,
                                                    const nlohmann::json& moves, AcceptAction onAccept);

    std::shared_ptr<platform::Group> group;
    std::string id;
    std::string filter;
    bool hidden = false;
    // As at the last refresh; none before the first.
    std::optional<bool> receivable;
    std::optional<bool> received;
    std::optional<double> percent;
    std::shared_ptr<lib::GameButton> button;
    // Set while an accept runs, so that a second press asks nothing.
    bool accepting = false;

    // From the information given, else from the facade.
    void Update(const std::optional<nlohmann::json>& info = std::nullopt);
    void putArrowOnButton();

    // The parts, for the screen's tests.
    std::shared_ptr<platform::Group> frame;
    std::shared_ptr<platform::Image> icon;
    std::shared_ptr<platform::Text> name;
    std::shared_ptr<platform::Group> description;
    std::string descriptionText;
    std::shared_ptr<platform::Group> progress;
    std::shared_ptr<platform::Group> rewardLine;

    TrophyTableViewItem(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& moves)
        : gg_(gg), game_(game), moves_(moves) {}

private:
    void makeRewardLine(const nlohmann::json& reward);
    void layout();
    double textWidth() const;

    lib::GameGlobal& gg_;
    game::Game& game_;
    const nlohmann::json& moves_;
    nlohmann::json row_;
    AcceptAction onAccept_;
    std::shared_ptr<platform::Group> content_;
};

// One entry of a reward line: the icon and the text of a reward key, or none for a key the line leaves out.
struct RewardEntry {
    std::string icon;
    std::string text;
};
std::optional<RewardEntry> rewardEntry(lib::GameGlobal& gg, const nlohmann::json& moves,
                                       const std::string& key, const nlohmann::json& value);

} // namespace achievements
