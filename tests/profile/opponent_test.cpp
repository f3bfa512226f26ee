/*
 * Checks the card that shows an opponent: which buttons each mode gives, the reward lines, the
 * fighter's details, and when the card closes. Most tests run the cards on fake button factories
 * that log what they were asked for and what was pressed, so the choice of buttons is tested apart
 * from what the buttons do. The last two tests use the game's own cards, where pressing a button
 * has its real effect. After a card is opened or a button pressed, frames are run before the
 * result is looked at.
 */
#include "profile/opponent.h"
#include "viewsfixture.h"

namespace {

using matchmaking::ButtonInfo;
using matchmaking::CardButton;
using nlohmann::json;
using profile::opponent::Mode;
using viewstest::images;

// Factories that give a plain button of the factory's name and remember what they were asked.
struct FakeFactories final : matchmaking::ButtonFactories {
    // Keeps the order of the calls, including requests that were then refused through none.
    std::vector<std::string> asked;
    std::set<std::string> none;          // factories that give no button
    std::map<std::string, bool> answers; // what a button's callback answers; false when absent
    std::vector<std::string> pressed;

    // Logs the request before deciding, so a refused factory still shows up in asked. The two
    // strings serve different lookups: none goes by the factory key, such as "fight SF", while
    // answers and pressed go by the button's name. The callback keeps a pointer to this object,
    // which therefore has to outlive the cards.
    std::optional<ButtonInfo> make(const std::string& factory, const std::string& name) {
        asked.push_back(factory);
        if (none.count(factory)) return std::nullopt;
        return ButtonInfo{.name = name, .callback = [this, name](CardButton& b) {
                              pressed.push_back(name + " " + game::jsonfields::idText(b.chrInfo["uid"]));
                              // The count comes first so that a name without an answer gives false
                              // and operator[] does not insert it.
                              return answers.count(name) && answers[name];
                          }};
    }
    // The type is part of the key, so a test can tell "fight SF" from "fight LG" although both
    // give a button of the same name.
    std::optional<ButtonInfo> newFightButtonInfo(const json&, const std::string& type) override {
        return make("fight " + type, "Fight_Button");
    }
    std::optional<ButtonInfo> newSparringButtonInfo(const json&) override {
        return make("sparring", "Sparring");
    }
    std::optional<ButtonInfo> newRecruitOpponentButtonInfo(const json&) override {
        return make("convince", "Convince");
    }
    std::optional<ButtonInfo> newBribeOponentButtonInfo(const json&) override {
        // The space inside the name belongs to it; the card's buttons are looked up by exactly
        // this text.
        return make("bribe", "Bribe _Button");
    }
    std::optional<ButtonInfo> newRivalButtonInfo(const json&) override {
        return make("rival", "Rival_Button");
    }
    std::optional<ButtonInfo> newRemoveApprenticeButtonInfo(const json&) override {
        return make("remove apprentice", "Remove");
    }
};

// Gloves carry a rarity and a booster beyond id and variation.
json rareGlove(const char* id, const char* variation, const char* rarity) {
    return {{"id", id},
            {"variation", variation},
            {"identifier", id},
            {"rarity", rarity},
            {"booster", {{"Boxing", 30}, {"Defense", 10}}}};
}

// A complete opponent with two special gloves, listed rare first, which the stacking test relies
// on. The uid can be changed so that several open cards can be told apart.
json fighter(const std::string& uid = "opp1") {
    return {
        {"uid", uid},
        {"name", "Rocky"},
        {"_level", 12},
        {"rank", 5},
        {"team",
         {{{"id", "pc_kar"},
           {"equippedAccessories",
            {profiletest::item("head_a", "head04"), profiletest::item("hair_short", "brown"),
             profiletest::item("tshirt", "white"), profiletest::item("trunks", "red"),
             rareGlove("rare_gloves", "lv3", "rare"), rareGlove("uncommon_gloves", "lv2", "uncommon+")}}}}},
        {"fightingSkills",
         {{"self", {{"Boxing", 80}, {"KungFu", 60}, {"Wrestling", 30}, {"Jujutsu", 45}, {"Karate", 140}}},
          {"bonus", {{"Boxing", 30}}},
          {"apprentice", json::object()}}},
        {"physicalData",
         {{"self", {{"Stamina", 150}, {"Standing Strength", 120}, {"Ground Strength", 70}, {"Defense", 60}}},
          {"bonus", {{"Defense", 10}}}}}};
}

struct OpponentCardTest : viewstest::ViewsTest {
    FakeFactories fake;
    // Declared after fake because it is built with it; members are destroyed in reverse order, so
    // the factories are still there while the cards go.
    profile::opponent::OpponentCards cards{gg, game, app.game->model().accessories(), fake};

    std::vector<std::string> names(const std::vector<ButtonInfo>& infos) {
        std::vector<std::string> out;
        for (const auto& i : infos)
            out.push_back(i.name);
        return out;
    }
    // Runs 15 frames after opening, so that the card is in place before a test searches or taps
    // it.
    std::shared_ptr<profile::opponent::Card> open(const json& who, const Mode& mode, const json& rewards = {},
                                                  profile::opponent::Options options = {}) {
        auto box = cards.openOpponentDataDialog(who, mode, rewards, std::move(options));
        frames(15);
        return cards.cardOf(*box);
    }
};

TEST_F(OpponentCardTest, EachModeHasItsButtonsInOrder) {
    // Asked from the game instead of being fixed, because the "SC" row has a Fight button only
    // when the opponent is worth adding.
    const bool worth = game.Player_isWorthToAddApprentice(fighter());
    struct Case {
        // Either the name of a mode or a ready list of buttons. With a list, as in the last row,
        // the buttons are taken as they are and no factory is asked.
        Mode mode;
        std::vector<std::string> buttons, asked;
    };
    const std::vector<ButtonInfo> questButtons = {{.name = "Quest_Fight"}, {.name = "Quest_Skip"}};
    const std::vector<Case> cases = {
        {"SF", {"Fight_Button", "Rival_Button"}, {"fight SF", "rival"}},
        {"News", {"Fight_Button", "Rival_Button"}, {"fight News", "rival"}},
        {"something else", {"Fight_Button", "Rival_Button"}, {"fight SF", "rival"}},
        {"SP", {"Sparring"}, {"sparring"}},
        {"PossibleApprentice", {"Convince", "Bribe _Button"}, {"convince", "bribe"}},
        {"LG", {"Fight_Button"}, {"fight LG"}},
        {"Apprentice", {"Remove"}, {"remove apprentice"}},
        {"SC",
         worth ? std::vector<std::string>{"Fight_Button", "Rival_Button"}
               : std::vector<std::string>{"Rival_Button"},
         worth ? std::vector<std::string>{"fight SC", "rival"} : std::vector<std::string>{"rival"}},
        {questButtons, {"Quest_Fight", "Quest_Skip"}, {}}};
    for (const auto& c : cases) {
        // The log runs on across calls, so it is emptied to leave just this row's requests.
        fake.asked.clear();
        EXPECT_EQ(names(cards.buttonsFor(fighter(), c.mode)), c.buttons);
        EXPECT_EQ(fake.asked, c.asked);
    }
    // One refused factory must not take the other buttons with it.
    fake.none = {"fight SF"};
    EXPECT_EQ(names(cards.buttonsFor(fighter(), "SF")), std::vector<std::string>{"Rival_Button"});
    fake.none = {"fight SF", "rival"};
    auto card = open(fighter(), "SF");
    EXPECT_TRUE(card->buttons.empty());
    // Without a button row the rest still stacks up from the row's place.
    EXPECT_FALSE(images(*card->group, "glove_lv").empty());
}

TEST_F(OpponentCardTest, TheRewardLinesOfEachKind) {
    // Builds the box, collects its labels and removes it again, so that one call's labels do not
    // stay on the display for the next. Opening no box gives an empty list.
    const auto lines = [&](const json& rewards) {
        auto box = profile::opponent::rewardsBox(gg, game, rewards);
        std::vector<std::string> out;
        if (!box) return out;
        // Takes just the texts two levels below the box, which leaves out texts elsewhere on the
        // display.
        for (auto* t : support::findTexts(display(), "", false))
            if (t->parent() && t->parent()->parent() == box.get()) out.push_back(t->text());
        box->removeSelf();
        return out;
    };
    EXPECT_TRUE(lines({{"dollar", 0}, {"expForPlayer", 0}, {"gold", -1}, {"unknown", 5}}).empty())
        << "nothing above 0: no box";
    // The experience line comes before the money although "dollar" sorts first among the keys, so
    // the order is the box's own. Amounts get thousands separators.
    EXPECT_EQ(lines({{"dollar", 12345}, {"expForPlayer", 40}}),
              (std::vector<std::string>{": 40", ": 12,345"}));
    EXPECT_EQ(lines({{"point", 300}}), (std::vector<std::string>{"Pts.", ": 300"}));
    // The base and win values are joined: 2 and 3 become "2 to 3", while equal ones such as 1 and
    // 1 show once. Here a 0 keeps its line, unlike the money and experience above.
    EXPECT_EQ(
        lines({{"boost",
                {{"base", {{"Stamina", 2}, {"Standing Strength", 1}, {"Ground Strength", 0}, {"Defense", 1}}},
                 {"win",
                  {{"Stamina", 3}, {"Standing Strength", 1}, {"Ground Strength", 0}, {"Defense", 1}}}}}}),
        (std::vector<std::string>{": 2 to 3", ": 1", ": 0", ": 1"}));
    const json apprentice = {
        {"uid", "app1"}, {"fightingSkills", {{"self", {{"Boxing", 200}, {"KungFu", 0}}}}}, {"upkeep", 0}};
    const auto recruit = lines({{"apprentice", apprentice}});
    // Has to stop the test, because size() - 2 below is unsigned and would wrap around for a
    // shorter list.
    ASSERT_GE(recruit.size(), 3u);
    EXPECT_EQ(recruit[recruit.size() - 2], "Upkeep");
    EXPECT_EQ(recruit.back(), ": 0") << "the upkeep line shows 0 too";
    // KungFu at 0 gets no line, which leaves Boxing's one line and the two upkeep texts.
    EXPECT_EQ(recruit.size(), 3u) << "Boxing's line alone above them: " << recruit[0];
}

TEST_F(OpponentCardTest, TheCardShowsTheFighterGlovesGraphAndStats) {
    giveThePlayerAFighter();
    auto card = open(fighter(), "SF", {{"dollar", 1200}, {"expForPlayer", 85}});
    ASSERT_TRUE(card);
    EXPECT_TRUE(has("Lv.12   Rocky"));
    // The picture folder comes from the character's entry, so pc_kar is found under kenji.
    EXPECT_FALSE(images(*card->group, "char/kenji/fullbody.png").empty());
    // The picture's number is one below the rank.
    EXPECT_FALSE(images(*card->group, "rank/rank_004.png").empty()) << "rank 5";
    // The number in the picture's name does not follow the variation: the rare glove is of
    // variation lv3 but is drawn with glove_lv05.
    const auto rare = images(*card->group, "glove_lv05"), uncommon = images(*card->group, "glove_lv04");
    ASSERT_EQ(rare.size(), 1u);
    ASSERT_EQ(uncommon.size(), 1u);
    // y grows downwards, so the larger centre is the lower glove.
    EXPECT_GT(rare[0]->contentBounds().center().y, uncommon[0]->contentBounds().center().y)
        << "the first glove lowest";
    // The lowest glove must end above the button row; the 1 allows for a small overlap.
    EXPECT_LT(rare[0]->contentBounds().yMax,
              card->getButton("Fight_Button")->group->contentBounds().yMin + 1);
    EXPECT_TRUE(has("Rewards"));
    EXPECT_TRUE(has("1,200"));
    EXPECT_TRUE(has("140")) << "the graph's Karate";
    EXPECT_FALSE(images(*card->group, "stats_box.png").empty());
    EXPECT_EQ(tutorial->asked.front(), "1stViewOpponent");
    shot("opponent_card");
    tap(*uncommon[0]);
    frames(15);
    // Both boxes count: the card stays open beneath the detail.
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 2) << "the glove's detail over the card";
}

TEST_F(OpponentCardTest, ARecruitCardShowsTheChancesAndNoGlovesGraphOrTitle) {
    // Set before the card opens, since it shows the chance from this table. 0.375 is 37.5 percent
    // and appears as 37%, so the fraction is cut off and not rounded up.
    gg.gameValues["ChanceToConvince"] = json::array({{{"tillLevel", 300}, {"chance", 0.375}}});
    auto card = open(fighter(), "PossibleApprentice", {{"apprentice", {{"uid", "opp1"}, {"upkeep", 10}}}});
    EXPECT_TRUE(has("37%"));
    EXPECT_TRUE(has("100%"));
    EXPECT_TRUE(images(*card->group, "rank/").empty());
    EXPECT_TRUE(images(*card->group, "glove_lv").empty());
    EXPECT_TRUE(images(*card->group, "stats_box.png").empty());
    shot("opponent_card_recruit");
}

TEST_F(OpponentCardTest, AQuestOpponentShowsItsLocalisedNameAndTheCallersButtons) {
    json npc = fighter("npc1");
    npc["name"] = "Championship";
    auto card = open(npc, std::vector<ButtonInfo>{{.name = "Remove"}, {.name = "Convince"}});
    EXPECT_TRUE(has("Championship"));
    // fighter() still carries a level of 12, but this card leaves it out.
    EXPECT_FALSE(has("Lv."));
    // Remove comes first in the list and so must stand further left, although it sorts after
    // Convince.
    const double remove = card->getButton("Remove")->group->contentBounds().center().x;
    EXPECT_LT(remove, card->getButton("Convince")->group->contentBounds().center().x)
        << "in the caller's order";
}

// Three ways to close a card are told apart: the shared event, which reaches the last opened card
// alone, a button callback that answers true, and an event named when the card was opened.
TEST_F(OpponentCardTest, CloseRulesWithStackedCards) {
    fake.answers["Bribe _Button"] = true;
    auto recruitBox = cards.openOpponentDataDialog(fighter("recruit"), "PossibleApprentice");
    frames(15);
    auto apprenticeBox = cards.openOpponentDataDialog(fighter("apprentice"), "Apprentice");
    frames(15);
    EXPECT_EQ(cards.lastCard(), apprenticeBox);
    gg.engine.events().dispatch("bribedCharacter");
    frames(15);
    EXPECT_TRUE(apprenticeBox->isGone()) << "the card opened last";
    EXPECT_FALSE(recruitBox->isGone());
    // With the last card closed, the event does not fall back to the one opened before it, so a
    // second dispatch changes nothing.
    gg.engine.events().dispatch("bribedCharacter");
    frames(15);
    EXPECT_FALSE(recruitBox->isGone()) << "the last card was forgotten";

    // A true callback closes the card of its button, whatever lies over it.
    auto over = cards.openOpponentDataDialog(fighter("over"), "Apprentice");
    frames(15);
    auto& bribe = *cards.cardOf(*recruitBox)->getButton("Bribe _Button");
    // Pressed as the card's own code presses it: the box over it would take a real touch.
    over->group->setVisible(false);
    // The callback answers true here because of the entry set at the top of the test; an absent
    // entry would answer false.
    tap(*bribe.group);
    over->group->setVisible(true);
    frames(15);
    // The uid shows that the callback received the data of its own card and not of the one opened
    // later.
    EXPECT_EQ(fake.pressed.back(), "Bribe _Button recruit");
    EXPECT_TRUE(recruitBox->isGone());
    EXPECT_FALSE(over->isGone());
    EXPECT_EQ(sounds.played.back(), "decide");
    EXPECT_GT(tutorial->removeArrowCalls, 0);

    // The card's own event closes it.
    int closed = 0;
    // The options name an event that closes this card alone and a hook that must run exactly once
    // when it does.
    auto championship = cards.openOpponentDataDialog(
        fighter(), "LG", {},
        {.onClosed = [&] { ++closed; }, .eventToClose = "view_championship_current_expired"});
    frames(15);
    gg.engine.events().dispatch("view_championship_current_expired");
    frames(15);
    EXPECT_TRUE(championship->isGone());
    EXPECT_EQ(closed, 1);
}

TEST_F(OpponentCardTest, TheGameOpensCardsWhoseRivalButtonAddsTheRival) {
    // These cards use the game's real button factories, so the tap below changes the player's list
    // of rivals.
    auto& cardsOfTheGame = app.game->opponentCards();
    auto box = cardsOfTheGame.openOpponentDataDialog(fighter("rival1"), "SF");
    frames(15);
    auto card = cardsOfTheGame.cardOf(*box);
    ASSERT_TRUE(card);
    auto* rival = card->getButton("Rival_Button");
    ASSERT_TRUE(rival);
    tap(*rival->group);
    frames(15);
    EXPECT_TRUE(game.Player_GetRivalIndex(json("rival1")).has_value());
    EXPECT_FALSE(box->isGone()) << "the card stays open";
    // Accepts either form of being disabled: no longer listening, or covered by its visible mask.
    EXPECT_FALSE(rival->isListening() && !rival->disableMask->isVisible()) << "its button disabled";
    // The news comes in a dialog over the card; its OK leaves the card as it was.
    EXPECT_FALSE(support::findTexts(app.game->platform().display(), "rival").empty());
    const auto oks = support::findImages(app.game->platform().display().stage(), "ui/ok.png");
    ASSERT_FALSE(oks.empty());
    // The last OK found is that of the dialog on top. It has to go before Fight is tapped, as it
    // lies over the card.
    tap(*oks.back());
    frames(30);
    EXPECT_FALSE(box->isGone());
    tap(*card->getButton("Fight_Button")->group);
    frames(15);
    EXPECT_TRUE(box->isGone()) << "Fight closes the card";
}

TEST_F(OpponentCardTest, TheFirstRecruitCardGivesTheBribesGoldAndPointsAtBribe) {
    // Has to be set before the card opens, because the tutorial step starts with it.
    tutorial->due = {"1stRecruitChance"};
    tutorial->withMessage = tutorial->due;
    auto& cardsOfTheGame = app.game->opponentCards();
    auto box = cardsOfTheGame.openOpponentDataDialog(fighter(), "PossibleApprentice");
    // Only 2 frames, to check that Convince is already blocked at the start; the message is looked
    // for after 15 more.
    frames(2);
    auto card = cardsOfTheGame.cardOf(*box);
    EXPECT_FALSE(card->getButton("Convince")->isListening()) << "only Bribe can be pressed";
    EXPECT_TRUE(card->getButton("Bribe _Button")->isListening());
    frames(15);
    ASSERT_EQ(tutorial->open.size(), 1u) << "the step's message";
    // The rest runs in a chain: closing the message brings up the gift, and confirming the gift
    // brings up the arrow.
    tutorial->closeMessage();
    frames(15);
    EXPECT_TRUE(has("You Got"));
    const auto ok = images(display().stage(), "ui/ok.png");
    ASSERT_FALSE(ok.empty());
    tap(*ok.back());
    frames(15);
    ASSERT_EQ(tutorial->arrows.size(), 1u);
    // Compares addresses, so the arrow must point at this very button's group and not at one that
    // merely looks the same.
    EXPECT_EQ(tutorial->arrows[0], card->getButton("Bribe _Button")->group.get());
}

} // namespace
