#pragma once

// One row of the Statistics screen's Skills tab: a learned move shows its skill plate; any other a grey card
// with a question mark, the move's name and what unlocks it over its progress bar.

#include "achievements/screenparts.h"
#include "game/game.h"
#include "lib/gameglobal.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace achievements {

// What a card's progress says: "Achieved", "Requires" and the picture of a rank, or the move's own
// "to unlock" text with the player's value and the value required.
struct MoveProgressText {
    enum class Kind { Achieved, Rank, Text, None } kind = Kind::None;
    std::int64_t rank = 0; // Rank: the rank's index, from 1
    std::string text;      // Text: the formatted text
};
// The last clause decides; toUnlock is the localised pattern with {1} the value now and {2} the target.
MoveProgressText moveProgressText(const std::vector<std::vector<game::ClauseProgress>>& groups,
                                  const Progress& progress, const std::string& toUnlock);

class MoveTableViewItem {
public:
    static constexpr platform::Color kCardTint{200, 200, 200, 255};
    static constexpr double kTextLeft = 156;

    // rankFiles: the rank-title pictures by index (data/ranking/ranktitleClient). Refreshed once.
    static std::shared_ptr<MoveTableViewItem> New(lib::GameGlobal& gg, game::Game& game,
                                                  const nlohmann::json& moveRow,
                                                  const nlohmann::json& rankFiles);
    MoveTableViewItem(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& rankFiles)
        : gg_(gg), game_(game), rankFiles_(rankFiles) {}

    std::shared_ptr<platform::Group> group;
    std::string id;
    std::optional<bool> received;
    std::optional<double> percent;
    // The skill plate once the move is learned, else the card.
    std::shared_ptr<platform::Group> plate;
    std::shared_ptr<platform::Group> progress;

    // True only on the refresh that put the plate in the card's place.
    bool Update();

private:
    void makeCard();
    void makeProgress(const Progress& p, const std::vector<std::vector<game::ClauseProgress>>& groups);

    lib::GameGlobal& gg_;
    game::Game& game_;
    const nlohmann::json& rankFiles_;
    nlohmann::json row_;
    std::shared_ptr<platform::Group> name_;
};

} // namespace achievements
