#include "tutorial/tutorial.h"

#include "game/jsonfields.h"
#include "game/trophy.h"
#include "game/uid.h"
#include "lib/tutorialdialog.h"
#include "lib/util.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace tutorial {

namespace jf = game::jsonfields;
using game::ConditionValue;
using nlohmann::json;

// What one evaluation has read of the player: each figure at most once, and only when a test asks for it.
struct Evaluation {
    TutorialModel& model;
    std::optional<game::ApprenticesFriendsStats> apprenticeFigures;
    std::optional<game::TrainingData> training;
    std::optional<std::int64_t> gloves;
    // The steps whose conditions are being evaluated, innermost last: a reference back to one is a loop.
    std::vector<std::string_view> stack;
    bool cycle = false;

    const game::ApprenticesFriendsStats& apprentices() {
        if (!apprenticeFigures) apprenticeFigures = model.Player_GetApprenticesFriendsStats();
        return *apprenticeFigures;
    }
    const game::TrainingData& trainingData() {
        if (!training) training = model.Player_GetCurrentTrainingData();
        return *training;
    }
    std::int64_t gloveCount() {
        if (!gloves) gloves = model.Player_getNumberOfGloves();
        return *gloves;
    }
    double stat(const char* key) { return jf::toInteger(model.Player_GetPlayerStats(key)).value_or(0); }
    double wins(const char* battleType) {
        const json winlose = model.Player_GetPlayerStats("winlose");
        const auto* entry = jf::find(winlose, battleType);
        return entry ? static_cast<double>(jf::integerOr(*entry, "win", 0)) : 0;
    }
    double losses() {
        const json winlose = model.Player_GetPlayerStats("winlose");
        double sum = 0;
        if (winlose.is_object())
            for (const auto& entry : winlose)
                sum += static_cast<double>(jf::integerOr(entry, "lose", 0));
        return sum;
    }
};

namespace {

using Read = ConditionValue (*)(Evaluation&);

double num(std::int64_t v) {
    return static_cast<double>(v);
}

// The operand words, matched in lower case.
const std::map<std::string_view, Read, std::less<>>& namedOperands() {
    using E = Evaluation;
    static const std::map<std::string_view, Read, std::less<>> kNames = {
        {"level", [](E& e) -> ConditionValue { return num(e.model.Player_GetPlayerLevel()); }},
        {"nocriticals", [](E& e) -> ConditionValue { return e.stat("NoCriticalInARow"); }},
        {"noguards", [](E& e) -> ConditionValue { return e.stat("NoGuardInARow"); }},
        {"lose", [](E& e) -> ConditionValue { return e.losses(); }},
        {"sfwin", [](E& e) -> ConditionValue { return e.wins("SF"); }},
        {"tnwin", [](E& e) -> ConditionValue { return e.wins("TN"); }},
        {"income", [](E& e) -> ConditionValue { return e.stat("income") - e.stat("expenditure"); }},
        {"apprentice", [](E& e) -> ConditionValue { return num(e.apprentices().nApprentices); }},
        {"activeapprentice", [](E& e) -> ConditionValue { return num(e.apprentices().nActiveApprentice); }},
        {"totalgloves", [](E& e) -> ConditionValue { return num(e.gloveCount()); }},
        {"staminamaxout",
         [](E& e) -> ConditionValue {
             const auto& maxed = e.trainingData().maxedOut;
             const auto it = maxed.find("Stamina");
             return it != maxed.end() && it->second;
         }},
        {"cleared", [](E&) -> ConditionValue { return false; }},
        {"false", [](E&) -> ConditionValue { return false; }},
        {"true", [](E&) -> ConditionValue { return true; }},
    };
    return kNames;
}

bool isFirstTimeTest(const json& clause) {
    return clause.is_object() && clause.value("operator", json()) == "firsttime";
}

TutorialScript scriptOf(const json& row) {
    TutorialScript s;
    if (const auto* c = jf::find(row, "condition"); c && !c->is_null()) s.condition = *c;
    s.message = jf::text(row, "message");
    if (const auto* action = jf::find(row, "action"); action && jf::text(*action, "command") == "test")
        s.next = jf::text(*action, "operand");
    return s;
}

// Every operand word of a condition, in order.
template <class Fn>
void forEachWord(const json& condition, const Fn& fn) {
    if (!condition.is_array()) return;
    for (const auto& group : condition) {
        if (!group.is_array()) continue;
        for (const auto& clause : group) {
            const auto* operands = jf::find(clause, "operand");
            if (!operands || !operands->is_array()) continue;
            for (const auto& operand : *operands)
                if (operand.is_string()) fn(operand.get_ref<const std::string&>());
        }
    }
}

template <class List>
std::string joined(const List& ids, std::string_view separator) {
    std::string out;
    for (const auto& id : ids)
        out += (out.empty() ? "" : std::string(separator)) + std::string(id);
    return out;
}

} // namespace

// A word that is none of the operand words names a trophy (its received flag) or another step (whether it
// holds now); an unknown one is false.
class Tutorial::Operands final : public game::ConditionOperands {
public:
    Operands(Tutorial& engine, Evaluation& e) : engine_(engine), e_(e) {}
    std::optional<ConditionValue> named(std::string_view lowerName) const override {
        const auto& names = namedOperands();
        const auto it = names.find(lowerName);
        if (it == names.end()) return std::nullopt;
        return it->second(e_);
    }
    ConditionValue fallback(const std::string& name) const override {
        if (const auto trophy = e_.model.Player_GetAchievementStatus(name))
            return jf::flag(*trophy, "received").value_or(false);
        return engine_.referenceHolds(name, e_);
    }

private:
    Tutorial& engine_;
    Evaluation& e_;
};

// ---- the table and the state file ----

Tutorial::Tutorial(lib::GameGlobal& gg, std::unique_ptr<TutorialModel> model, const json& rows)
    : gg_(gg), model_(std::move(model)) {
    if (rows.is_array())
        for (const auto& row : rows)
            if (const auto id = jf::text(row, "ID")) scripts_[*id] = scriptOf(row);
    load();
    if (const auto cycle = findCycle())
        gg_.console.print("tutorial: these steps lead back to each other and do not hold: " +
                          joined(*cycle, " -> "));
}

Tutorial::~Tutorial() {
    removeArrow();
}

void Tutorial::load() {
    std::optional<json> state;
    if (const auto uid = gg_.uid.GetUID()) {
        const auto name = game::userFileName(kStatePrefix, *uid);
        state = gg_.json.load(name);
        if (state && !state->is_object()) state.reset();
        // A file that no longer reads goes aside rather than under the next save, so that it can still be
        // looked at; setAside logs where it went.
        if (!state && gg_.json.hasFile(name))
            if (const auto aside = gg_.json.setAside(name))
                gg_.console.print("tutorial: " + name + " did not read and was moved to " + *aside);
    }
    if (!state) state = gg_.json.load(kOlderStateFile);
    if (!state || !state->is_object()) return;
    for (const auto& [id, entry] : state->items()) {
        const auto it = scripts_.find(id);
        if (it != scripts_.end() && jf::flag(entry, "firsttime") == false) it->second.fired = true;
    }
}

// Written on the disk's own thread, so that the frame that shows a step never waits on the disk; a failed
// write is tried again a second later, as the player's record is, until one succeeds.
void Tutorial::save() {
    retry_.cancel();
    const auto uid = gg_.uid.GetUID();
    if (!uid) return; // kept in memory only
    json state = json::object();
    for (const auto& [id, script] : scripts_)
        if (script.fired) state[id] = {{"firsttime", false}};
    gg_.json.saveLater(game::userFileName(kStatePrefix, *uid), state, lifetime_.guard([this](bool written) {
        if (!written) retry_ = gg_.engine.timers().performWithDelay(1000, [this] { save(); });
    }));
}

void Tutorial::reset(std::string_view id) {
    if (const auto it = scripts_.find(id); it != scripts_.end()) it->second.fired = false;
}

// ---- conditions ----

bool Tutorial::isPositive(std::string_view id) {
    const auto it = scripts_.find(id);
    if (it == scripts_.end()) return false;
    Evaluation e{.model = *model_, .stack = {it->first}};
    const bool result = holds(it->second, e);
    return result && !e.cycle;
}

bool Tutorial::holds(const TutorialScript& script, Evaluation& e) {
    if (script.condition.is_null()) return true;
    if (!script.condition.is_array()) return false;
    const Operands operands(*this, e);
    return std::any_of(script.condition.begin(), script.condition.end(), [&](const json& group) {
        return group.is_array() && std::all_of(group.begin(), group.end(), [&](const json& clause) {
                   return isFirstTimeTest(clause) ? !script.fired
                                                  : game::conditionClauseHolds(clause, operands);
               });
    });
}

bool Tutorial::referenceHolds(const std::string& id, Evaluation& e) {
    const auto it = scripts_.find(id);
    if (it == scripts_.end()) return false;
    if (std::find(e.stack.begin(), e.stack.end(), it->first) != e.stack.end()) {
        e.cycle = true;
        reportCycle(it->first);
        return false;
    }
    e.stack.push_back(it->first);
    const bool result = holds(it->second, e);
    e.stack.pop_back();
    return result;
}

void Tutorial::reportCycle(const std::string& id) {
    if (std::find(reportedCycles_.begin(), reportedCycles_.end(), id) != reportedCycles_.end()) return;
    reportedCycles_.push_back(id);
    gg_.console.print("tutorial: the condition of " + id + " leads back to it; it does not hold");
}

std::vector<std::string> Tutorial::references(const TutorialScript& script) {
    std::vector<std::string> out;
    forEachWord(script.condition, [&](const std::string& word) {
        if (!namedOperands().contains(lib::AsciiLower(word)) && scripts_.contains(word) &&
            !model_->Player_GetAchievementStatus(word))
            out.push_back(word);
    });
    if (script.next && scripts_.contains(*script.next)) out.push_back(*script.next);
    return out;
}

std::optional<std::vector<std::string>> Tutorial::findCycle() {
    std::set<std::string, std::less<>> done;
    std::vector<std::string> path;
    std::function<std::optional<std::vector<std::string>>(const std::string&)> visit =
        [&](const std::string& id) -> std::optional<std::vector<std::string>> {
        if (const auto on = std::find(path.begin(), path.end(), id); on != path.end()) {
            std::vector<std::string> loop(on, path.end());
            loop.push_back(id);
            return loop;
        }
        if (done.contains(id)) return std::nullopt;
        path.push_back(id);
        for (const auto& next : references(scripts_.find(id)->second))
            if (auto loop = visit(next)) return loop;
        path.pop_back();
        done.insert(id);
        return std::nullopt;
    };
    for (const auto& [id, script] : scripts_)
        if (auto loop = visit(id)) return loop;
    return std::nullopt;
}

// ---- firing and messages ----

bool Tutorial::is(std::string_view id, std::function<void()> continuation) {
    return fire(id, std::move(continuation), {});
}

bool Tutorial::fire(std::string_view id, std::function<void()> continuation, std::vector<std::string> chain) {
    const auto it = scripts_.find(id);
    if (it == scripts_.end()) {
        gg_.console.print("no tutorial ID " + std::string(id) + " found");
        return false;
    }
    if (!isPositive(id)) return false;
    auto& script = it->second;
    // Marked before anything runs, so that a continuation asking for this step again does not fire it twice.
    script.fired = true;
    save();
    chain.push_back(it->first);
    if (!script.message) {
        if (continuation) continuation();
        return true;
    }
    gg_.Log.log("tutorial", {{"varchar:tut_id", it->first}}, true);
    // The close handler may run inside open, when the text shows nothing: the box is handed to it after.
    auto box = std::make_shared<std::weak_ptr<lib::ModalDialogBox>>();
    auto opened = lib::tutorialdialog::open(
        gg_, gg_.Localizer.localize(*script.message),
        lifetime_.guard([this, box, next = script.next, continuation = std::move(continuation), chain] {
            onMessageClosed(*box, next, continuation, chain);
        }));
    if (opened) {
        *box = opened;
        currentDialog_ = opened;
    }
    return true;
}

void Tutorial::onMessageClosed(const std::weak_ptr<lib::ModalDialogBox>& box,
                               const std::optional<std::string>& next,
                               const std::function<void()>& continuation, std::vector<std::string> chain) {
    // A message opened over this one keeps its place.
    if (currentDialog_.lock() == box.lock()) currentDialog_.reset();
    if (next) {
        if (std::find(chain.begin(), chain.end(), *next) != chain.end())
            gg_.console.print("tutorial: the actions of " + joined(chain, " -> ") + " lead back to " + *next);
        else if (fire(*next, continuation, std::move(chain)))
            return;
    }
    if (continuation) continuation();
}

void Tutorial::forceCloseDialogBox(std::function<void()> onClosed) {
    const auto box = std::exchange(currentDialog_, {}).lock();
    // Already closing (the player was quicker), or gone with its screen: nothing is left to wait for.
    if (!box || box->isAlreadyBeingClosed || box->isGone()) {
        if (onClosed) onClosed();
        return;
    }
    box->closeSelf(std::move(onClosed));
}

// ---- arrows ----

namespace {

// Where an arrow goes: its tip, and the unit direction from the tip along its body.
struct ArrowPlace {
    platform::Point tip;
    platform::Point out;
};

const platform::DisplayObject* dialogBoxOf(const platform::DisplayObject& o) {
    for (const platform::DisplayObject* p = &o; p; p = p->parent())
        if (p->name() == lib::kModalDialogBoxName) return p;
    return nullptr;
}

// The labels shown on the screen that an arrow on the target must leave readable: every visible text but
// the target's own, those of arrows and those of dialog boxes other than the target's (a lesson's message
// that is still closing, for instance).
void labelsAround(const platform::DisplayObject& o, const platform::DisplayObject& target,
                  const platform::DisplayObject* targetsBox, std::vector<platform::Bounds>& out) {
    if (!o.isVisible() || o.alpha() <= 0 || &o == &target || o.name() == "tutorialArrow") return;
    if (o.name() == lib::kModalDialogBoxName && &o != targetsBox) return;
    if (o.kind() == platform::DisplayObject::Kind::Text) {
        if (o.effectiveAlpha() > 0.05) out.push_back(o.contentBounds());
        return;
    }
    if (o.kind() == platform::DisplayObject::Kind::Group)
        for (const auto& child : static_cast<const platform::Group&>(o).children())
            labelsAround(*child, target, targetsBox, out);
}

// The placements tried after the one toward the middle of the screen: on the top and bottom edges first,
// from their middles outwards, then on the sides, then at the corners.
std::vector<ArrowPlace> otherPlaces(const platform::Bounds& b) {
    std::vector<ArrowPlace> out;
    constexpr double kAlong[] = {0.5, 0.25, 0.75, 0.1, 0.9};
    for (const double f : kAlong) {
        const double x = b.xMin + f * b.width();
        out.push_back({{x, b.yMin}, {0, -1}});
        out.push_back({{x, b.yMax}, {0, 1}});
    }
    for (const double f : kAlong) {
        const double y = b.yMin + f * b.height();
        out.push_back({{b.xMin, y}, {-1, 0}});
        out.push_back({{b.xMax, y}, {1, 0}});
    }
    const double r = std::numbers::sqrt2 / 2;
    for (const double sy : {-1.0, 1.0})
        for (const double sx : {-1.0, 1.0})
            out.push_back({{sx < 0 ? b.xMin : b.xMax, sy < 0 ? b.yMin : b.yMax}, {sx * r, sy * r}});
    return out;
}

// Whether the arrow, over the whole of its bob, stays on the screen and off every label.
bool clearPlace(const ArrowPlace& p, double length, double halfWidth, const platform::Bounds& screen,
                const std::vector<platform::Bounds>& labels) {
    constexpr double kStep = 12;
    for (double s = 0; s <= length + kStep / 2; s += kStep) {
        const double along = std::min(s, length);
        const platform::Point c{p.tip.x + p.out.x * along, p.tip.y + p.out.y * along};
        const platform::Bounds box{c.x - halfWidth, c.y - halfWidth, c.x + halfWidth, c.y + halfWidth};
        if (box.xMin < screen.xMin || box.yMin < screen.yMin || box.xMax > screen.xMax ||
            box.yMax > screen.yMax)
            return false;
        for (const auto& l : labels)
            if (box.xMin < l.xMax && l.xMin < box.xMax && box.yMin < l.yMax && l.yMin < box.yMax)
                return false;
    }
    return true;
}

} // namespace

lib::TutorialSteps::Arrow Tutorial::putArrow(platform::DisplayObject& object) {
    if (object.removed()) return nullptr;
    auto& d = gg_.engine.display();
    const platform::Bounds bounds = object.contentBounds();
    const platform::Point c = bounds.center();
    const double dx = c.x - d.contentCenterX(), dy = c.y - d.contentCenterY();
    // The tip on the object's edge that faces the middle of the screen, so that the arrow leaves the
    // object's label readable; at its centre when the middle lies inside it.
    platform::Point tip = c;
    const double reach = std::min(dx != 0 ? bounds.width() / 2 / std::abs(dx) : 1.0,
                                  dy != 0 ? bounds.height() / 2 / std::abs(dy) : 1.0);
    if (reach < 1) tip = {c.x - dx * reach, c.y - dy * reach};
    platform::Group* parent = object.parent() ? object.parent() : &d.stage();
    auto group = d.newGroup(parent);
    group->setName("tutorialArrow");
    // The picture's tip is the middle of its top edge: it sits on the group's origin, the body along +x.
    auto image = d.newImage(group.get(), kArrowImage);
    if (image) {
        image->setReferencePoint(platform::ReferencePoint::TopCenter);
        image->setPosition(0, 0);
        image->setRotation(-90);
    }
    ArrowPlace place{tip, {0, 0}};
    if (const double n = std::hypot(dx, dy); n > 0) {
        place.out = {-dx / n, -dy / n};
        // Where that way the arrow would cover another label or leave the screen, the first other place
        // that does neither.
        const double length = (image ? image->naturalSize().height : 96) + kBobReach;
        const double halfWidth = (image ? image->naturalSize().width : 56) / 2.0;
        const platform::Bounds screen{d.screenOriginX(), d.screenOriginY(),
                                      d.screenOriginX() + d.actualContentWidth(),
                                      d.screenOriginY() + d.actualContentHeight()};
        std::vector<platform::Bounds> labels;
        labelsAround(d.stage(), object, dialogBoxOf(object), labels);
        if (!clearPlace(place, length, halfWidth, screen, labels))
            for (const auto& other : otherPlaces(bounds))
                if (clearPlace(other, length, halfWidth, screen, labels)) {
                    place = other;
                    break;
                }
    }
    const platform::Point at = parent->contentToLocal(place.tip).value_or(place.tip);
    group->setPosition(at.x, at.y);
    group->setRotation(place.out.x == 0 && place.out.y == 0
                           ? -180 * std::atan2(dy, -dx) / std::numbers::pi
                           : 180 * std::atan2(place.out.y, place.out.x) / std::numbers::pi);
    arrows_.push_back({group, image, gg_.engine.clock().nowMs()});
    if (!frames_) frames_ = gg_.engine.onEnterFrame([this](double now) { bob(now); });
    return group;
}

void Tutorial::bob(double nowMs) {
    // Arrows that went with their screen are forgotten.
    std::erase_if(arrows_, [](const PlacedArrow& a) { return a.group->removed(); });
    for (const auto& a : arrows_) {
        if (!a.image) continue;
        const double phase = std::fmod(nowMs - a.placedMs, kBobPeriodMs) / kBobPeriodMs;
        a.image->setX(kBobReach / 2 * (1 - std::cos(2 * std::numbers::pi * phase)));
    }
    if (arrows_.empty()) frames_.cancel();
}

void Tutorial::removeArrow() {
    for (const auto& a : std::exchange(arrows_, {}))
        a.group->removeSelf();
    frames_.cancel();
}

void Tutorial::removeArrow(const Arrow& arrow) {
    const auto it =
        std::find_if(arrows_.begin(), arrows_.end(), [&](const PlacedArrow& a) { return a.group == arrow; });
    if (it == arrows_.end()) return;
    it->group->removeSelf();
    arrows_.erase(it);
}

std::vector<lib::TutorialSteps::Arrow> Tutorial::arrows() const {
    std::vector<Arrow> out;
    for (const auto& a : arrows_)
        if (!a.group->removed()) out.push_back(a.group);
    return out;
}

std::unique_ptr<Tutorial> New(lib::GameGlobal& gg, game::Player& player) {
    return std::make_unique<Tutorial>(gg, std::make_unique<PlayerModel>(player),
                                      gg.json.loadDefault(Tutorial::kTable).value_or(json::array()));
}

} // namespace tutorial
