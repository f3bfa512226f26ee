#pragma once

#include "customize/accessory/customize.h"

#include <cstdint>

namespace customize::accessory {

// Whether one of the group's accessories is on sale now (started, not ended).
bool anySaleRunning(const AccessoryTreeNode& node, std::int64_t now);

namespace saletableviewitem {
// The time-sale group's row; none while none of its sales runs.
std::optional<lib::RowContent> New(lib::GameGlobal& gg, const AccessoryTreeNode& node, double w, double h);
} // namespace saletableviewitem

} // namespace customize::accessory
