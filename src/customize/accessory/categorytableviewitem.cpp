/*
 * Builds table rows for groups of the accessory tree: a box with the group's icon in the middle, a
 * mark in the corner and a highlight handed back beside the group. Ordinary groups and the
 * time-sale group go through the same builder and differ in the corner mark they pass. The icon
 * loader picks its source from the path's prefix and reports failure as null, so a row is still
 * built when its icon cannot be loaded.
 */
#include "customize/accessory/categorytableviewitem.h"

#include "customize/screenparts.h"
#include "lib/ui.h"
#include "lib/util.h"

namespace customize::accessory {

std::shared_ptr<platform::Image> newNodeIcon(lib::GameGlobal& gg, platform::Group& parent,
                                             const std::string& icon, double w, double h, double cx,
                                             double cy) {
    auto& d = gg.engine.display();
    const bool downloaded = icon.starts_with(gg.folders.chrImageBaseDir);
    auto image = icon.empty() ? nullptr
                 : downloaded ? lib::alternativeNewImage(d, &parent, icon, gg.folders.cdnDataBaseLocation)
                              : d.newImage(&parent, icon);
    if (!image) {
        gg.console.print(icon + " is missing");
        return nullptr;
    }
    fitInto(*image, w, h);
    image->setPosition(cx, cy);
    return image;
}

lib::RowContent newCategoryRow(lib::GameGlobal& gg, const AccessoryTreeNode& node, double w, double h,
                               const std::string& cornerMark) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    group->insert(lib::newGraphicFrame(gg, w, h, "data/ui/UI_template/customize_box.png", 256, 256, 40, 40));
    // In a 200 by 200 row the icon is fitted into 120 by 140 and centred at (100, 100).
    newNodeIcon(gg, *group, node.icon, 120, h - 60, w / 2, h / 2);
    if (auto mark = d.newImageRect(group.get(), cornerMark, 64, 64))
        lib::placeBox(*mark, platform::ReferencePoint::BottomRight, w, h);
    auto over = newHighlight(gg, *group, w, h);
    // A split result of "hat.png" names the group "customize.group.hat".
    const std::string file = lib::SplitPath(node.icon);
    group->setName("customize.group." + (node.sale ? std::string("sale") : file.substr(0, file.rfind('.'))));
    return {.object = group, .over = over};
}

namespace categorytableviewitem {

std::optional<lib::RowContent> New(lib::GameGlobal& gg, const AccessoryTreeNode& node, double w, double h) {
    return newCategoryRow(gg, node, w, h, "data/ui/forward.png");
}

} // namespace categorytableviewitem

} // namespace customize::accessory
