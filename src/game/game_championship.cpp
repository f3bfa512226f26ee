// Joining championships with their entry fee, the prize gloves, and the finished championships waiting for
// the player to see their results, with the prizes they pay.

#include "game/game.h"
#include "game/jsonfields.h"
#include "lib/util.h"

#include <algorithm>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// Series 1 to 25 have a trophy, so the ids run from "tro_45" to "tro_69".
constexpr int kSeriesTrophies = 25;
constexpr int kFirstSeriesTrophy = 45; // "tro_45" is series 1's
// Keys of a prize row that say which row it is, not what it pays.
constexpr const char* kRowKeys[] = {"type", "point", "rank_min", "rank_max", "apprenticeID", "glove"};

// A missing list, or one that is not an array, reads as empty. The empty array is static because a
// reference is returned; otherwise the reference points into the championship, which must outlive
// its use.
const json& rowsOf(const json& championship, const char* list) {
    static const json kNone = json::array();
    const json& rows = jf::member(jf::member(championship, "prize"), list);
    return rows.is_array() ? rows : kNone;
}

} // namespace

// ---- joining ----

std::optional<PurchaseResult> Game::Championship_Join(const json& championship,
                                                      std::function<void(int)> callback) {
    const auto id = championshipId(jf::member(championship, "id"));
    // Holds its own copy of the callback, since the join may be answered after this function has
    // returned; an empty callback is allowed.
    auto answer = [callback](int code) {
        if (callback) callback(code);
    };
    // A fee paid before a stop holds the entry until the history shows it: nothing is charged again.
    if (id && (player().GetChampionshipStats(*id) == "joined" || player().HasChampionshipCredit(*id))) {
        answer(0);
        return std::nullopt;
    }
    const json fee = id ? model_.championship().GetFee(*id).value_or(json()) : json();
    // A shortage is told by the return value alone: the callback is not called and no join is
    // sent.
    if (auto shortfall = entryShortfall(fee)) return shortfall;
    // The default PurchaseResult here and at the end only says that no shortage was found. Whether
    // the player got in comes through the callback: 0 for joined, -2 for not.
    if (!id) {
        answer(-2);
        return PurchaseResult{};
    }
    model_.championship().Join(*id, lifetime_.guard([this, id = *id, championship, fee, answer](bool ok) {
        // The fee was checked when the player asked; it is checked again now that it is due.
        if (!ok || entryShortfall(fee)) return answer(-2);
        probe("join_accepted");
        // Paid before the callback runs, so that a screen refreshed by the 0 already sees the
        // entry and the reduced balance.
        player().PayChampionshipEntry(id, championship, jf::integerOr(fee, "dollar", 0),
                                      jf::integerOr(fee, "gold", 0));
        answer(0);
    }));
    return PurchaseResult{};
}

// Dollars are checked before gold, so a player short of both hears of the dollars first. The
// checks give what would be left: -200 becomes an answer with 200 missing, and exactly 0 left is
// enough.
std::optional<PurchaseResult> Game::entryShortfall(const json& fee) const {
    if (!fee.is_object()) return std::nullopt;
    const auto& p = model_.player();
    if (const std::int64_t left = p.CheckDollar(jf::integerOr(fee, "dollar", 0)); left < 0)
        return PurchaseResult{kNoEnoughDollar, -left};
    if (const std::int64_t left = p.CheckGold(jf::integerOr(fee, "gold", 0)); left < 0)
        return PurchaseResult{kNoEnoughGold, -left};
    return std::nullopt;
}

// ---- prizes ----

std::optional<json> Game::createGloveForChampionship(const json& prize) {
    // The key is spelled this way in the prize description; the grade is lowered in case before
    // the glove is looked up.
    const auto grade = jf::text(prize, "rarerity");
    if (!grade) return std::nullopt;
    const std::string rarity = lib::AsciiLower(*grade);
    const auto gloveId = GloveByRarity(rarity);
    const json character = player().GetCharacterID();
    if (!gloveId || !character.is_string()) return std::nullopt;
    auto glove = model_.accessories().New(character.get<std::string>(), *gloveId, std::nullopt, rarity);
    if (!glove) return std::nullopt;
    // Each numeric bonus is added to the new glove's own booster of that name, a missing one
    // counting as 0: a booster of 3 with a bonus of 2 is written as 5.
    json boosters = json::object();
    const json& bonus = jf::member(prize, "base_bonus");
    if (bonus.is_object())
        for (const auto& [name, value] : bonus.items())
            if (value.is_number())
                boosters[name] = jf::numberJson(jf::numberOr(jf::member(*glove, "booster"), name, 0) +
                                                value.get<double>());
    model_.accessories().overwrite(*glove, boosters, jf::text(prize, "suffix").value_or("*"));
    return glove;
}

// The description is erased first, so a glove that cannot be made leaves the row without one while
// the rest still pays. The type is set last and replaces any type the row had.
json Game::prizeRow(const json& row, const char* type) {
    json prize = row;
    prize.erase("glove");
    if (const json* glove = jf::find(row, "glove"))
        if (auto made = createGloveForChampionship(*glove)) prize["glove"] = std::move(*made);
    prize["type"] = type;
    return prize;
}

// A score of 7 pays 10 + 70 = 80 dollars, and of point rows 3, 5 and 10 it takes only the 5, the
// highest one reached. The rank row needs a score above 0. A first rank also unlocks the series
// trophy here, during the calculation, not when the prizes are applied.
json Game::CalcChampionshipPrizes(const json& championship) {
    const std::int64_t score = jf::integerOr(championship, "score", 0);
    json prizes = json::array({{{"dollar", 10 + 10 * score}}});
    const json* best = nullptr;
    for (const auto& row : rowsOf(championship, "point")) {
        const auto point = jf::number(row, "point");
        if (point && *point <= static_cast<double>(score) &&
            (!best || *point > jf::numberOr(*best, "point", 0)))
            best = &row;
    }
    if (best) prizes.push_back(prizeRow(*best, "point"));
    if (score <= 0) return prizes;
    const std::int64_t rank = jf::integerOr(championship, "rank", 0);
    // The first row whose range holds the rank wins, both ends included. Without a rank_max the -1
    // keeps the row from matching a rank of 0 or more.
    for (const auto& row : rowsOf(championship, "rank"))
        if (jf::integerOr(row, "rank_min", 0) <= rank && rank <= jf::integerOr(row, "rank_max", -1)) {
            prizes.push_back(prizeRow(row, "rank"));
            break;
        }
    const auto id = championshipId(jf::member(championship, "id"));
    // Without a readable id the series is 0, which has no trophy; series 3 gives "tro_47".
    const std::int64_t series = id ? GetSeriesID(*id) : 0;
    if (rank == 1 && series >= 1 && series <= kSeriesTrophies)
        player().UnlockAchievement("tro_" + std::to_string(kFirstSeriesTrophy - 1 + series));
    return prizes;
}

// The record takes the prizes and their mark in one write; the history and the gloves follow it.
void Game::ApplyChampionshipPrizes(const json& prizes, std::int64_t id) {
    json earnedRows = json::array();
    std::vector<json> gloves;
    for (const auto& prize : prizes) {
        ApplyReward(prize, "Championship");
        // The history row keeps what was paid, without the row's selection keys. A glove is noted
        // as a count of 1, and the glove itself is handed over separately.
        json earned = prize;
        for (const char* key : kRowKeys)
            earned.erase(key);
        if (prize.contains("glove")) earned["glove"] = 1;
        earnedRows.push_back(std::move(earned));
        if (const json* glove = jf::find(prize, "glove")) gloves.push_back(*glove);
    }
    player().BookChampionshipPrize(id, earnedRows, gloves);
}

// ---- finished championships ----

std::optional<json> Game::championshipEntry(std::int64_t id) const {
    const json list = model_.player().GetChampionshipInfo();
    for (const auto& [series, entry] : list.items())
        if (championshipId(jf::member(entry, "id")) == id) return entry;
    return std::nullopt;
}

// An id already waiting is not queued again, so repeated ticks are harmless to the order. The
// event is sent whenever the queue is not empty, also when this check added nothing new.
void Game::CheckFinishedChampionships() {
    player().CheckChampionshipFinished(lifetime_.guard([this](bool asked) {
        if (!asked) return;
        for (const auto& entry : player().GetChampionshipFinishedButNotRewarded())
            if (const auto id = championshipId(jf::member(entry, "id"));
                id && std::find(finished_.begin(), finished_.end(), *id) == finished_.end())
                finished_.push_back(*id);
        if (finished_.empty()) return;
        gg_.engine.events().dispatch("game_chapionship_prizes");
        model_.championship().ClearCache();
    }));
}

// The offered championship stays at the front until its processed runs, so calling this again
// before then offers the same one with its prizes calculated anew. Entries that are gone, not
// finished or already credited are dropped on the way.
std::optional<ChampionshipPrizePackage> Game::dequeueFinishedChampionship() {
    while (!finished_.empty()) {
        const std::int64_t id = finished_.front();
        const auto entry = championshipEntry(id);
        // A prize booked before a stop is not offered again while its history catches up.
        if (!entry || jf::text(*entry, "stats") != "finished" || player().HasChampionshipCredit(id)) {
            finished_.pop_front();
            continue;
        }
        // The callbacks below keep their own copies of the lists, so a screen that changes the
        // package does not change what is paid.
        ChampionshipPrizePackage package;
        package.info = *entry;
        for (auto prize : CalcChampionshipPrizes(*entry)) {
            // The apprentice leaves the prize row so that processed does not book it too. It is
            // moved out before the erase, which ends the pointer's validity.
            if (json* a =
                    prize.is_object() && prize.contains("apprentice") ? &prize["apprentice"] : nullptr) {
                package.apprentices.push_back(std::move(*a));
                prize.erase("apprentice");
            }
            package.prizes.push_back(std::move(prize));
        }
        package.processed = lifetime_.guard([this, id, prizes = package.prizes] {
            // Only the first call pays: the championship leaves the queue once.
            const auto it = std::find(finished_.begin(), finished_.end(), id);
            if (it == finished_.end()) return;
            finished_.erase(it);
            // Checked again because the prize may have been credited between the offer and this
            // call.
            if (player().HasChampionshipCredit(id)) return;
            probe("prize_taken");
            ApplyChampionshipPrizes(prizes, id);
        });
        package.processApprentice = lifetime_.guard([this, apprentices = package.apprentices] {
            // Books only the first apprentice, apart from the other prizes and without touching
            // the queue.
            if (!apprentices.empty()) ApplyReward({{"apprentice", apprentices[0]}}, "Championship");
        });
        return package;
    }
    return std::nullopt;
}

} // namespace game
