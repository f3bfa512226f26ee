/*
 * Draws five fighting skills as a pentagon graph and animates the points an apprentice adds.
 * SkillGraph::Update picks a scale from the largest total, then draws the rings, the total
 * polygon, the own-value polygon over it, and the numbers; build must have run first, as it makes
 * the groups these go into. New, NewCollapsible and newFightingSkillDetails put such a graph in a
 * frame, a window or a dialog. ApprenticeGraph drives a SkillGraph of its own: Init fixes the
 * scale, animate raises one skill after another, and finish or Skip settles the final values.
 */
#include "profile/graphfightingskills.h"

#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/tutorialdialog.h"
#include "lib/util.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace profile::graphfightingskills {

using nlohmann::json;
using platform::Color;
using platform::Point;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

namespace {

constexpr double kFullRed = 5000;
constexpr double kSmallRadius = 70, kLargeRadius = 140;
constexpr double kIconSize = 50, kNameSize = 18, kLabelGap = 4;
// The alternation tween runs from 0 to 86,400,000 in as many milliseconds, so its value can be
// read as elapsed time. That is one day, or 16,000 whole cycles of 5,400 ms.
constexpr double kCycleMs = 5400, kAlternationMs = 86'400'000;
constexpr Color kAxisColour{128, 200, 255, 128};
constexpr Color kRingFrom{128, 200, 255, 128}, kRingTo{255, 16, 16, 128};
constexpr Color kHalfRing{64, 100, 128, 128};
constexpr Color kTotalFill{50, 200, 80, 128}, kOwnFill{200, 200, 50, 128}, kRisingFill{200, 50, 80, 128};
constexpr Color kTotalText{255, 100, 100, 255}, kOwnText{200, 200, 50, 255}, kExtraText{50, 200, 65, 255};
constexpr Color kDimmed{65, 65, 80, 65};

// The label is the point of a box that is laid on the label position. It is the corner or edge
// facing the graph, so icons, names and totals of whatever size grow away from the drawing.
struct Axis {
    const char* description;
    ReferencePoint label;           // of the icon, name and total
    ReferencePoint apprenticeValue; // of the apprentice graph's value, over its icon
    // Where its "+N" goes: beside the value, away from the graph, on the lower axes, whose names lie under
    // the value; below it on the others.
    enum class Plus { Right, Left, Below } plus;
};
// Entry i belongs to game::FightingSkills[i] and is drawn i fifths of a turn clockwise from the
// top. Reordering one list without the other would put descriptions and label corners on the wrong
// skills.
constexpr Axis kAxes[5] = {
    {"Boxing Description", ReferencePoint::BottomCenter, ReferencePoint::Center, Axis::Plus::Right},
    {"KungFu Description", ReferencePoint::BottomLeft, ReferencePoint::Center, Axis::Plus::Below},
    {"Wrestling Description", ReferencePoint::TopLeft, ReferencePoint::Center, Axis::Plus::Right},
    {"Jujutsu Description", ReferencePoint::TopRight, ReferencePoint::Center, Axis::Plus::Left},
    {"Karate Description", ReferencePoint::BottomRight, ReferencePoint::CenterRight, Axis::Plus::Below},
};

std::string skillName(int axis) {
    return std::string(game::FightingSkills[static_cast<std::size_t>(axis)]);
}

// Which way the labels of an axis run from its tip: right (+1), left (-1) or neither; up (-1) or down (+1).
Point labelDirection(int axis) {
    using R = ReferencePoint;
    const R r = kAxes[axis].label;
    const double h = r == R::BottomLeft || r == R::TopLeft     ? 1
                     : r == R::BottomRight || r == R::TopRight ? -1
                                                               : 0;
    const double v = r == R::TopLeft || r == R::TopRight ? 1 : -1;
    return {h, v};
}

std::shared_ptr<platform::Text> boldText(platform::Display& d, platform::Group* parent,
                                         const std::string& text, double size, Color colour) {
    return d.newText(parent,
                     {.text = text, .font = platform::kSystemFontBold, .fontSize = size, .color = colour});
}

// Rounds down, so 87.9 shows as 87: a point appears only once it is fully reached.
std::string floored(double v) {
    return std::to_string(jf::floorToInt(v));
}

void closedLine(platform::Display& d, platform::Group* parent, const std::array<Point, 5>& points,
                Color colour) {
    auto line = d.newLine(parent, points[0], points[1]);
    // Runs one past the last index, where 5 % 5 leads back to point 0 and closes the outline.
    // Appended points are given relative to the first one.
    for (std::size_t i = 2; i <= points.size(); ++i)
        line->append({points[i % 5].x - points[0].x, points[i % 5].y - points[0].y});
    line->setStrokeColor(colour);
    line->setStrokeWidth(2);
}

std::array<Point, 5> pentagon(double radius) {
    std::array<Point, 5> p;
    for (int i = 0; i < 5; ++i)
        p[static_cast<std::size_t>(i)] = axisPoint(i, radius);
    return p;
}

void fill(platform::Display& d, platform::Group* parent, const std::array<Point, 5>& points, Color colour) {
    lib::PolygonFill(d, parent, {points.begin(), points.end()}, colour);
}

} // namespace

// Chooses the value at the rim as the first multiple of step strictly above the largest value:
// with step 50, 120 gives 3 steps and a top of 150, and 100 gives 150 as well. At most ringLimit
// rings are drawn and offset holds the steps beyond them: 480 with a limit of 5 gives 10 steps,
// top 500, 5 rings and offset 5. A step that is not positive, NaN included, becomes 50.
GraphScale scaleOf(double largest, double step, int ringLimit) {
    if (!(step > 0)) step = 50;
    ringLimit = std::max(1, ringLimit);
    const double m = std::isfinite(largest) ? std::max(0.0, largest) : 0;
    GraphScale s;
    // The cap is applied while the count is still a double, since converting a value too large for
    // int would be undefined. There is at least one step, so top is above zero and can be divided
    // by.
    s.steps = static_cast<int>(std::min(1e6, std::floor(m / step))) + 1;
    s.top = s.steps * step;
    s.rings = std::min(s.steps, ringLimit);
    s.offset = s.steps - s.rings;
    return s;
}

// The blend follows the scale step, offset included, so the same ring turns redder as the skills
// grow. Ring 5 with offset 5 and step 50 stands at 500 of 5000, a tenth of the way: red goes from
// 128 to 140.7.
Color ringColor(const GraphScale& scale, int ring, double step) {
    // Rings for more than the full red stay full red.
    const double f = std::clamp((scale.offset + ring) * step / kFullRed, 0.0, 1.0);
    auto blend = [f](double a, double b) { return a + (b - a) * f; };
    return {blend(kRingFrom.r, kRingTo.r), blend(kRingFrom.g, kRingTo.g), blend(kRingFrom.b, kRingTo.b), 128};
}

// Screen y grows downwards, hence the minus: axis 0 points straight up and each further axis is 72
// degrees clockwise. Axis 1 at radius 70 ends near (66.6, -21.6).
Point axisPoint(int axis, double radius) {
    const double theta = 2 * std::numbers::pi * axis / 5;
    return {radius * std::sin(theta), -radius * std::cos(theta)};
}

// A missing map counts as 0, as does a skill missing from its map, so incomplete values can still
// be drawn.
SkillParts partsOf(const json& values, std::string_view skill) {
    auto part = [&](std::string_view map) {
        const json* m = jf::find(values, map);
        return m ? jf::numberOr(*m, skill, 0) : 0;
    };
    return {part("self"), part("bonus"), part("apprentice")};
}

// Each corner lies at the total's share of top along its axis: 75 of 150 at radius 70 is 35 from
// the centre. Emphasis is in skill points and is added before scaling, so it pushes a corner
// outwards without changing the values.
std::array<Point, 5> totalVertices(const json& values, double top, double radius,
                                   const std::array<double, 5>& emphasis) {
    std::array<Point, 5> p;
    for (int i = 0; i < 5; ++i)
        p[static_cast<std::size_t>(i)] = axisPoint(
            i,
            radius * (partsOf(values, skillName(i)).total() + emphasis[static_cast<std::size_t>(i)]) / top);
    return p;
}

std::array<Point, 5> ownVertices(const json& values, double top, double radius) {
    std::array<Point, 5> p;
    for (int i = 0; i < 5; ++i)
        p[static_cast<std::size_t>(i)] = axisPoint(i, radius * partsOf(values, skillName(i)).self / top);
    return p;
}

// The wave swings between 0 and 1.6 around 0.8 and is cut off at 1, so it stays at full for a good
// part of the cycle and touches 0 just once, at 4,050 ms. It starts at 0.8.
double totalOpacity(double ms) {
    return std::clamp(0.8 + 0.8 * std::sin(2 * std::numbers::pi * ms / kCycleMs), 0.0, 1.0);
}

// ---- the graph ----

Point SkillGraph::labelPoint(int axis, double outward) const {
    // The sideways gap is fixed while the outward distance is vertical, so things placed on one
    // axis stack up or down from its tip. For axis 0 at radius 70, an outward distance of 4 gives
    // (0, -74).
    const Point tip = axisPoint(axis, radius), dir = labelDirection(axis);
    return {tip.x + kLabelGap * dir.x, tip.y + outward * dir.y};
}

Point SkillGraph::iconCentre(int axis) const {
    const Point at = labelPoint(axis, kLabelGap), dir = labelDirection(axis);
    return {at.x + dir.x * kIconSize / 2, at.y + dir.y * kIconSize / 2};
}

// A value text sits over its axis's icon.
double SkillGraph::valueOffset(double textHeight) const {
    // Centres the text on the icon's height: a text 24 high starts 17 from the tip and ends at 41,
    // and the icon spans 4 to 54, both with their middle at 29. A text taller than the icon starts
    // at the icon's near edge.
    return kLabelGap + std::max(0.0, (kIconSize - textHeight) / 2);
}

// Makes the parts that stay for the graph's life, and the two empty groups that later drawing
// clears and refills. The graph must already be owned by a shared_ptr, because shared_from_this is
// used here, so this cannot move into the constructor.
void SkillGraph::build(bool dimIcons) {
    auto& d = gg_.engine.display();
    group = d.newGroup();
    group->attach(shared_from_this());
    std::weak_ptr<SkillGraph> weak = weak_from_this();
    // Whatever runs on the graph stops with its view, even while someone still holds the graph.
    group->onRemoved([weak] {
        if (auto self = weak.lock()) self->alternation_.cancel();
    });
    if (options.bWithSmallFrame)
        if (auto frame = d.newImage(group.get(), kFrame)) frame->setPosition(0, 0);
    for (int i = 0; i < 5; ++i) {
        auto line = d.newLine(group.get(), {0, 0}, axisPoint(i, radius));
        line->setStrokeColor(kAxisColour);
        line->setStrokeWidth(2);
    }
    for (int i = 0; i < 5; ++i) {
        const std::string skill = skillName(i);
        auto& icon = icons[static_cast<std::size_t>(i)];
        icon = d.newImageRect(group.get(), gg_.UiInfo.icon(skill).value_or(""), kIconSize, kIconSize);
        // Without an image the axis keeps its name and numbers. Dimmed icons take no touches, as
        // they serve as a backdrop for values.
        if (icon) {
            lib::placeBox(*icon, kAxes[i].label, labelPoint(i, kLabelGap).x, labelPoint(i, kLabelGap).y);
            if (dimIcons) icon->setFillColor(kDimmed);
            if (options.bLarge && !dimIcons) listenToIcon(i);
        }
        auto name = d.newText(group.get(), {.text = gg_.Localizer.localize(skill), .fontSize = kNameSize});
        const Point at = labelPoint(i, kLabelGap + kIconSize + 2);
        lib::placeBox(*name, kAxes[i].label, at.x, at.y);
    }
    numbers = d.newGroup(group.get());
    graph = d.newGroup(group.get());
}

void SkillGraph::listenToIcon(int axis) {
    auto& icon = *icons[static_cast<std::size_t>(axis)];
    // The listener belongs to the icon, so it refers to the icon by bare pointer; an owning one
    // would make the icon keep itself alive.
    icon.addTouchListener([this, axis, raw = &icon](const platform::TouchEvent& e) {
        if (e.phase != platform::TouchPhase::Began) return false;
        gg_.toolkit.sounds().Play("menu");
        const Point from = raw->contentBounds().center();
        lib::tutorialdialog::open(gg_, gg_.Localizer.localize(kAxes[axis].description), {},
                                  {.cx = from.x, .cy = from.y});
        return true;
    });
}

void SkillGraph::Update(const json& values) {
    auto entry = [](const json& v, const char* part, const std::string& skill) {
        const json* map = jf::find(v, part);
        return map ? jf::find(*map, skill) : nullptr;
    };
    if (!currentValues.is_null()) {
        bool same = true;
        for (int i = 0; i < 5 && same; ++i)
            for (const char* part : {"self", "bonus", "apprentice"}) {
                const json* now = entry(values, part, skillName(i));
                const json* drawn = entry(currentValues, part, skillName(i));
                // An entry present on one side only counts as a change, although partsOf reads a
                // missing one as 0. When nothing changed, the early return leaves the running
                // alternation undisturbed instead of restarting it.
                if (!now != !drawn || (now && *now != *drawn)) {
                    same = false;
                    break;
                }
            }
        if (same) return;
    }
    currentValues = lib::TableCloneForRead(values);
    double largest = 0;
    for (int i = 0; i < 5; ++i)
        largest = std::max(largest, partsOf(values, skillName(i)).total());
    // The scale has to be set before the drawing below, which takes top and rings from it.
    scale = scaleOf(largest, options.graphScaleStep, options.nGraphMaxSpidars);
    drawRingsAndPolygons(values);
    drawNumbers(values);
}

void SkillGraph::drawRingsAndPolygons(const json& values, const std::array<double, 5>& emphasis,
                                      std::optional<Color> totalColour) {
    auto& d = gg_.engine.display();
    while (graph->numChildren() > 0)
        graph->child(graph->numChildren() - 1)->removeSelf();
    // Must fall back to the same 50 as scaleOf, or the ring colours would not match the scale.
    const double step = options.graphScaleStep > 0 ? options.graphScaleStep : 50;
    for (int i = 1; i <= scale.rings; ++i)
        closedLine(d, graph.get(), pentagon(radius * i / scale.rings), ringColor(scale, i, step));
    // A lone outer ring gives little to measure by, so a fainter one is added at half the radius.
    if (scale.rings == 1) closedLine(d, graph.get(), pentagon(radius / 2), kHalfRing);
    fill(d, graph.get(), totalVertices(values, scale.top, radius, emphasis),
         totalColour.value_or(kTotalFill));
    // Drawn after the total so that it lies on top; the part of the total polygon left showing is
    // what bonus and apprentice add.
    fill(d, graph.get(), ownVertices(values, scale.top, radius), kOwnFill);
}

void SkillGraph::drawNumbers(const json& values) {
    auto& d = gg_.engine.display();
    while (numbers->numChildren() > 0)
        numbers->child(numbers->numChildren() - 1)->removeSelf();
    // Stopped before the texts are replaced, so that an earlier alternation does not run alongside
    // the one started at the end.
    alternation_.cancel();
    const double size = options.bLarge ? 42 : 24;
    for (int i = 0; i < 5; ++i) {
        const SkillParts parts = partsOf(values, skillName(i));
        auto& total = totals[static_cast<std::size_t>(i)];
        total = boldText(d, numbers.get(), floored(parts.total()), size, kTotalText);
        const Point at = labelPoint(i, valueOffset(total->height()));
        lib::placeBox(*total, kAxes[i].label, at.x, at.y);
        if (!options.bWithDetailedSkillValues) continue;
        auto& breakdown = breakdowns[static_cast<std::size_t>(i)];
        breakdown = d.newGroup(numbers.get());
        auto own = boldText(d, breakdown.get(), floored(parts.self), 42, kOwnText);
        // Bonus and apprentice are rounded down one by one before they are added: 2.6 and 3.7 show
        // as +5.
        auto extra =
            boldText(d, breakdown.get(),
                     "+" + std::to_string(jf::floorToInt(parts.bonus) + jf::floorToInt(parts.apprentice)), 42,
                     kExtraText);
        // Halved in width only, so that the two numbers side by side stay narrow enough for the
        // place of one.
        for (auto* t : {own.get(), extra.get()})
            t->setXScale(0.5);
        lib::placeBox(*own, ReferencePoint::TopLeft, 0, 0);
        lib::placeBox(*extra, ReferencePoint::TopLeft, lib::shownBox(*own).xMax, 0);
        lib::placeBox(*breakdown, kAxes[i].label, at.x, at.y);
    }
    if (options.bWithDetailedSkillValues) alternate();
}

// The two share their place: each fades out before the other fades in, so that no two numbers lie over each
// other half shown.
std::pair<double, double> alternationOpacities(double ms) {
    // Splits one wave at its middle: above 0.5 only the total shows, below it only the breakdown,
    // and at 0.5 neither. At 0 ms the wave is 0.8, giving 0.6 and 0; at 4,050 ms it is 0, giving 0
    // and 1. The breakdown is visible for about 2 of every 5.4 seconds.
    const double a = totalOpacity(ms);
    return {std::clamp(2 * a - 1, 0.0, 1.0), std::clamp(1 - 2 * a, 0.0, 1.0)};
}

void SkillGraph::alternate() {
    auto apply = [this](double ms) {
        const auto [total, breakdown] = alternationOpacities(ms);
        for (std::size_t i = 0; i < 5; ++i) {
            if (totals[i]) totals[i]->setAlpha(total);
            if (breakdowns[i]) breakdowns[i]->setAlpha(breakdown);
        }
    };
    // Sets the opacities at once, so both numbers are not shown in full before the tween's first
    // step.
    apply(0);
    alternation_ = gg_.engine.tweens().value(0, kAlternationMs, apply, {.time = kAlternationMs});
}

std::shared_ptr<SkillGraph> newSkillGraph(lib::GameGlobal& gg, const std::optional<json>& values,
                                          GraphOptions options) {
    auto g = std::make_shared<SkillGraph>(gg, options, options.bLarge ? kLargeRadius : kSmallRadius);
    g->build(!options.bLarge);
    // Without values the numbers and polygons stay empty until the first Update.
    if (values) g->Update(*values);
    return g;
}

FramedGraph New(lib::GameGlobal& gg, const std::optional<json>& values, GraphOptions options) {
    auto& d = gg.engine.display();
    FramedGraph framed{d.newGroup(), newSkillGraph(gg, std::nullopt, options)};
    auto frame = d.newImage(framed.group.get(), SkillGraph::kFrame);
    // The graph is drawn around its own origin, so it is moved to the middle of the frame. If the
    // frame image cannot be made, it stays at (0, 0).
    const Point centre = frame ? Point{frame->width() / 2, frame->height() / 2} : Point{};
    if (frame) lib::placeBox(*frame, ReferencePoint::TopLeft, 0, 0);
    framed.group->insert(framed.graph->group);
    framed.graph->group->setPosition(centre.x, centre.y);
    if (values) framed.Update(*values);
    return framed;
}

SkillWindow NewCollapsible(lib::GameGlobal& gg, const std::optional<json>& values, GraphOptions options) {
    FramedGraph framed = New(gg, values, options);
    // The callback holds the graph weakly so that the window does not keep it alive. The values
    // are read at the moment of opening, so the details show what the graph last drew, not what it
    // was created with.
    std::weak_ptr<SkillGraph> graph = framed.graph;
    auto window =
        newTitledWindow(gg, framed.group, "SKILL", {128, 0, 0, 64}, [&gg, graph](lib::CollapsibleWindow& w) {
            auto g = graph.lock();
            if (!g) return;
            gg.toolkit.sounds().Play("menu");
            const Point at = w.group->contentBounds().center();
            newFightingSkillDetails(gg, g->currentValues, {.cx = at.x, .cy = at.y});
        });
    return {window, framed.graph};
}

Details newFightingSkillDetails(lib::GameGlobal& gg, const json& values, DetailsOptions options) {
    auto& d = gg.engine.display();
    Details out;
    out.graph = newSkillGraph(gg, values, {.bLarge = true, .bWithDetailedSkillValues = true});
    auto content = d.newGroup();
    if (options.useRedFrame)
        if (auto frame = d.newImage(content.get(), SkillGraph::kFrame)) frame->setScale(2);
    content->insert(out.graph->group);
    // Measured before the header and footer go in, and while content is still unscaled at the
    // origin, so that the bounds can serve as positions inside content. The shrinking for the
    // opening effect therefore has to come after the layout.
    const platform::Bounds box = out.graph->group->contentBounds();
    if (options.headerObj) {
        content->insert(options.headerObj);
        lib::placeBox(*options.headerObj, ReferencePoint::BottomCenter, 0, box.yMin - options.headerSpace);
    }
    if (options.footerObj) {
        content->insert(options.footerObj);
        lib::placeBox(*options.footerObj, ReferencePoint::TopCenter, 0, box.yMax + options.footerSpace);
    }
    // The result takes one of two forms: with the red frame the bare content comes back in group
    // and no dialog is made, otherwise the dialog comes back in box.
    if (options.useRedFrame) {
        content->setScale(0.01);
        content->setAlpha(0);
        gg.engine.tweens().to(content, {.xScale = 1, .yScale = 1, .alpha = 1}, {.time = 133}).release();
        out.group = content;
        return out;
    }
    lib::ModalDialogBoxOptions box_;
    box_.colorType = "white";
    box_.tintingColor = Color{64, 220, 240, 255};
    if (options.cx && options.cy) box_.animationCenter = Point{*options.cx, *options.cy};
    out.box = lib::newModalDialogBox(gg, content, std::move(box_));
    return out;
}

// ---- the apprentice graph ----

std::shared_ptr<ApprenticeGraph> newSkillGraphForAddApprentice(lib::GameGlobal& gg, const json& values,
                                                               const json& adds) {
    auto a = std::make_shared<ApprenticeGraph>(gg);
    a->view = std::make_shared<SkillGraph>(gg, GraphOptions{.bLarge = true}, ApprenticeGraph::kRadius);
    // This creates the group that is shared below, so it must come first. The view's own Update is
    // not used; Init sets its scale and draws through it directly.
    a->view->build(true);
    a->group = a->view->group;
    a->group->attach(a);
    std::weak_ptr<ApprenticeGraph> weak = a;
    a->group->onRemoved([weak] {
        if (auto self = weak.lock()) self->cancel();
    });
    a->Init(values, adds);
    return a;
}

void ApprenticeGraph::Init(const json& given, const json& adds) {
    auto& d = gg_.engine.display();
    // Makes sure that all three maps are objects, because the animation writes into the apprentice
    // map by skill name.
    json values = given.is_object() ? given : json::object();
    for (const char* map : {"self", "bonus", "apprentice"})
        if (!values[map].is_object()) values[map] = json::object();
    currentValues = lib::TableCloneForRead(values);
    double largest = 0;
    for (int i = 0; i < 5; ++i) {
        const std::string skill = skillName(i);
        const auto k = static_cast<std::size_t>(i);
        // Negative additions count as none, so a skill can only rise.
        adds_[k] = std::max(0.0, jf::numberOr(adds, skill, 0));
        before_[k] = partsOf(values, skill).total();
        apprenticeBefore_[k] = partsOf(values, skill).apprentice;
        largest = std::max(largest, before_[k] + adds_[k]);
    }
    // The scale is taken from the totals after the additions plus 10 and kept for the whole
    // animation, so the rings stand still while the corners move. With 80 rising by 15, 105 gives
    // a top of 150.
    view->scale = scaleOf(largest + 10, 50, 5);
    skillMaxOnGraph = view->scale.top;
    for (const char* map : {"emphasised", "sEmphasised", "dEmphasised"})
        currentValues[map] = json::object();
    for (int i = 0; i < 5; ++i) {
        const std::string skill = skillName(i);
        const auto k = static_cast<std::size_t>(i);
        currentValues["emphasised"][skill] = 0;
        currentValues["sEmphasised"][skill] = 0;
        // How many points the corner overshoots at its peak: the room left up to the rim divided
        // by the addition, at least 1. For 80 plus 15 under 150 that is 70 / 15, about 4.7. Skills
        // without an addition get 0, which also avoids dividing by zero.
        currentValues["dEmphasised"][skill] =
            adds_[k] > 0 ? std::max(1.0, (skillMaxOnGraph - before_[k]) / adds_[k]) : 0;
    }
    view->drawRingsAndPolygons(values);
    for (int i = 0; i < 5; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Point centre = view->iconCentre(i);
        valueTexts[k] = boldText(d, view->numbers.get(), floored(before_[k]), 30, {255, 255, 255, 255});
        lib::placeBox(*valueTexts[k], kAxes[i].apprenticeValue,
                      centre.x +
                          (kAxes[i].apprenticeValue == ReferencePoint::CenterRight ? kIconSize / 2 : 0),
                      centre.y);
        // All five skills have a value text, but only those that rise have a "+N", so later code
        // must check for it.
        if (adds_[k] <= 0) continue;
        plusTexts[k] = boldText(d, view->numbers.get(), "+" + floored(adds_[k]), 50, {255, 0, 0, 255});
        const platform::Bounds box = lib::shownBox(*valueTexts[k]);
        switch (kAxes[i].plus) {
        // Beside the value, its foot on the value's: the name under the value stays clear of the taller "+N".
        case Axis::Plus::Right:
            lib::placeBox(*plusTexts[k], ReferencePoint::BottomLeft, box.xMax + 4, box.yMax);
            break;
        case Axis::Plus::Left:
            lib::placeBox(*plusTexts[k], ReferencePoint::BottomRight, box.xMin - 4, box.yMax);
            break;
        case Axis::Plus::Below:
            lib::placeBox(*plusTexts[k], ReferencePoint::TopCenter, box.center().x, box.yMax);
            break;
        }
    }
    // As far on both sides of the centre as the drawing reaches on either, so that centring the group centres
    // the graph.
    const platform::Bounds all = group->localBox();
    // Measured after all texts are placed. If the drawing spans -180 to 150, the spacer runs from
    // -180 to 180.
    const double reach = std::max(all.xMax, -all.xMin);
    auto spacer = d.newRect(group.get(), -reach, 0, 2 * reach, 1);
    spacer->setFillColor(lib::kTouchBlockerColor);
}

void ApprenticeGraph::redraw(std::optional<Color> totalColour) {
    for (int i = 0; i < 5; ++i)
        currentValues["emphasised"][skillName(i)] = emphasis_[static_cast<std::size_t>(i)];
    // The polygon comes from the apprentice points in currentValues plus emphasis_, so both must
    // be up to date before this call.
    view->drawRingsAndPolygons(currentValues, emphasis_, totalColour);
}

// Every skill with its apprentice's points, as the drawing ends.
void ApprenticeGraph::setFinalValues() {
    for (int i = 0; i < 5; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Worked out from the starting points rather than added to the current ones, so it gives
        // the same result from any moment of the animation, and when repeated.
        currentValues["apprentice"][skillName(i)] = apprenticeBefore_[k] + adds_[k];
    }
    emphasis_ = {};
    redraw(std::nullopt);
}

void ApprenticeGraph::Update(std::function<void()> onDone) {
    onDone_ = std::move(onDone);
    animate(0);
}

// Plays one skill and then calls itself for the next, passing over those without an addition; past
// the last it finishes. Each skill waits, rises with its number growing and turning red, holds,
// falls back to normal and pauses. Every stage is started by the one before it and kept in
// timerHandler or effect, so cancelling those two stops the whole chain.
void ApprenticeGraph::animate(int from) {
    int axis = from;
    while (axis < 5 && adds_[static_cast<std::size_t>(axis)] <= 0)
        ++axis;
    if (axis >= 5) {
        finish();
        return;
    }
    const auto k = static_cast<std::size_t>(axis);
    const std::string skill = skillName(axis);
    const double e = jf::numberOr(currentValues["dEmphasised"], skill, 0);
    const double ownApprentice = apprenticeBefore_[k];
    auto setApprentice = [this, skill](double v) { currentValues["apprentice"][skill] = v; };
    auto showValue = [this, k](double total, double p, double scale) {
        valueTexts[k]->setText(floored(total));
        valueTexts[k]->setTextColor({255, 255 * (1 - p), 255 * (1 - p), 255});
        valueTexts[k]->setScale(scale);
    };
    timerHandler = gg_.engine.timers().performWithDelay(kStartMs, [=, this] {
        gg_.toolkit.sounds().Play("rage");
        if (plusTexts[k]) plusTexts[k]->removeSelf();
        plusTexts[k].reset();
        effect =
            gg_.engine.tweens().value(0, 1,
                                      [=, this](double p) {
                                          // Halfway through a rise from 80 to 95 the number reads
                                          // 87 at 1.75 times its size, and the corner stands at
                                          // 87.5 plus half the overshoot.
                                          setApprentice(ownApprentice + adds_[k] * p);
                                          emphasis_[k] = e * p;
                                          showValue(before_[k] + adds_[k] * p, p, 1 + 1.5 * p);
                                          redraw(kRisingFill);
                                      },
                                      {.time = kRiseMs, .onComplete = [=, this] {
                                           // Sets the exact end state, so the result does not
                                           // depend on where the last tween step fell.
                                           setApprentice(ownApprentice + adds_[k]);
                                           showValue(before_[k] + adds_[k], 1, 2.5);
                                           redraw(kRisingFill);
                                           effect = gg_.engine.tweens().value(
                                               0, 1,
                                               [=, this](double p) {
                                                   // Only the overshoot, size and colour go back; the
                                                   // number and the added points stay at their new
                                                   // level.
                                                   emphasis_[k] = e * (1 - p);
                                                   showValue(before_[k] + adds_[k], 1 - p, 1 + 1.5 * (1 - p));
                                                   redraw(kRisingFill);
                                               },
                                               {.time = kFallMs, .delay = kHoldMs, .onComplete = [=, this] {
                                                    emphasis_[k] = 0;
                                                    showValue(before_[k] + adds_[k], 0, 1);
                                                    redraw(std::nullopt);
                                                    timerHandler = gg_.engine.timers().performWithDelay(
                                                        kHoldMs, [this, axis] { animate(axis + 1); });
                                                }});
                                       }});
    });
}

void ApprenticeGraph::finish() {
    setFinalValues();
    timerHandler = gg_.engine.timers().performWithDelay(kDoneMs, [this] {
        // The callback is moved out before it runs, so it is called once and may itself start
        // another Update or drop the graph.
        if (auto done = std::move(onDone_)) done();
    });
}

// Jumps to the end from any stage. Cancelling also stops a pending finish, so the callback given
// to Update is not called after a skip.
void ApprenticeGraph::Skip() {
    cancel();
    for (std::size_t k = 0; k < 5; ++k) {
        if (plusTexts[k]) plusTexts[k]->removeSelf();
        plusTexts[k].reset();
        valueTexts[k]->setText(floored(before_[k] + adds_[k]));
        valueTexts[k]->setTextColor({255, 255, 255, 255});
        valueTexts[k]->setScale(1);
    }
    setFinalValues();
}

// The timers and tweens refer to this object by bare pointer, so they must be stopped before it
// goes away.
void ApprenticeGraph::cancel() {
    timerHandler.cancel();
    effect.cancel();
}

} // namespace profile::graphfightingskills
