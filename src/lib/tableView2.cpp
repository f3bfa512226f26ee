#include "lib/tableView2.h"

#include "lib/gameglobal.h"

namespace lib::tableView2 {

namespace {

class ClippedList final : public ListView {
public:
    ClippedList(GameGlobal& gg, ListModule& module) : ListView(gg, module, Kind::Clipped) {}

    bool beyondDragLimits() const override {
        const double y = group->y();
        return y > 0 || y + totalHeight < bottom;
    }

    // A list shorter than its window rests at 0.
    std::optional<double> snapTarget() const override {
        const double y = group->y();
        const double lower = bottom - totalHeight;
        if (y > 0) return 0.0;
        if (y < lower) return lower < 0 ? lower : 0.0;
        return std::nullopt;
    }

    // The culling pass: only the enabled rows that reach into the window are shown; rows on their way to a
    // new place are left alone.
    void moveCat() override {
        const double y = group->y();
        for (const auto& row : rows()) {
            if (row->tween) continue;
            auto& g = *row->group;
            const double rowTop = y + row->realY;
            if (!row->enabled) {
                g.setVisible(false);
            } else if (rowTop > bottom || rowTop + row->realHeight < 0) {
                g.setVisible(false);
                g.setY(0);
            } else {
                g.setVisible(true);
                g.setY(row->realY);
            }
        }
    }

protected:
    void placeBuilt(ListItem& row, double y) override {
        auto& content = *row.content.object;
        content.setReferencePoint(platform::ReferencePoint::TopLeft);
        content.setPosition(0, 0);
        row.realY = y;
        row.realHeight = row.contentHeight();
        totalHeight += row.realHeight;
        if (y >= bottom) {
            row.group->setVisible(false);
            row.group->setPosition(0, 0);
        } else {
            row.group->setPosition(0, y);
        }
    }
    void finishBuild() override { group->setY(0); }
    void afterSlice() override {
        if (!group->removed()) moveCat();
    }
    double sliceHeight() const override { return bottom; }
    void layOut(ListItem& row, double y, bool enabled, bool animated) override {
        row.realY = y;
        if (!enabled)
            row.group->setY(0);
        else if (animated)
            row.setNewY(y);
    }
    // The list's own rows, even while another list is the active one: a list re-laid behind a tab must show
    // its rows in place when the tab comes back.
    void afterLayout(bool animated) override {
        if (!animated && !group->removed()) moveCat();
    }
    void showRow(ListItem&) override {}
};

} // namespace

std::shared_ptr<ListView> newList(GameGlobal& gg, const ListOptions& options) {
    auto& module = gg.toolkit.tableView2;
    auto list = std::make_shared<ClippedList>(gg, module);
    list->bottom = options.bottom.value_or(platform::Display::kContentHeight);
    return module.adopt(list, options);
}

void push_currentTarget2(GameGlobal& gg) {
    gg.toolkit.tableView2.push();
}

void pop_currentTarget2(GameGlobal& gg) {
    gg.toolkit.tableView2.pop();
}

std::shared_ptr<ListView> currentTarget2(GameGlobal& gg) {
    return gg.toolkit.tableView2.currentTarget();
}

} // namespace lib::tableView2
