/*
 * Follows quest counters, match tickets and championships through the player. A championship is
 * joined with an expiry time and stays "joined" until the server's results settle it; its rank is
 * asked for under a countdown that the one-second ticks run down. The fakes keep the questions
 * they were asked and answer within the call, so the tests can check answers right after it.
 * Leaving a fake's answer unset plays a failed request.
 */
#include "game/player.h"
#include "playerfixture.h"

#include <gtest/gtest.h>

using gametest::PlayerFixture;
using nlohmann::json;

TEST(PlayerQuests, ProgressOfQuestsAreasAndRounds) {
    PlayerFixture f;
    f.quests.areas = {{{"id", "area_1"}}, {{"id", "area_2"}}};
    auto& p = f.started();
    // A quest not yet begun has no value, which differs from a progress of 0.
    EXPECT_FALSE(p.GetQuestStats("area_1", "que_1"));
    EXPECT_EQ(p.GetQuestRounds(), 1);
    EXPECT_EQ(p.IncrementQuestProgress("area_1", "que_1"), 1);
    EXPECT_EQ(p.IncrementQuestProgress("area_1", "que_1"), 2);
    // Only the first increment logs a start, although the progress went up twice.
    EXPECT_EQ(f.services.logsOf("quest"), (std::vector<json>{{{"varchar:etype", "start"},
                                                              {"varchar:qst_id", "que_1"},
                                                              {"int:pl_lvl", 1},
                                                              {"int:qst_rnd", 1}}}));
    EXPECT_EQ(p.GetQuestStats("area_1", "que_1"), 2);
    EXPECT_EQ(p.GetQuestStats()["round"], 1);

    p.UpdateAreaProgress("area_2", 2);
    // Area progress keeps its highest value, so the later 1 does not replace the 2.
    p.UpdateAreaProgress("area_2", 1);
    EXPECT_EQ(p.GetAreaStats("area_2"), 2);
    p.IncrementQuestCountry();
    p.IncrementQuestCountry();

    p.IncrementQuestRound();
    p.IncrementQuestRound();
    p.IncrementQuestRound(); // round 4
    EXPECT_EQ(p.GetQuestRounds(), 4);
    // A new round clears the areas: the first begins again at 0 and "area_2" has no entry. The
    // country count carries over.
    EXPECT_EQ(p.GetQuestStats("area_1"), (json{{"areaProgress", 0}}));
    EXPECT_FALSE(p.GetQuestStats("area_2"));
    EXPECT_EQ(p.GetQuestStats()["country"], 2);
    p._Debug_ResetQuestRound();
    EXPECT_EQ(p.GetQuestRounds(), 1);
    EXPECT_EQ(p.GetAreaStats("area_1"), 0);
}

TEST(PlayerQuests, TicketsAnswerOnlyTheirOwnId) {
    PlayerFixture f;
    auto& p = f.started();
    p.SetMatchmakingTicket({{"ticket_id", 77}, {"opponent", "a"}});
    p.SetTournamentTicket({{"ticket_id", 5}});
    EXPECT_FALSE(p.GetMatchmakingTicket(78));
    EXPECT_EQ((*p.GetMatchmakingTicket(77))["opponent"], "a");
    // 77 is the id of the matchmaking ticket; the two kinds are held apart, so the tournament side
    // does not answer to it.
    EXPECT_FALSE(p.GetTournamentTicket(77));
    p.SetTournamentTicket(nullptr);
    EXPECT_FALSE(p.GetTournamentTicket(5));
}

TEST(PlayerQuests, AChampionshipIsAskedForOnceItEndedAMinuteAgo) {
    PlayerFixture f;
    auto& p = f.started();
    const std::int64_t now = f.clock.now;
    const std::int64_t early = 10000001, late = 20000001, unranked = 30000001;
    // Ended 30, 61 and 100 seconds ago, so only the last two are past the one-minute wait and
    // appear in the request.
    p.JoinChampionship(early, {{"expire", now - 30}});
    p.JoinChampionship(late, {{"expire", now - 61}});
    p.JoinChampionship(unranked, {{"expire", now - 100}});
    EXPECT_EQ(f.services.logsOf("championship").size(), 3u);
    EXPECT_EQ(p.GetChampionshipStats(late), "joined");
    EXPECT_EQ(p.GetChampionshipFilter()["joined"], (json{early, late, unranked}));

    // No answer: those stay "joined" and a later check asks for them again.
    std::vector<bool> answers;
    p.CheckChampionshipFinished([&](bool ok) { answers.push_back(ok); });
    p.CheckChampionshipFinished([&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    ASSERT_EQ(f.championship.resultsAsked.size(), 2u);
    EXPECT_EQ(f.championship.resultsAsked[1], (std::vector<std::int64_t>{late, unranked}));
    EXPECT_EQ(p.GetChampionshipStats(late), "joined");

    // Saves the record before the next player reads it. From here on the checks go through
    // f.player, where make() puts the new player.
    p.onFrame();
    f.make().LoadPlayerFromHDD(); // the next run
    // A rank of 3 finishes the first one, while a rank of 0 turns the other into "notJoined". The
    // one that was not asked about stays "joined".
    f.championship.results = json{{{"championshipID", late}, {"rank", 3}, {"num_people", 40}, {"score", 900}},
                                  {{"championshipID", unranked}, {"rank", 0}}};
    // Drops the three join entries, so that the finish is the only championship log left to
    // compare.
    f.services.logged.records.clear();
    f.player->CheckChampionshipFinished([&](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(answers.back());
    auto& q = *f.player;
    EXPECT_EQ(q.GetChampionshipStats(late), "finished");
    EXPECT_EQ(q.GetChampionshipRank(late), 3);
    EXPECT_EQ(q.GetChampionshipScore(late), 900);
    EXPECT_EQ(q.GetChampionshipStats(unranked), "notJoined");
    EXPECT_EQ(q.GetChampionshipStats(early), "joined");
    EXPECT_EQ(
        f.services.logsOf("championship"),
        (std::vector<json>{
            {{"varchar:etype", "finish"}, {"text:chp_id", late}, {"int:chp_pts", 900}, {"int:chp_rnk", 3}}}));
    EXPECT_EQ(q.GetChampionshipFinishedButNotRewarded().size(), 1u);
    q.AddChampionshipEarned(late, {{"dollar", 500}, {"glove", {{"rarity", "rare"}}}});
    q.AddChampionshipEarned(late, {{"dollar", 500}});
    // Key "2" because it was the second one joined. Dollars add up to 500 + 500, and a glove is
    // stored as a count, not as the object handed in.
    EXPECT_EQ(q.GetChampionshipInfo()["2"]["earned"], (json{{"dollar", 1000}, {"glove", 1}}));
}

TEST(PlayerQuests, TheRankIsAskedAgainOnlyOnceTheCountdownRanDown) {
    PlayerFixture f;
    auto& p = f.started();
    const std::int64_t id = 10000002;
    p.JoinChampionship(id, {{"expire", f.clock.now + 3600}});
    p.SetChampionshipScore(id, 250);
    // The period is given in minutes and the countdown runs in seconds.
    const std::int64_t wait = 60 * f.gameValues["playerRankUpdatePeriod"].get<std::int64_t>();
    p.SetChampionshipRank(id, 20);
    EXPECT_EQ(p.rankRefreshCountdown(), wait);
    // The clock does not move in this loop: the countdown falls by one per call, not by elapsed
    // time.
    for (std::int64_t s = 0; s < wait; ++s)
        p.UpdatePlayerEverySec(f.clock.now);
    // The failed ask does not restart the countdown, so the next one goes out without another
    // wait. Both send the stored score of 250.
    p.UpdateChampionshipRank(id); // a failed ask keeps the rank that is known
    EXPECT_EQ(p.GetChampionshipRank(id), 20);
    f.championship.rank = 12;
    p.UpdateChampionshipRank(id);
    EXPECT_EQ(f.championship.rankAsked, (std::vector<std::int64_t>{250, 250}));
    EXPECT_EQ(p.GetChampionshipRank(id), 12);
    p.UpdateChampionshipRank(id); // the stored rank restarted the countdown
    EXPECT_EQ(f.championship.rankAsked.size(), 2u);
}

TEST(PlayerQuests, TheChampionshipListCarriesItsPrizeFighters) {
    PlayerFixture f;
    auto& p = f.started();
    const std::int64_t id = 10000003;
    p.JoinChampionship(id, {{"expire", f.clock.now + 3600}});
    // Three kinds of prize row: an apprentice the lookup finds, none at all, and one the lookup
    // does not return.
    f.championship.list = json{{{"id", id},
                                {"rank", 7},
                                {"num_people", 99},
                                {"prize",
                                 {{"rank", {{{"rank_min", 1}, {"apprenticeID", "champ"}}, {{"rank_min", 2}}}},
                                  {"point", {{{"point", 100}, {"apprenticeID", "ghost"}}}}}}}};
    f.opponents.answer = json{{{"uid", "champ"}, {"name", "Champ"}}};
    std::optional<json> list;
    p.Championship_GetList([&](const std::optional<json>& l) { list = l; });
    ASSERT_TRUE(list);
    // The ids of the rank and point prizes go out together in one request.
    EXPECT_EQ(f.opponents.asked, (std::vector<std::vector<json>>{{"champ", "ghost"}}));
    const json& prize = (*list)[0]["prize"];
    EXPECT_EQ(prize["rank"][0]["apprentice"]["name"], "Champ");
    EXPECT_FALSE(prize["rank"][1].contains("apprentice"));
    EXPECT_FALSE(prize["point"][0].contains("apprentice")); // not in the answer
    // Loading the list also updates the joined championship's own entry, here with rank 7 and 99
    // people.
    EXPECT_EQ(p.GetChampionshipRank(id), 7);
    EXPECT_EQ(p.GetChampionshipInfo()["1"]["num_people"], 99);

    f.championship.list.reset();
    p.Championship_GetList([&](const std::optional<json>& l) { list = l; });
    // The list was filled by the first call, so finding it empty shows that the callback ran and
    // passed no value.
    EXPECT_FALSE(list);
}
