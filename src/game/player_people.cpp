// Apprentices, rivals, friends, sparring, battle counts, trophies and the review moments of the player
// record.

#include "game/jsonfields.h"
#include "game/player.h"

#include <algorithm>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

json uidOf(const json& record) {
    return jf::member(record, "uid");
}

// Compares the ids in text form, not as JSON values. A null matches nothing, not even another
// null, so records without an id are never taken for the same player.
bool sameId(const json& a, const json& b) {
    return !a.is_null() && !b.is_null() && jf::idText(a) == jf::idText(b);
}

} // namespace

// ---- apprentices ----

void Player::AddApprentice(const ApprenticeRecord& apprentice) {
    auto& r = *record_;
    nb_.apprentices.AddApprentice(apprentice, r._nMaxApprentices);
    // The upkeep depends on the list, so it is read again after the list has had its chance to
    // change and before the dollars are updated.
    r.expenditure = nb_.apprentices.GetCurrentUpkeep();
    UpdateDollar(0, 0);
    // The scouted player is paid for the scouting, whether or not the list took the apprentice.
    if (apprentice.battleType == "SC") {
        // The award is a share of this player's own _FPI: 1000 at a multiplier of 0.5 sends 500
        // dollars. A missing setting gives a share of 0.
        const double share = jf::numberOr(env_.gameValues, "ScoutBattleRewardForOpponetMultiplier", 0);
        nb_.requests.SendAwards(apprentice.uid,
                                {{"dollar", jf::floorToInt(static_cast<double>(r._FPI) * share)}});
    }
    MarkDirty();
}

// The price comes from the stored entry, and only once it is gone: a second tap finds nothing to pay for.
bool Player::RemoveApprentice(const ApprenticeRecord& apprentice) {
    const auto& list = nb_.apprentices._GetList();
    const auto stored = std::find_if(list.begin(), list.end(),
                                     [&](const ApprenticeRecord& a) { return a.uid == apprentice.uid; });
    if (stored == list.end()) return false;
    // Copied out before the removal, since the iterator points into the list that is about to
    // change. A missing or negative price pays 0.
    const std::int64_t price = std::max<std::int64_t>(0, stored->sellingPrice.value_or(0));
    // Only the removal of exactly one entry is paid for; with another result neither upkeep nor
    // dollars change.
    if (nb_.apprentices.RemoveApprentice(apprentice) != 1) return false;
    record_->expenditure = nb_.apprentices.GetCurrentUpkeep();
    UpdateDollar(price, 0);
    MarkDirty();
    return true;
}

// AddApprentice reports no result, so the bribe is counted even when the list did not take the
// apprentice.
void Player::BribeApprentice(const ApprenticeRecord& apprentice) {
    AddApprentice(apprentice);
    ++record_->bribedApprentice;
}

// Hands out one gold per call until the reserve is used up: a reserve of 3 pays three times, and
// the fourth call does nothing. A missing entry counts as an empty reserve.
void Player::AddGoldReserveForBribe() {
    json& reserve = record_->GoldReserve;
    const std::int64_t left = jf::integerOr(reserve, "Bribe", 0);
    if (left <= 0) return;
    reserve["Bribe"] = left - 1;
    UpdateGold(1, "Tutorial");
}

ApprenticeTest Player::TestApprentice(const ApprenticeRecord& candidate) {
    const auto& r = *record_;
    // The candidate joins a separate trial list, so the player's own list stays as it is. Skills,
    // bonuses and worn items are the current ones, and the outcome differs from today's only
    // through the apprentices.
    const ApprenticeList trial = nb_.apprentices.TestApprentice(candidate, r._nMaxApprentices);
    const StatValues self = r.fightingSkills.GetCurrentValues();
    const StatValues bonus = r.fightingSkills.GetBonusValues();
    FightingSkillSummary skills =
        summarise({self, bonus, trial._GetFightingSkills(), trial.GetNumActiveApprentices(),
                   r.accessories.GetInventory(), r.team.front().data().equippedAccessories});
    // Worked out before the return, because the summary is moved into the result there and could
    // no longer be read.
    const std::int64_t fpi = fightingPowerOf(skills, GetCurrentPhysicalData());
    return {std::move(skills), fpi};
}

bool Player::isWorthToAddApprentice(const json& opponent) const {
    return nb_.apprentices.isWorthToAddApprentice(MakeApprentice(opponent, env_.gameValues, true),
                                                  record_->_nMaxApprentices);
}

ApprenticesFriendsStats Player::GetApprenticesFriendsStats() const {
    return {record_->_nMaxApprentices, nb_.apprentices.GetNumApprentices(),
            nb_.apprentices.GetNumActiveApprentices()};
}

// ---- rivals ----

int Player::AddRival(const json& uid) {
    auto& r = *record_;
    // The codes are -3 for the player's own id, -1 for a rival already listed, -2 for a full list
    // and 0 for success. The order matters: a listed rival gives -1 even when the list is full.
    if (sameId(uid, r.uid)) return -3;
    if (GetRivalIndex(uid)) return -1;
    if (static_cast<std::int64_t>(r.rivals.size()) >= r.maxRivals) return -2;
    r.rivals.push_back(uid);
    MarkDirty();
    return 0;
}

int Player::RemoveRival(const json& uid) {
    const auto at = GetRivalIndex(uid);
    if (!at) return -1;
    // GetRivalIndex counts from 1 and the array from 0, hence the -1.
    record_->rivals.erase(static_cast<std::size_t>(*at - 1));
    MarkDirty();
    return 0;
}

// Positions start at 1, so the first rival is 1; no value means not listed. Test for presence, as
// AddRival does, and subtract 1 before indexing.
std::optional<std::int64_t> Player::GetRivalIndex(const json& uid) const {
    const json& rivals = record_->rivals;
    for (std::size_t i = 0; i < rivals.size(); ++i)
        if (sameId(rivals[i], uid)) return static_cast<std::int64_t>(i) + 1;
    return std::nullopt;
}

std::pair<std::int64_t, std::int64_t> Player::GetRivalCount() const {
    return {static_cast<std::int64_t>(record_->rivals.size()), record_->maxRivals};
}

json Player::GetMatchmakingFilter() const {
    return {{"level", record_->_level}, {"rivals", record_->rivals}, {"_FPI", record_->_FPI}};
}

// ---- friends and sparring ----

bool Player::GetNumActiveFriends(std::int64_t extra) const {
    // Answers whether this many more friends would still fit, not how many there are. With a limit
    // of 50 and 48 active, 2 more fit and 3 do not.
    return nb_.friends.GetNumActiveFriends() + extra <= record_->_nMaxFriends;
}

bool Player::GetNumActiveVIPs(std::int64_t extra) const {
    return nb_.friends.GetNumActiveVIPs() + extra <= record_->maxVIPs;
}

int Player::UpdateFriendList(const json& uid, std::int64_t stats) {
    const auto& r = *record_;
    return nb_.friends.UpdateFriendList(uid, stats, r.uid, r._nMaxFriends, r.maxVIPs);
}

// The limit itself is already too many: with a maximum of 3, a player may be sparred with while
// the count is 0, 1 or 2. Without the setting the limit is 0 and nobody can be sparred with.
bool Player::IsAbleToSparToThisPlayer(const json& uid) const {
    return record_->sparringHistory.check(jf::idText(uid)) <
           jf::integerOr(env_.gameValues, "maximumNumberOfSparringWithSamePlayer", 0);
}

void Player::ResetSparringCount() {
    MarkDirty();
    record_->sparringHistory.reset();
}

std::int64_t Player::GetExpBonusForSparring(bool won) const {
    const GrowthRow* row = tables_.growth.GetParams(record_->_level);
    const double span = row ? static_cast<double>(row->dExp) : 0;
    // A level without a growth row has a span of 0 and so ends up with the minimum below.
    std::int64_t exp = jf::floorToInt(span * jf::numberOr(env_.gameValues, "ExpRatioToGetBySparring", 0));
    if (!won) exp /= 2;
    // The minimum is applied after the halving, so a loss gets it too. With a span of 1000, a
    // ratio of 0.05 and a minimum of 30, a win gives 50 and a loss 25, raised to 30.
    return std::max(exp, jf::integerOr(env_.gameValues, "MinimunExpToGetBySparring", 0));
}

// ---- battle counts ----

void Player::addWinOrLoss(const json& record, const char* count) {
    // The battletype object maps each type to a number of battles, and that number is added to the
    // type's tally. The count argument is both the key to raise and the sign of a win, so it must
    // be "win" or "lose".
    auto& r = *record_;
    MarkDirty();
    const json* types = jf::find(record, "battletype");
    if (!types || !types->is_object()) return;
    const std::string opponent = jf::idText(jf::member(record, "opponent"));
    const std::int64_t time = jf::integerOr(record, "time", env_.clock.GetCurrentTime());
    // Compared as a string_view because == on two plain char pointers would compare addresses, not
    // text.
    const bool win = std::string_view(count) == "win";
    if (!r.winlose.is_object()) r.winlose = json::object();
    for (const auto& [type, n] : types->items()) {
        json& entry = r.winlose[type];
        // A type seen for the first time starts with both keys at 0. An entry that is no object is
        // replaced in the same way.
        if (!entry.is_object()) entry = {{"win", 0}, {"lose", 0}};
        entry[count] = jf::integerOr(entry, count, 0) + jf::toInteger(n).value_or(0);
        // Only wins of these two types enter winHistory, which GetBeatCount reads. Each type in
        // the record adds one history entry, whatever its number n is.
        if (win && (type == "SF" || type == "News")) r.winHistory.add(opponent, time);
        // Sparring is noted for wins and losses alike, since the limit in IsAbleToSparToThisPlayer
        // is about bouts held, not about their outcome.
        if (type == "SP") r.sparringHistory.add(opponent, time);
    }
}

void Player::UpdateWins(const json& win) {
    addWinOrLoss(win, "win");
}

void Player::UpdateLoses(const json& loss) {
    addWinOrLoss(loss, "lose");
}

std::int64_t Player::GetBeatCount(const json& uid) const {
    return record_->winHistory.check(jf::idText(uid));
}

void Player::UpdateAudience(std::int64_t audience) {
    // Keeps the highest audience so far; a smaller one changes nothing.
    record_->maxAudience = std::max(record_->maxAudience, audience);
    MarkDirty();
}

// Saved with the next change: a run of battles is worth no write of its own.
void Player::UpdateNoCriticalCount(bool hadCritical) {
    auto& n = record_->NoCriticalInARow;
    n = hadCritical ? 0 : n + 1;
}

void Player::UpdateNoGuardCount(bool hadGuard) {
    auto& n = record_->NoGuardInARow;
    n = hadGuard ? 0 : n + 1;
}

// ---- trophies and review moments ----

std::optional<json> Player::GetAchievementInfo(const std::string& id) const {
    const TrophyEntry* row = record_->achievements.getInfo(id);
    if (!row) return std::nullopt;
    return json{{"condition", row->condition},
                {"reward", row->reward},
                {"got", row->got},
                {"receivable", row->receivable},
                {"received", row->received}};
}

std::optional<json> Player::GetAchievementStatus(const std::string& id) const {
    const TrophyEntry* row = record_->achievements.getInfo(id);
    if (!row) return std::nullopt;
    return json{{"receivable", row->receivable}, {"received", row->received}};
}

void Player::UnlockAchievement(const std::string& id) {
    MarkDirty();
    record_->achievements.unlock(id);
}

std::optional<json> Player::ReceiveAchievement(const std::string& id) {
    MarkDirty();
    // The trophy set calls the handler back when it counts the trophy as received, and the handler
    // may post the news. No row means that nothing was received, and the caller gets no value.
    auto row = record_->achievements.receive(id, onAchievementReceived());
    if (!row) return std::nullopt;
    return row->toJson();
}

TrophySet::OnReceived Player::onAchievementReceived() {
    return [this](const std::optional<std::string>& word, const std::string& id) {
        MarkDirty();
        // An absent word compares unequal to "notify", so only trophies marked with that word are
        // announced, and only while the social network is connected.
        if (word == "notify" && isFBConnected()) postAchievementNews(id);
    };
}

// Tells the player's social-network friends who play about the trophy, once the link and the player's own
// social data are confirmed.
void Player::postAchievementNews(const std::string& id) {
    // Three requests run one after the other, each started from the reply to the last; a failed
    // step ends the chain silently. The replies may come after this call has returned, so id and
    // news are captured by value, and the guard ties each callback to the player's lifetime
    // because it uses this.
    FB_Login(lifetime_.guard([this, id](bool ok) {
        if (!ok) return;
        FB_GetMeInFB(lifetime_.guard([this, id](const std::optional<json>& me) {
            if (!me) return;
            const json data = jf::member(*me, "fbData");
            const json news = {{"type", "Achievement"},
                               {"who", jf::member(data, "fbname")},
                               {"icon", jf::member(jf::member(data, "remotePic"), "url")},
                               {"id", id}};
            FB_GetFriendList(lifetime_.guard([this, news](const std::optional<json>& friends) {
                if (!friends || !friends->is_array() || friends->empty()) return;
                std::vector<std::string> uids;
                for (const auto& f : *friends)
                    if (const json uid = uidOf(f); !uid.is_null()) uids.push_back(jf::idText(uid));
                if (!uids.empty()) nb_.requests.PostNews(uids, news);
            }));
        }));
    }));
}

bool Player::CheckNewAchievement() const {
    const auto& rows = record_->achievements.trophies();
    return std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.second.receivable; });
}

// Trophies and review moments are both trophy sets, so one routine serves the two. The current
// skills are passed beside the view.
std::vector<std::vector<ClauseProgress>> Player::progressOf(const TrophySet& set, const std::string& id) {
    const SkillValues skills = GetFightingSkills(SkillMode::Current).self;
    return set.getProgress(TrophyView(*this), skills, id);
}

std::vector<std::vector<ClauseProgress>> Player::GetTrophyProgress(const std::string& id) {
    return progressOf(record_->achievements, id);
}

std::vector<std::vector<ClauseProgress>> Player::GetReviewProgress(const std::string& id) {
    return progressOf(record_->reviewTiming, id);
}

// A review moment is handled like a trophy: check tests the set against the player's state, and
// the handler notes whether an entry was received. The handler writes to a local by reference, so
// it must not be kept beyond the call.
bool Player::isTimeToReview() {
    const SkillValues skills = GetFightingSkills(SkillMode::Current).self;
    bool received = false;
    record_->reviewTiming.check(
        TrophyView(*this), skills, {},
        [&received](const std::optional<std::string>&, const std::string&) { received = true; });
    return received;
}

void Player::SetReviewStatus(const json& review) {
    const json* status = jf::find(review, "status");
    // A review without a status stores null, which is the same state that ResetReviewStatus
    // leaves.
    record_->reviewStatus = status ? *status : json();
    MarkDirty();
}

void Player::ResetReviewStatus() {
    record_->reviewStatus = nullptr;
    MarkDirty();
}

} // namespace game
