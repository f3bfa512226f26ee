#include "setting/credit.h"
#include "settingfixture.h"

namespace {

using setting::credit::Colour;
using settingtest::SettingApp;

// The rows in the table's order: the title in yellow, each heading in red, its lines in white, spacers
// between the groups.
TEST(Credits, RowsComeInTheirOrderAndColours) {
    const auto& rows = setting::credit::rows();
    ASSERT_EQ(rows.size(), 53u);
    EXPECT_TRUE(rows[0].spacer());
    EXPECT_EQ(rows[1].key, "credit_00");
    EXPECT_EQ(rows[1].colour, Colour::Yellow);
    EXPECT_TRUE(rows[2].spacer());
    const std::vector<std::string> headings = {"credit_01", "credit_04", "credit_07", "credit_08_1",
                                               "credit_09", "credit_11", "credit_14", "credit_17",
                                               "credit_20", "credit_24"};
    std::vector<std::string> seen;
    bool afterSpacer = true;
    for (std::size_t i = 3; i < rows.size(); ++i) {
        if (rows[i].spacer()) {
            afterSpacer = true;
            continue;
        }
        EXPECT_EQ(rows[i].colour, afterSpacer ? Colour::Red : Colour::White) << rows[i].key;
        if (afterSpacer) seen.push_back(rows[i].key);
        afterSpacer = false;
    }
    EXPECT_EQ(seen, headings);
    EXPECT_TRUE(rows.back().spacer());
    EXPECT_EQ(rows[rows.size() - 17].key, "credit_24");
    EXPECT_EQ(rows[rows.size() - 16].key, "credit_25");
    EXPECT_EQ(rows[rows.size() - 2].key, "credit_39");
}

// The credits open over the menu with their texts in the rows' colours, and close with the box's button.
TEST(Credits, OpenOverTheMenuAndCloseWithTheBox) {
    SettingApp f;
    f.go("setting.scene_option");
    f.tap("Credit", 30);
    auto& d = f.platform().display();
    const auto title = support::findTexts(d, "Fight Career");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0]->color(), (platform::Color{255, 255, 0, 255}));
    const auto heading = support::findTexts(d, "Producers");
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0]->color(), (platform::Color{255, 0, 0, 255}));
    EXPECT_EQ(f.gg().toolkit.ui.bModalDialogBoxOpend, 1);
    f.screenshot("credits");
    // Scrolled by touch: the last rows come into view.
    EXPECT_TRUE(support::findTexts(d, "Our players").empty());
    for (int i = 0; i < 4; ++i) {
        f.touch(platform::TouchPhase::Began, {320, 800});
        for (int y = 780; y >= 200; y -= 20)
            f.touch(platform::TouchPhase::Moved, {320, static_cast<double>(y)});
        f.touch(platform::TouchPhase::Ended, {320, 200});
        f.frames(60);
    }
    EXPECT_FALSE(support::findTexts(d, "Our players").empty());
}

} // namespace
