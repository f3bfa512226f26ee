/*
 * Checks the list from which an apprentice is removed, in the running game. Apprentices are put
 * into the player's model first, then the list is opened with a candidate's strength and a
 * callback that counts closings. The tests read the rows, close the list by button, back key or
 * dismissal, and compare the count, the model and the player's dollars.
 */
#include "friend/apprenticelistview.h"
#include "game/apprentice.h"
#include "lib/ui.h"
#include "support/streetapp.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using support::StreetApp;

// An apprentice with a look and skills, so that its row has a picture and its card opens.
game::ApprenticeRecord pupil(StreetApp& s, const std::string& uid, std::int64_t boxing) {
    // Level and look are made the same way for each pupil, so Boxing is what sets their strength
    // and upkeep apart.
    auto fighter = support::streetFighter(uid, 5);
    fighter["name"] = "Pupil " + uid;
    fighter["fightingSkills"]["self"]["Boxing"] = boxing;
    return game::MakeApprentice(fighter, s.gg().gameValues);
}

TEST(RemovalList, RowsComeByUpkeepRedForTheStrongerAndEveryCloseCallsBackOnce) {
    StreetApp s;
    auto& p = s.app.game->model().player();
    // Added neither in rising nor in falling order, so the sorted rows cannot come out right by
    // chance.
    for (auto [uid, boxing] : {std::pair{"701", 40}, std::pair{"702", 900}, std::pair{"703", 200}})
        p.AddApprentice(pupil(s, uid, boxing));
    const auto list = s.game().Player_GetPlayerApprenticeList();
    ASSERT_EQ(list.size(), 3u);
    // Taking the strength of 703 itself as the candidate's gives one row above it (Boxing 900),
    // one exactly equal (200) and one below (40).
    const std::int64_t candidate = s.game().Apprentice_GetFPI(list[2]); // "703"
    auto& removal = s.app.game->removalList();
    int closed = 0;
    removal.createApprenticeListView(candidate, [&] { ++closed; });
    s.frames(40);
    ASSERT_TRUE(removal.box());
    EXPECT_TRUE(s.text("Remove")) << "the title";
    const auto rows = removal.rows();
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::string> order;
    for (const auto& row : rows)
        order.push_back(row->chrInfo.value("uid", ""));
    EXPECT_EQ(order, (std::vector<std::string>{"702", "703", "701"})) << "the highest upkeep first";
    // Tells the reddish shade by its red channel being above the blue one, which leaves the exact
    // colours free to change.
    const auto red = [](const friends::ApprenticeRow& r) {
        return r.background->fill().color.r > r.background->fill().color.b;
    };
    EXPECT_TRUE(red(*rows[0])) << "stronger than the candidate";
    EXPECT_FALSE(red(*rows[1])) << "the candidate's own strength";
    EXPECT_FALSE(red(*rows[2]));
    EXPECT_TRUE(rows[0]->picture) << "a picture on the first rows";
    EXPECT_TRUE(s.shot("removallist.png"));

    // The close button: the list goes and says so once.
    ASSERT_TRUE(removal.box()->closeButton);
    s.tapObject(*removal.box()->closeButton);
    s.frames(40);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(removal.box());

    // No apprentices: the title alone, and the back key closes it.
    for (const auto& a : list)
        p.RemoveApprentice(game::MakeApprentice(a, s.gg().gameValues));
    // The same counter is used for the second opening, so 2 at the end means one call per closing.
    removal.createApprenticeListView(candidate, [&] { ++closed; });
    s.frames(40);
    ASSERT_TRUE(removal.box());
    EXPECT_TRUE(s.text("Remove")) << "the title alone";
    EXPECT_TRUE(removal.rows().empty());
    s.platform().input().queueKey(platform::Key::Back, platform::KeyPhase::Down);
    s.frames(40);
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(removal.box());
}

// A row opens the apprentice's card; its Remove and the confirmation's OK dismiss the apprentice, which
// closes the card and the list, frees the slot and pays the selling price back.
TEST(RemovalList, ADismissalFromTheListClosesTheCardAndTheListAndPaysThePrice) {
    StreetApp s;
    auto& p = s.app.game->model().player();
    p.AddApprentice(pupil(s, "701", 300));
    p.AddApprentice(pupil(s, "702", 60));
    // The price is read before the dismissal, while the apprentice is still in the list. It must
    // be above 0, or the payment could not be seen in the dollars.
    const auto sold = s.game().Player_GetPlayerApprenticeList();
    std::int64_t price = 0;
    for (const auto& a : sold)
        if (a.value("uid", "") == "701") price = a.value("sellingPrice", std::int64_t{0});
    ASSERT_GT(price, 0);
    const auto dollars = s.record().dollar;
    auto& removal = s.app.game->removalList();
    int closed = 0;
    removal.createApprenticeListView(100, [&] { ++closed; });
    s.frames(40);
    ASSERT_TRUE(s.tapText("Pupil 701"));
    s.frames(40);
    // Kept in a variable so that the card can still be asked whether it is gone after the
    // dismissal.
    auto card = s.app.game->opponentCards().lastCard();
    ASSERT_TRUE(card);
    auto* remove = s.app.game->opponentCards().cardOf(*card)->getButton("Remove");
    ASSERT_TRUE(remove);
    s.tapObject(*remove->group);
    s.frames(40);
    ASSERT_TRUE(s.text("apprentice")) << "the confirmation";
    EXPECT_TRUE(s.shot("removallist_confirmation.png"));
    ASSERT_TRUE(s.tapText("OK"));
    s.frames(60);
    // Nobody pressed the list's close button here: the dismissal closed it, and the callback still
    // ran exactly once.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(card->isGone()) << "the card went with the dismissal";
    EXPECT_FALSE(removal.box());
    EXPECT_FALSE(s.game().Player_isApprentice(json("701")));
    EXPECT_TRUE(s.game().Player_isApprentice(json("702")));
    EXPECT_EQ(s.record().dollar, dollars + price);
}

} // namespace
