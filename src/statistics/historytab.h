#pragma once

// The History tab of the Statistics screen: a fixed list of the player's battle, apprentice, quest, trophy
// and training figures. Its figures are read when the tab is shown; the training time every second after.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/tableView.h"
#include "platform/timers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace statistics {

// Hours are not wrapped into days: 90,000 seconds are 25:00:00.
std::string formatTrainingTime(std::int64_t seconds);

struct WinLoss {
    std::int64_t win = 0;
    std::int64_t lose = 0;
};
// The counts of one battle type in the record's winlose table; 0 for what is missing.
WinLoss winLossOf(const nlohmann::json& winlose, const char* type);

class HistoryTab {
public:
    enum class Kind { Label, WinLoss, Value, TimedValue };
    struct Row {
        Kind kind;
        const char* name;
    };
    static constexpr std::array<Row, 12> kRows = {{{Kind::Label, "Battle"},
                                                   {Kind::WinLoss, "StreetFight"},
                                                   {Kind::WinLoss, "Championship"},
                                                   {Kind::WinLoss, "Total"},
                                                   {Kind::Value, "Apprentice"},
                                                   {Kind::Label, "Quest"},
                                                   {Kind::Value, "Quest Completion"},
                                                   {Kind::Value, "CompletedQuests"},
                                                   {Kind::Label, "Challenge"},
                                                   {Kind::Value, "Torphies"},
                                                   {Kind::Label, "Training"},
                                                   {Kind::TimedValue, "TotalTrainingTime"}}};

    // The list's top at top.
    static std::shared_ptr<HistoryTab> New(lib::GameGlobal& gg, game::Game& game, double top);
    HistoryTab(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}
    ~HistoryTab() { hTimer.cancel(); }

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<lib::ListView> tableView;
    platform::TimerHandle hTimer;
    // The value text of each row (none for labels), by row from 0.
    std::array<std::shared_ptr<platform::Text>, 12> values;

    void activate();
    void deactivate() { hTimer.cancel(); }
    // Every figure but the training time.
    void refresh();
    // The training time.
    void update();

private:
    std::shared_ptr<platform::Group> makeRow(std::size_t index);
    void setValue(std::size_t index, const std::string& text);

    lib::GameGlobal& gg_;
    game::Game& game_;
    nlohmann::json trophies_;
};

} // namespace statistics
