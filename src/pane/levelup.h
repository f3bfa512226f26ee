#pragma once

#include "game/game.h"
#include "lib/ui.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pane {

// One test of a move's unlock condition, as the preview reads it.
struct MoveTest {
    std::string op;
    nlohmann::json operand1, operand2;
};
// A move of a skill: its id and level, its tests in alternative groups, and whether it is unlocked.
struct MoveStep {
    std::string id;
    std::int64_t level = 0;
    std::vector<std::vector<MoveTest>> progress;
    bool unlocked = false;
};
struct MovePreview {
    std::size_t move = 0; // index into the moves
    double fraction = 1;
    double target = 1;
};
// How far the added points bring the skill toward its next move: the first move not reached, or the last.
MovePreview nextMoveProgress(const std::vector<MoveStep>& moves, std::int64_t offset);
// The bar's text for a total against the target: "12/15", or "20/-" past it.
std::string previewText(std::int64_t total, double target);
// The level block's experience: "MAX" at the top, else "exp/next" with thousands separators.
std::string experienceText(double exp, double expToNext, std::int64_t maximum);

// The points being spent: per skill the current value and the points added; points + sum(offset) = maxPoints.
struct SkillPointAllocation {
    struct Skill {
        std::int64_t val = 0, offset = 0;
    };
    std::map<std::string, Skill, std::less<>> skills;
    std::int64_t points = 0, maxPoints = 0;

    void resetProperties(game::Game& game);
    bool hasChanges() const;
    bool add(const std::string& skill);
};

struct SkillPointOptions {
    std::function<void()> whenNoMoreBonusPoint;
    std::optional<platform::Point> centre; // the point the dialog grows out of
};

// The skill-point dialog: one point per press on the five fighting skills, a preview toward each skill's
// next move; OK commits through the facade, the close button discards.
class SkillPointDialog {
public:
    SkillPointDialog(lib::GameGlobal& gg, game::Game& game);
    void newDialog(SkillPointOptions options = {});
    const SkillPointAllocation& allocation() const { return allocation_; }
    std::shared_ptr<lib::ModalDialogBox> box() const { return box_.get(); }

private:
    struct Row;
    void refresh();
    void commit(const SkillPointOptions& options);
    std::vector<MoveStep> movesOf(const std::string& skill);

    lib::GameGlobal& gg_;
    game::Game& game_;
    SkillPointAllocation allocation_;
    std::map<std::string, std::vector<std::pair<std::string, std::int64_t>>, std::less<>> moveTable_;
    std::vector<std::shared_ptr<Row>> rows_;
    std::shared_ptr<platform::Text> pointsText_;
    std::shared_ptr<lib::GameButton> reset_;
    lib::BoxLink box_;
};

} // namespace pane
