#pragma once

#include "customize/accessory/customize.h"

#include <string>

namespace customize::accessory {

// The icon of a tree node, fitted into w x h and centred at (cx, cy): downloaded content first for the
// character pictures, the app's own otherwise. A missing one notes itself on the console.
std::shared_ptr<platform::Image> newNodeIcon(lib::GameGlobal& gg, platform::Group& parent,
                                             const std::string& icon, double w, double h, double cx,
                                             double cy);

// A group's row: the box, the group's icon and, in the bottom-right corner, the corner mark.
lib::RowContent newCategoryRow(lib::GameGlobal& gg, const AccessoryTreeNode& node, double w, double h,
                               const std::string& cornerMark);

namespace categorytableviewitem {
std::optional<lib::RowContent> New(lib::GameGlobal& gg, const AccessoryTreeNode& node, double w, double h);
} // namespace categorytableviewitem

} // namespace customize::accessory
