#pragma once

#include "gameserver/fighterpool.h"
#include "gameserver/gameserver.h"

#include <cstdint>
#include <map>
#include <memory>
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

// The championships on their schedule, with the scores of the players who joined, kept in the server's
// storage, and of bots of the fighter pool, whose scores grow with the time that has passed of the edition up
// to their final score. Ranks are competition ranks by score: 1 + the number of entries with a higher score.
// Editions are counted (`nTimes`) from the first of its series that the server held.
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
                      std::vector<ChampionshipSeries> series = defaultChampionshipSeries(),
                      std::shared_ptr<Storage> storage = memoryStorage());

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
    struct EditionBots {
        std::int64_t expireMs = 0;
        std::vector<Bot> bots;
    };
    static const CommandTable<ChampionshipBoard>& table();

    CommandReply getList(const CommandRequest& r);
    CommandReply getRankByScore(const CommandRequest& r);
    CommandReply updateScore(const CommandRequest& r);
    CommandReply getRankAndScores(const CommandRequest& r);
    CommandReply getOpponentList(const CommandRequest& r);

    // Everything below runs inside a transaction of the storage, which also guards the members.
    static std::string scoresKind(std::int64_t id);
    std::map<std::string, std::int64_t> playersOf(std::int64_t id);
    const std::vector<Bot>& botsOf(const Edition& e);
    // The players' entries and the bots', with the bots' scores at that time.
    std::vector<Entry> entries(const Edition& e, std::int64_t nowMs);
    std::int64_t editionCount(const Edition& e);
    static std::int64_t rankOf(const std::vector<Entry>& entries, std::int64_t score,
                               const std::string& self);
    nlohmann::json record(const Edition& e, const std::string& uid, std::int64_t nowMs);
    void forgetOld(std::int64_t nowMs);

    std::shared_ptr<FighterPool> pool_;
    std::vector<ChampionshipSeries> series_;
    std::shared_ptr<Storage> storage_;
    std::map<std::int64_t, EditionBots> bots_; // by championship id, drawn at the first look
};

std::shared_ptr<ChampionshipBoard> registerChampionships(GameServer& server,
                                                         std::shared_ptr<FighterPool> pool);

} // namespace gameserver
