#include "pane/fightmoney.h"
#include "pane/hudappfixture.h"
#include "platform/audio.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using Rows = std::vector<std::pair<std::string, std::string>>;

// One row per kind with a picture, the amount as it came (no thousands separators); the server key and
// kinds without a picture (no fallback here) are left out.
TEST(AwardRows, EveryKindWithAPictureAndItsAmountAsItCame) {
    EXPECT_EQ(pane::awardRows({{"dollar", 12500}, {"skey", "a1b2"}}),
              (Rows{{"data/ui/money.png", "+12500"}}));
    EXPECT_EQ(pane::awardRows({{"dollar", 300}, {"gold", 2}, {"drink", 1}, {"medal", 1}}),
              (Rows{{"data/ui/money.png", "+300"}, {"data/ui/gold.png", "+2"}}));
    EXPECT_EQ(pane::awardRows({{"dollar", "1500"}}), (Rows{{"data/ui/money.png", "+1500"}}));
    EXPECT_TRUE(pane::awardRows(json::array()).empty());
}

struct FightMoneyTest : hudtest::HudApp {
    void SetUp() override {
        // The sounds, as the start-up loads them, in slices.
        for (int slice = 0; slice < 1000 && gg().Sounds.empty(); ++slice)
            if (auto map = gg().soundData.Preload_Data()) gg().Sounds = std::move(*map);
        ASSERT_FALSE(gg().Sounds.empty());
        startPlaying();
    }
    int okButtons() {
        return static_cast<int>(support::findImages(platform().display().stage(), "data/ui/ok.png").size());
    }
    std::vector<std::string> shown(std::string_view part) {
        std::vector<std::string> out;
        for (auto* t : support::findTexts(platform().display(), part))
            out.push_back(t->text());
        return out;
    }
};

// The scout reward reports what was credited: its title, the money row with the amount as it came, the
// bonus sound on the second channel at its own volume; a second award closes the first box, and OK closes the
// last.
TEST_F(FightMoneyTest, TheBoxShowsTheAwardsRowsAndASecondAwardReplacesTheFirst) {
    pane::FightMoney awards(gg());
    const auto dollars = player().GetPlayerStats("dollar");
    awards.open({{"dollar", 12500}, {"skey", "k-1"}});
    advanceMs(400);
    EXPECT_EQ(okButtons(), 1);
    EXPECT_EQ(shown("+"), (std::vector<std::string>{"+12500"}));
    EXPECT_TRUE(shown("k-1").empty()) << "the server key is not shown";
    auto& audio = dynamic_cast<platform::RecordingAudio&>(platform().audio());
    EXPECT_NE(audio.playing(2).find("bonus"), std::string::npos) << audio.playing(2);
    EXPECT_DOUBLE_EQ(platform().audio().volume(2), 0.2) << "the sound list's own volume follows the 0.25";
    EXPECT_TRUE(shot("fightmoney.png"));
    EXPECT_EQ(player().GetPlayerStats("dollar"), dollars) << "the box only reports";

    awards.open({{"dollar", 40}, {"gold", 3}});
    advanceMs(800);
    EXPECT_EQ(okButtons(), 1) << "the earlier box has closed";
    EXPECT_EQ(shown("+"), (std::vector<std::string>{"+40", "+3"}));

    const auto ok = support::findImages(platform().display().stage(), "data/ui/ok.png");
    ASSERT_EQ(ok.size(), 1u);
    tap(ok.front()->contentBounds().center());
    advanceMs(600);
    EXPECT_EQ(okButtons(), 0);
    EXPECT_EQ(gg().toolkit.ui.bModalDialogBoxOpend, 0);
}

} // namespace
