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
        c.setStage(stage.name);
        std::map<std::string, nlohmann::json> before;
        if (c.scene() != "")
            for (const auto& f : stage.facts)
                before[f.key] = c.factValue(f.key);
        for (std::size_t i = 0; i < stage.steps.size(); ++i) {
            const auto error = c.run(stage.steps[i]);
            if (error) c.shot("failed");
            ASSERT_FALSE(error) << stage.name << " step " << i + 1 << ": " << *error << "\n" << c.describe();
        }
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
                ASSERT_TRUE(value.is_number() && before[f.key].is_number()) << f.key;
                EXPECT_EQ(before[f.key].get<double>() - value.get<double>(), f.value.get<double>()) << f.key;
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
