// Spent skill points and the skills they bought are in two files: a crash anywhere between the commit and
// the last write finds both changes or neither at the restart.
#include "gamefixture.h"
#include "lib/jsonExtension.h"

#include <gtest/gtest.h>

using gametest::FacadeFixture;

namespace {

struct Skills {
    std::int64_t boxing, points;
    bool operator==(const Skills&) const = default;
};

Skills now(FacadeFixture& f) {
    return {f.game().Player_GetCurrentFightingSkills().self.at("Boxing"),
            *game::jsonfields::integer(f.game().Player_GetPlayerStats(), "bonusPoints")};
}

} // namespace

TEST(SkillCommit, ARestartFindsBothChangesOrNeither) {
    const Skills before{80, 3}, after{82, 1};
    const struct {
        const char* what;
        const char* failing; // the file whose writes fail, by prefix
        int frames;
        Skills expected;
    } cases[] = {
        {"crash at the commit", nullptr, 0, before},
        {"the record cannot be written", "savedsession_", 3, before},
        {"the skills cannot be written", "fightingskills", 3, after},
        {"both written", nullptr, 3, after},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FacadeFixture f;
        f.player().LockSavingToHDD(0); // as once the start-up is done
        ASSERT_TRUE(f.player().UpdateBonusPoint(3));
        f.frames(2);
        if (c.failing)
            f.net.app.files->failOpenForWriting(
                lib::JsonFiles::temporaryName(c.failing + f.net.uid() + ".json"));
        ASSERT_TRUE(f.game().Player_UpdateBonusPoint(-2));
        f.game().Player_UpdateBaseFightingSkills(game::StatValues{{"Boxing", 2}});
        f.frames(c.frames);
        f.restart();
        EXPECT_EQ(now(f), c.expected);
        // The carried commit is written out once and counts once.
        f.player().LockSavingToHDD(0);
        f.frames(3);
        f.restart();
        EXPECT_EQ(now(f), c.expected) << "second restart";
    }
}
