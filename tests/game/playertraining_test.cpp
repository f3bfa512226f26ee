/*
 * Buys trainings, limit breaks and gym levels for a fixture's fighter and checks each answer
 * together with the money and progress left in the record. Where a test needs tables or saved
 * values, it puts them into the fixture before started() hands out the player, then calls the
 * player and reads the record back. A refused purchase must leave the record as it was, so the
 * tables of cases compare the state after the call with the starting values.
 */
#include "game/player.h"
#include "playerfixture.h"

#include <gtest/gtest.h>

using gametest::PlayerFixture;
using nlohmann::json;

namespace {

// Stamina is the only parameter with a gain, so a test on progress needs to look at that one
// value.
json training(std::int64_t unlockLevel, json price) {
    return {
        {"unlockLevel", unlockLevel},
        {"price", std::move(price)},
        {"durationMin", 10},
        {"training", {{"Stamina", 10}, {"Standing Strength", 0}, {"Ground Strength", 0}, {"Defense", 0}}}};
}

// "both" is the only item that costs two currencies. "late" needs level 5, above a newly started
// fighter, and "broken" has a price of -20 gold, which a plain subtraction would turn into a gift.
const json kCatalogue = {{"both", training(1, {{"dollar", 100}, {"gold", 20}})},
                         {"cheap", training(1, {{"dollar", 10}})},
                         {"late", training(5, {{"dollar", 10}})},
                         {"broken", training(1, {{"gold", -20}})}};

// Gives each training log as "event id" in the order logged, so one comparison checks both the
// events and their sequence. A log without an id ends in a space instead of throwing.
std::vector<std::string> trainingLogs(const PlayerFixture& f) {
    std::vector<std::string> out;
    for (const auto& r : f.services.logsOf("training"))
        out.push_back(r["varchar:etype"].get<std::string>() + " " + r.value("text:trn_id", ""));
    return out;
}

} // namespace

TEST(PlayerTraining, ATrainingIsPaidOnlyWhenBothPricesAreThere) {
    // The amount is what is still missing, not the price: 20 - 5 = 15 gold, 100 - 30 = 70 dollars.
    // Refusals for other reasons carry no amount.
    const struct {
        const char* what;
        const char* id;
        std::int64_t dollar, gold;
        std::string status;
        std::optional<std::int64_t> amount;
    } cases[] = {
        {"enough of both", "both", 500, 50, "OK", std::nullopt},
        {"dollars but too little gold", "both", 500, 5, "No enough gold", 15},
        {"gold but too few dollars", "both", 30, 50, "No enough dollar", 70},
        {"no such training", "none", 500, 50, "invalid training", std::nullopt},
        {"above the fighter's level", "late", 500, 50, "Not unlocked", std::nullopt},
        {"a price below 0", "broken", 500, 50, "invalid price", std::nullopt},
    };
    for (const auto& c : cases) {
        // A new fixture for each row, so a paid training or spent money cannot reach the next
        // case.
        PlayerFixture f;
        f.catalogue = game::TrainingItems(kCatalogue);
        f.sessionFile() = {{"dollar", c.dollar}, {"gold", c.gold}};
        auto& p = f.started();
        const auto result = p.EngageTraining(c.id);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.amount, c.amount) << c.what;
        const bool paid = result.ok();
        // The fixed 100 and 20 are the price of "both", the only item a row pays for. A refusal
        // must take neither currency, even when one of them would have been enough.
        EXPECT_EQ(p.record().dollar, c.dollar - (paid ? 100 : 0)) << c.what;
        EXPECT_EQ(p.GetBalanceOfGold().free, c.gold - (paid ? 20 : 0)) << c.what;
        EXPECT_EQ(p.GetCurrentTrainingData().trainingID,
                  paid ? std::optional<std::string>(c.id) : std::nullopt)
            << c.what;
    }
}

TEST(PlayerTraining, ANewTrainingStopsTheRunningOne) {
    PlayerFixture f;
    f.catalogue = game::TrainingItems(kCatalogue);
    f.sessionFile() = {{"dollar", 500}, {"gold", 50}};
    auto& p = f.started();
    // A base of 100 leaves 30 points for training to fill, so the gain checked below is not cut by
    // the ceiling.
    p.SetBasePhysicalData({{"Stamina", 100}});
    ASSERT_TRUE(p.EngageTraining("cheap").ok());
    f.clock.now += 300; // half of it
    ASSERT_TRUE(p.EngageTraining("both").ok());
    EXPECT_EQ(trainingLogs(f), (std::vector<std::string>{"start cheap", "cancel cheap", "start both"}));
    EXPECT_EQ(p.GetCurrentTrainingData().trainingID, "both");
    // The item lasts 10 minutes, or 600 s, and gives 10 Stamina; stopped after 300 s it has given
    // 10 * 300 / 600 = 5.
    EXPECT_EQ(p.record().physicalData.data().find("Stamina")->current, 5); // what the first one gave stays
    EXPECT_GT(p.GetTrainingList().size(), 3u);
    EXPECT_FALSE(p.GetTrainingInfo("none"));
}

TEST(PlayerTraining, LimitBreaksGoStepByStepWithTheLevel) {
    PlayerFixture f;
    f.tables.limitBreak = game::LimitBreak(gametest::dataTable("training/limitbreakServer"));
    f.sessionFile() = {{"dollar", 1100}};
    auto& p = f.started();
    p.SetBasePhysicalData({{"Stamina", 50}});
    const auto* stamina = p.record().physicalData.data().find("Stamina");
    // The value splits 70 to 30: 50 becomes a base of 35 and a trainable maximum of 15. Limit
    // breaks raise only that maximum, here to 25 and then 50.
    EXPECT_EQ(stamina->base, 35);
    EXPECT_EQ(stamina->max, 15);

    EXPECT_EQ(p.BuyLimitBreak("Stamina")->status, "OK");
    // The first break costs 150, which leaves 950. The second costs 1000, hence the 50 reported
    // missing further down.
    EXPECT_EQ(p.record().dollar, 950);
    EXPECT_EQ(p.record().physicalData.data().find("Stamina")->max, 25);
    EXPECT_EQ(p.record().limitbreak, (json{{"Stamina", 1}}));
    // Row 2 opens at level 5.
    EXPECT_EQ(p.GetLimitBreakInfo("Stamina")->unlockLevel, 5);
    // A break that is still locked gives no result at all, while one that is open but too dear
    // gives a status and the missing amount.
    EXPECT_FALSE(p.BuyLimitBreak("Stamina"));
    p.UpdateExp(f.growth.GetBaseExpFromLevel(5));
    const auto short1 = p.BuyLimitBreak("Stamina");
    EXPECT_EQ(short1->status, "No enough dollar");
    EXPECT_EQ(short1->amount, 50);
    p.UpdateDollar(50, 0);
    EXPECT_EQ(p.BuyLimitBreak("Stamina")->status, "OK");
    EXPECT_EQ(p.record().physicalData.data().find("Stamina")->max, 50);

    // With 24 breaks saved there is no further row, so both the offer and the purchase are empty,
    // just as for an unknown parameter.
    f.sessionFile() = {{"limitbreak", {{"Stamina", 24}}}};
    p.LoadPlayerFromHDD();
    EXPECT_FALSE(p.GetLimitBreakInfo("Stamina"));
    EXPECT_FALSE(p.BuyLimitBreak("Stamina"));
    EXPECT_FALSE(p.GetLimitBreakInfo("Luck"));
}

TEST(PlayerTraining, TheGymOffersItsNextLevelFromTheFightersLevelAndSaysWhatWasBought) {
    const struct {
        const char* what;
        std::int64_t gymLevel, fighterLevel, dollar;
        std::string status;
        std::int64_t gymAfter, dollarAfter;
    } cases[] = {
        {"level 10 reaches the second gym", 1, 10, 5000, "OK", 2, 2000},
        {"level 9 does not", 1, 9, 5000, "Not unlocked", 1, 5000},
        {"short of dollars", 1, 10, 1000, "No enough dollar", 1, 1000},
        {"the last gym", 8, 200, 5000000, "Sold out", 8, 5000000},
    };
    for (const auto& c : cases) {
        PlayerFixture f;
        f.tables.gyms =
            game::GymTables(gametest::dataTable("gym/gymServer"), gametest::dataTable("gym/gymClient"));
        f.sessionFile() = {{"gymLevel", c.gymLevel},
                           {"dollar", c.dollar},
                           {"exp", f.growth.GetBaseExpFromLevel(c.fighterLevel)}};
        auto& p = f.started();
        const json list = p.GetGymList();
        EXPECT_EQ(list["id"], "gym_001") << c.what;
        EXPECT_EQ(list["current"]["level"], c.gymLevel) << c.what;
        EXPECT_EQ(list["current"]["Wrestling"], 1) << c.what;
        EXPECT_EQ(list["max"]["level"], 8) << c.what;
        // The next gym is shown as soon as the level allows it, even when the dollars are short;
        // it is left out when locked or when the last gym is reached.
        EXPECT_EQ(list.contains("next"), c.status == "OK" || c.status == "No enough dollar") << c.what;
        const auto result = p.UpgradeGym();
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(p.record().gymLevel, c.gymAfter) << c.what;
        EXPECT_EQ(p.record().dollar, c.dollarAfter) << c.what;
        EXPECT_EQ(result.toJson()["current"]["level"], c.gymAfter) << c.what;
    }
    PlayerFixture f;
    EXPECT_EQ(f.started().GetGymList(), json::object()); // without the gym table
}

TEST(PlayerTraining, ATrainingBonusOnlyEverAdds) {
    PlayerFixture f;
    auto& p = f.started();
    p.SetBasePhysicalData({{"Defense", 100}});
    // The pointer stays in use across the calls below, so it shows the bonus written into the
    // record in place.
    const auto* defense = p.record().physicalData.data().find("Defense");
    EXPECT_EQ(p.giveTrainingBonus("Defense", -20), 0);
    EXPECT_EQ(defense->current, 0);
    EXPECT_EQ(p.giveTrainingBonus("Defense", 0), 0);
    // Only 30 of the 50 fit under the maximum for a base of 100, and the return value is what was
    // really added, not what was asked for.
    EXPECT_EQ(p.giveTrainingBonus("Defense", 50), 30);
    EXPECT_EQ(defense->current, 30);
    EXPECT_EQ(p.startLosingTrainingParametersIn().lose, false);
}
