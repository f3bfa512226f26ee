/*
 * Keeps the player's apprentices in one list, together with the upkeep and lent skill sums derived
 * from it. Adding or removing an entry goes through changed(), which refreshes the sums and counts
 * the change; onFrame later writes the file once for however many changes have gathered.
 * UpdateBudget decides who is active, and only active entries lend skills or count towards the
 * payable upkeep. Entries are matched by uid and compared by strength.
 */
#include "game/apprentices.h"

#include "game/jsonfields.h"

#include <algorithm>

namespace game {

using nlohmann::json;

// ---- the list and its sums ----

std::int64_t ApprenticeList::GetNumActiveApprentices() const {
    return std::count_if(apprentices.begin(), apprentices.end(), [](const auto& a) { return a.active; });
}

// Rebuilds the sums from the entries and their active flags, so it must run after either changes.
// It does not decide who is active. Each fighting skill starts at 0, which keeps the map complete
// for an empty list.
void ApprenticeList::recount(const json& gameValues) {
    StatValues lent;
    for (auto skill : FightingSkills)
        lent[std::string(skill)] = 0;
    upkeep = upkeepForAll = 0;
    for (const auto& a : apprentices) {
        // Counted before the activity test: upkeepForAll covers inactive entries too, upkeep does
        // not.
        upkeepForAll += a.upkeep;
        if (!a.active) continue;
        upkeep += a.upkeep;
        for (const auto& [skill, v] : GetEffectiveValue(a, gameValues))
            lent[skill] += v;
    }
    _fightingSkills = std::move(lent);
}

// ---- the roster ----

std::vector<ApprenticeRecord>::const_iterator ApprenticeRoster::find(const std::string& uid) const {
    return std::find_if(state_.apprentices.begin(), state_.apprentices.end(),
                        [&](const auto& a) { return a.uid == uid; });
}

// Equal strength counts as held, so an identical copy is no improvement.
bool ApprenticeRoster::heldAsStrong(const ApprenticeRecord& rec) const {
    const auto it = find(rec.uid);
    return it != state_.apprentices.end() && strength(*it) >= strength(rec);
}

void ApprenticeRoster::changed() {
    state_.recount(env_.gameValues);
    ++changes_;
}

// Entries without upkeep cost nothing and always stay; the others are taken strongest first while the
// budget lasts, a cheaper one further down still taking what is left.
void ApprenticeRoster::UpdateBudget(std::int64_t budget) {
    state_.budget = budget;
    // Pointers into the roster let the sort rank entries without changing the roster's own order.
    // They hold only while no entry is added or removed.
    std::vector<ApprenticeRecord*> paid;
    for (auto& a : state_.apprentices) {
        a.active = true;
        if (a.upkeep > 0) paid.push_back(&a);
    }
    // Stable, so entries of equal strength are served in roster order.
    std::stable_sort(paid.begin(), paid.end(),
                     [&](const auto* a, const auto* b) { return strength(*a) > strength(*b); });
    // With a budget of 100 and upkeeps 70, 50 and 30, strongest first, 70 leaves 30, 50 does not
    // fit and goes inactive, and 30 brings the rest to 0.
    std::int64_t remaining = budget;
    for (auto* a : paid) {
        if (remaining - a->upkeep >= 0)
            remaining -= a->upkeep;
        else
            a->active = false;
    }
    // Not changed(): the active flags are not saved, so a new budget needs no file write.
    state_.recount(env_.gameValues);
}

std::string ApprenticeRoster::isNewApprentice(const ApprenticeRecord& rec) const {
    const auto it = find(rec.uid);
    if (it == state_.apprentices.end()) return "new";
    return strength(*it) < strength(rec) ? "upgrade" : "downgrade";
}

bool ApprenticeRoster::isSpaceToAddApprentice(const ApprenticeRecord& rec, std::int64_t max) const {
    return max > 0 && !heldAsStrong(rec) && GetNumApprentices() < max;
}

// In a full list some other entry must be strictly weaker. This only answers the question;
// AddApprentice does not push out a weaker entry of another uid.
bool ApprenticeRoster::isWorthToAddApprentice(const ApprenticeRecord& rec, std::int64_t max) const {
    if (max <= 0 || heldAsStrong(rec)) return false;
    if (GetNumApprentices() < max) return true;
    const std::int64_t candidate = strength(rec);
    return std::any_of(state_.apprentices.begin(), state_.apprentices.end(),
                       [&](const auto& a) { return a.uid != rec.uid && strength(a) < candidate; });
}

// Returns 0 when the uid is not held, 1 when the entry was removed, and 2 when keepStronger kept
// one at least as strong as rec.
int ApprenticeRoster::RemoveApprentice(const ApprenticeRecord& rec, bool keepStronger) {
    const auto it = find(rec.uid);
    if (it == state_.apprentices.end()) return 0;
    if (keepStronger && strength(*it) >= strength(rec)) return 2;
    state_.apprentices.erase(it);
    changed();
    return 1;
}

int ApprenticeRoster::AddApprentice(const ApprenticeRecord& rec, std::int64_t max) {
    switch (RemoveApprentice(rec, true)) {
    case 1: break; // a weaker entry of the same uid made room
    case 2: return -1;
    default:
        // Checked only for a new uid, since replacing an entry does not lengthen the list.
        if (GetNumApprentices() >= max) return -1;
    }
    state_.apprentices.push_back(rec);
    changed();
    return 0;
}

bool ApprenticeRoster::isApprentice(const json& uid) const {
    const auto text = NormalizeUid(uid);
    return text && find(*text) != state_.apprentices.end();
}

bool ApprenticeRoster::isApprenticeActive(const json& uid) const {
    const auto text = NormalizeUid(uid);
    if (!text) return false;
    const auto it = find(*text);
    return it != state_.apprentices.end() && it->active;
}

// Works on a copy, so the roster and its change count stay as they are. The active flags are taken
// over without a new budget pass.
ApprenticeList ApprenticeRoster::TestApprentice(const ApprenticeRecord& rec, std::int64_t max) const {
    ApprenticeList trial = state_;
    auto& list = trial.apprentices;
    if (static_cast<std::int64_t>(list.size()) < max) {
        list.push_back(rec);
    } else if (auto same =
                   std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.uid == rec.uid; });
               same != list.end()) {
        *same = rec;
    } else {
        // Only entries weaker than the candidate may go: with strengths 12, 7 and 9 against 10,
        // the 7 is dropped. Among equally weak ones the first goes.
        const std::int64_t candidate = strength(rec);
        auto weakest = list.end();
        for (auto it = list.begin(); it != list.end(); ++it)
            if (strength(*it) < candidate && (weakest == list.end() || strength(*it) < strength(*weakest)))
                weakest = it;
        if (weakest != list.end()) list.erase(weakest);
        list.push_back(rec);
    }
    trial.recount(env_.gameValues);
    return trial;
}

// ---- the file ----

void ApprenticeRoster::LoadFromHDD() {
    // Cleared before reading, so a failed load leaves an empty roster, not the previous entries.
    state_ = ApprenticeList{};
    const auto name = userFileName(env_, kFilePrefix);
    const auto stored = name ? env_.storage.load(*name) : std::nullopt;
    const json* entries = stored ? jsonfields::find(*stored, "apprentices") : nullptr;
    if (entries && entries->is_array()) {
        // MakeApprentice derives upkeep and price from the current tuning values. Loaded entries
        // are all active until UpdateBudget runs.
        for (const auto& entry : *entries)
            if (entry.is_object()) state_.apprentices.push_back(MakeApprentice(entry, env_.gameValues, true));
        env_.services.print("apprentices data loaded (" + *name + ")");
    } else {
        env_.services.print("no apprentices session saved found.");
    }
    state_.recount(env_.gameValues);
}

void ApprenticeRoster::SaveToHDD() {
    const auto name = userFileName(env_, kFilePrefix);
    if (!name) return;
    json entries = json::array();
    for (const auto& a : state_.apprentices)
        entries.push_back(a.saveForm());
    // The callback may run after this method has returned, so it holds its own copy of the file
    // name; services is held by reference and must outlive the write.
    env_.storage.saveLater(*name, {{"apprentices", std::move(entries)}},
                           [&services = env_.services, file = *name](bool written) {
                               if (written) services.print("apprentices data saved (" + file + ")");
                           });
}

// A failed write is not retried: the next change writes the whole list again.
void ApprenticeRoster::onFrame() {
    // While the lock is held the count is kept, so the first unlocked frame writes the changes
    // made meanwhile.
    if (changes_ <= 0 || lock_ != 0) return;
    state_.recount(env_.gameValues);
    SaveToHDD();
    changes_ = 0;
}

void ApprenticeRoster::_Debug_Reset() {
    state_ = ApprenticeList{};
    // Raises the change count, without which onFrame would return early and the old list would
    // stay in the file. Under a lock, the write waits for a later frame.
    changed();
    if (lock_ == 0) onFrame();
}

} // namespace game
