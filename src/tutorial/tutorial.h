#pragma once

#include "game/player.h"
#include "game/training.h"
#include "lib/gameglobal.h"
#include "lib/lifetime.h"
#include "lib/tutorialsteps.h"
#include "lib/ui.h"
#include "platform/handle.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tutorial {

// What the steps' conditions read of the player, through the facade's getters.
class TutorialModel {
public:
    virtual ~TutorialModel() = default;
    virtual std::int64_t Player_GetPlayerLevel() = 0;
    virtual nlohmann::json Player_GetPlayerStats(const std::string& key) = 0;
    virtual game::ApprenticesFriendsStats Player_GetApprenticesFriendsStats() = 0;
    virtual std::int64_t Player_getNumberOfGloves() = 0;
    virtual game::TrainingData Player_GetCurrentTrainingData() = 0;
    // {"receivable", "received"}; none for an id that no trophy set holds.
    virtual std::optional<nlohmann::json> Player_GetAchievementStatus(const std::string& id) = 0;
};

// The player code's answers.
class PlayerModel final : public TutorialModel {
public:
    explicit PlayerModel(game::Player& player) : player_(player) {}
    std::int64_t Player_GetPlayerLevel() override { return player_.GetPlayerLevel(); }
    nlohmann::json Player_GetPlayerStats(const std::string& key) override {
        return player_.GetPlayerStats(key);
    }
    game::ApprenticesFriendsStats Player_GetApprenticesFriendsStats() override {
        return player_.GetApprenticesFriendsStats();
    }
    std::int64_t Player_getNumberOfGloves() override { return player_.getNumberOfGloves(); }
    game::TrainingData Player_GetCurrentTrainingData() override { return player_.GetCurrentTrainingData(); }
    std::optional<nlohmann::json> Player_GetAchievementStatus(const std::string& id) override {
        return player_.GetAchievementStatus(id);
    }

private:
    game::Player& player_;
};

// One step of the table: when it holds, what it shows and where it leads. The table's rows are
//   {"ID": "1stFight", "condition": [[{"operator": "firsttime"}]], "message": "1stFight",
//    "action": {"command": "test", "operand": "2ndFight"}}
// the condition being OR-groups of AND-tests; a step without one always holds, one with an empty list never.
struct TutorialScript {
    nlohmann::json condition; // null: none
    std::optional<std::string> message;
    std::optional<std::string> next; // the step its "test" action fires once the message is closed
    bool fired = false;              // stored as {"firsttime": false}
};

// What one evaluation of a condition has read so far (tutorial.cpp).
struct Evaluation;

// The tutorial engine of one user: the steps of the shipped table with the player's progress through them,
// the arrows it has placed and the message it shows.
class Tutorial final : public lib::TutorialSteps {
public:
    static constexpr const char* kTable = "data/tutorial.json";
    static constexpr const char* kStatePrefix = "tutorial_";
    // Where earlier versions kept the state of every user.
    static constexpr const char* kOlderStateFile = "tutorialstate.json";
    static constexpr const char* kArrowImage = "data/ui/arrow_2.png";
    static constexpr double kBobPeriodMs = 1000;
    static constexpr double kBobReach = 100;

    // Takes the rows of the table (of two with one id the later wins) and the user's state from its file.
    Tutorial(lib::GameGlobal& gg, std::unique_ptr<TutorialModel> model, const nlohmann::json& rows);
    ~Tutorial() override;
    Tutorial(const Tutorial&) = delete;
    Tutorial& operator=(const Tutorial&) = delete;

    bool is(std::string_view id, std::function<void()> continuation = {}) override;
    bool isPositive(std::string_view id) override;
    void reset(std::string_view id) override;
    Arrow putArrow(platform::DisplayObject& object) override;
    void removeArrow() override;
    void removeArrow(const Arrow& arrow) override;
    void forceCloseDialogBox(std::function<void()> onClosed = {}) override;

    const std::map<std::string, TutorialScript, std::less<>>& scripts() const { return scripts_; }
    std::vector<Arrow> arrows() const;
    // The message of the step fired last, while it is open.
    std::shared_ptr<lib::ModalDialogBox> currentDialog() const { return currentDialog_.lock(); }
    // The steps that a step's condition names or its action leads to.
    std::vector<std::string> references(const TutorialScript& script);
    // A loop of references, from its first step back to it; none when the table has none.
    std::optional<std::vector<std::string>> findCycle();

private:
    class Operands;
    struct PlacedArrow {
        Arrow group;
        std::shared_ptr<platform::Image> image;
        double placedMs = 0;
    };

    bool holds(const TutorialScript& script, Evaluation& e);
    bool referenceHolds(const std::string& id, Evaluation& e);
    bool fire(std::string_view id, std::function<void()> continuation, std::vector<std::string> chain);
    void onMessageClosed(const std::weak_ptr<lib::ModalDialogBox>& box,
                         const std::optional<std::string>& next, const std::function<void()>& continuation,
                         std::vector<std::string> chain);
    void reportCycle(const std::string& id);
    void save();
    void load();
    void bob(double nowMs);

    lib::GameGlobal& gg_;
    std::unique_ptr<TutorialModel> model_;
    std::map<std::string, TutorialScript, std::less<>> scripts_;
    std::vector<PlacedArrow> arrows_;
    std::weak_ptr<lib::ModalDialogBox> currentDialog_;
    std::vector<std::string> reportedCycles_;
    platform::TimerHandle retry_;
    platform::Subscription frames_;
    lib::Lifetime lifetime_;
};

// The engine of the user whose id is known now, on the shipped table: what the start-up makes once the user
// id is loaded, and the debug menu after switching users.
std::unique_ptr<Tutorial> New(lib::GameGlobal& gg, game::Player& player);

} // namespace tutorial
