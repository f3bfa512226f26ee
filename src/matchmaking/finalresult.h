#pragma once

// The final result of a finished championship: its name, the player's final rank and score and every prize
// earned; OK pays the prizes, shows a pending promotion, recruits a prize apprentice (asking for a free slot
// when all are taken) and goes on with the next finished championship.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "matchmaking/checkin.h"
#include "profile/rewarddialogbox.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace matchmaking::finalresult {

inline constexpr double kWidth = 448; // 70 % of the content width

// What the prize bundles hold, gathered: the rank items and gloves in bundle order, every number summed.
struct Gathered {
    std::vector<std::string> rankItems;
    std::vector<nlohmann::json> gloves;
    std::map<std::string, double> sums;
};
Gathered gather(const nlohmann::json& prizes);

// What a prize apprentice leads to, by the model's word on it and the free slots.
enum class Recruit { Skip, Success, AskForSpace };
Recruit recruitOf(const std::string& isNewApprentice, bool slotsFull);

using NextChampionship = std::function<std::optional<game::ChampionshipPrizePackage>()>;

struct Env {
    lib::GameGlobal& gg;
    game::Game& game;
    std::shared_ptr<RecruitDialogs> dialogs;
    NextChampionship next; // the model's queue
};

// Shows the package; onDone (optional) runs once, after the chains of it and of every package that follows.
// Gives the box at once.
std::shared_ptr<profile::RewardBox> open(Env env, game::ChampionshipPrizePackage package,
                                         std::function<void()> onDone);

} // namespace matchmaking::finalresult
