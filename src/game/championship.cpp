/*
 * Asks the game server for championship lists, ranks and final results, and posts scores to it. A
 * reply's data and its outcome come separately: a handler parks the message in a slot, and the
 * request's answer takes it out, so these queries empty their slot before sending. The last list
 * fetched also serves the local expiry and fee lookups, so Join and PostBattleResult turn down an
 * id that GetList has not brought.
 */
#include "game/championship.h"

#include "game/gtimer.h"
#include "game/jsonfields.h"
#include "game/postoffice.h"

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

constexpr std::int64_t kSeriesFactor = 10'000'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Integer division truncates towards zero, so an inexact quotient of mixed signs is lowered by
    // one: id -1 falls in series -1, not 0, while 25,000,000 falls in series 2.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

std::int64_t GetSeriesID(std::int64_t id) {
    return floorDiv(id, kSeriesFactor);
}

std::optional<std::int64_t> championshipId(const json& value) {
    return jf::integerOrText(value);
}

ChampionshipServerClient::ChampionshipServerClient(ChampionshipEnv env) : env_(env) {
    // The handlers hold references to member slots, so the client must stay at its address while
    // they are registered.
    auto keep = [](std::optional<json>& slot) { return [&slot](const json& v) { slot = v; }; };
    handlers_ = env_.server.addHandlers({{"CHAMPIONSHIPLIST", keep(listMessage_)},
                                         {"CHAMPIONSHIPRESULTS", keep(resultsMessage_)},
                                         {"CHAMPIONSHIPRANK", keep(rankMessage_)}});
}

bool ChampionshipServerClient::locked() const {
    return isAccountLocked(env_.model.gameValues);
}

void ChampionshipServerClient::send(const char* command, const json& data,
                                    std::function<void(bool ok)> answer) {
    lib::sendForOk(env_.server, lifetime_, command, data, std::move(answer));
}

// The pointer leads into lastList_ and must not be kept past the next list reply, which replaces
// it.
const json* ChampionshipServerClient::find(std::int64_t id) const {
    if (!lastList_.is_array()) return nullptr;
    for (const auto& c : lastList_)
        if (championshipId(jf::member(c, "id")) == id) return &c;
    return nullptr;
}

void ChampionshipServerClient::ClearCache() {
    // Drops only the time stamp; lastList_ stays, so expiry and fee lookups go on working until a
    // new list arrives.
    cachedAt_.reset();
}

void ChampionshipServerClient::GetList(const json& filter, ListCallback callback) {
    if (locked()) {
        env_.model.services.print("Account Locked:cancelled championship.GetList");
        return callback(std::nullopt);
    }
    // A fresh enough list is answered before GetList returns, with no request sent.
    if (cachedAt_ && now() - *cachedAt_ < kCacheSeconds) return callback(lastList_);
    listMessage_.reset();
    send("chGetList", filter, [this, callback = std::move(callback)](bool ok) {
        auto list = std::exchange(listMessage_, std::nullopt);
        // A failed or malformed reply leaves the former list and its time stamp as they were.
        if (!ok || !list || !list->is_array()) return callback(std::nullopt);
        // The server's milliseconds become the model's seconds, once, in the list this reply brought.
        for (auto& c : *list)
            if (c.is_object())
                if (const auto ms = jf::timeMilliseconds(c, "expire"))
                    c["expire"] = CalcAppTimeFromServerTime(*ms);
        lastList_ = std::move(*list);
        cachedAt_ = now();
        callback(lastList_);
    });
}

void ChampionshipServerClient::GetRank(std::int64_t score, std::int64_t id,
                                       std::function<void(std::int64_t)> callback) {
    if (locked()) {
        env_.model.services.print("Account Locked:cancelled championship.GetRank");
        return callback(-1);
    }
    rankMessage_.reset();
    send("chGetRankByScore", {{"score", score}, {"championshipID", id}},
         [this, callback = std::move(callback)](bool ok) {
             auto rank = std::exchange(rankMessage_, std::nullopt);
             const auto value = rank ? jf::toInteger(*rank) : std::nullopt;
             // -1 stands for no rank: the request failed, or its message is missing or holds no
             // integer.
             callback(ok && value ? *value : -1);
         });
}

bool ChampionshipServerClient::checkIfExpired(std::int64_t id) const {
    const json* c = find(id);
    // An id absent from the last list counts as expired.
    if (!c) return true;
    const std::int64_t expire = jf::integerOr(*c, "expire", 0);
    // The grace period includes its last second: exactly kExpiryGraceSeconds after the end, the
    // championship is still open.
    if (now() - expire <= kExpiryGraceSeconds) return false;
    env_.model.services.print("expired!" + std::to_string(id) + "(" + std::to_string(expire - now()) + ")");
    return true;
}

std::optional<json> ChampionshipServerClient::GetFee(std::int64_t id) const {
    const json* c = find(id);
    if (const json* fee = c ? jf::find(*c, "entryFee") : nullptr) return *fee;
    return std::nullopt;
}

void ChampionshipServerClient::updateScore(std::int64_t id, std::int64_t score, Done callback) {
    // Cleared before the request goes out, so the next GetList asks the server again even when the
    // update fails.
    ClearCache();
    send("chUpdateScore", {{"championshipID", id}, {"score", score}},
         [callback = std::move(callback)](bool ok) {
             if (callback) callback(ok);
         });
}

void ChampionshipServerClient::Join(std::int64_t id, Done callback) {
    if (checkIfExpired(id)) return callback(false);
    // Joining is posting a score of 0 for the id.
    updateScore(id, 0, std::move(callback));
}

bool ChampionshipServerClient::PostBattleResult(std::int64_t id, std::int64_t score, Done callback) {
    // The returned flag tells only whether a request was sent; the server's answer comes through
    // the callback. A score of 0 is accepted.
    if (score < 0 || checkIfExpired(id)) {
        if (callback) callback(false);
        return false;
    }
    updateScore(id, score, std::move(callback));
    return true;
}

void ChampionshipServerClient::GetFinalResult(const std::vector<std::int64_t>& ids, ListCallback callback) {
    // Without ids there is nothing to ask, so the callback gets none at once.
    if (ids.empty()) return callback(std::nullopt);
    resultsMessage_.reset();
    send("chGetRankAndScores", {{"championshipIDs", ids}}, [this, callback = std::move(callback)](bool ok) {
        auto results = std::exchange(resultsMessage_, std::nullopt);
        callback(ok && results && results->is_array() ? results : std::nullopt);
    });
}

} // namespace game
