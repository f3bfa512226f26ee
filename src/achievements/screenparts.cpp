/*
 * Supplies the shared parts of the achievement screens: the frame, the index-driven list, and the
 * sums and drawing of progress. Clause values pass through progressOf to a fraction, which
 * newProgressGroup turns into a two-coloured bar behind a label. markupOrMissing makes such labels
 * and gives a group even when the markup yields none.
 */
#include "achievements/screenparts.h"

#include "lib/markuptext.h"

#include <variant>

namespace achievements {

using platform::Group;

// Squeezes horizontally only, and never widens: a shown width of 300 in a room of 200 scales x by
// two thirds. The height stays as it was.
void narrow(platform::DisplayObject& object, double room) {
    const double w = object.width() * object.xScale();
    if (w > room && w > 0) object.setXScale(object.xScale() * room / w);
}

ScreenFrame newScreenFrame(lib::GameGlobal& gg, lib::SceneEx& scene, const std::string& shortName,
                           const std::string& title) {
    ScreenFrame f;
    f.footer = pane::NewFooter_1(gg, scene, "scene_home");
    if (auto bg = gg.assets.background(shortName)) {
        // The footer already exists, so the background has to be sent behind it.
        if (auto image = lib::newFullScreenBGImage(gg, &scene.view(), *bg)) image->toBack();
    }
    f.title = lib::newTitleLabel(gg, gg.Localizer.localize(title), lib::InfoAction{shortName});
    scene.view().insert(f.title->group);
    const auto& header = gg.playerStatsView;
    f.title->group->setY(header ? header->y() + header->getFrameHeight()
                                : gg.engine.display().screenOriginY());
    // Read after the title is moved, as the bounds are where the caller's content begins.
    f.bottom = f.title->group->contentBounds().yMax;
    return f;
}

std::shared_ptr<lib::ListView> newRowList(lib::GameGlobal& gg, std::size_t count, RowObject make,
                                          double top) {
    // The list's data are only row numbers, [0, 1, 2] for three rows, which the callback turns
    // back into display objects. A null object gives no row content.
    nlohmann::json indices = nlohmann::json::array();
    for (std::size_t i = 0; i < count; ++i)
        indices.push_back(i);
    return lib::tableView::newList(
        gg, {.data = std::move(indices),
             .callback = [make = std::move(make)](const nlohmann::json& item,
                                                  lib::ListView&) -> std::optional<lib::RowContent> {
                 auto object = make(item.get<std::size_t>());
                 if (!object) return std::nullopt;
                 return lib::RowContent{.object = std::move(object)};
             },
             .top = top,
             .bottom = 0});
}

Progress progressOf(const std::vector<std::vector<game::ClauseProgress>>& groups, bool achieved) {
    // With no clauses to measure, the achieved flag alone decides between full and empty.
    if (groups.empty()) return achieved ? Progress{1, 1, 1} : Progress{0, 0, 1};
    Progress p;
    for (const auto& group : groups)
        for (const auto& item : group) {
            // Reset for each clause, so the pair describes the last one; operands that are not
            // both numbers or both booleans leave 0 of 1.
            p.numerator = 0;
            p.denominator = 1;
            const double* a = std::get_if<double>(&item.value1);
            const double* b = std::get_if<double>(&item.value2);
            const bool* x = std::get_if<bool>(&item.value1);
            const bool* y = std::get_if<bool>(&item.value2);
            if (achieved) {
                p.fraction = 1;
            } else if (a && b) {
                p.numerator = *a;
                p.denominator = *b;
                // A target of nothing is met by any value.
                if (item.op == ">=") p.fraction *= *b != 0 ? *a / *b : (*a >= *b ? 1 : 0);
            } else if (x && y) {
                p = *x == *y ? Progress{1, 1, 1} : Progress{0, 0, 1};
            }
        }
    return p;
}

std::shared_ptr<Group> newProgressBar(lib::GameGlobal& gg, double width, double height, double fraction) {
    auto& d = gg.engine.display();
    auto bar = d.newGroup();
    // Clamped so neither part gets a negative width. At a width of 400, a fraction of 0.25 gives
    // green 0 to 100 and blue 100 to 400; an empty part is not drawn.
    const double green = fraction >= 1 ? width : fraction <= 0 ? 0 : width * fraction;
    if (green > 0) d.newRect(bar.get(), 0, 0, green, height)->setFillColor(kBarGreen);
    if (green < width) d.newRect(bar.get(), green, 0, width - green, height)->setFillColor(kBarBlue);
    return bar;
}

std::shared_ptr<Group> newProgressGroup(lib::GameGlobal& gg, std::shared_ptr<Group> text, double barWidth,
                                        double fraction) {
    auto group = gg.engine.display().newGroup();
    // Measured before the text joins the new group, since the bar takes its height from this box.
    const auto box = text->contentBounds();
    auto bar = newProgressBar(gg, barWidth, box.height(), fraction);
    // The bar goes in first so that the text draws over it.
    group->insert(bar);
    group->insert(text);
    // Subtracting the box's edge works for any reference point: text at x 0 whose left edge is at
    // -50 moves to 58, which puts that edge at 8.
    text->setPosition(text->x() - box.xMin + 8, text->y() - box.yMin);
    return group;
}

std::shared_ptr<Group> markupOrMissing(lib::GameGlobal& gg, const std::string& text, double size,
                                       std::optional<double> width) {
    if (auto m = lib::MarkupText::New(gg, text, {.width = width, .fontSize = size})) return m->group;
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    auto missing =
        d.newText(group.get(), {.text = "Translation Missing", .fontSize = size, .color = kMissingRed});
    missing->setReferencePoint(platform::ReferencePoint::TopLeft);
    missing->setPosition(0, 0);
    return group;
}

} // namespace achievements
