#include "careerfixture.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using career::Compare;

// A new player's career, stage by stage, with a new start of the App after each stage and a look at what it
// saved.
TEST(Career, ANewPlayersRoadFromTheTitleToAChampionshipAndEveryScreenOfTheHub) {
    career::Career c;
    for (const auto& stage : career::road()) {
        SCOPED_TRACE(stage.name);
        const auto started = std::chrono::steady_clock::now();
        c.setStage(stage);
        std::map<std::string, nlohmann::json> before;
        if (c.scene() != "")
            for (const auto& f : stage.facts)
                before[f.key] = c.factValue(f.key);
        for (std::size_t i = 0; i < stage.steps.size(); ++i) {
            const auto error = c.run(stage.steps[i]);
            if (error) c.shot("failed");
            ASSERT_FALSE(error) << stage.name << " step " << i + 1 << ": " << *error << "\n" << c.describe();
        }
        const auto missed = c.missedDialogs();
        EXPECT_FALSE(missed) << stage.name << ": " << *missed;
        // What the stage did is on disk: a new start reads it back.
        ASSERT_FALSE(c.run({career::Do::Launch})) << stage.name;
        for (const auto& f : stage.facts) {
            const auto value = c.factValue(f.key);
            switch (f.compare) {
            case Compare::Eq: EXPECT_EQ(value, f.value) << f.key; break;
            case Compare::AtLeast: EXPECT_GE(value, f.value) << f.key; break;
            case Compare::More: EXPECT_GT(value, before[f.key]) << f.key; break;
            case Compare::Same: EXPECT_EQ(value, before[f.key]) << f.key; break;
            case Compare::Fell:
            case Compare::Rose:
                ASSERT_TRUE(value.is_number() && before[f.key].is_number()) << f.key;
                EXPECT_EQ((value.get<double>() - before[f.key].get<double>()) *
                              (f.compare == Compare::Fell ? -1 : 1),
                          f.value.get<double>())
                    << f.key << " was " << before[f.key] << ", is " << value;
                break;
            }
        }
        std::printf("%s: %lld ms\n", stage.name.c_str(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count()));
    }
}

} // namespace

namespace {

// The road's first stage with the name of its one pop-up taken away: the step that would close it fails.
TEST(CareerRoad, APopUpTheStageDoesNotNameStopsTheRoad) {
    career::Career c("career_unexpected");
    auto stage = career::road().front();
    ASSERT_EQ(stage.dialogs.size(), 1u);
    stage.dialogs.clear();
    c.setStage(stage);
    std::optional<std::string> error;
    for (const auto& step : stage.steps)
        if ((error = c.run(step))) break;
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("an unexpected pop-up: \"Welcome to your gym"), std::string::npos) << *error;
}

} // namespace
