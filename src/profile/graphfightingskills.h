#pragma once

// The five fighting skills as a radar graph: an axis per skill, pentagon rings as a scale turning from blue
// to red as the values grow, the totals filled green and the fighter's own values filled yellow over them,
// so that the band between shows what equipment and apprentices add.

#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "platform/display.h"
#include "platform/handle.h"
#include "platform/timers.h"
#include "platform/tweens.h"
#include "profile/collapsibleview.h"

#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace profile::graphfightingskills {

// The scale of a drawing whose largest value is m: n steps cover it with room to spare, the tip of every
// axis stands for top = n x step, and k = min(n, ring limit) rings are drawn, the innermost standing for
// (offset + 1) x step.
struct GraphScale {
    int steps = 1;
    double top = 50;
    int rings = 1;
    int offset = 0;
};
GraphScale scaleOf(double largest, double step, int ringLimit);

// The colour of ring i (from 1) of a scale: blue for low values, full red from 5000 points on.
platform::Color ringColor(const GraphScale& scale, int ring, double step);

// The point at `radius` along the axis of skill index 0 to 4, clockwise from straight up.
platform::Point axisPoint(int axis, double radius);

// A skill's own value, equipment bonus and apprentice part in a values record {"self", "bonus",
// "apprentice"}; absent entries count 0.
struct SkillParts {
    double self = 0, bonus = 0, apprentice = 0;
    double total() const { return self + bonus + apprentice; }
};
SkillParts partsOf(const nlohmann::json& values, std::string_view skill);

// The two polygons' vertices for values drawn on a scale whose tip stands for `top`: the totals (with any
// extra emphasis by skill) and the own values.
std::array<platform::Point, 5> totalVertices(const nlohmann::json& values, double top, double radius,
                                             const std::array<double, 5>& emphasis = {});
std::array<platform::Point, 5> ownVertices(const nlohmann::json& values, double top, double radius);

// The breakdown's alternation t ms after the drawing: how much the total is to the fore (1) or the breakdown
// (0).
double totalOpacity(double ms);
// The opacities of the total and of the breakdown then: never both above 0.
std::pair<double, double> alternationOpacities(double ms);

struct GraphOptions {
    bool bLarge = false; // radius 140, touchable icons, large value texts
    double graphScaleStep = 50;
    int nGraphMaxSpidars = 5;
    bool bWithDetailedSkillValues = false; // totals alternate with own + extra
    bool bWithSmallFrame = false;
};

class SkillGraph : public std::enable_shared_from_this<SkillGraph> {
public:
    static constexpr const char* kFrame = "data/ui/UI_template/fighting_styles_box.png";

    SkillGraph(lib::GameGlobal& gg, GraphOptions options, double radius)
        : options(options), radius(radius), gg_(gg) {}

    GraphOptions options;
    double radius;
    std::shared_ptr<platform::Group> group; // its origin is the graph's centre
    nlohmann::json currentValues;           // the values of the present drawing; null before the first
    std::shared_ptr<platform::Group> graph; // rings and polygons, above everything else
    std::shared_ptr<platform::Group> numbers;
    std::array<std::shared_ptr<platform::Image>, 5> icons;
    GraphScale scale;

    // The texts of the totals and of their breakdowns, by axis.
    std::array<std::shared_ptr<platform::Text>, 5> totals;
    std::array<std::shared_ptr<platform::Group>, 5> breakdowns;

    // Draws the values anew when any skill's own, bonus or apprentice entry differs from the drawing's.
    void Update(const nlohmann::json& values);

    // The graph's parts, for the builders: axes, icons and names; the rings of `scale` with the total
    // polygon (with emphasis by skill, in `totalColour` or green) and the own polygon; where an axis's labels
    // go, `outward` pixels from its tip, and the centre of its icon.
    void build(bool dimIcons);
    void drawRingsAndPolygons(const nlohmann::json& values, const std::array<double, 5>& emphasis = {},
                              std::optional<platform::Color> totalColour = std::nullopt);
    platform::Point labelPoint(int axis, double outward) const;
    platform::Point iconCentre(int axis) const;

private:
    double valueOffset(double textHeight) const;
    void listenToIcon(int axis);
    void drawNumbers(const nlohmann::json& values);
    void alternate();

    lib::GameGlobal& gg_;
    platform::TweenHandle alternation_;
};

// The graph; with values it is drawn at once.
std::shared_ptr<SkillGraph> newSkillGraph(lib::GameGlobal& gg, const std::optional<nlohmann::json>& values,
                                          GraphOptions options = {});

// The small graph on its frame.
struct FramedGraph {
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<SkillGraph> graph;
    void Update(const nlohmann::json& values) { graph->Update(values); }
};
FramedGraph New(lib::GameGlobal& gg, const std::optional<nlohmann::json>& values, GraphOptions options = {});
// The framed graph in a collapsible window with the tab "SKILL"; a short tap opens the details.
using SkillWindow = CollapsibleView<SkillGraph>;
SkillWindow NewCollapsible(lib::GameGlobal& gg, const std::optional<nlohmann::json>& values,
                           GraphOptions options = {});

struct DetailsOptions {
    std::optional<double> cx, cy; // the point the dialog zooms out of, when both are given
    std::shared_ptr<platform::DisplayObject> headerObj;
    double headerSpace = 0;
    std::shared_ptr<platform::DisplayObject> footerObj;
    double footerSpace = 0;
    bool useRedFrame = false; // a framed group for the caller to place instead of a dialog
};
struct Details {
    std::shared_ptr<lib::ModalDialogBox> box; // without useRedFrame
    std::shared_ptr<platform::Group> group;   // with useRedFrame
    std::shared_ptr<SkillGraph> graph;
};
// The large graph whose numbers alternate between the totals and their breakdown.
Details newFightingSkillDetails(lib::GameGlobal& gg, const nlohmann::json& values,
                                DetailsOptions options = {});

// The large graph of the recruit dialog, which adds a new apprentice's points skill by skill.
class ApprenticeGraph : public std::enable_shared_from_this<ApprenticeGraph> {
public:
    static constexpr double kRadius = 160;
    static constexpr double kRiseMs = 150, kFallMs = 75, kStartMs = 15, kHoldMs = 25, kDoneMs = 100;

    explicit ApprenticeGraph(lib::GameGlobal& gg) : gg_(gg) {}

    std::shared_ptr<SkillGraph> view;
    std::shared_ptr<platform::Group> group;
    // The values with "emphasised", "sEmphasised" and "dEmphasised" by skill.
    nlohmann::json currentValues;
    double skillMaxOnGraph = 0;
    std::array<std::shared_ptr<platform::Text>, 5> valueTexts;
    std::array<std::shared_ptr<platform::Text>, 5> plusTexts; // "+N" until the skill's rise
    platform::TimerHandle timerHandler;
    platform::TweenHandle effect;

    // The values without the apprentice and the points it adds to every skill.
    void Init(const nlohmann::json& values, const nlohmann::json& adds);
    // Plays the skills' rises one after the other, then calls onDone.
    void Update(std::function<void()> onDone);
    // Jumps to the end without calling onDone.
    void Skip();
    // Stops the animation where it is; the view's removal does it too.
    void cancel();

private:
    // Animates the first skill from this axis on that gains points, or finishes.
    void animate(int from);
    void finish();
    void redraw(std::optional<platform::Color> totalColour);
    void setFinalValues();

    lib::GameGlobal& gg_;
    std::array<double, 5> adds_{};
    std::array<double, 5> before_{};           // the totals without the apprentice
    std::array<double, 5> apprenticeBefore_{}; // the apprentice parts without it
    std::array<double, 5> emphasis_{};
    std::function<void()> onDone_;
};

std::shared_ptr<ApprenticeGraph>
newSkillGraphForAddApprentice(lib::GameGlobal& gg, const nlohmann::json& values, const nlohmann::json& adds);

} // namespace profile::graphfightingskills
