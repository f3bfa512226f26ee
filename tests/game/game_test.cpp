#include "gamefixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gametest::FacadeFixture;
using nlohmann::json;

// What a bundle can change, as numbers.
json snapshot(FacadeFixture& f) {
    const auto& r = f.record();
    auto sum = [&](const char* key) {
        std::int64_t n = 0;
        for (const auto& [type, counts] : r.winlose.items())
            n += counts.value(key, 0);
        return n;
    };
    return {{"dollar", r.dollar},
            {"gold", r.gold},
            {"staminaDrink", r.staminaDrink},
            {"spiritDrink", r.spiritDrink},
            {"halfSpiritDrink", r.halfSpiritDrink},
            {"HPDrink", r.HPDrink},
            {"RageDrink", r.RageDrink},
            {"exp", r.exp},
            {"battlePoint", r.battlePoint.val},
            {"battleTicket", r.battleTicket},
            {"maxAudience", r.maxAudience},
            {"apprentices", f.game().Player_GetNumberOfApprentice()},
            {"accessories", f.game().Player_GetPurchasedAccessories().size()},
            {"rankPoints", f.game().Player_GetTotalRankItemPoint()},
            {"wins", sum("win")},
            {"loses", sum("lose")},
            {"Defense", f.game().Player_GetCurrentTrainingData().current.at("Defense")}};
}

// The members that differ, as after - before.
json changes(const json& before, const json& after) {
    json out = json::object();
    for (const auto& [key, value] : after.items())
        if (value != before[key]) out[key] = value.get<double>() - before[key].get<double>();
    return out;
}

const json kApprentice = {{"name", "Ryu"},
                          {"uid", "2002"},
                          {"fightingSkills", {{"self", {{"Boxing", 20}, {"KungFu", 33}}}}},
                          {"team", {{{"id", "pc_ryu"}}}}};
const json kAccessory = {
    {"id", "rare_gloves"}, {"identifier", "abc"}, {"rarity", "rare"}, {"booster", json::object()}};
const json kOutcome = {{"battletype", {{"SF", 1}}}, {"opponent", "2002"}, {"time", 100}};

TEST(RewardApplier, BooksEachKeyOnlyWhenItsTestHoldsAndAnswersWhetherMoreThanABoostWasBooked) {
    struct Case {
        const char* what;
        json bundle;
        bool answer;
        json changes;
    };
    const std::vector<Case> cases = {
        {"an empty bundle", json::object(), false, json::object()},
        {"a boost alone", {{"boost", {{"Defense", 3}}}}, false, {{"Defense", 3}}},
        {"the finish bonus alone", {{"expForPlayer", 0}, {"rageFinishBonus", 5}}, true, {{"exp", 5}}},
        {"nothing, none and a fraction",
         {{"dollar", 0}, {"fightMoney", -5}, {"gold", 2.5}, {"energyDrink", nullptr}},
         false,
         json::object()},
        {"money, gold and drinks",
         {{"dollar", 100},
          {"fightMoney", 20},
          {"gold", 3},
          {"energyDrink", 1},
          {"spiritDrink", 2},
          {"halfSpiritDrink", 3},
          {"staminaDrink", 4},
          {"rageDrink", 5}},
         true,
         {{"dollar", 120},
          {"gold", 3},
          {"staminaDrink", 1},
          {"spiritDrink", 2},
          {"halfSpiritDrink", 3},
          {"HPDrink", 4},
          {"RageDrink", 5}}},
        {"meters and tickets",
         {{"battlePoint", 2}, {"battleTicket", 1}},
         true,
         {{"battlePoint", 2}, {"battleTicket", 1}}},
        {"records whenever present",
         {{"apprentice", kApprentice},
          {"audience", 0},
          {"accessory", kAccessory},
          {"rankItem", "gen_001"},
          {"win", kOutcome},
          {"lose", kOutcome}},
         true,
         {{"apprentices", 1}, {"accessories", 1}, {"rankPoints", 10}, {"wins", 1}, {"loses", 1}}},
        {"the screens' keys are not booked",
         {{"dollarMultipliedBy", 2}, {"expMultipliedBy", 2}, {"rematch", true}, {"EXP", 10}, {"point", 3}},
         false,
         json::object()},
    };
    for (const auto& c : cases) {
        FacadeFixture f;
        f.player().UpdateBattlePoint(-5); // room for a gain
        const json before = snapshot(f);
        EXPECT_EQ(f.game().ApplyReward(c.bundle, "quest"), c.answer) << c.what;
        EXPECT_EQ(changes(before, snapshot(f)), c.changes) << c.what;
    }
}

TEST(RewardApplier, BooksInItsFixedOrderAndNamesTheSourceOnGold) {
    FacadeFixture f;
    const json bundle = {{"rankItem", "gen_001"},
                         {"accessory", kAccessory},
                         {"rageDrink", 1},
                         {"staminaDrink", 1},
                         {"halfSpiritDrink", 1},
                         {"spiritDrink", 1},
                         {"energyDrink", 1},
                         {"gold", 7},
                         {"dollar", 5}};
    ASSERT_TRUE(f.game().ApplyReward(bundle, "Championship"));
    std::vector<std::string> booked;
    for (const auto& r : f.log.records)
        if (r.className.rfind("accquire_", 0) == 0)
            booked.push_back(r.className == "accquire_item" ? r.fields["varchar:item_id"].get<std::string>()
                                                            : r.className);
    EXPECT_EQ(booked, (std::vector<std::string>{"gold", "energy", "bp", "hbp", "stamina", "rage",
                                                "accquire_acces", "accquire_rnk"}));
    EXPECT_EQ(f.log.of("accquire_item").front().fields["varchar:reason"], "reward_Championship");
    EXPECT_EQ(f.log.of("accquire_item").back().fields["varchar:reason"], "unknown");
    EXPECT_EQ(f.game().GetReceiptsOfGold()[0]["name"], "reward_Championship");
}

} // namespace
