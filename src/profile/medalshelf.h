#pragma once

// The medal shelf: one shelf per trophy group, every received trophy standing in its fixed place, the most
// valuable last and large. A tap on a trophy shows what it is for. It only reads the player's record.

#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace profile::medalshelf {

inline constexpr const char* kTrophyTable = "data/achievements/trophyClient.json";
inline constexpr double kShelfWidth = 600;
inline constexpr double kSmall = 80;
inline constexpr double kLarge = 160;

struct Shelf {
    std::string name;
    std::vector<nlohmann::json> rows; // by value, lowest first
};
// The display rows by their "shelf", in the order the names first occur.
std::vector<Shelf> shelves(const nlohmann::json& displayRows);
// The x of slot i (from 1) of a shelf of n, from the shelf's centre line.
double slotX(int n, int i);
// Whether the record's trophy set holds the trophy as received.
bool isReceived(const nlohmann::json& player, const std::string& id);

// One shelf's row: its panel, board, received trophies and label.
struct ShelfRow {
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Text> label;
    std::vector<std::shared_ptr<platform::Image>> trophies; // the drawn ones
    std::vector<nlohmann::json> drawnRows;
};
ShelfRow newShelfRow(lib::GameGlobal& gg, const Shelf& shelf, const nlohmann::json& player);

// The detail of one trophy: its picture, name and description.
std::shared_ptr<lib::ModalDialogBox> openDetail(lib::GameGlobal& gg, const nlohmann::json& displayRow);

// Opens the shelf dialog for the player record; the box is returned for tests.
std::shared_ptr<lib::ModalDialogBox> New(lib::GameGlobal& gg, const nlohmann::json& player);

} // namespace profile::medalshelf
