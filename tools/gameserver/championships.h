#pragma once

#include "gameserver/fighterpool.h"
#include "gameserver/gameserver.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

// One kind of championship, held again and again: edition n runs for `durationMin` minutes from
// offsetMin + n x (durationMin + gapMin) minutes after the Unix epoch, and its id is series x 10^7 + n mod
// 10^7.
struct ChampionshipSeries {
    std::int64_t series = 0;
    std::string name;
    std::string cdnIcon;
    std::int64_t durationMin = 60;
    std::int64_t gapMin = 0;
    std::int64_t offsetMin = 0;
    std::int64_t minLevel = 1;
    nlohmann::json skills;    // allowed fighting skills
    nlohmann::json physicals; // allowed physical values
    nlohmann::json entryFee;  // {dollar}, {gold} or {} for none
    std::int64_t battlePoint = 1;
    nlohmann::json prize;       // {rank: [...], point: [...]}
    nlohmann::json extraParams; // {enable_recruit, rankbonus, levelbonus}
};

// The series the loopback server runs.
const std::vector<ChampionshipSeries>& defaultChampionshipSeries();

// The championships on their schedule, with the scores of the players who joined and of bots of the
// fighter pool, whose scores grow with the time that has passed of the edition up to their final score.
// Ranks are competition ranks by score: 1 + the number of entries with a higher score.
class ChampionshipBoard {
public:
    static constexpr std::int64_t kIdFactor = 10'000'000;
    static constexpr std::size_t kBotsPerEdition = 20;
    static constexpr std::size_t kPlayersPerEdition = 10000;
    static constexpr std::size_t kMaxList = 100;
    // Scores still count this long after the end; the game allows the same.
    static constexpr std::int64_t kGraceMs = 60'000;
    // A player's edition that ended this long ago is still listed, with its result.
    static constexpr std::int64_t kListEndedMs = 30 * 60'000;
    // Editions are forgotten this long after their end.
    static constexpr std::int64_t kKeptMs = 7LL * 24 * 3600 * 1000;

    ChampionshipBoard(std::shared_ptr<FighterPool> pool,
                      std::vector<ChampionshipSeries> series = defaultChampionshipSeries());

    static const std::vector<std::string>& commands();
    CommandReply run(const CommandRequest& request);

    // Where edition of that id runs, in server ms; none for an id that is no edition near the time.
    struct Edition {
        const ChampionshipSeries* series = nullptr;
        std::int64_t id = 0;
        std::int64_t n = 0;
        std::int64_t startMs = 0;
        std::int64_t expireMs = 0;
    };
    std::optional<Edition> edition(std::int64_t id, std::int64_t nowMs) const;
    // The edition of each series that runs now, or the next one while a series pauses.
    std::vector<Edition> current(std::int64_t nowMs) const;
    // The edition of each series before the current one.
    std::vector<Edition> previous(std::int64_t nowMs) const;

private:
    struct Entry {
        std::string uid;
        std::int64_t score = 0;
        bool bot = false;
    };
    struct Bot {
        std::string uid;
        std::int64_t finalScore = 0;
    };
    struct Scores {
        std::int64_t expireMs = 0;
        std::map<std::string, std::int64_t> players;
        std::optional<std::vector<Bot>> bots; // drawn at the first look
    };
    static const CommandTable<ChampionshipBoard>& table();

    CommandReply getList(const CommandRequest& r);
    CommandReply getRankByScore(const CommandRequest& r);
    CommandReply updateScore(const CommandRequest& r);
    CommandReply getRankAndScores(const CommandRequest& r);
    CommandReply getOpponentList(const CommandRequest& r);

    // The players' entries and the bots', with the bots' scores at that time.
    Scores& scoresOf(const Edition& e);
    std::vector<Entry> entries(const Edition& e, std::int64_t nowMs);
    static std::int64_t rankOf(const std::vector<Entry>& entries, std::int64_t score,
                               const std::string& self);
    nlohmann::json record(const Edition& e, const std::string& uid, std::int64_t nowMs);
    void forgetOld(std::int64_t nowMs);

    std::shared_ptr<FighterPool> pool_;
    std::vector<ChampionshipSeries> series_;
    std::mutex mutex_;
    std::map<std::int64_t, Scores> scores_; // by championship id
};

std::shared_ptr<ChampionshipBoard> registerChampionships(GameServer& server,
                                                         std::shared_ptr<FighterPool> pool);

} // namespace gameserver
