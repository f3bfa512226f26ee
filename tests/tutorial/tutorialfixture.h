#pragma once

#include "game/uid.h"
#include "lib/toolkit_fixture.h"
#include "support/recordinglog.h"
#include "tutorial/tutorial.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace tutorialtest {

using nlohmann::json;

// The player as the conditions read it; a test sets what it needs.
struct PlayerState {
    std::int64_t level = 1;
    json stats = json::object();
    game::ApprenticesFriendsStats apprentices;
    std::int64_t gloves = 0;
    game::TrainingData training;
    std::map<std::string, json> trophies; // id -> {"receivable", "received"}
};

class FakeModel final : public tutorial::TutorialModel {
public:
    explicit FakeModel(PlayerState& s) : s_(s) {}
    std::int64_t Player_GetPlayerLevel() override { return s_.level; }
    json Player_GetPlayerStats(const std::string& key) override { return s_.stats.value(key, json()); }
    game::ApprenticesFriendsStats Player_GetApprenticesFriendsStats() override { return s_.apprentices; }
    std::int64_t Player_getNumberOfGloves() override { return s_.gloves; }
    game::TrainingData Player_GetCurrentTrainingData() override { return s_.training; }
    std::optional<json> Player_GetAchievementStatus(const std::string& id) override {
        const auto it = s_.trophies.find(id);
        return it == s_.trophies.end() ? std::nullopt : std::optional<json>(it->second);
    }

private:
    PlayerState& s_;
};

inline json firsttime() {
    return {{"operator", "firsttime"}};
}
inline json test(const char* op, json a, json b) {
    return {{"operator", op}, {"operand", {std::move(a), std::move(b)}}};
}

// An engine on the headless toolkit, on a table of the test's rows; the player state outlives its engines,
// so that a new engine reads what the last one saved.
struct TutorialTest : toolkittest::ToolkitTest {
    PlayerState player;
    support::RecordingLog records;
    json rows = json::array();
    std::unique_ptr<tutorial::Tutorial> engine;

    TutorialTest() { gg.Log.attach(&records); }
    ~TutorialTest() override {
        engine.reset();
        gg.Log.attach(nullptr);
    }
    tutorial::Tutorial& make() {
        engine.reset();
        engine = std::make_unique<tutorial::Tutorial>(gg, std::make_unique<FakeModel>(player), rows);
        return *engine;
    }
    std::string stateFile() { return game::userFileName(tutorial::Tutorial::kStatePrefix, *gg.uid.GetUID()); }
    // Waits out a box's opening or closing zoom.
    void settle() { h.advanceMs(200); }
    // Presses OK on the engine's open message.
    void closeMessage() {
        auto box = engine->currentDialog();
        ASSERT_TRUE(box);
        settle();
        h.tap(centre(*box->getBottomButton(1)->group));
        settle();
    }
    bool consoleHas(std::string_view part) const {
        for (const auto& line : console)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

} // namespace tutorialtest
