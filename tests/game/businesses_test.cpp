/*
 * Runs the business model on fake storage, timers and services, from single-unit arithmetic up to
 * the saved file. A test fills the fixture's tuning values and storage, makes a set on them, loads
 * it if a file matters, and then buys units, kicks or passes time. Time reaches a set only through
 * its update call, which may use less than it is offered, so the tests feed it in a loop. Sets
 * made from one fixture share its storage, which lets a second set read what the first one wrote.
 */
#include "game/businesses.h"
#include "modelfakes.h"

#include <gtest/gtest.h>
#include <limits>

using game::Businesses;
using nlohmann::json;

namespace {

// A business set on the shipped tuning table, with the tuning values' business defaults.
struct BusinessFixture : gametest::ModelFixture {
    // The cycle lengths and the kick rate are fixed here because the expected numbers rest on
    // them: a payment every 3600 s and an efficiency loss every 43200 s. The subscription collects
    // MoneyFlowChanged, so a test can compare the count of events before and after a step.
    BusinessFixture() {
        gameValues.update({{"BusinessPaymentCycleSec", 3600},
                           {"BusinessEfficiencyReduceCycleSec", 43200},
                           {"BusinessKickRate", 0.1}});
        subscriptions.push_back(events.subscribe(
            "MoneyFlowChanged", [this](const json& p) { raised.emplace_back("MoneyFlowChanged", p); }));
    }
    std::unique_ptr<Businesses> make() { return std::make_unique<Businesses>(env, table); }
    // The name follows the uid at the time of the call and dereferences it, so a test that resets
    // the uid must not call this afterwards.
    std::string file() const { return std::string(Businesses::kFilePrefix) + *services.uid + ".json"; }
    // Builds a lone biz_0001 state outside any set, so nothing is stored. own_v0 stays unset when
    // there are no legacy units, which differs from a stored 0.
    game::BusinessState karate(std::int64_t own, std::int64_t legacy = 0) {
        auto b = *game::BusinessState::New("biz_0001", table);
        b.own = own;
        if (legacy > 0) b.own_v0 = legacy;
        return b;
    }

    game::BusinessTable table{gametest::dataTable("business/businessServer")};
};

struct Step {
    std::int64_t consumed;
    bool efficiencyFell;
    bool paid;
    bool operator==(const Step&) const = default;
};

// Offers the remaining time again and again, because one update stops at the next cycle end: 10000
// s with a payment cycle of 3600 s give steps of 3600, 3600 and 2800. The limit of 100 steps ends
// the loop should an update ever consume nothing.
std::vector<Step> runUntilUsedUp(game::BusinessSet& set, std::int64_t elapsed) {
    std::vector<Step> steps;
    while (elapsed > 0 && steps.size() < 100) {
        const auto s = set.update(elapsed);
        steps.push_back({s.consumed, s.efficiencyFell, s.paymentDue});
        elapsed -= s.consumed;
    }
    return steps;
}

} // namespace

TEST(Business, TheTablesHoldTheSevenBusinesses) {
    const json client = gametest::dataTable("business/businessClient");
    ASSERT_EQ(client.size(), 7u);
    EXPECT_EQ(client[6],
              (json{{"id", "biz_0007"}, {"name", "tv"}, {"picture file", "tv_show_business.png"}}));
    BusinessFixture f;
    ASSERT_EQ(f.table.rows().size(), 7u);
    // Each business the client shows needs a server row under the same id, or it could be seen but
    // not priced.
    for (const auto& row : client)
        EXPECT_TRUE(f.table.row(row["id"].get<std::string>())) << row["id"];
    const auto& tv = *f.table.row("biz_0007");
    EXPECT_EQ(tv.unlockApprentice, 22);
    EXPECT_EQ(tv.basePrice, 316800);
    EXPECT_EQ(tv.priceIncreaseRate, 1.08);
    EXPECT_EQ(tv.kickCost, 4);
    EXPECT_EQ(tv.incomeDeclEnd, 16);
    // An id without a row gives no state at all, so callers have to test the result before they
    // use it.
    EXPECT_FALSE(game::BusinessState::New("biz_0008", f.table));
}

TEST(Business, IncomeFollowsTheCurveAndLegacyUnitsEarnTheOldRate) {
    BusinessFixture f;
    // The first 48 units earn 100 each. Over the next 48 the yield falls by 1.875 a unit, starting
    // from 100: unit 50 adds 98.125, and the total of 4998.125 is cut to 4998. From unit 97 on,
    // each unit adds 10.
    const auto& row = *f.table.row("biz_0001"); // slope 90 / 48 = 1.875
    const std::pair<std::int64_t, std::int64_t> curve[] = {{0, 0},     {1, 100},   {48, 4800},
                                                           {49, 4900}, {50, 4998}, {95, 7473},
                                                           {96, 7485}, {97, 7495}, {100, 7525}};
    for (const auto& [units, income] : curve)
        EXPECT_EQ(row.curve(units), income) << units << " units";

    struct Case {
        std::int64_t own, legacy, raw;
    };
    // Legacy units earn 150 each on top of the curve of the present ones: 3 present and 2 legacy
    // units give 300 + 300 = 600.
    for (const auto& c : {Case{3, 0, 300}, Case{3, 2, 600}, Case{0, 3, 450}})
        EXPECT_EQ(f.karate(c.own, c.legacy).getRawIncome(), c.raw) << c.own << "+" << c.legacy;
}

TEST(Business, ThePriceGrowsGeometricallyUpToItsCap) {
    BusinessFixture f;
    struct Case {
        const char* id;
        std::int64_t own, legacy, price;
    };
    // The price is the base times the rate to the power of the units held, cut to a whole number:
    // 600 * 1.05^2 = 661.5 gives 661. Legacy units count in the exponent, so 1 + 2 units cost the
    // same 694 as 3. At 95 units the formula would give about 61820, and the cap of 60000 takes
    // over.
    const Case cases[] = {{"biz_0001", 0, 0, 600},      {"biz_0001", 1, 0, 630},
                          {"biz_0001", 2, 0, 661},      {"biz_0001", 3, 0, 694},
                          {"biz_0001", 1, 2, 694},      {"biz_0001", 94, 0, 58876},
                          {"biz_0001", 95, 0, 60000},   {"biz_0001", 400, 0, 60000},
                          {"biz_0007", 15, 0, 1004943}, {"biz_0007", 16, 0, 1056000}};
    for (const auto& c : cases) {
        auto b = *game::BusinessState::New(c.id, f.table);
        b.own = c.own;
        if (c.legacy) b.own_v0 = c.legacy;
        const auto info = b.investInfo();
        ASSERT_TRUE(info.next) << c.id << " " << c.own;
        EXPECT_EQ(info.next->price, c.price) << c.id << " " << c.own;
    }
    auto full = f.karate(5000);
    EXPECT_FALSE(full.investInfo().next); // sold out
    // The income of the next step is the total after the purchase, legacy units included, and not
    // the gain from one unit.
    EXPECT_EQ(f.karate(3, 2).investInfo().next->income, f.karate(4, 2).getRawIncome());
}

TEST(Business, EfficiencyFallsWithCyclesAndAKickRestoresIt) {
    BusinessFixture f;
    auto b = f.karate(10); // raw income 1000
    b.efficiency = 55;
    EXPECT_EQ(b.getIncome(), 550);
    // The kick adds 10 points of efficiency and returns a tenth of the raw income, here 100 of
    // 1000.
    EXPECT_EQ(b.kickEfficiency(f.env), 100);
    EXPECT_EQ(b.efficiency, 65);
    EXPECT_EQ(f.services.logsOf("business").back(),
              (json{{"varchar:etype", "kick"}, {"text:bsn_id", "biz_0001"}}));

    b.efficiency = 95;
    // The returned amount does not shrink with the cap: only 5 points are gained here, yet it is
    // still 100.
    EXPECT_EQ(b.kickEfficiency(f.env), 100);
    EXPECT_EQ(b.efficiency, 100); // capped
    const auto events = f.raisedOf("MoneyFlowChanged").size();
    const auto logs = f.services.logsOf("business").size();
    EXPECT_EQ(b.kickEfficiency(f.env), 0); // at full efficiency nothing happens
    EXPECT_EQ(f.raisedOf("MoneyFlowChanged").size(), events);
    EXPECT_EQ(f.services.logsOf("business").size(), logs);

    // Each cycle costs 5 points, so 19 more take 95 down to exactly 0, where it stays instead of
    // going negative.
    b.reduceEfficiency(1, f.env);
    EXPECT_EQ(b.efficiency, 95);
    b.reduceEfficiency(19, f.env);
    EXPECT_EQ(b.efficiency, 0);
    b.reduceEfficiency(1, f.env);
    EXPECT_EQ(b.efficiency, 0);

    // Without units there is nothing to lose: the efficiency stays at 100 and no event is raised,
    // even for three cycles at once.
    auto none = f.karate(0);
    const auto before = f.raisedOf("MoneyFlowChanged").size();
    none.reduceEfficiency(3, f.env);
    EXPECT_EQ(none.efficiency, 100);
    EXPECT_EQ(f.raisedOf("MoneyFlowChanged").size(), before);
}

TEST(Business, TheClockStepsToEachCycleAndNoFurther) {
    struct Case {
        const char* what;
        double multiplier;
        json stored; // the counters of the file the set loads, when given
        std::int64_t elapsed;
        std::vector<Step> steps;
        double paidAfter, reducedAfter;
    };
    // The multiplier speeds up the payment counter only. At 2, 10000 s count as 20000: five
    // payments of 3600 and 2000 left, while the efficiency counter shows the plain 10000. A step
    // is at least one whole second, so with 3599 stored and a multiplier of 1.5 the first second
    // reaches 3600.5; the 0.5 is kept and two more seconds make 3.5. A counter loaded far past its
    // cycle, such as 5000, pays once and restarts from 0.
    const Case cases[] = {
        {"one payment per hour",
         1,
         nullptr,
         10000,
         {{3600, false, true}, {3600, false, true}, {2800, false, false}},
         2800,
         10000},
        {"twice as fast",
         2,
         nullptr,
         10000,
         {{1800, false, true},
          {1800, false, true},
          {1800, false, true},
          {1800, false, true},
          {1800, false, true},
          {1000, false, false}},
         2000,
         10000},
        {"an efficiency cycle ends first",
         1,
         {{"secSinceLastReduce", 43000}},
         500,
         {{200, true, false}, {300, false, false}},
         500,
         300},
        {"a payment counter past its cycle pays at once",
         1,
         {{"secSinceLastPaid", 5000}},
         10,
         {{1, false, true}, {9, false, false}},
         9,
         10},
        {"a negative counter starts the cycle",
         1,
         {{"secSinceLastPaid", -50}},
         3600,
         {{3600, false, true}},
         0,
         3600},
        {"a multiplier of 0 counts as 1", 0, nullptr, 3600, {{3600, false, true}}, 0, 3600},
        {"so does a negative one", -2, nullptr, 3600, {{3600, false, true}}, 0, 3600},
        {"and one that is no number",
         std::numeric_limits<double>::quiet_NaN(),
         nullptr,
         3600,
         {{3600, false, true}},
         0,
         3600},
        {"a fraction of a second left goes on to the next second",
         1.5,
         {{"secSinceLastPaid", 3599}},
         3,
         {{1, false, true}, {2, false, false}},
         3.5,
         3},
    };
    for (const auto& c : cases) {
        BusinessFixture f;
        // The file has to be in place before the load; without one the counters start at 0.
        if (!c.stored.is_null()) f.storage.files[f.file()] = c.stored;
        auto set = f.make();
        set->load();
        set->SetMultiplier(c.multiplier);
        EXPECT_EQ(runUntilUsedUp(*set, c.elapsed), c.steps) << c.what;
        EXPECT_EQ(set->secSinceLastPaid(), c.paidAfter) << c.what;
        EXPECT_EQ(set->secSinceLastReduce(), c.reducedAfter) << c.what;
    }

    BusinessFixture f;
    auto set = f.make();
    set->SetMultiplier(2);
    runUntilUsedUp(*set, 10000);
    // The wait is in real seconds: the counter stands at 2000, 1600 are missing, and at double
    // speed they pass in 800.
    EXPECT_EQ(set->GetTimeToGetPaid(), 800);
}

TEST(Business, ACycleTheServerShortensStillEnds) {
    BusinessFixture f;
    auto set = f.make();
    runUntilUsedUp(*set, 2500);
    // The cycle lengths are read while the set runs, so a new value reaches a set already made.
    // The counter is at 2500, past the new 1800, so the next second pays and the count restarts
    // from 0; a full 1800 s then lead to the next payment.
    f.gameValues["BusinessPaymentCycleSec"] = 1800;
    f.gameValues["BusinessEfficiencyReduceCycleSec"] = 0; // no length at all: the default holds
    EXPECT_EQ(runUntilUsedUp(*set, 1801), (std::vector<Step>{{1, false, true}, {1800, false, true}}));
    EXPECT_EQ(set->secSinceLastReduce(), 2500 + 1801);
}

TEST(Business, TheSetPaysTheIncomeOfItsBusinessesAtTheirEfficiency) {
    BusinessFixture f;
    auto set = f.make();
    EXPECT_EQ(set->nBusiness(), 0);
    EXPECT_FALSE(set->IsLosingEfficiency());
    set->AddBusiness("biz_0001");
    set->AddBusiness("biz_0001");
    set->AddBusiness("biz_0003");
    set->AddBusiness("biz_9999");
    // Counts businesses with units, not the units themselves: two purchases of biz_0001 count
    // once, and the unknown id adds nothing and causes no write.
    EXPECT_EQ(set->nBusiness(), 2);
    EXPECT_EQ(set->income(), 200 + 400);
    EXPECT_EQ(f.services.logsOf("business").back(),
              (json{{"varchar:etype", "invest"}, {"text:bsn_id", "biz_0003"}, {"int:own", 1}}));
    EXPECT_EQ(f.storage.writesOf(f.file()), 3); // every purchase is written at once

    // One full efficiency cycle brings both owned businesses to 95 percent, so 200 becomes 190 and
    // 400 becomes 380.
    runUntilUsedUp(*set, 43200);
    EXPECT_TRUE(set->IsLosingEfficiency());
    EXPECT_EQ(set->income(), 190 + 380);
    EXPECT_EQ(set->GetBusinessInfo("biz_0002", 0)->efficiency, 100); // no units: nothing lost
    EXPECT_EQ(set->KickEfficiency("biz_0001"), 20);
    EXPECT_EQ(set->income(), 200 + 380);
    EXPECT_EQ(set->KickEfficiency("biz_9999"), 0);

    // The income is the 380 earned at 95 percent, while the income under next is the raw 800 of
    // two units. One owned unit is enough to unlock the business, although the apprentice count
    // passed is 0 and 10 are asked for.
    const auto info = set->GetBusinessInfo("biz_0003", 0)->toJson();
    EXPECT_EQ(info, (json{{"own", 1},
                          {"max", 5000},
                          {"income", 380},
                          {"efficiency", 95},
                          {"kick", 2},
                          {"unlock", 10},
                          {"next", {{"income", 800}, {"price", 20352}}},
                          {"locked", false}}));
    // This looks at the optional itself: the purchasable item leaves locked unset, while
    // GetBusinessInfo, which is given an apprentice count, fills it in.
    EXPECT_FALSE(set->GetPurchasableBusinessItem("biz_0003")->locked);
    EXPECT_FALSE(set->GetBusinessInfo("biz_9999", 0));

    // A business without units is offered once the player has its apprentices.
    EXPECT_TRUE(*set->GetBusinessInfo("biz_0002", 4)->locked);
    EXPECT_FALSE(*set->GetBusinessInfo("biz_0002", 5)->locked);
    set->AddBusiness("biz_0002");
    EXPECT_FALSE(*set->GetBusinessInfo("biz_0002", 0)->locked);
}

TEST(Business, TheFileKeepsTheSetAndMigratesTheFirstRules) {
    BusinessFixture f;
    auto set = f.make();
    for (int i = 0; i < 3; ++i)
        set->AddBusiness("biz_0001");
    runUntilUsedUp(*set, 100);
    // Passing time alone does not mark the set as changed, so this save writes nothing. The next
    // 3600 s include a payment, which does, and leave 100 s on the counter.
    set->save(); // nothing changed since the last purchase
    EXPECT_EQ(f.storage.writesOf(f.file()), 3);
    runUntilUsedUp(*set, 3600);
    set->save();
    const json saved = f.storage.files[f.file()];
    for (const char* derived : {"dirty", "income", "nBusiness"})
        EXPECT_FALSE(saved.contains(derived)) << derived;
    EXPECT_EQ(saved["business"]["biz_0001"], (json{{"own", 3}, {"efficiency", 100}}));
    EXPECT_EQ(saved["secSinceLastPaid"], 100);
    EXPECT_EQ(saved["_version"], 1);

    // Units bought under the present rules stay what they are.
    auto again = f.make();
    again->load();
    EXPECT_EQ(again->business("biz_0001")->own, 3);
    EXPECT_EQ(again->income(), 300);
    EXPECT_EQ(again->nBusiness(), 1);
    EXPECT_EQ(again->secSinceLastReduce(), 3700);

    // A file of the first rules: its units become legacy units, and the next price does not change.
    f.storage.files[f.file()] = {{"business", {{"biz_0001", {{"own", 3}, {"efficiency", 100}}}}},
                                 {"secToPaid", 600},
                                 {"secToReduce", 43000},
                                 {"businessMultiplier", 0},
                                 {"biz_note", "kept"}};
    // A file without a version is taken as one of the first rules. Its counters ran down instead
    // of up, so 600 s to the payment become 3600 - 600 = 3000 s since the last one, and 43000
    // become 200.
    auto old = f.make();
    old->load();
    const auto* karate = old->business("biz_0001");
    EXPECT_EQ(karate->own, 0);
    EXPECT_EQ(karate->own_v0, 3);
    EXPECT_EQ(old->version(), 1);
    EXPECT_EQ(old->income(), 450);
    EXPECT_EQ(old->GetPurchasableBusinessItem("biz_0001")->next->price, 694);
    EXPECT_EQ(old->secSinceLastPaid(), 3000);
    EXPECT_EQ(old->secSinceLastReduce(), 200);
    EXPECT_EQ(old->businessMultiplier(), 1);
    // The purchase writes the migrated form: the old counters are gone, a key the set does not
    // know survives, and the new unit goes to own while the three old ones stay in own_v0.
    old->AddBusiness("biz_0001");
    const json migrated = f.storage.files[f.file()];
    EXPECT_FALSE(migrated.contains("secToPaid"));
    EXPECT_FALSE(migrated.contains("secToReduce"));
    EXPECT_EQ(migrated["biz_note"], "kept");
    EXPECT_EQ(migrated["business"]["biz_0001"], (json{{"own", 1}, {"own_v0", 3}, {"efficiency", 100}}));
}

TEST(Business, ABusinessTheTableNoLongerHasIsCarriedAlongAndCountsForNothing) {
    BusinessFixture f;
    f.storage.files[f.file()] = {{"_version", 1},
                                 {"business", {{"biz_0099", {{"own", 4}}}, {"biz_0002", {{"own", 1}}}}}};
    auto set = f.make();
    set->load();
    EXPECT_EQ(set->nBusiness(), 1);
    EXPECT_EQ(set->income(), 200);
    // A purchase makes the set write its whole file, which shows that the unknown entry is written
    // back unchanged and not dropped.
    set->AddBusiness("biz_0002");
    EXPECT_EQ(f.storage.files[f.file()]["business"]["biz_0099"], (json{{"own", 4}}));
}

TEST(Business, AMissingOrDamagedFileLeavesTheSetAsMade) {
    BusinessFixture f;
    f.storage.files[f.file()] = {{"_version", 1}, {"business", {{"biz_0001", {{"own", 9}}}}}};
    // The content is valid but marked as damaged, so none of its 9 units may show up in the set.
    f.storage.damaged.insert(f.file());
    auto set = f.make();
    set->load();
    EXPECT_EQ(set->nBusiness(), 0);
    EXPECT_EQ(set->version(), 1);
    f.storage.files.clear();
    set->load();
    EXPECT_EQ(set->nBusiness(), 0);
}

TEST(Business, AWriteThatFailsIsTriedAgainASecondLater) {
    BusinessFixture f;
    auto set = f.make();
    f.storage.failWrites = true;
    // The purchase tries to write at once and fails. The set does not turn dirty until the timer
    // fires at 1000 ms, so a save before then has nothing to do.
    set->AddBusiness("biz_0001");
    EXPECT_FALSE(set->dirty());
    f.advanceMs(999);
    EXPECT_FALSE(set->dirty());
    f.advanceMs(1);
    EXPECT_TRUE(set->dirty());
    f.storage.failWrites = false;
    set->save();
    EXPECT_EQ(f.storage.files[f.file()]["business"]["biz_0001"]["own"], 1);

    // A change in the meantime cancels the retry and marks the set itself.
    f.services.uid.reset();
    set->KickEfficiency("biz_0001");
    set->save();
    set->KickEfficiency("biz_0001");
    EXPECT_TRUE(set->dirty());
    set->save();
    f.advanceMs(1000);
    EXPECT_TRUE(set->dirty());
    // One retry timer at most is pending, and it does not rearm itself: after it has fired, none
    // is left running.
    EXPECT_EQ(f.timers.activeCount(), 0u);
}
