/*
 * Decides from the current time whether the time-sale group gets a row, and builds it like a
 * group's row with its own corner mark.
 */
#include "customize/accessory/saletableviewitem.h"

#include "customize/accessory/categorytableviewitem.h"
#include "game/jsonfields.h"

#include <algorithm>

namespace customize::accessory {

namespace jf = game::jsonfields;

bool anySaleRunning(const AccessoryTreeNode& node, std::int64_t now) {
    return std::any_of(node.items.begin(), node.items.end(), [now](const auto& child) {
        const nlohmann::json* sale = child->accessory ? jf::find(*child->accessory, "sale") : nullptr;
        if (!sale) return false;
        // Both ends count: a sale from 100 to 200 runs at 100 and at 200. One lacking either time
        // never runs.
        const auto start = jf::number(*sale, "startTime"), end = jf::number(*sale, "endTime");
        return start && end && *start <= now && now <= *end;
    });
}

namespace saletableviewitem {

std::optional<lib::RowContent> New(lib::GameGlobal& gg, const AccessoryTreeNode& node, double w, double h) {
    // The tree also keeps sales that have yet to start, so a group holding only those gets no row.
    if (!anySaleRunning(node, gg.gtimer.GetCurrentTime())) return std::nullopt;
    return newCategoryRow(gg, node, w, h, "data/ui/unlocked_v2.png");
}

} // namespace saletableviewitem

} // namespace customize::accessory
