/*
 * Checks what accessories and businesses do to a player: what they cost, which bonuses they lend
 * while worn, what selling pays back, and which logs and files follow. A test seeds the session
 * file or the business infos of a fresh PlayerFixture and then calls started(), which loads them;
 * seeds set later do not reach a player already built. Bonuses are expected to follow the worn
 * list, so the tests change that list and then read the record and the business set to see effects
 * come and go.
 */
#include "game/player.h"
#include "playerfixture.h"

#include <gtest/gtest.h>

using gametest::PlayerFixture;
using nlohmann::json;

namespace {

// The rarity matters as much as the booster: the hat in the wearing test has a booster without a
// rarity and adds nothing. A price above 0 makes the glove something that must be owned before it
// can be put on.
json glove(const char* identifier, json booster, std::int64_t dollars = 1000) {
    return {{"id", identifier},
            {"identifier", identifier},
            {"rarity", "rare"},
            {"price", {{"dollar", dollars}}},
            {"booster", std::move(booster)}};
}

json item(const char* id, json price) {
    return {{"id", id}, {"identifier", id}, {"price", std::move(price)}};
}

} // namespace

TEST(PlayerEquipment, AccessoriesArePaidInGoldFirstAndRefusedWhenShortOrMispriced) {
    const struct {
        const char* what;
        // Amounts must be whole within a small tolerance: 49.5 is refused, while 50.000000000004
        // counts as 50 and leaves 50 of the 100 dollars.
        json price;
        std::string status;
        // What is missing, set when the balance falls short: 15 gold asked of 10 gives 5, 130
        // dollars asked of 100 gives 30.
        std::optional<std::int64_t> amount;
        std::int64_t dollarAfter, goldAfter;
    } cases[] = {
        {"gold and dollars: gold only", {{"gold", 5}, {"dollar", 50}}, "OK", std::nullopt, 100, 5},
        {"dollars", {{"dollar", 50}}, "OK", std::nullopt, 50, 10},
        {"short of gold", {{"gold", 15}}, "No enough gold", 5, 100, 10},
        {"short of dollars", {{"dollar", 130}}, "No enough dollar", 30, 100, 10},
        {"free", json::object(), "OK", std::nullopt, 100, 10},
        {"a price below 0 pays nobody", {{"gold", -50}}, "invalid price", std::nullopt, 100, 10},
        {"a fractional price", {{"dollar", 49.5}}, "invalid price", std::nullopt, 100, 10},
        {"a computed price a hair off", {{"dollar", 50.000000000004}}, "OK", std::nullopt, 50, 10},
    };
    for (const auto& c : cases) {
        PlayerFixture f;
        f.sessionFile() = {{"dollar", 100}, {"gold", 10}};
        auto& p = f.started();
        const auto result = p.BuyAccessory(item("hat", c.price));
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.amount, c.amount) << c.what;
        EXPECT_EQ(p.record().dollar, c.dollarAfter) << c.what;
        EXPECT_EQ(p.GetBalanceOfGold().free, c.goldAfter) << c.what;
        // The free item counts as bought too: it raises the counter and is logged, though no money
        // moves.
        const bool bought = c.status == "OK";
        EXPECT_EQ(p.record().boughtAccessories, bought ? 1 : 0) << c.what;
        EXPECT_EQ(p.GetPurchasedAccessories().size(), bought ? 1u : 0u) << c.what;
        EXPECT_EQ(f.services.logsOf("accquire_acces").size(), bought ? 1u : 0u) << c.what;
    }
}

TEST(PlayerEquipment, RareGlovesCarryTheirBoostersWhileWorn) {
    PlayerFixture f;
    auto& p = f.started();
    const json exp12 = glove("g12", {{"EXP", 1.2}, {"Boxing", 10}, {"Defense", 4}, {"Business", 2}});
    const json exp15 = glove("g15", {{"EXP", 1.5}, {"Energy", 2}, {"Rage", 3}});
    const json hat = {{"id", "hat"}, {"identifier", "hat"}, {"booster", {{"Boxing", 500}}}};
    for (const json& a : {exp12, exp15})
        p.AddAccessory(a, false);
    EXPECT_EQ(f.services.logsOf("accquire_acces")[0], (json{{"varchar:acs_id", "g12"},
                                                            {"text:acs_rarity", "rare"},
                                                            {"text:acs_variation", "None"},
                                                            {"text:acs_suffix", ""},
                                                            {"int:acs_bought", 0},
                                                            {"varchar:booster", exp12["booster"].dump()}}));
    p.EquipAccessory(exp12);
    // The argument is gone after this statement, yet the glove stays worn below, so the player
    // cannot lean on the caller's object.
    p.EquipAccessory(json(exp15));
    p.EquipAccessory(hat); // no price: owned; no rarity: no boosters
    const auto& r = p.record();
    EXPECT_EQ(p.GetEquippedAccessories().size(), 3u);
    // EXP boosters multiply: 1.2 * 1.5 = 1.8, where adding the gains would give 1.7. The product
    // is not exact in binary, hence the tolerance.
    EXPECT_NEAR(r.expMultiplier, 1.8, 1e-9);
    EXPECT_EQ(r.rageMultiplier, 3);
    EXPECT_EQ(r.stamina.regenerationSpeed, 2);
    EXPECT_EQ(f.business().multiplier, 2);
    EXPECT_EQ(p.GetFightingSkills().bonus.at("Boxing"), 10);
    EXPECT_EQ(p.GetCurrentPhysicalData().bonus.at("Defense"), 4);
    EXPECT_EQ(f.storage.files[f.file("appearance_")]["equippedAccessories"].size(), 3u);

    p.RemoveAccessory(exp12);
    EXPECT_NEAR(r.expMultiplier, 1.5, 1e-9);
    // The entry stays with 0 after the removal; at() would throw if it were dropped.
    EXPECT_EQ(p.GetFightingSkills().bonus.at("Boxing"), 0);
    EXPECT_EQ(f.business().multiplier, 1);
    EXPECT_TRUE(p.IsAccessoryEquipped(exp15));
    EXPECT_EQ(p.getSpareGloves(), (std::vector<json>{exp12}));
    EXPECT_EQ(p.getNumberOfGloves(), 2);

    // A look set by hand keeps the effects until the next change of the equipment.
    p.ResetAppearance({"ken", {exp12}});
    EXPECT_NEAR(r.expMultiplier, 1.5, 1e-9);
    // Recomputes the effects from the new list: exp12 alone gives 1.2, with nothing left of exp15.
    p.SetAccessories({exp12});
    EXPECT_NEAR(r.expMultiplier, 1.2, 1e-9);
}

TEST(PlayerEquipment, OnlyWhatThePlayerOwnsIsPutOn) {
    PlayerFixture f;
    auto& p = f.started();
    const json shopGlove = glove("shop", {{"Boxing", 40}, {"EXP", 2}});
    EXPECT_EQ(p.GetOwnAccessoryQuantity(shopGlove), 0);
    // A refusal answers with the worn list as it stands, here empty.
    EXPECT_TRUE(p.EquipAccessory(shopGlove).empty());
    EXPECT_EQ(p.record().expMultiplier, 1);
    EXPECT_EQ(p.GetFightingSkills().bonus.at("Boxing"), 0);
    EXPECT_EQ(p.IsAccessorySelectable(shopGlove), (json{{"selectable", true}})); // the database's answer
    // Zero amounts and a null price both count as owning one, with nothing in the inventory.
    EXPECT_EQ(p.GetOwnAccessoryQuantity(item("free", {{"gold", 0}, {"dollar", 0}})), 1);
    EXPECT_EQ(p.GetOwnAccessoryQuantity(item("priceless", nullptr)), 1);
}

TEST(PlayerEquipment, SellingPaysAnEighthOfTheStoredPriceOnce) {
    PlayerFixture f;
    auto& p = f.started();
    const json g = glove("g1", {{"Boxing", 10}, {"EXP", 1.5}}, 1000);
    p.AddAccessory(g, true);
    p.EquipAccessory(g);
    ASSERT_EQ(p.GetFightingSkills().bonus.at("Boxing"), 10);

    json asked = g;
    asked["price"]["dollar"] = 800000; // the caller's copy does not set the price
    EXPECT_TRUE(p.SellAccessory(asked).ok());
    // 1000 / 8 from the inventory's price; the asked 800000 would have paid 100000.
    EXPECT_EQ(p.record().dollar, 125);
    EXPECT_TRUE(p.GetEquippedAccessories().empty());
    EXPECT_TRUE(p.GetPurchasedAccessories().empty());
    EXPECT_EQ(p.GetFightingSkills().bonus.at("Boxing"), 0);
    EXPECT_EQ(p.record().expMultiplier, 1);
    EXPECT_TRUE(f.storage.files[f.file("inventory_")].empty());

    EXPECT_EQ(p.SellAccessory(g).status, "Not owned"); // a second tap
    EXPECT_EQ(p.record().dollar, 125);
}

TEST(PlayerEquipment, TestingAGloveShowsThePowerItWouldGive) {
    PlayerFixture f;
    auto& p = f.started();
    p._SetMember({{"team", {{{"id", "ken"}}}},
                  {"fightingSkills", {{"self", {{"Boxing", 11}}}}},
                  {"physicalData", {{"self", {{"Stamina", 10}}}}}});
    // Not added to the inventory first: a trial needs no ownership and leaves nothing worn.
    const json g = glove("d", {{"Defense", 10}});
    const auto none = p.TestEquipment();
    EXPECT_EQ(none.current, none.expected);
    const auto with = p.TestEquipment(g);
    EXPECT_EQ(with.current, none.current);
    EXPECT_GE(with.expected - with.current, 7);
    EXPECT_LE(with.expected - with.current, 8);
    EXPECT_TRUE(p.GetEquippedAccessories().empty());
    EXPECT_EQ(p.GetCurrentPhysicalData().bonus.at("Defense"), 0);
}

TEST(PlayerEquipment, BusinessesAreBoughtUpToTheirLastStepAndKickedWithStamina) {
    PlayerFixture f;
    f.sessionFile() = {{"dollar", 1000}};
    game::BusinessInfo business;
    // One purchase reaches the last step. The set then drops next, which makes the second purchase
    // "Sold out".
    business.max = 1;
    business.kick = 2;
    business.efficiency = 80;
    business.next = game::BusinessInfo::Next{100, 600};
    f.businessInfos["biz_1"] = business;
    // biz_1 already holds its own copy, so it keeps the price of 600.
    business.next->price = -600;
    f.businessInfos["biz_odd"] = business;
    auto& p = f.started();
    // Set after started(), because the business set exists only once the player is built.
    f.business().kickBonus = 40;

    const auto bought = p.BuyBusiness("biz_1");
    EXPECT_TRUE(bought.ok());
    EXPECT_EQ(bought.toJson()["own"], 1);
    EXPECT_EQ(p.record().dollar, 400);
    EXPECT_EQ(p.BuyBusiness("biz_1").status, "Sold out");
    EXPECT_EQ(p.BuyBusiness("biz_none").status, "Sold out");
    EXPECT_EQ(p.BuyBusiness("biz_odd").status, "invalid price");
    EXPECT_EQ(p.record().dollar, 400);

    // At 80 efficiency the kick pays the bonus of 40 and takes 2 stamina, from 15 to 13; the set
    // then puts the efficiency at 100.
    EXPECT_EQ(p.KickBusiness("biz_1"), (json{{"result", "ok"}, {"reward", {{"dollar", 40}}}}));
    EXPECT_EQ(p.record().dollar, 440);
    EXPECT_EQ(p.record().stamina.val, 13);
    // At full efficiency a kick still costs its stamina and pays nothing.
    EXPECT_EQ(p.KickBusiness("biz_1"), (json{{"result", "ok"}, {"reward", {{"dollar", 0}}}}));
    EXPECT_EQ(p.record().stamina.val, 11);
    // Empties the meter, so the next kick cannot pay its 2 stamina.
    EXPECT_TRUE(p.UpdateStamina(-11));
    EXPECT_EQ(p.KickBusiness("biz_1"), (json{{"result", "not enough stamina"}, {"reward", json::object()}}));
    EXPECT_FALSE(p.KickBusiness("biz_none"));

    f.tables.businessServer = {
        {"biz_1", {{"base income", 100}}}, {"biz_2", {{"base income", 200}}}, {"x", 1}};
    // 2 * 100 + 1 * 200 = 400; x has no income entry and adds nothing.
    EXPECT_EQ(p.TotalBusinessEffect({{"biz_1", 2}, {"biz_2", 1}, {"x", 3}}), (json{{"income", 400}}));
}

TEST(PlayerEquipment, ANewLookTakesTheGivenOrTheDefaultAccessories) {
    PlayerFixture f;
    auto& p = f.started();
    const json g = glove("g1", {{"Boxing", 10}});
    p.AddAccessory(g, false);
    p.SetAppearance("ryu", std::vector<json>{g});
    EXPECT_EQ(p.GetCharacterID(), "ryu");
    EXPECT_EQ(p.GetFightingSkills().bonus.at("Boxing"), 10);
    // Without a list the defaults replace what was worn, so the glove goes and takes its 10 Boxing
    // along.
    p.SetAppearance("ken");
    EXPECT_EQ(p.GetCharacterID(), "ken");
    EXPECT_TRUE(p.GetEquippedAccessories().empty()); // the stand-in database has no defaults
    EXPECT_EQ(p.GetFightingSkills().bonus.at("Boxing"), 0);
    EXPECT_EQ(f.storage.files[f.file("appearance_")],
              (json{{"id", "ken"}, {"equippedAccessories", json::array()}}));
}
