/*
 * Runs repeating championships whose timetable is plain arithmetic on the clock: an id and a time
 * give an edition's start and end, so no schedule is stored. A command enters through run, which
 * opens a storage transaction, drops expired editions and dispatches through the command table.
 * The handlers turn ids into Editions, merge the stored player scores with bot scores worked out
 * from the elapsed time, and rank the merged list. Storage holds the scores, an index of the
 * editions that have some, and the first edition number of a series; the bots drawn for an edition
 * live in memory and can be drawn again from its id.
 */
#include "gameserver/championships.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>

namespace gameserver {

using nlohmann::json;

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::string_view kHeld = "championship";          // id -> {id, expire}, the editions with scores
constexpr std::string_view kFirstEditions = "firstEdition"; // series -> n

// Gives a reference into data, or to a shared null when data is no object or lacks the key.
// Lookups can therefore be chained without checks, but the result must not outlive data.
const json& member(const json& data, const char* key) {
    static const json none;
    if (!data.is_object()) return none;
    auto it = data.find(key);
    return it == data.end() ? none : *it;
}

// Floats are floored and text must be a whole decimal number: 3.7 gives 3, -0.5 gives -1, "12"
// gives 12 and "12a" gives none.
std::optional<std::int64_t> whole(const json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    // The bound keeps the cast below within the range of int64; casting a double outside it is
    // undefined.
    if (v.is_number() && std::isfinite(v.get<double>()) && std::abs(v.get<double>()) < 1e15)
        return static_cast<std::int64_t>(std::floor(v.get<double>()));
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        std::int64_t n = 0;
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
        // from_chars succeeds on "12a" and stops at the a, so the end has to be checked as well as
        // the error.
        if (error == std::errc() && end == s.data() + s.size()) return n;
    }
    return std::nullopt;
}

// C++ division truncates toward zero, which would put times before a series' offset into edition
// 0. For -1 and 10 the quotient is 0 with a remainder and differing signs, so the result is -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// For b > 0 the result lies in 0 to b - 1 even for a negative a: -3 and 10 give (-3 + 10) % 10 =
// 7.
std::int64_t positiveMod(std::int64_t a, std::int64_t b) {
    return ((a % b) + b) % b;
}

CommandReply clientError() {
    return CommandReply{.result = "CLIENT_ERROR"};
}

const json kAllSkills = {"Boxing", "KungFu", "Wrestling", "Jujutsu", "Karate"};
const json kAllPhysicals = {"Stamina", "Standing Strength", "Ground Strength", "Defense"};

} // namespace

// The times in this table fix the edition numbers. Series 101 at hour 480000 after the epoch is in
// edition 480000, id 1010480000; with a duration of 120 minutes the same moment would be edition
// 240000. A change to durationMin, gapMin or offsetMin thus cuts a series off from its stored
// scores and its stored first edition. Series numbers must differ, because edition() takes the
// first match.
const std::vector<ChampionshipSeries>& defaultChampionshipSeries() {
    static const std::vector<ChampionshipSeries> series = {
        {.series = 101,
         .name = "Rookie Cup",
         .cdnIcon = "league_101.png",
         .durationMin = 60,
         .minLevel = 1,
         .skills = kAllSkills,
         .physicals = kAllPhysicals,
         .entryFee = {{"dollar", 200}},
         .battlePoint = 1,
         .prize =
             {{"rank",
               {{{"rank_min", 1},
                 {"rank_max", 1},
                 {"gold", 5},
                 {"dollar", 3000},
                 {"apprenticeID", "4975"},
                 {"rankItem", "box_000"},
                 {"glove", {{"rarerity", "rare"}, {"base_bonus", {{"Boxing", 5}}}, {"suffix", "*"}}}},
                {{"rank_min", 2}, {"rank_max", 3}, {"gold", 2}, {"dollar", 1500}, {"rankItem", "gen_000"}},
                {{"rank_min", 4}, {"rank_max", 10}, {"dollar", 800}}}},
              {"point",
               {{{"point", 20}, {"dollar", 300}},
                {{"point", 50}, {"spiritDrink", 1}, {"energyDrink", 1}},
                {{"point", 100}, {"gold", 1}, {"staminaDrink", 1}, {"rageDrink", 1}}}}},
         .extraParams = {{"enable_recruit", true},
                         {"rankbonus", {10, 6, 3, 1}},
                         {"levelbonus", {{{"<", -5}, {"point", -1}}, {{">=", 5}, {"point", 2}}}}}},
        {.series = 102,
         .name = "Striker Open",
         .cdnIcon = "league_102.png",
         .durationMin = 180,
         .gapMin = 60,
         .minLevel = 5,
         .skills = {"Boxing", "KungFu", "Karate"},
         .physicals = {"Stamina", "Standing Strength", "Defense"},
         .entryFee = {{"dollar", 1000}},
         .battlePoint = 2,
         .prize = {{"rank",
                    {{{"rank_min", 1}, {"rank_max", 1}, {"gold", 10}},
                     {{"rank_min", 2}, {"rank_max", 5}, {"gold", 3}, {"dollar", 5000}}}},
                   {"point", {{{"point", 40}, {"dollar", 1000}}, {{"point", 120}, {"rageDrink", 1}}}}},
         .extraParams = {{"enable_recruit", false}, {"rankbonus", {8, 4, 2}}}},
        {.series = 103,
         .name = "Grappler Classic",
         .cdnIcon = "league_103.png",
         .durationMin = 1440,
         .minLevel = 10,
         .skills = {"Wrestling", "Jujutsu"},
         .physicals = {"Stamina", "Ground Strength", "Defense"},
         .entryFee = {{"gold", 1}},
         .battlePoint = 2,
         .prize = {{"rank",
                    {{{"rank_min", 1}, {"rank_max", 1}, {"gold", 20}},
                     {{"rank_min", 2}, {"rank_max", 10}, {"gold", 5}}}},
                   {"point", {{{"point", 100}, {"staminaDrink", 2}}}}},
         .extraParams = {{"enable_recruit", true},
                         {"levelbonus", {{{"<", -10}, {"point", -2}}, {{">=", 10}, {"point", 3}}}}}},
        {.series = 104,
         .name = "Open Sparring Cup",
         .cdnIcon = "league_104.png",
         .durationMin = 120,
         .minLevel = 1,
         .skills = kAllSkills,
         .physicals = kAllPhysicals,
         .entryFee = json::object(),
         .battlePoint = 1,
         .prize = {{"rank", {{{"rank_min", 1}, {"rank_max", 3}, {"dollar", 500}}}},
                   {"point", {{{"point", 30}, {"energyDrink", 1}}}}},
         .extraParams = {{"enable_recruit", false}}},
        // Weekly; at midnight of a new year (a Thursday, as the epoch was) it starts in 2 days 5 hours.
        {.series = 105,
         .name = "Grand Prix",
         .cdnIcon = "league_105.png",
         .durationMin = 1440,
         .gapMin = 6 * 1440,
         .offsetMin = 2 * 1440 + 5 * 60,
         .minLevel = 1,
         .skills = kAllSkills,
         .physicals = kAllPhysicals,
         .entryFee = {{"gold", 3}},
         .battlePoint = 3,
         .prize = {{"rank", {{{"rank_min", 1}, {"rank_max", 1}, {"gold", 30}, {"rankItem", "kar_000"}}}},
                   {"point", {{{"point", 200}, {"dollar", 15000}}}}},
         .extraParams = {{"enable_recruit", false}}},
    };
    return series;
}

// Editions carry pointers to elements of series_, so the vector must not change after
// construction.
ChampionshipBoard::ChampionshipBoard(std::shared_ptr<FighterPool> pool,
                                     std::vector<ChampionshipSeries> series, std::shared_ptr<Storage> storage)
    : pool_(std::move(pool)), series_(std::move(series)), storage_(std::move(storage)) {}

// Both the published command names and the dispatch in run come from this table, so a row here is
// enough for a new command.
const CommandTable<ChampionshipBoard>& ChampionshipBoard::table() {
    static const CommandTable<ChampionshipBoard> commands = {
        {"chGetList", &ChampionshipBoard::getList},
        {"chGetRankByScore", &ChampionshipBoard::getRankByScore},
        {"chUpdateScore", &ChampionshipBoard::updateScore},
        {"chGetRankAndScores", &ChampionshipBoard::getRankAndScores},
        {"chGetOpponentList", &ChampionshipBoard::getOpponentList},
    };
    return commands;
}

const std::vector<std::string>& ChampionshipBoard::commands() {
    return table().names();
}

// The whole command is one transaction, so a check and the write that depends on it, as in
// updateScore, cannot be split by another command. forgetOld goes first, so that handlers work on
// storage already cleared for this receivedMs.
CommandReply ChampionshipBoard::run(const CommandRequest& request) {
    return inTransaction(*storage_, [&] {
        forgetOld(request.receivedMs);
        return table().run(*this, request);
    });
}

// ---- the schedule ----

std::optional<ChampionshipBoard::Edition> ChampionshipBoard::edition(std::int64_t id,
                                                                     std::int64_t nowMs) const {
    // An id keeps only the edition number modulo kIdFactor, so the time is needed to tell which
    // edition is meant.
    if (id <= 0) return std::nullopt;
    const std::int64_t number = id / kIdFactor;
    auto s = std::find_if(series_.begin(), series_.end(), [&](const auto& c) { return c.series == number; });
    if (s == series_.end()) return std::nullopt;
    // The period must be above zero, since it is the divisor below.
    const std::int64_t period = (s->durationMin + s->gapMin) * kMinuteMs;
    const std::int64_t offset = s->offsetMin * kMinuteMs;
    // The edition of that number nearest before the next one.
    const std::int64_t next = floorDiv(nowMs - offset, period) + 1;
    // Takes the largest n not above next that ends in the id's digits. With next = 480001, the
    // digits 480000 give 480001 - 1 = 480000 and 480001 gives itself, so the coming edition can be
    // looked up too. The digits 480005 give 480001 - 9999996, an edition far in the past, which
    // the expiry check then refuses.
    const std::int64_t n = next - positiveMod(next - id % kIdFactor, kIdFactor);
    Edition e{&*s, id, n, offset + n * period, offset + n * period + s->durationMin * kMinuteMs};
    // The same limit as in forgetOld, so an id that still resolves has not had its scores erased
    // for age.
    if (e.expireMs < nowMs - kKeptMs) return std::nullopt;
    return e;
}

namespace {

// The way back from edition(): number to id and times. Series 102 has a period of 180 + 60
// minutes, so n = 5 gives id 1020000005, running from minute 1200 to minute 1380. The result
// points at s, which must outlive it.
ChampionshipBoard::Edition editionNumber(const ChampionshipSeries& s, std::int64_t n) {
    const std::int64_t period = (s.durationMin + s.gapMin) * kMinuteMs;
    const std::int64_t start = s.offsetMin * kMinuteMs + n * period;
    return {&s, s.series * ChampionshipBoard::kIdFactor + positiveMod(n, ChampionshipBoard::kIdFactor), n,
            start, start + s.durationMin * kMinuteMs};
}

// The division finds the period, which includes the gap after the edition. For series 102 at
// minute 200 it gives 0, but edition 0 ended at minute 180, so the answer is 1. The end itself
// counts as over; without a gap that moment already belongs to the next period.
std::int64_t currentNumber(const ChampionshipSeries& s, std::int64_t nowMs) {
    const std::int64_t period = (s.durationMin + s.gapMin) * kMinuteMs;
    const std::int64_t n = floorDiv(nowMs - s.offsetMin * kMinuteMs, period);
    return nowMs >= editionNumber(s, n).expireMs ? n + 1 : n; // paused: the next one
}

} // namespace

std::vector<ChampionshipBoard::Edition> ChampionshipBoard::current(std::int64_t nowMs) const {
    std::vector<Edition> out;
    // s has to be a reference: the Edition keeps its address, and a copy would be gone after the
    // loop step.
    for (const auto& s : series_)
        out.push_back(editionNumber(s, currentNumber(s, nowMs)));
    return out;
}

// While a series pauses, this is the edition that has just ended: at minute 200 series 102 has 1
// as current and 0 as previous.
std::vector<ChampionshipBoard::Edition> ChampionshipBoard::previous(std::int64_t nowMs) const {
    std::vector<Edition> out;
    for (const auto& s : series_)
        out.push_back(editionNumber(s, currentNumber(s, nowMs) - 1));
    return out;
}

// Each edition has a storage kind of its own, so counting the kind counts its players and erasing
// its keys leaves other editions alone.
std::string ChampionshipBoard::scoresKind(std::int64_t id) {
    return "championshipScores/" + std::to_string(id);
}

// An edition's scores go a week after its end, with the bots drawn for it.
void ChampionshipBoard::forgetOld(std::int64_t nowMs) {
    for (const auto& [key, held] : storage_->all(kHeld)) {
        // A record without a readable expire counts as 0, long past, and is dropped.
        if (whole(member(held, "expire")).value_or(0) >= nowMs - kKeptMs) continue;
        const std::string kind = scoresKind(whole(member(held, "id")).value_or(0));
        for (const auto& [uid, score] : storage_->all(kind))
            storage_->erase(kind, uid);
        // The index row goes after the scores, as it is what leads here to their kind.
        storage_->erase(kHeld, key);
    }
    // The bots need their own pass: an edition that was only looked at has bots but no row in the
    // index.
    std::erase_if(bots_, [&](const auto& entry) { return entry.second.expireMs < nowMs - kKeptMs; });
}

// ---- scores and ranks ----

std::map<std::string, std::int64_t> ChampionshipBoard::playersOf(std::int64_t id) {
    // The map orders players by user id, which later settles the order of equal scores, and lets
    // entries test quickly whether a bot's id has joined.
    std::map<std::string, std::int64_t> out;
    for (const auto& [uid, score] : storage_->all(scoresKind(id)))
        out[uid] = whole(score).value_or(0);
    return out;
}

// Drawn from the edition's id, so that the same edition always has the same bots.
const std::vector<ChampionshipBoard::Bot>& ChampionshipBoard::botsOf(const Edition& e) {
    auto [it, drawn] = bots_.try_emplace(e.id);
    EditionBots& s = it->second;
    s.expireMs = e.expireMs;
    if (drawn) {
        // The order and number of draw calls decide who is picked, so adding or moving one changes
        // the bots of running editions after a restart. The standard fixes the engine's numbers
        // but not the distribution's, so another standard library may pick others.
        std::mt19937_64 rng(static_cast<std::uint64_t>(e.id));
        auto draw = [&](std::int64_t a, std::int64_t b) {
            return std::uniform_int_distribution<std::int64_t>(a, b)(rng);
        };
        // Longer editions get higher final scores, growing with the square root of the hours: 60
        // minutes give 1, 180 give ceil(1.73) = 2 and 1440 give ceil(4.9) = 5. A bot of a day-long
        // edition thus ends between 40 and 400 points.
        const auto scale = static_cast<std::int64_t>(std::ceil(std::sqrt(e.series->durationMin / 60.0)));
        // The limit of 100 tries ends the loop when levels are empty or the same bots keep coming
        // up; the edition then has fewer than kBotsPerEdition.
        for (std::size_t tries = 0; s.bots.size() < kBotsPerEdition && tries < 5 * kBotsPerEdition; ++tries) {
            const auto bots = pool_->botsOfLevel(draw(1, 60));
            if (bots.empty()) continue;
            const json& bot =
                bots[static_cast<std::size_t>(draw(0, static_cast<std::int64_t>(bots.size()) - 1))];
            const json& uid = member(bot, "uid");
            // Two draws can hit the same bot, and a second entry would count twice in ranks and
            // num_people.
            const bool taken =
                std::any_of(s.bots.begin(), s.bots.end(), [&](const Bot& b) { return uid == b.uid; });
            // The final score is drawn only for a bot that is taken, so a refused one uses up just
            // the draws for level and index.
            if (uid.is_string() && !taken) s.bots.push_back({uid.get<std::string>(), draw(8, 80) * scale});
        }
    }
    return s.bots;
}

std::vector<ChampionshipBoard::Entry> ChampionshipBoard::entries(const Edition& e, std::int64_t nowMs) {
    const auto players = playersOf(e.id);
    // The clamp holds bots at 0 before the start and at their final score during the grace time. A
    // quarter of the way through, a bot with a final score of 50 has floor(12.5) = 12. The
    // duration must not be 0, as it is the divisor.
    const double elapsed = std::clamp(
        static_cast<double>(nowMs - e.startMs) / static_cast<double>(e.expireMs - e.startMs), 0.0, 1.0);
    std::vector<Entry> out;
    for (const auto& [uid, score] : players)
        out.push_back({uid, score, false});
    // An id that has joined as a player is listed with its stored score only. Bots come after the
    // players, and the stable sort in getOpponentList keeps that order for equal scores.
    for (const auto& bot : botsOf(e))
        if (!players.contains(bot.uid))
            out.push_back({bot.uid, static_cast<std::int64_t>(std::floor(bot.finalScore * elapsed)), true});
    return out;
}

// Equal scores share a rank: among 50, 40, 40 and 30, a 40 ranks 2 and the 30 ranks 4. The asker's
// own entry is left out because score may be lower than the one stored, and nobody should rank
// behind themselves.
std::int64_t ChampionshipBoard::rankOf(const std::vector<Entry>& entries, std::int64_t score,
                                       const std::string& self) {
    return 1 + std::count_if(entries.begin(), entries.end(),
                             [&](const Entry& x) { return x.uid != self && x.score > score; });
}

// Building a record can write to storage, since nTimes comes from editionCount, which notes the
// first edition of a series.
json ChampionshipBoard::record(const Edition& e, const std::string& uid, std::int64_t nowMs) {
    const ChampionshipSeries& s = *e.series;
    json r = {{"id", e.id},
              {"name", s.name},
              {"nTimes", editionCount(e)},
              {"icon", s.cdnIcon},
              {"cdnIcon", s.cdnIcon},
              {"skills", s.skills},
              {"physicals", s.physicals},
              {"expire", e.expireMs},
              {"duration", s.durationMin},
              {"entryFee", s.entryFee},
              {"battlePoint", s.battlePoint},
              {"prize", s.prize},
              {"extra_params", s.extraParams}};
    // Only those who joined get a rank and num_people, which counts bots too. For others the bots
    // are not even drawn.
    if (const auto mine = storage_->get(scoresKind(e.id), uid)) {
        const auto all = entries(e, nowMs);
        r["rank"] = rankOf(all, whole(*mine).value_or(0), uid);
        r["num_people"] = all.size();
    }
    return r;
}

// The series' first edition that this server held counts 1.
std::int64_t ChampionshipBoard::editionCount(const Edition& e) {
    const std::string series = std::to_string(e.series->series);
    auto first = storage_->get(kFirstEditions, series);
    // A missing or unreadable number is replaced by this edition's, so counting starts again at 1.
    // forgetOld leaves this kind alone, which lets the count outlast the editions.
    if (!first || !first->is_number_integer()) {
        first = e.n;
        storage_->put(kFirstEditions, series, e.n);
    }
    // With 480000 as the first, edition 480004 gives 5. The previous edition, 479999, can still be
    // listed and would give 0, so it is raised to 1.
    return std::max<std::int64_t>(e.n - first->get<std::int64_t>() + 1, 1);
}

// ---- the commands ----

CommandReply ChampionshipBoard::getList(const CommandRequest& r) {
    const auto level = whole(member(r.data, "level")).value_or(1);
    json list = json::array();
    for (const auto& e : current(r.receivedMs))
        if (level >= e.series->minLevel) list.push_back(record(e, r.userId, r.receivedMs));
    // Without a gap the next edition becomes current the moment one ends, so results would vanish
    // from the list at once. Only editions the asker joined are added, whatever the level sent.
    for (const auto& e : previous(r.receivedMs))
        if (e.expireMs >= r.receivedMs - kListEndedMs && storage_->get(scoresKind(e.id), r.userId))
            list.push_back(record(e, r.userId, r.receivedMs));
    return {.messages = {{"CHAMPIONSHIPLIST", std::move(list)}}};
}

// Ranks a score the client proposes without storing it; the asker need not have joined.
CommandReply ChampionshipBoard::getRankByScore(const CommandRequest& r) {
    const auto id = whole(member(r.data, "championshipID"));
    const auto score = whole(member(r.data, "score"));
    const auto e = id ? edition(*id, r.receivedMs) : std::nullopt;
    if (!e || !score) return clientError();
    return {.messages = {{"CHAMPIONSHIPRANK", rankOf(entries(*e, r.receivedMs), *score, r.userId)}}};
}

CommandReply ChampionshipBoard::updateScore(const CommandRequest& r) {
    const auto id = whole(member(r.data, "championshipID"));
    const auto score = whole(member(r.data, "score"));
    if (!id || !score || *score < 0) return clientError();
    const auto e = edition(*id, r.receivedMs);
    // An id that resolves to no edition gets the same answer as one past its grace time. A score
    // received exactly at the end of the grace still counts.
    if (!e || r.receivedMs > e->expireMs + kGraceMs) return {.result = "championship_expired"};
    // A score of 0 is how a player joins, and that is allowed before the start; points are not.
    if (*score > 0 && r.receivedMs < e->startMs) return {.result = "championship_not_started"};
    const std::string kind = scoresKind(e->id);
    const auto mine = storage_->get(kind, r.userId);
    // The limit stops newcomers only, so players already in a full edition can still raise their
    // score.
    if (!mine && storage_->count(kind) >= kPlayersPerEdition) return {.result = "championship_full"};
    // Points once won stay: joining again does not take them away.
    storage_->put(kind, r.userId, std::max(mine ? whole(*mine).value_or(0) : 0, *score));
    // forgetOld finds editions through this row alone; scores stored without it would stay for
    // good.
    storage_->put(kHeld, std::to_string(e->id), {{"id", e->id}, {"expire", e->expireMs}});
    return {};
}

CommandReply ChampionshipBoard::getRankAndScores(const CommandRequest& r) {
    const json& ids = member(r.data, "championshipIDs");
    if (!ids.is_array()) return clientError();
    json results = json::array();
    for (const auto& value : ids) {
        const auto id = whole(value);
        const auto e = id ? edition(*id, r.receivedMs) : std::nullopt;
        // Ids that cannot be resolved are passed over, so results may be shorter than the request;
        // the championshipID in each row tells which is which.
        if (!e || results.size() >= kMaxList) continue;
        const auto all = entries(*e, r.receivedMs);
        // Rank 0 marks someone who has not joined. A player with 0 points still has a rank of at
        // least 1.
        const auto mine = storage_->get(scoresKind(e->id), r.userId);
        const std::int64_t score = mine ? whole(*mine).value_or(0) : 0;
        results.push_back({{"championshipID", e->id},
                           {"rank", mine ? rankOf(all, score, r.userId) : 0},
                           {"num_people", all.size()},
                           {"score", score}});
    }
    return {.messages = {{"CHAMPIONSHIPRESULTS", std::move(results)}}};
}

// "Tops" (1): the best scores, the asker among them; "Higher" (2): the nearest scores above the asker's;
// otherwise the nearest at or below it.
CommandReply ChampionshipBoard::getOpponentList(const CommandRequest& r) {
    const auto id = whole(member(r.data, "championshipID"));
    const auto e = id ? edition(*id, r.receivedMs) : std::nullopt;
    if (!e) return {.result = "championship_not_found"};
    const json& filter = member(r.data, "filter");
    const auto tab = whole(member(filter, "filterIndex")).value_or(0);
    // The clamp comes before the cast, as a negative max would turn into a huge size.
    const auto max = static_cast<std::size_t>(
        std::clamp<std::int64_t>(whole(member(r.data, "max")).value_or(9), 0, kMaxList));
    auto all = entries(*e, r.receivedMs);
    const auto kept = storage_->get(scoresKind(e->id), r.userId);
    // The stored score wins over the myScore sent, which counts only for someone who has not
    // joined.
    const std::int64_t mine = whole(kept ? *kept : member(filter, "myScore")).value_or(0);
    // With mine = 40 and others at 60, 50, 40 and 30, tab 2 keeps 60 and 50, and any other tab but
    // 1 keeps 40 and 30.
    if (tab != 1)
        std::erase_if(all,
                      [&](const Entry& x) { return x.uid == r.userId || (tab == 2) != (x.score > mine); });
    // Puts the nearest score first, so the cut at max drops the farthest: tab 2 rises from 50 to
    // 60, the others fall from 40 to 30.
    std::stable_sort(all.begin(), all.end(), [&](const Entry& a, const Entry& b) {
        return tab == 2 ? a.score < b.score : a.score > b.score;
    });
    json list = json::array();
    for (const auto& entry : all) {
        if (list.size() >= max) break;
        // An entry whose fighter the pool does not know is passed over without using up a place in
        // the list.
        auto fighter = pool_->fighter(entry.uid);
        if (!fighter) continue;
        (*fighter)["_score"] = entry.score;
        list.push_back(std::move(*fighter));
    }
    return {.messages = {{"OPPONENTLIST", std::move(list)}}};
}

std::shared_ptr<ChampionshipBoard> registerChampionships(GameServer& server,
                                                         std::shared_ptr<FighterPool> pool) {
    auto board =
        std::make_shared<ChampionshipBoard>(std::move(pool), defaultChampionshipSeries(), server.storage());
    registerBoard(server, board);
    return board;
}

} // namespace gameserver
