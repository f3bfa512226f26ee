/*
 * Follows a set of trained stats through its phases: active training, rest, decay and idle, and
 * then through its file. Time moves when a test passes a later moment to Update, which may cross
 * several phases in one call, while the fixture's clock is set separately for calls that take no
 * time. Gains of a running training are kept apart from the trained value until it ends or is
 * stopped. Events, log records and stored files land in fakes that the tests read back. The file
 * tests add saving, reloading and the older file formats.
 */
#include "game/limitbreak.h"
#include "game/training.h"
#include "game/trainingitems.h"
#include "modelfakes.h"

#include <gtest/gtest.h>

namespace {

using game::StatTraining;
using game::TrainingState;
using nlohmann::json;

constexpr std::int64_t kOneDay = 86400;
// Both the rest and the decay after it last this long in the fixture, which is why several tests
// add it twice.
constexpr std::int64_t kRest = 2 * kOneDay; // the tuning of the fixture
constexpr std::int64_t kT0 = 1'000'000;

// Gains in points over a whole training, one entry per stat.
json training(std::int64_t stamina, std::int64_t defense = 0) {
    return {{"Stamina", stamina}, {"Standing Strength", 0}, {"Ground Strength", 0}, {"Defense", defense}};
}

json row(double minutes, json gains) {
    return {{"unlockLevel", 1}, {"price", {{"dollar", 100}}}, {"durationMin", minutes}, {"training", gains}};
}

// Built once and shared by all tests, so the reference stays valid for any set that starts a
// training from it. The number in an id is the Stamina gain.
const game::TrainingItems& catalogue() {
    static const game::TrainingItems items(json{{"ite_30", row(60, training(30))},
                                                {"ite_90", row(120, training(90))},
                                                {"ite_25", row(60, training(25))},
                                                {"ite_both", row(60, training(10, 10))}});
    return items;
}

class TrainingTest : public ::testing::Test {
protected:
    // Stamina with the given headroom: 70 % of the value is fixed.
    StatTraining physical(std::int64_t staminaValue) {
        // The false makes this a set with a file. The bot further down passes true and is not
        // written.
        auto set = StatTraining::New("physicaldata", game::statNameList(game::PhysicalData), false, f.env);
        set.SetBase({{"Stamina", staminaValue}}, 0.7);
        return set;
    }
    const game::StatRecord& stamina(const StatTraining& set) { return *set.data().find("Stamina"); }
    // The value a player sees, gains or losses of the running phase included, unlike the trained
    // part in the record.
    std::int64_t shown(const StatTraining& set) { return set.GetCurrentValues().at("Stamina"); }
    // Starts a training the way the player record engages one.
    void engage(StatTraining& set, const std::string& id, std::int64_t t) {
        // The clock is moved before StopTraining, which takes no time argument. Stopping first
        // keeps what the old training earned. A failed ASSERT in this helper leaves just the
        // helper, so the calling test would run on.
        f.clock.now = kT0 + t;
        set.StopTraining();
        ASSERT_TRUE(set.StartTraining(id, kT0 + t, catalogue()));
    }
    // Times of the tests count from kT0: a time of 0 would mean a set that has not started.
    static bool at(StatTraining& set, std::int64_t t) { return set.Update(kT0 + t); }

    gametest::ModelFixture f;
};

TEST_F(TrainingTest, SetBaseSplitsFixedPartAndHeadroom) {
    struct Case {
        std::int64_t value;
        double factor;
        std::int64_t base, max, min;
    };
    // Fixed part and floor are rounded down and the headroom takes the remainder. For 47 at 0.7,
    // 32.9 becomes 32, the headroom is 15, and 70 % of that, 10.5, gives a floor of 10. A factor
    // of 1 leaves nothing to train.
    for (const auto& c : {Case{47, 0.7, 32, 15, 10}, Case{50, 0.7, 35, 15, 10}, Case{100, 0.7, 70, 30, 21},
                          Case{100, 1, 100, 0, 0}}) {
        auto set = StatTraining::New("x", {"Stamina"}, true, f.env);
        set.SetBase({{"Stamina", c.value}, {"Unknown", 5}}, c.factor);
        const auto& r = *set.data().find("Stamina");
        EXPECT_EQ(r.base, c.base) << c.value;
        EXPECT_EQ(r.max, c.max) << c.value;
        EXPECT_EQ(r.min, c.min) << c.value;
    }
}

TEST_F(TrainingTest, TrainingStopsAtTheCeilingAndDoesNotDecayFromThere) {
    auto set = physical(66); // base 46, headroom 20
    engage(set, "ite_30", 1000);
    EXPECT_EQ(set.data().trainingState, TrainingState::Active);
    EXPECT_EQ(set.data().secToFinish, 3600);

    // A third of the hour has passed, so a third of the 30 points is in.
    at(set, 1000 + 1200);
    EXPECT_EQ(stamina(set).inWorking, 10);
    EXPECT_TRUE(f.raisedOf("addNotification").empty());
    at(set, 1000 + 2400);
    EXPECT_EQ(shown(set), 66);
    // By time alone 25 points would be earned, but the headroom ends at 20. The notification comes
    // once, although the training itself runs on to its full hour.
    at(set, 1000 + 3000);
    ASSERT_EQ(f.raisedOf("addNotification").size(), 1u);
    EXPECT_EQ(f.raisedOf("addNotification")[0]["message"], "ReachedMAXStat");
    EXPECT_EQ(f.raisedOf("addNotification")[0]["skill"], "Stamina");

    // Finishing moves the gains of the training into the trained value and clears the training's
    // id.
    at(set, 1000 + 3600);
    EXPECT_EQ(f.raisedOf("TrainingFinished"), (std::vector<json>{json{{"id", "ite_30"}}}));
    EXPECT_EQ(set.data().trainingState, TrainingState::Rest);
    EXPECT_FALSE(set.data().trainingID);
    EXPECT_EQ(stamina(set).current, 20);

    at(set, 1000 + 3600 + kRest);
    EXPECT_EQ(set.data().trainingState, TrainingState::Passive);
    // Nothing decays, so the decay ends as soon as time is counted.
    at(set, 1000 + 3600 + kRest + 1);
    EXPECT_EQ(set.data().trainingState, TrainingState::Idle);
    EXPECT_EQ(shown(set), 66);
}

TEST_F(TrainingTest, ALongAbsenceRunsEachPhaseInItsOwnStep) {
    auto set = physical(333); // base 233, headroom 100, floor 70
    engage(set, "ite_90", 1000);
    at(set, 1000 + 3600);
    EXPECT_EQ(set.data().secToFinish, 3600);

    // Three days later: the last hour of training, the two-day rest, and 23 hours of decay.
    at(set, 1000 + 3600 + 3 * kOneDay);
    EXPECT_EQ(f.raisedOf("TrainingFinished").size(), 1u);
    EXPECT_EQ(set.data().trainingState, TrainingState::Passive);
    // Of the 72 hours, 1 goes to the training and 48 to the rest, so 23 of the 48 hours of decay
    // are used and 25 remain.
    EXPECT_EQ(set.data().secToFinish, kRest - 23 * 3600);
    EXPECT_EQ(set.data().totalWorkingSec, 7200);
    // The loss over a full term is measured from the ceiling to the floor, not from the trained
    // value of 90. The full -30 would end at 60, so the floor of 70 has to cut it off.
    EXPECT_EQ(stamina(set).trainingRate, 70 - 100);
    // ceil(-30 × 23/48) = -14
    EXPECT_EQ(shown(set), 233 + 90 - 14);

    // The decay runs out over its term; afterwards the set is idle until the next training.
    at(set, 1000 + 3600 + 5 * kOneDay);
    EXPECT_EQ(set.data().trainingState, TrainingState::Idle);
    // Eight hours short of two days would already do: 20 points are lost after 32 hours, and the
    // floor holds from there.
    EXPECT_EQ(shown(set), 233 + 70);
}

TEST_F(TrainingTest, DecayRoundsTowardZeroAndStopsAtTheFloor) {
    auto set = physical(100); // base 70, headroom 30, floor 21: a decay of -9 over the term
    engage(set, "ite_25", 0);
    at(set, 3600);
    // The bonus brings the trained value to 29, so the full decay of 9 would end at 20, one below
    // the floor of 21. Without it the check at the end could not tell a decay to the floor from
    // one that stops short of it.
    set.giveTrainingBonus("Stamina", 4);
    at(set, 3600 + kRest);
    ASSERT_EQ(stamina(set).trainingRate, -9);
    at(set, 3600 + kRest + kRest / 2);
    // Half the term gives -4.5, rounded toward zero to -4.
    EXPECT_EQ(stamina(set).inWorking, -4);
    EXPECT_EQ(shown(set), 70 + 29 - 4);
    at(set, 3600 + 2 * kRest);
    EXPECT_EQ(shown(set), 70 + 21);
    EXPECT_EQ(set.data().trainingState, TrainingState::Idle);
}

TEST_F(TrainingTest, AStatAtItsFloorWhenTheRestEndsDoesNotDecay) {
    auto set = physical(100); // floor 21
    engage(set, "ite_30", 0);
    set.StopTraining(); // keeps what was trained: nothing yet
    // Exactly the floor: the rest still ends in the decay phase, but with a rate of 0, and the
    // next counted second makes the set idle.
    set.giveTrainingBonus("Stamina", 21);
    at(set, 3600 + kRest);
    EXPECT_EQ(set.data().trainingState, TrainingState::Passive);
    EXPECT_EQ(stamina(set).trainingRate, 0);
    at(set, 3600 + kRest + 10);
    EXPECT_EQ(set.data().trainingState, TrainingState::Idle);
    EXPECT_EQ(shown(set), 91);
}

TEST_F(TrainingTest, FinishedFirstTrainingOfTheTutorialGoesIdle) {
    // With this flag the end of a training skips the rest, and with it the decay, so the 25 points
    // stay.
    f.services.tutorialDone = true;
    auto set = physical(100);
    engage(set, "ite_25", 0);
    at(set, 3600);
    EXPECT_EQ(set.data().trainingState, TrainingState::Idle);
    EXPECT_EQ(set.data().secToFinish, 0);
    EXPECT_EQ(shown(set), 95);
}

TEST_F(TrainingTest, ANewTrainingKeepsTheProgressOfTheOneItReplaces) {
    auto set = physical(333);
    engage(set, "ite_90", 0);
    at(set, 3600);
    engage(set, "ite_30", 3600);
    // Half of the 90 points were earned when the second training started. They move to the trained
    // value and the new training counts from 0.
    EXPECT_EQ(stamina(set).current, 45);
    EXPECT_EQ(stamina(set).inWorking, 0);
    EXPECT_EQ(set.data().trainingID, "ite_30");
    const auto& logs = f.services.logged.records;
    ASSERT_GE(logs.size(), 3u);
    // Record 0 belongs to the first start, so stopping a set that has no training running writes
    // no cancel record.
    EXPECT_EQ(logs[1].fields, (json{{"varchar:etype", "cancel"}, {"text:trn_id", "ite_90"}}));
    EXPECT_EQ(logs[2].fields, (json{{"varchar:etype", "start"}, {"text:trn_id", "ite_30"}}));

    // A stopped training runs out its time without gains.
    at(set, 3600 + 600);
    // Update has moved the set's time but not the clock, so it is set by hand before the stop.
    f.clock.now = kT0 + 3600 + 600;
    set.StopTraining();
    at(set, 3600 + 3600);
    // 45 from the first training and 5 from ten minutes of the second. The rest of the hour adds
    // nothing and ends without a finished event.
    EXPECT_EQ(shown(set), 233 + 45 + 5);
    EXPECT_TRUE(f.raisedOf("TrainingFinished").empty());
    EXPECT_EQ(set.data().trainingState, TrainingState::Rest);
}

TEST_F(TrainingTest, StartTrainingRefusesAnUnknownId) {
    auto set = physical(100);
    EXPECT_FALSE(set.StartTraining("ite_none", 0, catalogue()));
    EXPECT_EQ(set.data().trainingState, TrainingState::Idle);
}

TEST_F(TrainingTest, TrainingBonusIsCappedAtTheCeiling) {
    auto set = physical(100); // headroom 30
    engage(set, "ite_30", 0);
    at(set, 1800); // 15 in training
    // Trained 10 and in training 15 make 25 of 30, so the whole bonus fits.
    EXPECT_EQ(set.giveTrainingBonus("Stamina", 10), 10);
    EXPECT_TRUE(f.raisedOf("addNotification").empty());
    // The training's share shrinks to what is left under the ceiling.
    EXPECT_EQ(set.giveTrainingBonus("Stamina", 10), 10);
    // The trained value is now 20, which leaves 10 for the running training, so 5 of its 15 points
    // are given up. The bonus takes precedence over gains not yet booked.
    EXPECT_EQ(stamina(set).inWorking, 10);
    EXPECT_TRUE(f.raisedOf("addNotification").empty());
    // Just 10 of the 15 fit, since the trained value alone now reaches 30. This is the moment the
    // notification is raised.
    EXPECT_EQ(set.giveTrainingBonus("Stamina", 15), 10);
    EXPECT_EQ(stamina(set).inWorking, 0);
    EXPECT_EQ(f.raisedOf("addNotification").size(), 1u);
    // At the ceiling the answer is 0, as it is for a stat the set does not have, and no second
    // notification follows.
    EXPECT_EQ(set.giveTrainingBonus("Stamina", 10), 0);
    EXPECT_EQ(set.giveTrainingBonus("Karate", 10), 0);
    EXPECT_EQ(f.raisedOf("addNotification").size(), 1u);
}

TEST_F(TrainingTest, PhaseLengthsOfZeroOrLessLastOneSecond) {
    f.gameValues["TrainingReduceStart"] = 0;
    f.gameValues["TrainingMinimumTerm"] = -5;
    f.gameValues["eve_durationMin_multiplier"] = 0;
    auto set = physical(100);
    engage(set, "ite_30", 0);
    // The multiplier of 0 would make the hour vanish, so the length is raised to one second.
    EXPECT_EQ(set.data().trainingDuration, 1);
    at(set, 1);
    EXPECT_EQ(set.data().trainingState, TrainingState::Rest);
    EXPECT_EQ(set.data().secToFinish, 1);
    at(set, 10);
    EXPECT_EQ(set.data().trainingState, TrainingState::Idle);
}

TEST_F(TrainingTest, LosingStartsAfterTheRestUnlessTheCeilingIsReached) {
    struct Case {
        const char* id;
        bool lose;
    };
    // 25 points stay below the headroom of 30 and will decay, 30 fill it and will not. The
    // forecast counts the gains still to come, as just ten minutes have passed.
    for (const auto& c : {Case{"ite_25", true}, Case{"ite_30", false}}) {
        auto set = physical(100);
        engage(set, c.id, 0);
        at(set, 600);
        const auto info = set.startLosingParameterIn();
        EXPECT_EQ(info.lose, c.lose) << c.id;
        // 3000 seconds of training are left, and the whole rest follows before anything is lost.
        EXPECT_EQ(info.startLosingIn, c.lose ? 3000 + kRest : 0) << c.id;
    }
    auto set = physical(100);
    engage(set, "ite_25", 0);
    at(set, 3600 + 100);
    EXPECT_EQ(set.startLosingParameterIn().startLosingIn, kRest - 100);
}

TEST_F(TrainingTest, TrainingViewSeparatesBonusLimitAndFloor) {
    auto set = physical(100);
    set.ChangeEquipmentBoost({{"Stamina", 5}});
    set.AllocatePoints({{"Stamina", 2}});
    engage(set, "ite_30", 0);
    at(set, 2400); // 20 of 30 earned, 10 of headroom left
    const auto d = set.GetTrainingData();
    // The view's current value and limit leave out the 5 points of equipment, while its floor and
    // GetLimitValues include them. Here the floor is 98 and the current value 92, so the two
    // cannot be compared directly.
    EXPECT_EQ(d.current.at("Stamina"), 70 + 2 + 20);
    EXPECT_EQ(d.limit.at("Stamina"), 70 + 2 + 30);
    EXPECT_EQ(d.min.at("Stamina"), 70 + 2 + 5 + 21);
    EXPECT_EQ(set.GetLimitValues().at("Stamina"), 70 + 2 + 5 + 30);
    EXPECT_EQ(d.remainingRate.at("Stamina"), 10);
    EXPECT_FALSE(d.maxedOut.at("Stamina"));
    EXPECT_EQ(d.trainingID, "ite_30");
    EXPECT_EQ(d.remaining, 1200);
    const json j = d.toJson();
    EXPECT_EQ(j["current"]["self"]["Stamina"], 92);
    EXPECT_EQ(j["trainingState"], "active");
    EXPECT_EQ(j["startingForThisPeriod"]["Stamina"]["trainingRate"], 30);
}

TEST_F(TrainingTest, LimitBreakRaisesTheCeilingAndTheFloor) {
    const game::LimitBreak table(
        json{{"Stamina", {{{"unlockLevel", 1}, {"price", {{"dollar", 150}}}, {"Stamina", 10}}}}});
    auto set = physical(100);
    set.LimitBreak(*table.GetLimitBreakInfo("Stamina", 1));
    EXPECT_EQ(stamina(set).max, 40);
    // The floor follows the raised ceiling: 70 % of 40 is 28.
    EXPECT_EQ(stamina(set).min, 28);
    ASSERT_EQ(f.services.logged.records.size(), 1u);
    EXPECT_EQ(f.services.logged.records[0].fields,
              (json{{"varchar:etype", "upgrade"}, {"text:phs_id", "Stamina"}}));
    EXPECT_EQ(f.services.notificationsSet, 1);
}

TEST_F(TrainingTest, ChangeDetectionLooksAtBaseAllocatedTrainedAndInTrainingValues) {
    auto set = physical(100);
    const auto before = set.data();
    set.ChangeEquipmentBoost({{"Stamina", 5}});
    EXPECT_FALSE(set.HasChangedFrom(before));
    set.giveTrainingBonus("Stamina", 1);
    EXPECT_TRUE(set.HasChangedFrom(before));
    // A new snapshot is needed, because the bonus already differs from the first one and would
    // hide whether allocated points are noticed.
    const auto trained = set.data();
    set.AllocatePoints({{"Stamina", 1}});
    EXPECT_TRUE(set.HasChangedFrom(trained));
}

// --- the file ---------------------------------------------------------------------------------------

class TrainingFileTest : public TrainingTest {
protected:
    // The set's name followed directly by the user id, "tst_device" in the fixture.
    static constexpr const char* kFile = "physicaldatatst_device.json";
    // A second set on the same storage, which stands for the game being started again.
    StatTraining loaded() {
        auto set = StatTraining::New("physicaldata", game::statNameList(game::PhysicalData), false, f.env);
        set.load();
        return set;
    }
};

TEST_F(TrainingFileTest, SavesOnlyWhenChangedAndSurvivesAReload) {
    auto set = physical(333);
    engage(set, "ite_90", 0);
    at(set, 1800);
    EXPECT_TRUE(set.save());
    EXPECT_FALSE(set.save());
    EXPECT_EQ(f.storage.files.at(kFile)["version"], 3);
    // The values at the start of the period are not stored. Loading sets them anew from the values
    // of that moment: a quarter of 90 is 22.5, counted as 22 on top of the base of 233.
    EXPECT_FALSE(f.storage.files.at(kFile).contains("startingForThisPeriod"));

    auto again = loaded();
    EXPECT_EQ(again.CloneForSave(), set.CloneForSave());
    EXPECT_TRUE(again.IsSignatureValid());
    EXPECT_FALSE(again.isDirty());
    EXPECT_EQ(again.GetTrainingData().startingForThisPeriod.stats.at("Stamina").current, 233 + 22);
}

TEST_F(TrainingFileTest, AnEditedFileFailsTheTamperCheck) {
    auto set = physical(100);
    set.save();
    // Changes the stored value but not its checksum. The file still loads, and the mismatch shows
    // when the signature is asked for.
    f.storage.files.at(kFile)["Stamina"]["current"] = 30;
    EXPECT_FALSE(loaded().IsSignatureValid());
}

TEST_F(TrainingFileTest, FailedWriteIsRetriedASecondLater) {
    auto set = physical(100);
    f.storage.failWrites = true;
    EXPECT_FALSE(set.save());
    // After a failed write the set reports itself unchanged for one second, so a caller that goes
    // by isDirty waits before it tries again. The change is not lost.
    EXPECT_FALSE(set.isDirty());
    f.advanceMs(999);
    EXPECT_FALSE(set.isDirty());
    f.advanceMs(1);
    EXPECT_TRUE(set.isDirty());
    f.storage.failWrites = false;
    EXPECT_TRUE(set.save());
}

TEST_F(TrainingFileTest, NothingIsWrittenWithoutAUserIdOrForAFilelessSet) {
    f.services.uid.reset();
    auto set = physical(100);
    EXPECT_FALSE(set.save());
    // Unlike a failed write, a missing user id leaves the set dirty, with no waiting time.
    EXPECT_TRUE(set.isDirty());
    auto bot = StatTraining::New("physicaldata", {"Stamina"}, true, f.env);
    bot.SetBase({{"Stamina", 10}});
    // The id is back, so the refusal below comes from the set having no file.
    f.services.uid = "tst_device";
    EXPECT_FALSE(bot.save());
    EXPECT_EQ(f.storage.writes, 0);
}

// Puts the stats beside the fields of the set and adds no version field, the form that loading
// takes as version 1.
json version1(json stats, json set) {
    for (auto& [k, v] : stats.items())
        set[k] = v;
    return set;
}

TEST_F(TrainingFileTest, Version1WithoutAnActiveStatLoadsAsAFreshRest) {
    f.storage.files[kFile] = version1({{"Stamina",
                                        {{"base", 70},
                                         {"max", 30},
                                         {"min", 21},
                                         {"current", 25},
                                         {"trainingRate", -9},
                                         {"inWorking", -3},
                                         {"trainingState", "passive"},
                                         {"workingSec", 5},
                                         {"secToFinish", 9},
                                         {"trainingDuration", 9}}}},
                                      {{"trainingID", "ite_30"}, {"lastUpdateTime", 500}});
    // Version 1 kept a phase for each stat. With none of them active the set starts a full rest,
    // and the loss of 3 points in progress is dropped, so the value stays at 25.
    auto set = loaded();
    EXPECT_EQ(set.data().trainingState, TrainingState::Rest);
    EXPECT_FALSE(set.data().trainingID);
    EXPECT_EQ(set.data().secToFinish, kRest);
    EXPECT_EQ(stamina(set).trainingRate, 0);
    EXPECT_EQ(stamina(set).inWorking, 0);
    EXPECT_EQ(stamina(set).current, 25);
    // The old phase fields of the stat are consumed and do not stay behind as unknown extras.
    EXPECT_TRUE(stamina(set).other.empty());
    EXPECT_TRUE(set.IsSignatureValid());
    // Written with the next change, not at once.
    EXPECT_FALSE(set.isDirty());
}

TEST_F(TrainingFileTest, Version1ActiveWithNoTimeLeftFinishesAtTheNextUpdate) {
    f.storage.files[kFile] = version1({{"Stamina",
                                        {{"base", 70},
                                         {"max", 30},
                                         {"min", 21},
                                         {"trainingRate", 30},
                                         {"inWorking", 12},
                                         {"trainingState", "active"}}}},
                                      {{"trainingID", "ite_30"}, {"lastUpdateTime", 500}});
    auto set = loaded();
    EXPECT_EQ(set.data().trainingState, TrainingState::Active);
    // The file gives no remaining time and no length, which load as 0 and as the shortest length
    // of one second.
    EXPECT_EQ(set.data().secToFinish, 0);
    EXPECT_EQ(set.data().trainingDuration, 1);
    // Called directly because the file's time does not count from kT0. No time has passed since
    // 500, yet the training finishes, and its 12 points are booked.
    set.Update(500);
    EXPECT_EQ(f.raisedOf("TrainingFinished").size(), 1u);
    EXPECT_EQ(set.data().trainingState, TrainingState::Rest);
    EXPECT_EQ(stamina(set).current, 12);
}

TEST_F(TrainingFileTest, Version2IsRewrittenAsVersion3) {
    f.storage.files[kFile] = {{"version", 2},
                              {"trainingState", "rest"},
                              {"secToFinish", 100},
                              {"trainingDuration", kRest},
                              {"Stamina", {{"base", 70}, {"max", 30}}},
                              {"extraField", 1}};
    auto set = loaded();
    // Unlike version 1, this format marks the set as changed on loading, so the next save writes
    // version 3. Unknown fields such as "extraField" are carried over, and a checksum is added.
    EXPECT_TRUE(set.isDirty());
    EXPECT_TRUE(set.save());
    const auto& file = f.storage.files.at(kFile);
    EXPECT_EQ(file["version"], 3);
    EXPECT_EQ(file["secToFinish"], 100);
    EXPECT_EQ(file["extraField"], 1);
    EXPECT_TRUE(file.contains("checkSum"));
}

} // namespace
