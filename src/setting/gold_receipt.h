#pragma once

// The gold history table: the columns DATE, IN, OUT and NOTE across the screen, a fixed header and a body
// of one stripe per entry that scrolls as one block.

#include "lib/gameglobal.h"
#include "lib/tableView.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace setting::gold_receipt {

// What one entry shows: IN the gains of both golds, OUT the spending of both as a positive number; an
// empty cell for nothing.
struct Cells {
    std::string date;
    std::string in;
    std::string out;
    std::string note;
};
Cells cellsOf(lib::GameGlobal& gg, const nlohmann::json& entry);

struct Table {
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<lib::ListView> body;
};

// The table of the entries ({"time", "name", "amount_free", "amount_real"}), its header's top at y = top.
Table New(lib::GameGlobal& gg, double top, const nlohmann::json& entries);

} // namespace setting::gold_receipt
