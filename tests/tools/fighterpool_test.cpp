/*
 * Drives the fighter pool and the championship board with the commands a client sends, but without
 * a network or a real clock. The Pool fixture joins the parts: the post office board resolves
 * friend codes for the fighter pool, the championship board is built on that same pool, and run()
 * picks the target by the command's name. Tests upload fighters straight into the pool and then
 * ask about them as some user. Bots from StandInBots fill the lists beside the uploaded players,
 * and one test holds their dress against the content files.
 */
#include "gameserver/championships.h"
#include "gameserver/fighterpool.h"
#include "gameserver/postoffice.h"
#include "support/harness.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

using gameserver::ChampionshipBoard;
using gameserver::CommandReply;
using gameserver::FighterPool;
using nlohmann::json;

namespace {

constexpr std::int64_t kNewYearMs = 1767225600000; // 2026-01-01 00:00 UTC

// Members are built in the order of their declaration, so board must stand before pool and pool
// before championships. The lambda holds its own shared_ptr, which keeps the board alive as long
// as the pool can ask it for the owner of a code.
struct Pool {
    std::shared_ptr<gameserver::PostOfficeBoard> board = std::make_shared<gameserver::PostOfficeBoard>();
    std::shared_ptr<FighterPool> pool =
        std::make_shared<FighterPool>(std::make_shared<gameserver::StandInBots>(),
                                      [b = board](const std::string& c) { return b->ownerOfCode(c); });
    ChampionshipBoard championships{pool};
    std::int64_t clockMs = kNewYearMs;

    // Commands starting with "ch" go to the championship board and the others to the fighter pool,
    // except the debug command, which has a method of its own. The request carries clockMs as its
    // time of arrival, so a test moves time by changing that field.
    CommandReply run(const std::string& uid, const std::string& command, json data) {
        const bool champ = command.starts_with("ch");
        gameserver::CommandRequest r{
            .command = command, .userId = uid, .data = std::move(data), .receivedMs = clockMs};
        if (command == "_debug_updatePlayerInfos") return pool->debugUpdatePlayerInfos(r); // debug mode
        return champ ? championships.run(r) : pool->run(r);
    }
    // Gives the value of the first message only. A reply without messages gives its result as a
    // JSON string, so a refusal such as "player_not_found" can be compared like data.
    json message(const std::string& uid, const std::string& command, json data) {
        auto reply = run(uid, command, std::move(data));
        return reply.messages.empty() ? json(reply.result) : reply.messages.front().value;
    }
    json page(std::int64_t min, std::int64_t max, std::int64_t offset,
              const std::string& uid = "android_me") {
        return message(
            uid, "mmGetOpponents",
            {{"filter", {{"level_min", min}, {"level_max", max}, {"offset", offset}}}, {"max", 9}});
    }
};

TEST(LoopbackFighterPool, OthersSeeOnlyTheFightersPublicFields) {
    Pool p;
    const json upload = {{"name", "Kim"},
                         {"uid", "Android_Kim"},
                         {"_level", 3},
                         {"rank", 2},
                         {"dollar", 900},
                         {"gold", 12},
                         {"gold_real", 4},
                         {"fcode", "abcdefghj"},
                         {"fb_id", "1000"},
                         {"fb_me", {{"fbname", "Kim K"}}},
                         {"playSec", 77},
                         {"_MaxFPI", 90},
                         {"_FPI", 80},
                         {"team", {{{"id", "pc_box"}}}},
                         {"fightingSkills", {{"self", {{"Boxing", 20}}}}}};
    // The answer carries the uid in the lower-case form given here, although both the data and the
    // rivals filter write Android_Kim. Money, codes, account fields and _MaxFPI do not come back.
    p.pool->upload("android_kim", upload);
    const json seen =
        p.message("android_other", "mmGetOpponents",
                  {{"filter", {{"bOnlyRivals", true}, {"rivals", {"Android_Kim"}}}}, {"max", 1}});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], json({{"name", "Kim"},
                             {"uid", "android_kim"},
                             {"_level", 3},
                             {"rank", 2},
                             {"_FPI", 80},
                             {"team", {{{"id", "pc_box"}}}},
                             {"fightingSkills", {{"self", {{"Boxing", 20}}}}}}));

    // Bots come in batches; a player's own fighter is not theirs to replace.
    EXPECT_EQ(p.run("android_dev", "_debug_updatePlayerInfos",
                    {{"userIDs", {5001, "android_kim"}},
                     {"infos", {{{"name", "Bot"}, {"_level", 3}, {"gold", 1}}, {{"name", "Fake Kim"}}}}})
                  .result,
              "ok");
    // The numeric id 5001 is stored as text and added as the uid, and gold is dropped as it is for
    // players. The entry for android_kim is passed over, yet the call as a whole answers "ok".
    EXPECT_EQ(p.pool->fighter("5001"), json({{"name", "Bot"}, {"_level", 3}, {"uid", "5001"}}));
    EXPECT_EQ((*p.pool->fighter("android_kim"))["name"], "Kim");
    // Each id needs its own info, so one id with an empty list of infos is refused.
    EXPECT_EQ(
        p.run("android_dev", "_debug_updatePlayerInfos", {{"userIDs", {1}}, {"infos", json::array()}}).result,
        "CLIENT_ERROR");

    const auto code =
        p.board->run({.command = "getFriendCode", .userId = "android_kim"}).messages.at(0).value;
    // The board issued this code, and the pool resolves it through the lambda in Pool.
    EXPECT_EQ(p.message("android_other", "mmGetOpponentByPlayerID", {{"playerID", code}})["name"], "Kim");
    EXPECT_EQ(p.message("android_other", "mmGetOpponentByPlayerID", {{"playerID", "nobody"}}),
              "player_not_found");
    // Three ids give two fighters: an id that names nobody is skipped and does not fail the call.
    EXPECT_EQ(p.message("android_other", "mmGetFriends", {{"filter", {{"friends", {"android_kim", "x", 1}}}}})
                  .size(),
              2u)
        << "a player and a bot";
}

TEST(LoopbackFighterPool, PagesWalkALevelWindowAndSayWhenItEnds) {
    Pool p;
    // Levels 10 to 14: 125 bots of the pool's own.
    const json first = p.page(10, 14, 0);
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(p.page(10, 14, 0), first) << "the same order every time";
    // A level-12 player's "Higher" tab: every page shows the levels of the window, not one level at a time.
    for (std::int64_t offset = 0; offset < 45; offset += 9) {
        std::set<std::int64_t> levels;
        for (const auto& f : p.page(13, 17, offset))
            levels.insert(f["_level"].get<std::int64_t>());
        EXPECT_GE(levels.size(), 3u) << "page at " << offset;
    }
    EXPECT_EQ(p.page(10, 14, 108).size(), 9u);
    // From offset 117 only 8 of the 125 bots are left, yet the page holds 10, one more than the 9
    // asked for; that longer page marks the end. Offset 125 then wraps round to the first page.
    EXPECT_EQ(p.page(10, 14, 117).size(), 10u) << "one more at the end of the window";
    EXPECT_EQ(p.page(10, 14, 125), first) << "past the end it starts again";
    EXPECT_EQ(p.page(301, 300, 0), json::array());
    EXPECT_EQ(p.page(299, 1000000000000, 0), json::array()) << "no bots up there, and no endless walk";

    p.pool->upload("android_me", {{"_level", 12}});
    p.pool->upload("android_you", {{"_level", 12}});
    std::set<std::string> seen;
    // Offsets 0 to 126 make 15 pages. At 9 a page, 14 would hold the 126 fighters, and the set
    // absorbs those that come twice.
    for (std::int64_t offset = 0; offset < 135; offset += 9)
        for (const auto& f : p.page(10, 14, offset))
            seen.insert(f["uid"]);
    EXPECT_EQ(seen.size(), 126u) << "every bot and the other player";
    EXPECT_FALSE(seen.contains("android_me")) << "never the asker";

    std::set<std::string> names;
    for (std::int64_t level = 1; level <= gameserver::StandInBots::kMaxLevel; ++level)
        for (const auto& bot : gameserver::StandInBots().botsOfLevel(level))
            names.insert(bot["name"].get<std::string>());
    EXPECT_EQ(names.size(), gameserver::StandInBots::kMaxLevel * gameserver::StandInBots::kPerLevel)
        << "every bot has a name of its own";
    const auto bots = gameserver::StandInBots().botsOfLevel(10);
    ASSERT_EQ(bots.size(), 25u);
    for (const auto& bot : bots) {
        EXPECT_EQ(gameserver::StandInBots().levelOf(bot["uid"]), 10);
        EXPECT_GE(bot["rank"], 1);
        EXPECT_LE(bot["rank"], 3) << "500 points at most";
        EXPECT_EQ(bot["_FPI"], gameserver::fightingPower(bot));
    }
    // A number with a leading zero is not taken for a bot's uid, so levelOf gives nothing.
    EXPECT_FALSE(gameserver::StandInBots().levelOf("0226"));
}

// A bot comes dressed as a player of its character would be: every slot the character fills by default is
// worn, with accessories and variations the content has, so that the client draws a fighter, not a bare
// figure.
TEST(StandInBots, WearWhatTheContentHasForTheirCharacter) {
    const auto read = [](const char* file) {
        return json::parse(std::ifstream(support::sourceDir() / "content/data/characters" / file));
    };
    const json sets = read("serverAccessories.json"), bases = read("baseCharactersServer.json");
    std::set<std::string> characters;
    for (std::int64_t level : {1, 7, 60})
        for (const auto& bot : gameserver::StandInBots().botsOfLevel(level)) {
            const json& look = bot["team"][0];
            const std::string character = look["id"];
            characters.insert(character);
            SCOPED_TRACE(character);
            // Both bases and set are const, and operator[] on a const json must not be given a
            // missing key, so contains is asserted before each such lookup.
            ASSERT_TRUE(bases.contains(character));
            const json& set = sets.at(bases[character]["accessory"].get<std::string>());
            std::set<std::string> slots;
            for (const auto& worn : look["equippedAccessories"]) {
                const std::string id = worn["id"];
                ASSERT_TRUE(set.contains(id)) << id;
                const json& variations = set[id]["variation"];
                EXPECT_NE(std::find(variations.begin(), variations.end(), worn["variation"]),
                          variations.end())
                    << id;
                for (const auto& slot : set[id]["occupy"])
                    EXPECT_TRUE(slots.insert(slot.get<std::string>()).second) << "two in one slot: " << id;
            }
            // Now from the side of the set: a slot that some default accessory occupies has to be
            // filled, though not necessarily by that same accessory.
            for (const auto& [id, entry] : set.items()) {
                if (!entry.contains("default")) continue;
                for (const auto& slot : entry["occupy"]) {
                    EXPECT_TRUE(slots.contains(slot.get<std::string>())) << "bare " << slot;
                }
            }
        }
    EXPECT_EQ(characters.size(), 5u) << "the whole roster";
}

TEST(LoopbackChampionships, EditionsRunOnTheirScheduleAndRankByScore) {
    Pool p;
    const auto current = p.championships.current(kNewYearMs + 30 * 60000);
    ASSERT_EQ(current.size(), 5u);
    EXPECT_EQ(current[0].id, 1010490896);
    EXPECT_EQ(current[0].expireMs, kNewYearMs + 3600000);
    // 200 minutes after midnight the Striker Open (180 minutes on, 60 off) pauses: the next one is listed.
    const auto striker = p.championships.current(kNewYearMs + 200 * 60000)[1];
    EXPECT_EQ(striker.startMs, kNewYearMs + 240 * 60000);
    EXPECT_EQ(p.championships.edition(striker.id, kNewYearMs)->startMs, striker.startMs);

    const json list = p.message("android_me", "chGetList", {{"level", 3}});
    EXPECT_EQ(list.size(), 3u) << "the Striker Open and the Grappler Classic want level 5 and 10";
    EXPECT_EQ(list[0]["expire"], kNewYearMs + 3600000);

    const std::int64_t id = current[0].id;
    auto post = [&](const std::string& uid, json score) {
        return p.run(uid, "chUpdateScore", {{"championshipID", id}, {"score", score}}).result;
    };
    p.pool->upload("android_me", {{"name", "Me"}, {"_level", 3}});
    EXPECT_EQ(post("android_me", 0), "ok");
    EXPECT_EQ(post("android_me", -1), "CLIENT_ERROR");
    // The clock still stands at midnight here, and this id belongs to the edition that starts at
    // minute 240.
    EXPECT_EQ(p.run("android_me", "chUpdateScore", {{"championshipID", striker.id}, {"score", 5}}).result,
              "championship_not_started");
    p.clockMs += 30 * 60000;
    EXPECT_EQ(post("android_me", 1000), "ok");
    EXPECT_EQ(p.message("android_me", "chGetRankByScore", {{"championshipID", id}, {"score", 1000}}), 1);
    // A score of 0 comes last in a field of 21, which is 20 bots and android_me.
    EXPECT_EQ(p.message("android_me", "chGetRankByScore", {{"championshipID", id}, {"score", 0}}), 21);
    const json tops = p.message("android_me", "chGetOpponentList",
                                {{"championshipID", id}, {"filter", {{"filterIndex", 1}}}, {"max", 5}});
    ASSERT_EQ(tops.size(), 5u);
    EXPECT_EQ(tops[0]["uid"], "android_me");
    EXPECT_EQ(tops[0]["_score"], 1000);
    EXPECT_GE(tops[1]["_score"], tops[2]["_score"]);
    const json higher =
        p.message("android_you", "chGetOpponentList",
                  {{"championshipID", id}, {"filter", {{"filterIndex", 2}, {"myScore", 30}}}, {"max", 50}});
    for (const auto& f : higher)
        EXPECT_GT(f["_score"], 30);
    // This filter carries no myScore, and all 20 bots still come back as lower than the 1000
    // posted above.
    const json lower = p.message("android_me", "chGetOpponentList",
                                 {{"championshipID", id}, {"filter", {{"filterIndex", 3}}}, {"max", 50}});
    EXPECT_EQ(lower.size(), 20u) << "every bot is below the player";

    // A minute and one millisecond past the expiry, a score is refused. The results below still
    // show 1000, so the late 2000 has changed nothing.
    p.clockMs = current[0].expireMs + 60001;
    EXPECT_EQ(post("android_me", 2000), "championship_expired");
    // Results can still be read after the expiry. The unknown id 42 is left out, while a player
    // without a score gets a record with rank 0.
    const json results = p.message("android_me", "chGetRankAndScores", {{"championshipIDs", {id, 42}}});
    EXPECT_EQ(results, json({{{"championshipID", id}, {"rank", 1}, {"num_people", 21}, {"score", 1000}}}));
    EXPECT_EQ(p.message("android_you", "chGetRankAndScores", {{"championshipIDs", {id}}})[0]["rank"], 0);
}

} // namespace
