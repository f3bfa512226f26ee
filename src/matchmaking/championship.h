#pragma once

// The championship information dialog: the name, the length, a live countdown to the start or the end and
// every prize, by final rank and by points; buttons (JOIN) only while the championship runs. Also the
// pieces its prize lines share with the final result.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace matchmaking::championship {

// The prize keys shown as amounts, with the icon of UiInfo and the name key of each.
struct PrizeAmount {
    std::string_view key;
    std::string_view icon;
    std::string_view name;
};
inline constexpr std::array<PrizeAmount, 6> kPrizeAmounts{{{"staminaDrink", "HPDrink", "Stamina Drink"},
                                                           {"rageDrink", "RageDrink", "Rage Drink"},
                                                           {"energyDrink", "StaminaDrink", "Energy Drink"},
                                                           {"spiritDrink", "SpiritDrink", "Spirit Drink"},
                                                           {"gold", "Gold", "Gold"},
                                                           {"dollar", "Money", "Dollar"}}};
const PrizeAmount* prizeAmount(std::string_view key);

// Days unbounded: "%d:%02d:%02d:%02d".
std::string formatDHMS(std::int64_t seconds);
// A text (another player's name) fit to enter markup: "<" and ">", which no name may hold, dropped.
std::string markupSafe(std::string_view text);
// The buttons work exactly while it runs: 0 < secLeft <= 60 x duration.
bool isRunning(std::int64_t secLeft, std::int64_t durationMin);
// "Starts in" and the time to the start before it, else "Remaining" and the time to the end.
std::string countdownLine(lib::Localizer& loc, std::int64_t secLeft, std::int64_t durationMin);
// Rank prizes by rank_min ascending, point prizes by point descending.
nlohmann::json sortedPrizes(const nlohmann::json& championship, bool byRank);
// "RANK 1:", "RANK 2-3:" or "500+:".
std::string prizeHead(lib::Localizer& loc, const nlohmann::json& prize, bool byRank);

// A scrolling list of fixed height that fades out at its edges, holding the items, each on a black
// backing as wide as the widest; items of no height are left out.
std::shared_ptr<platform::Group> itemWindow(lib::GameGlobal& gg,
                                            const std::vector<std::shared_ptr<platform::Group>>& items,
                                            double width, double height);
// The fighter's icon on the red box, its name and its five lent skill values in red, centred on x = 0.
std::shared_ptr<platform::Group> apprenticeView(lib::GameGlobal& gg, game::Game& game,
                                                const nlohmann::json& apprentice);
// An amount line: the icon, the name key and the amount ("+15,000" in the dialog, "1,010" right-aligned in
// the final result), width wide from x = 0.
std::shared_ptr<platform::Group> amountLine(lib::GameGlobal& gg, const PrizeAmount& row, double amount,
                                            double width, bool rightAligned);
// A glove: its picture by rarity at the left and its name for the player's character beside it.
std::shared_ptr<platform::Group> gloveLine(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& glove,
                                           double width);
// A rule across the width.
std::shared_ptr<platform::Group> rule(lib::GameGlobal& gg, double width);

struct InfoButton {
    std::string name; // the label's key
    lib::GameButtonOptions params;
    std::function<void(lib::ModalDialogBox& dialog)> onPressed;
};

class InfoDialog : public std::enable_shared_from_this<InfoDialog> {
public:
    static constexpr double kTickMs = 1000;
    InfoDialog(lib::GameGlobal& gg, std::int64_t secLeft, std::int64_t durationMin)
        : secLeft(secLeft), durationMin(durationMin), gg_(gg) {}

    std::weak_ptr<lib::ModalDialogBox> box;
    std::vector<std::shared_ptr<lib::GameButton>> buttons;
    std::shared_ptr<platform::Text> countdown;
    std::int64_t secLeft;
    const std::int64_t durationMin;

    void tick();
    void closing();

private:
    friend std::shared_ptr<InfoDialog> showInfo(lib::GameGlobal&, game::Game&, const nlohmann::json&,
                                                std::vector<InfoButton>);
    void enableButtons(bool on);
    lib::GameGlobal& gg_;
    platform::TimerHandle timer_;
};

// Opens the dialog of the championship record with those buttons (none: no button row).
std::shared_ptr<InfoDialog> showInfo(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& info,
                                     std::vector<InfoButton> buttons = {});

} // namespace matchmaking::championship
