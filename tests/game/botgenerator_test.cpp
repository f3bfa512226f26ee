/*
 * Checks generated opponents and their upload in batches. The fixture wires a BotGenerator to real
 * tables and fakes; what it uploads is recorded in sent, while the answer callbacks wait in
 * pending until a test calls them, so a batch stays in flight as long as the test wants. Generated
 * values are random, so the tests draw many bots and check ranges, sums and differences from the
 * base character instead of exact results. Uploads only start when botDevice is a simulator, and
 * they advance through onFrame(), one batch at a time.
 */
#include "featurefixture.h"
#include "game/botgenerator.h"
#include "game/fighterrecord.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

using nlohmann::json;

namespace {

struct BotFixture : gametest::FeatureFixture {
    explicit BotFixture(std::optional<json> roster = std::nullopt) : rosterTable(roster.value_or(bases)) {
        botDevice.environment = platform::Environment::Simulator;
    }
    // Style and percent come first here because most tests set them; the generator itself takes
    // the options before the style.
    json bot(std::int64_t level, const json& style = "Almighty", std::int64_t percent = 0,
             json options = json()) {
        auto made = bots._Debug_CreateRandomData(level, options, style, percent);
        EXPECT_TRUE(made);
        return made.value_or(json::object());
    }
    // The character the bot was built on. Subtracting its values leaves what the generator added.
    const json& baseOf(const json& b) {
        return roster.GetMorvaneCharacters()[b["team"][0]["id"].get<std::string>()];
    }
    static std::int64_t sum(const json& values) {
        std::int64_t s = 0;
        for (const auto& [k, v] : values.items())
            s += v.get<std::int64_t>();
        return s;
    }
    // Runs frames, answering every batch at once, until the uploads are done.
    void runUploads(int maxFrames = 100) {
        // The frame limit ends the loop even if an upload does not finish, so a test fails instead
        // of hanging.
        for (int i = 0; i < maxFrames && bots.runningUploads(); ++i) {
            bots.onFrame();
            // The first argument of a callback means failure, the second is the server's reply.
            for (auto& done : pending)
                done(failNext, "ok");
            pending.clear();
        }
    }

    json gameValues = {{"BaseBonusPoint", 3}};
    json rosterTable;
    game::RankTitle ranks{gametest::dataTable("ranking/ranktitleServer")};
    game::LimitBreak limitBreak{gametest::dataTable("training/limitbreakServer")};
    game::RandomNames names{gametest::dataTable("test_randomnames")};
    // The table is fetched through a callback, which is how a test can pass its own roster to the
    // constructor.
    game::BaseCharacters roster{[this] { return std::optional<json>(rosterTable); }, sources};
    platform::DeviceInfo botDevice = platform::testDeviceInfo();
    json prizes = json::object();
    std::vector<json> sent;
    std::vector<std::function<void(bool, const json&)>> pending;
    bool failNext = false;
    // A round number, so that the lent total shows whether whole shares were added.
    std::int64_t lentPerApprentice = 10;
    // Declared last because it is built from the members above, which are initialised in the order
    // of their declaration. It sees later changes to botDevice and prizes, and the upload tests
    // rely on that.
    game::BotGenerator bots{{accessories, roster, ranks, limitBreak, nationalities, names, gameValues, rng,
                             [this](const json&) { return lentPerApprentice; }},
                            botDevice,
                            gametest::dataTable("botrule"),
                            [this] { return prizes; },
                            [this](const json& data, auto done) {
                                sent.push_back(data);
                                pending.push_back(done);
                            },
                            &services};
};

std::int64_t physicalSelf(const json& bot, const char* name) {
    return bot["physicalData"]["self"][name].get<std::int64_t>();
}

} // namespace

TEST(BotGenerator, ABotLooksLikeAPlayerOfItsLevel) {
    BotFixture f;
    std::set<std::int64_t> ranksAt10;
    // "Surname, Given X."
    const auto nameForm = [](const std::string& n) {
        // The shortest match has six characters from the comma on: comma, blank, one letter of the
        // given name, blank, initial and dot, hence size > comma + 5. The cast is needed because
        // isupper() is undefined for negative char values.
        const auto comma = n.find(", ");
        return comma != std::string::npos && comma > 0 && n.size() > comma + 5 && n.ends_with(".") &&
               n[n.size() - 3] == ' ' && std::isupper(static_cast<unsigned char>(n[n.size() - 2]));
    };
    for (int i = 0; i < 150; ++i) {
        const json low = f.bot(1);
        EXPECT_EQ(low["rank"], 1);
        EXPECT_TRUE(nameForm(low["name"].get<std::string>())) << low["name"];
        const auto uid = std::stoll(low["uid"].get<std::string>());
        EXPECT_TRUE(uid >= 1 && uid <= 65536);
        for (const char* absent : {"ai", "cost", "reward"})
            EXPECT_FALSE(low.contains(absent));
        EXPECT_EQ(low["_FPI"], *game::CalcFPI(low));
        ranksAt10.insert(f.bot(10)["rank"].get<std::int64_t>());

        // No glove up to level 8, always one from 9 (every set holds the gloves).
        const auto rare = [](const json& b) {
            // A rarity field marks the gloves among the worn accessories.
            const auto& worn = b["team"][0]["equippedAccessories"];
            return std::count_if(worn.begin(), worn.end(),
                                 [](const json& a) { return a.contains("rarity"); });
        };
        EXPECT_EQ(rare(f.bot(8)), 0);
        const json gloved = f.bot(9, "Boxing");
        ASSERT_EQ(rare(gloved), 1);
        // The glove's boosters are the bonus column.
        const auto& worn = gloved["team"][0]["equippedAccessories"];
        const json& glove =
            *std::find_if(worn.begin(), worn.end(), [](const json& a) { return a.contains("rarity"); });
        for (const auto& [stat, value] : gloved["fightingSkills"]["bonus"].items())
            EXPECT_EQ(value, glove["booster"][stat]) << stat;
    }
    // Compares the whole set: level 10 yields no rank but 1, 2 and 3, and the 150 draws have to
    // hit each of them.
    EXPECT_EQ(ranksAt10, (std::set<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(f.bot(3, "Almighty", 0, {{"uid", "1042"}})["uid"], "1042");
}

TEST(BotGenerator, SkillPointsGoWhereTheStyleSays) {
    BotFixture f;
    const auto gains = [&](const json& b) {
        std::map<std::string, std::int64_t> g;
        for (const auto& [stat, v] : b["fightingSkills"]["self"].items())
            g[stat] = v.get<std::int64_t>() - f.baseOf(b)["fightingSkills"]["self"][stat].get<std::int64_t>();
        return g;
    };
    for (int i = 0; i < 100; ++i) {
        // Level 10: a pool of 30 points.
        auto boxer = gains(f.bot(10, "Boxing"));
        // Whatever the style, the five gains add up to the full pool; no point is lost.
        EXPECT_EQ(boxer["Boxing"] + boxer["Karate"] + boxer["KungFu"] + boxer["Jujutsu"] + boxer["Wrestling"],
                  30);
        // A boxer puts at least 22 of the 30 points into Boxing. A striker below puts at least 27
        // into the three striking skills together, leaving 3 at most for the other two.
        EXPECT_GE(boxer["Boxing"], 22);
        auto striker = gains(f.bot(10, "Striking"));
        EXPECT_GE(striker["Boxing"] + striker["Karate"] + striker["KungFu"], 27);
        // A style that is not even text is accepted and still spends the whole pool.
        auto balanced = gains(f.bot(10, 57));
        EXPECT_EQ(balanced["Boxing"] + balanced["Karate"] + balanced["KungFu"] + balanced["Jujutsu"] +
                      balanced["Wrestling"],
                  30);
        // Apprentices lend only with the option; then whole shares of what each would lend.
        EXPECT_EQ(f.sum(f.bot(10)["fightingSkills"]["apprentice"]), 0);
        const json mentor = f.bot(10, "Wrestling", 0, {{"withApprentice", true}});
        // The bot's rank sets how many apprentices it may have. With 10 lent by each, the total is
        // a multiple of 10 and at most 10 per slot.
        const auto slots = f.ranks.getRankInfo(mentor["rank"].get<std::int64_t>())->apprentice;
        const std::int64_t lent = f.sum(mentor["fightingSkills"]["apprentice"]);
        EXPECT_EQ(lent % 10, 0);
        EXPECT_LE(lent, 10 * slots);
    }
}

TEST(BotGenerator, PhysicalValuesAreTrainedByThePercent) {
    // A single character makes the base values known. A bot starts at 0.7 of them, 294 of 420
    // Stamina and 35, 21 and 21 for the others, and the remaining 126, 15, 9 and 9 can be trained.
    const json oneCharacter = {
        {"pc_box",
         {{"accessory", "MaleA"},
          {"fightingSkills", {{"Boxing", 10}}},
          {"physicalData",
           {{"Stamina", 420}, {"Standing Strength", 50}, {"Ground Strength", 30}, {"Defense", 30}}}}}};
    BotFixture f(oneCharacter);
    for (const char* style :
         {"Boxing", "Karate", "KungFu", "Jujutsu", "Wrestling", "Striking", "Grappling", "x"}) {
        // The Stamina steps of levels 1, 5 and 10 add 10, 25 and 50 to what can be trained.
        const json half = f.bot(10, style, 50);
        // 126 + 85 = 211, and half of it in whole numbers is 105, so 399 is expected for every
        // style, the unknown "x" included.
        EXPECT_EQ(physicalSelf(half, "Stamina"), 294 + (126 + 10 + 25 + 50) / 2) << style;
        const json none = f.bot(10, style, 0);
        EXPECT_EQ(physicalSelf(none, "Stamina"), 294) << style;
        EXPECT_EQ(physicalSelf(none, "Standing Strength"), 35) << style;
        EXPECT_EQ(physicalSelf(none, "Ground Strength"), 21) << style;
        EXPECT_EQ(physicalSelf(none, "Defense"), 21) << style;
        // The strength split keeps the whole trained half: t x (trainable standing + ground) / 2.
        const json full = f.bot(10, style, 100);
        // Standing has 15 + 85 = 100 to train and ground 9 + 85 = 94, so h is 97. How it is
        // divided depends on the style; the tolerance of 1 covers the rounding of the two parts.
        const double h = (15 + 10 + 25 + 50 + 9 + 10 + 25 + 50) / 2.0;
        const double split =
            physicalSelf(full, "Standing Strength") - 35 + physicalSelf(full, "Ground Strength") - 21;
        EXPECT_NEAR(split, h, 1) << style;
    }
    // A boxer trains standing strength only.
    const json boxer = f.bot(10, "Boxing", 100);
    EXPECT_GT(physicalSelf(boxer, "Standing Strength") - 35, physicalSelf(boxer, "Ground Strength") - 21);
}

TEST(BotGenerator, AGloveThatNeverFitsTheStyleStopsBeingRedrawn) {
    BotFixture f;
    // Grades that only ever raise Defense: no glove's main stat is a grappling skill.
    json grades = gametest::dataTable("rareitem/rareitem");
    // Rows also hold entries that are not objects, and those are left as they are.
    for (auto& [grade, row] : grades.items())
        for (auto& [stat, entry] : row.items())
            if (entry.is_object()) entry["rate"] = stat == "Defense" ? 10 : 0;
    // Needs a catalogue of its own, with its database filled before any bot is made, and a roster
    // and generator built on it, because the fixture's members already use the normal grades.
    game::AccessoryCatalogue defensive({f.rng, f.device, f.wall, f.server, &f.services}, grades);
    defensive.InitAccessoryDatabse(gametest::contentTable("data/characters/serverAccessories"), f.bases);
    game::BaseCharacters roster([&] { return std::optional<json>(f.bases); },
                                {defensive, f.touch, f.nationalities, f.rng});
    // The prize and upload callbacks are empty, so this generator may only be used to create bots,
    // not to upload them.
    game::BotGenerator bots({defensive, roster, f.ranks, f.limitBreak, f.nationalities, f.names, f.gameValues,
                             f.rng, [](const json&) { return 0; }},
                            f.botDevice, json::array(), {}, {}, &f.services);
    for (int i = 0; i < 30; ++i) {
        // Grappling asks for a main stat that these grades cannot give. That the call returns at
        // all shows the redrawing is bounded, and the bot then keeps a Defense glove.
        const auto b = bots._Debug_CreateRandomData(120, json(), "Grappling", 50);
        ASSERT_TRUE(b);
        EXPECT_EQ(game::BotGenerator::mainStat((*b)["team"][0]["equippedAccessories"][0]), "Defense");
    }
}

TEST(BotGenerator, BatchesSplitByStyleAndTraining) {
    EXPECT_EQ(game::BotGenerator::batchStyles(1), std::vector<std::string>{"Almighty"});
    const auto styles = game::BotGenerator::batchStyles(25);
    // Seven styles get 3 bots each, which makes 21, and Almighty takes the remaining 4. A batch of
    // one is therefore a single Almighty.
    ASSERT_EQ(styles.size(), 25u);
    for (const char* s : {"Boxing", "Karate", "KungFu", "Jujutsu", "Wrestling", "Striking", "Grappling"})
        EXPECT_EQ(std::count(styles.begin(), styles.end(), s), 3) << s;
    EXPECT_EQ(std::count(styles.begin(), styles.end(), "Almighty"), 4);

    const json rules = gametest::dataTable("botrule");
    ASSERT_EQ(rules.size(), 18u);
    std::int64_t total = 0;
    // Level ranges include both ends, hence the + 1, and number is the count of bots for each
    // level.
    for (const auto& r : rules)
        total += (r["maxLevel"].get<std::int64_t>() - r["minLevel"].get<std::int64_t>() + 1) *
                 r["number"].get<std::int64_t>();
    EXPECT_EQ(total, 5007);
    // The counts per training step add up to the batch size in each case, here 0 + 1 + 1 + 1 + 22
    // = 25, despite the rounding of the shares.
    EXPECT_EQ(game::BotGenerator::batchTrainingCounts(25, rules[7]["training"]),
              (std::vector<std::int64_t>{0, 1, 1, 1, 22}));
    EXPECT_EQ(game::BotGenerator::batchTrainingCounts(1, rules[0]["training"]),
              (std::vector<std::int64_t>{0, 0, 0, 0, 1}));
    EXPECT_EQ(game::BotGenerator::batchTrainingCounts(50, rules[17]["training"]),
              (std::vector<std::int64_t>{7, 10, 17, 12, 4}));
}

TEST(BotGenerator, ThePoolGoesUpInBatchesOneAtATimeWithUserIdsInTableOrder) {
    BotFixture f;
    // Without a started upload a frame sends nothing.
    f.bots.onFrame();
    EXPECT_TRUE(f.sent.empty());
    f.botDevice.environment = platform::Environment::Device;
    f.bots._Debug_UploadDummyOpponents();
    EXPECT_EQ(f.bots.runningUploads(), 0u); // debug builds only
    f.botDevice.environment = platform::Environment::Simulator;
    f.bots._Debug_UploadDummyOpponents();

    // One batch a frame, none while one is in flight.
    for (int frame = 0; frame < 9; ++frame) {
        f.bots.onFrame();
        // The second call comes while the batch is unanswered and must not send another. The
        // answer afterwards frees the next round, even in round 3, where it is a failure.
        f.bots.onFrame();
        ASSERT_EQ(f.sent.size(), static_cast<std::size_t>(frame + 1));
        f.pending.back()(frame == 3, frame == 3 ? json() : json("ok"));
    }
    // The first seven rows make one bot each, so their batches hold a single id.
    const std::vector<std::int64_t> levels = {1, 10, 20, 30, 40, 50, 60};
    for (std::size_t i = 0; i < 7; ++i) {
        // The batch lists ids as numbers, while the bot carries the same id as text.
        ASSERT_EQ(f.sent[i]["userIDs"], json::array({i + 1}));
        const json& b = f.sent[i]["infos"][0];
        EXPECT_EQ(b["_level"], levels[i]);
        EXPECT_EQ(b["uid"], std::to_string(i + 1));
        // Trained 0 percent.
        EXPECT_EQ(physicalSelf(b, "Stamina"),
                  std::floor(0.7 * f.baseOf(b)["physicalData"]["self"]["Stamina"].get<double>()));
    }
    // Row 8: levels 1 and 2, 25 bots each.
    EXPECT_EQ(f.sent[7]["userIDs"].size(), 25u);
    // Ids run on across rows: 1 to 7 are used up, so this batch has 8 to 32 and the next 33 to 57.
    EXPECT_EQ(f.sent[7]["userIDs"].front(), 8);
    EXPECT_EQ(f.sent[7]["infos"][0]["_level"], 1);
    EXPECT_EQ(f.sent[8]["userIDs"].back(), 57);
    EXPECT_EQ(f.sent[8]["infos"][24]["_level"], 2);
    // A failed batch is reported and not sent again.
    EXPECT_EQ(std::count(f.services.printed.begin(), f.services.printed.end(), "error!"), 1);
    EXPECT_EQ(std::count(f.services.printed.begin(), f.services.printed.end(), "result = ok"), 8);
    // Counted from the end of the log: two more lines follow this one for the batch, so an extra
    // message there would shift the index.
    EXPECT_EQ(f.services.printed[f.services.printed.size() - 3], "Generating bot data for 33 to 57");
    // Only 57 of the table's 5007 bots have gone out, so the upload is still running.
    EXPECT_EQ(f.bots.runningUploads(), 1u);
}

TEST(BotGenerator, PrizeFightersGoUpUnderTheirOwnIds) {
    BotFixture f;
    for (int i = 0; i < 51; ++i)
        f.prizes["prz_" + std::to_string(100 + i)] = {{"name", "P"}, {"_level", 80}};
    f.bots._Debug_UploadPrizeNPC();
    f.runUploads();
    // 51 fighters split into 50 and 1. The ids sort as text from prz_100, which leaves prz_150 for
    // the second batch.
    ASSERT_EQ(f.sent.size(), 2u);
    EXPECT_EQ(f.sent[0]["userIDs"].size(), 50u);
    EXPECT_EQ(f.sent[1]["userIDs"], json::array({"prz_150"}));
    EXPECT_EQ(f.sent[1]["infos"][0]["uid"], "prz_150");
    EXPECT_EQ(f.bots.runningUploads(), 0u);

    f.sent.clear();
    f.prizes = json::object();
    f.bots._Debug_UploadPrizeNPC();
    f.runUploads();
    // An empty prize table still sends one batch, with both lists empty, and then finishes.
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0], (json{{"userIDs", json::array()}, {"infos", json::array()}}));
}
