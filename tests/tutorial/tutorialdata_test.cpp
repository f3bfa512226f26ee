/*
 * Checks the shipped tutorial table, both as raw JSON rows and through an engine built from them.
 * The fixture loads the table anew for each test, so `rows` and `engine->scripts()` describe the
 * same data and can be checked against each other. The table tests cover order, required ids, row
 * shape and loops. The last test plays a new player's progress: `is` fires a step and changes the
 * engine's state, while `isPositive` only asks whether a step would hold, so its lines depend on
 * the ones before them.
 */
#include "tutorialfixture.h"

#include <set>

namespace {

using tutorialtest::json;
using tutorialtest::TutorialTest;

// The table as it ships, on an engine whose player holds no trophy, so that every word that names a step
// counts as a reference.
struct ShippedTable : TutorialTest {
    // The base fixture has already set up `gg` when this body runs. `rows` must be filled before
    // `make()`, which hands them to the engine.
    ShippedTable() {
        // A table that can't be loaded leaves `rows` null, which the `is_array` assertion of the
        // first test reports.
        rows = gg.json.loadDefault(tutorial::Tutorial::kTable).value_or(json());
        make();
    }
};

// Compares by position, so inserting or moving a row among the first twenty fails here, while rows
// added after them are free.
TEST_F(ShippedTable, StartsWithTheTwentyGivenRowsInTheirOrder) {
    ASSERT_TRUE(rows.is_array());
    const std::vector<std::string> given = {"_1stTrainingMenuScreen",
                                            "_1stBuyTraining",
                                            "_1stBoughtTraining",
                                            "_1stUpgradeTraining",
                                            "_1stUpgradedTraining",
                                            "_1stFinishTraining",
                                            "_1stEngagedTraining",
                                            "_1stFinalBlow",
                                            "_1stMoneyShop",
                                            "_1stGoldBarShop",
                                            "_1stBuyBusiness",
                                            "_1stUpgradeBusiness",
                                            "_1stCollectCredit",
                                            "_1stTournament",
                                            "1stHomeScreen",
                                            "1stQuestPerformance",
                                            "1stLevelUp",
                                            "1stFight",
                                            "2ndFight",
                                            "1stTournamentNotFinished"};
    // A shorter table has to stop the test, because indexing a non-const json array past its end
    // would grow it with nulls.
    ASSERT_GE(rows.size(), given.size());
    // A condition is a list of groups and each group a list of tests, hence the two nested arrays:
    // `[[{"operator": "firsttime"}]]`.
    const json once = json::array({json::array({tutorialtest::firsttime()})});
    for (std::size_t i = 0; i < given.size(); ++i) {
        const auto& r = rows[i];
        EXPECT_EQ(r["ID"], given[i]);
        // Indexes 0 to 18 share the once-only condition. Index 19, "1stTournamentNotFinished", has
        // its own and is compared after the loop.
        if (i < 19) {
            EXPECT_EQ(r["condition"], once) << given[i];
        }
        // Indexes 15 to 18 run from "1stQuestPerformance" to "2ndFight". Their message key is the
        // row's own id, and the other given rows must carry no message at all.
        const bool withMessage = i >= 15 && i <= 18;
        EXPECT_EQ(r.contains("message"), withMessage) << given[i];
        if (withMessage) {
            EXPECT_EQ(r["message"], given[i]);
        }
    }
    // This row holds for as long as "1stQuestAreaFinished" is not cleared, so it can be positive
    // many times, unlike the `firsttime` rows above.
    EXPECT_EQ(rows[19]["condition"],
              json::array({json::array({tutorialtest::test("!=", "1stQuestAreaFinished", "cleared")})}));
}

// The ids are a list kept by hand, so renaming a step in the table fails here until the list is
// changed along with it.
TEST_F(ShippedTable, HasARowForEveryStepThatTheScreensAskFor) {
    const char* asked[] = {
        // home route, locks, first visits, league
        "1stHomeScreen", "2ndHomeScreen", "3rdHomeScreen", "4thHomeScreen", "1stFinishTraining",
        "1stTournamentNotFinished", "BusinessScreenLocked", "BattleScreenLocked", "CustomizeScreenLocked",
        "AccessoryScreenLocked", "EquipmentScreenLocked", "NationalityScreenLocked", "FriendsScreenLocked",
        "TrainingScreenLocked", "LeagueLocked", "1stBusinessScreen", "1stBattleScreen", "1stCustomizeScreen",
        "1stAccessoryScreen", "1stEquipmentScreen", "2ndEquipmentScreen", "1stNationalityScreen",
        "1stChallengeScreen", "1stDealerScreen", "1stSettingsScreen", "1stStatisticsScreen",
        "1stTrainingMenuScreen", "1stViewOpponent", "1stTournament", "1stLeague",
        // quest
        "1stQuestHome", "1stTournamentFinished", "1stQuestAreaFinished", "1stTutorialOpponent",
        "2ndTutorialOpponent", "3rdTutorialOpponent", "1stQuestPerformance", "1stMissionScreen",
        // shop, badges, skill points
        "1stGoldBarShop", "1stMoneyShop", "1stHPDrinkShop", "1stRageDrinkShop", "1stSpiritDrinkShop",
        "1stStaminaDrinkShop", "1stSpiritDrinkBar", "1stStaminaDrinkBar", "BusinessScreenUnlock",
        "BattleScreenUnlocked", "TrainingScreenUnlock", "CustomizeScreenUnlock", "AccessoryUnlocked",
        "EquipmentUnlocked", "NationalityUnlocked", "StreetFightUnlocked", "LeagueUnlocked",
        "BonusPointAllocationUnlocked",
        // battle
        "1stFight", "2ndFight", "1stBattleTutorial", "1stAttackSuccess", "2ndAttackSuccess", "1stAttackFail",
        "2ndAttackFail", "1stCriticalHit", "PostRageAttack", "1stRageButtonUsed", "1stStaminaButtonUsed",
        "NoCriticalIn5Battles", "NoGuardIn5Battles", "1stFightFinished", "IntroduceChampionship",
        "1stPostPractice", "1stHPLessThanHalf", "2ndHPLessThanHalf",
        // matchmaking, recruiting, out of points
        "1stStreetFightMatchmake", "1stBribeOpponent", "1stChallengeUnlocked", "1stFriendsScreen",
        "1stRivalAdded", "1stRecruitChance", "1stStreetFightFinished", "1stOutOfSpirit", "1stOutOfStamina",
        // training, business, level-up and trophies, the opening movie
        "1stBoughtTraining", "1stTrainingScreen", "1stLimitBreak", "1stChangingTraining", "1stMaxOutStamina",
        "1stUpgradedTraining", "1stTrainingFinished", "1stBuyBusiness", "1stUpgradeBusiness",
        "1stBoughtBusiness", "1stUpgradedBusiness", "1stLevelUp", "1stLevelUpDialogOpened",
        "1stLevelUpDialogClosed", "1stSkillUnlockDialogClosed", "1stReceiveTrophy", "IntroMovieNotWatched",
        "IntroMovieWatched"};
    // EXPECT instead of ASSERT, so that one run names each missing id.
    for (const char* id : asked)
        EXPECT_TRUE(engine->scripts().contains(id)) << id;
    // Every quest area's opening text is a step too.
    if (const auto areas = gg.json.loadDefault("data/tournament.json"))
        for (const auto& area : areas->value("area", json::array()))
            if (const auto key = area.value("opening_text", std::string()); !key.empty()) {
                // An area without an `opening_text` is skipped, and so is the whole check if the
                // tournament file doesn't load.
                EXPECT_TRUE(engine->scripts().contains(key)) << key;
            }
    // These ids are spelled out, so they are required whatever the tournament file holds: "tut"
    // gives "area_tut_opening".
    for (const char* area : {"tut", "chi", "bra", "fra", "phi", "rus", "sau", "spa"})
        EXPECT_TRUE(engine->scripts().contains(std::string("area_") + area + "_opening")) << area;
}

// Walks the raw rows for their shape and asks the engine only whether a named step exists. ASSERT
// guards the shapes that later lines index into; the other checks use EXPECT so the walk goes on
// to the next row.
TEST_F(ShippedTable, EveryRowIsWellFormedAndEveryMessageHasItsEnglishText) {
    const std::set<std::string> operators = {">", ">=", "<", "<=", "=", "!=", "firsttime"};
    // Kept in lower case, because an operand is lowered before it is looked up here. A new word
    // used by the table must be added, or it is taken for an unknown step.
    const std::set<std::string> words = {
        "level",      "nocriticals",      "noguards",    "lose",          "sfwin",   "tnwin", "income",
        "apprentice", "activeapprentice", "totalgloves", "staminamaxout", "cleared", "false", "true"};
    // Without the translations file this is an empty object, so each row with a message fails its
    // own check instead of throwing.
    const auto translations = gg.json.loadDefault(lib::DataFiles::kTranslations).value_or(json::object());
    std::set<std::string> ids;
    for (const auto& r : rows) {
        const std::string id = r.at("ID");
        // `insert` returns false in `second` for an id already seen, so a repeated row is reported
        // by its id.
        EXPECT_TRUE(ids.insert(id).second) << "twice: " << id;
        if (r.contains("message")) {
            const std::string key = r["message"];
            // `contains` has to come first: `operator[]` on a const json object with a missing key
            // is undefined.
            EXPECT_TRUE(translations.contains(key) && translations[key].contains("US")) << key;
        }
        if (r.contains("action")) {
            // An action may only use the command "test", and its operand must name a step in the
            // table.
            EXPECT_EQ(r["action"]["command"], "test") << id;
            EXPECT_TRUE(engine->scripts().contains(r["action"]["operand"].get<std::string>())) << id;
        }
        // A row may leave out its condition, but one that is present must have at least one group.
        if (!r.contains("condition")) continue;
        ASSERT_TRUE(r["condition"].is_array()) << id;
        EXPECT_FALSE(r["condition"].empty()) << "an empty condition never holds: " << id;
        for (const auto& group : r["condition"]) {
            ASSERT_TRUE(group.is_array()) << id;
            for (const auto& t : group) {
                const std::string op = t.at("operator");
                EXPECT_TRUE(operators.contains(op)) << id << " " << op;
                // `firsttime` takes no operand, so it must leave before `at("operand")`, which
                // would throw.
                if (op == "firsttime") continue;
                ASSERT_EQ(t.at("operand").size(), 2u) << id;
                for (const auto& operand : t["operand"])
                    if (operand.is_string()) {
                        // "Cleared" is lowered and found among the words; "1stQuestAreaFinished"
                        // is not a word, so it must be a step, spelled as in the table. Numbers
                        // are not looked up.
                        EXPECT_TRUE(words.contains(lib::AsciiLower(operand.get<std::string>())) ||
                                    engine->scripts().contains(operand.get<std::string>()))
                            << id << ": " << operand;
                    }
            }
        }
    }
}

// Looks for loops in two ways: `findCycle` on the table as a whole, then an evaluation of each
// step.
TEST_F(ShippedTable, NoStepLeadsBackToItself) {
    EXPECT_EQ(engine->findCycle(), std::nullopt);
    for (const auto& [id, script] : engine->scripts())
        engine->isPositive(id);
    // Means something only after the loop above, whose results are dropped because just the log
    // lines matter.
    EXPECT_FALSE(consoleHas("leads back")) << "a loop met while evaluating";
}

// The order of the calls is the test: each `is` moves the player on, and the checks after it show
// which steps opened or closed.
TEST_F(ShippedTable, ANewPlayerIsLedFromTheQuestToTheStreetFightsAndTheGym) {
    auto& t = *engine;
    EXPECT_TRUE(t.is("IntroMovieNotWatched"));
    EXPECT_TRUE(t.is("IntroMovieWatched"));
    EXPECT_FALSE(t.isPositive("IntroMovieNotWatched"));

    EXPECT_TRUE(t.is("1stHomeScreen"));
    EXPECT_TRUE(t.isPositive("1stTournamentNotFinished")) << "quest only";
    for (const char* locked : {"BattleScreenLocked", "FriendsScreenLocked", "CustomizeScreenLocked",
                               "TrainingScreenLocked", "BusinessScreenLocked", "LeagueLocked"})
        EXPECT_TRUE(t.isPositive(locked)) << locked;
    EXPECT_FALSE(t.isPositive("2ndHomeScreen"));
    EXPECT_TRUE(t.isPositive("2ndHPLessThanHalf")) << "the safety net of the first fights";

    // Ends the quest-only stage: "1stTournamentNotFinished" tests that this step is not cleared,
    // so it stops holding at once, and the battle lock goes with it.
    EXPECT_TRUE(t.is("1stQuestAreaFinished"));
    EXPECT_FALSE(t.isPositive("1stTournamentNotFinished"));
    EXPECT_FALSE(t.isPositive("BattleScreenLocked"));
    EXPECT_TRUE(t.isPositive("BattleScreenUnlocked")) << "the NEW badge until the first visit";
    EXPECT_TRUE(t.isPositive("1stTournamentFinished"));
    EXPECT_TRUE(t.isPositive("2ndHomeScreen"));
    EXPECT_FALSE(t.isPositive("3rdHomeScreen"));

    // The fake model keeps a reference to `player`, so the engine reads the new level without
    // being made again.
    player.level = 4;
    EXPECT_TRUE(t.is("1stStreetFightFinished"));
    EXPECT_TRUE(t.isPositive("3rdHomeScreen"));
    EXPECT_TRUE(t.isPositive("TrainingScreenUnlock"));
    EXPECT_FALSE(t.isPositive("1stFinishTraining"));
    // Buying a training takes the unlock badge away, and finishing it below makes
    // "1stFinishTraining" positive, which was still false before.
    EXPECT_TRUE(t.is("1stBoughtTraining"));
    EXPECT_FALSE(t.isPositive("TrainingScreenUnlock"));
    EXPECT_TRUE(t.is("1stTrainingFinished"));
    EXPECT_TRUE(t.isPositive("1stFinishTraining"));
    EXPECT_FALSE(t.isPositive("4thHomeScreen")) << "the limit break comes first";
    EXPECT_TRUE(t.is("1stUpgradedTraining"));
    EXPECT_TRUE(t.isPositive("4thHomeScreen"));

    // Refused before "1stLevelUp" has fired, then accepted twice in a row: firing this step
    // doesn't use it up.
    EXPECT_FALSE(t.is("BonusPointAllocationUnlocked"));
    EXPECT_TRUE(t.is("1stLevelUp"));
    EXPECT_TRUE(t.is("BonusPointAllocationUnlocked"));
    EXPECT_TRUE(t.is("BonusPointAllocationUnlocked")) << "the level box opens the dialog every time";
}

} // namespace
