// Experience, levels, skill points and rank items on the player record.

#include "game/jsonfields.h"
#include "game/money.h"
#include "game/player.h"

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {
// Larger than any meter: adding it fills the meter.
constexpr std::int64_t kFill = 99999;
} // namespace

// The product is floored, so a fraction of a point is lost: with expMultiplier 1.5 a reward of 5
// gives 7.
std::int64_t Player::CalcExpReward(std::int64_t exp) const {
    return jf::floorToInt(record_->expMultiplier * static_cast<double>(exp));
}

// The answer is a number of levels, not a flag: the level the raised total would reach minus the
// _level now on the record. Nothing is changed here.
std::int64_t Player::IsGoingToLevelUp(std::int64_t gain) const {
    return tables_.growth.GetLevelFromExp(money::add(record_->exp, gain)) - record_->_level;
}

// Returns 1 when at least one level was gained, however many, and 0 otherwise. A negative gain is
// turned away before the record is marked as changed.
int Player::UpdateExp(std::int64_t gain) {
    if (gain < 0) return 0;
    auto& r = *record_;
    MarkDirty();
    const std::int64_t d = IsGoingToLevelUp(gain);
    if (d <= 0) {
        r.exp = money::add(r.exp, gain);
        UpdateFull();
        return 0;
    }
    const std::int64_t oldLevel = r._level;
    // If the level reached has no row, the zeros of the empty row lose against the present bases
    // below, and the meters keep their size.
    const GrowthRow* after = tables_.growth.GetParams(oldLevel + d);
    const GrowthRow none;
    const GrowthRow& to = after ? *after : none;
    // A level-up never lowers a maximum (a new fighter starts above the table's first rows), and the
    // pop-up announces what really changes.
    const double stamina = std::max(r.stamina.base, to.energy);
    const double battlePoint = std::max(r.battlePoint.base, to.battlepoint);
    // Points are paid per level passed: two levels at a BaseBonusPoint of 3 give 6.
    const std::int64_t points = d * jf::integerOr(env_.gameValues, "BaseBonusPoint", 0);
    // The pop-up reads the old level and values: the record changes after the event.
    env_.events.dispatch(
        "game_level_up",
        {{"level", oldLevel},
         {"deltas",
          {{"dStamina", jf::floorToInt(stamina) - jf::floorToInt(r.stamina.base)},
           {"dBattlePoint", jf::floorToInt(battlePoint) - jf::floorToInt(r.battlePoint.base)},
           {"dBonusPoint", points},
           {"dLevel", d}}}});
    env_.services.log("levelup", {{"int:pl_lvl", oldLevel + d}, {"int:pl_rnk", GetCurrentRank()}});
    r.stamina.UpdateBase(stamina);
    r.battlePoint.UpdateBase(battlePoint);
    r.exp = std::min(money::add(r.exp, gain), tables_.growth.GetMaximumExp());
    UpdateFull();
    // Filling comes after UpdateBase, so that the meters fill up to the raised maximum.
    UpdateStamina(kFill);
    UpdateBattlePoint(kFill);
    UpdateBonusPoint(points);
    return 1;
}

bool Player::UpdateBonusPoint(std::int64_t change) {
    return changeCount(record_->bonusPoints, change);
}

bool Player::AddRankItem(const std::string& id, std::int64_t count) {
    const std::int64_t oldRank = GetCurrentRank();
    if (!record_->rankitem.add(id, count)) return false;
    // The rank held on the record dates from before the item; it is dropped so that the next
    // GetCurrentRank does not answer with it.
    record_->rank.reset();
    const std::int64_t newRank = GetCurrentRank();
    env_.services.log("accquire_rnk", {{"varchar:rnk_id", id},
                                       {"int:amount", count},
                                       {"int:pl_rnk", newRank},
                                       {"int:pl_lvl", record_->_level}});
    if (newRank > oldRank) {
        // A jump over several ranks queues one entry per rank: from 3 to 5 come entries for 4 and
        // 5, each with the difference to the rank just below.
        for (std::int64_t rank = oldRank + 1; rank <= newRank; ++rank) {
            const auto now = tables_.rankTitle.getRankInfo(rank);
            const auto below = tables_.rankTitle.getRankInfo(rank - 1);
            const RankInfo empty;
            const RankInfo& a = now ? *now : empty;
            const RankInfo& b = below ? *below : empty;
            rankUps_.push_back({rank, a.friends - b.friends, a.apprentice - b.apprentice});
        }
        env_.services.log("rankup", {{"int:pl_rnk", newRank}, {"int:pl_lvl", record_->_level}});
    }
    UpdateFull();
    return true;
}

// Takes the oldest entry AddRankItem queued off the list, so a rank-up is handed out once; an
// empty queue gives nullopt.
std::optional<RankUpInfo> Player::GetRankUpInfo() {
    if (rankUps_.empty()) return std::nullopt;
    RankUpInfo info = rankUps_.front();
    rankUps_.pop_front();
    return info;
}

} // namespace game
