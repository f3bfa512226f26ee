/*
 * Holds accessory sets per character and creates, prices, equips and checks items against them.
 * InitAccessoryDatabse fills two maps, from character to set key and from key to set, and the
 * lookups in setOf and entryOf find nothing until it has run. New builds an item record;
 * GenerateRareItem draws a grade first and then calls it. The equip and remove methods leave the
 * caller's list alone and return a new one, passed through refillDefaults so that uncovered slots
 * get their default items back. IsSelectable reads the same entries to decide whether a buyer may
 * choose an item.
 */
#include "game/accessory.h"

#include "game/jsonfields.h"
#include "game/statnames.h"
#include "platform/digest.h"
#include "platform/localtime.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <set>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

using Slots = std::set<std::string>;

// A member, or null for a missing one and for anything that is no record.
const json& field(const json& j, std::string_view key) {
    // Static, so the reference returned for a missing member stays valid. A reference to a found
    // member lives only as long as the record passed in.
    static const json kAbsent;
    const json* found = jf::find(j, key);
    return found ? *found : kAbsent;
}

// Tests presence, not value: an entry with "default" set to false still counts as having it.
bool has(const json& entry, const char* key) {
    return entry.is_object() && entry.contains(key);
}

// A missing or non-array member gives an empty set, and elements that are not strings are dropped,
// so callers need no checks of their own.
Slots slotsOf(const json& entry, const char* key) {
    Slots out;
    if (const json* list = jf::find(entry, key); list && list->is_array())
        for (const auto& slot : *list)
            if (slot.is_string()) out.insert(slot.get<std::string>());
    return out;
}

bool meets(const Slots& slots, const Slots& others) {
    return std::any_of(slots.begin(), slots.end(), [&](const std::string& s) { return others.count(s) > 0; });
}

// rollBoosters walks this list twice and builds running shares from it, so its order decides which
// stat a given random number picks.
std::vector<std::string> boosterStats() {
    std::vector<std::string> stats = statNameList(FightingSkills);
    for (auto p : PhysicalData)
        stats.emplace_back(p);
    return stats;
}

// Stats are added up and start at 0, while multipliers are multiplied and start at 1. With these
// values rarePrice comes to 0.
json freshBooster() {
    json booster = json::object();
    for (const auto& stat : boosterStats())
        booster[stat] = 0;
    for (auto m : BoosterMultipliers)
        booster[std::string(m)] = 1;
    return booster;
}

// Takes the record by value, so the caller's own copy keeps its price.
json withoutPrice(json record) {
    if (record.is_object()) record.erase("price");
    return record;
}

// Month, day and year as the first three runs of digits.
std::optional<platform::CivilTime> saleDate(const std::string& text) {
    std::vector<int> runs;
    for (std::size_t i = 0; i < text.size() && runs.size() < 3;) {
        // Any non-digit separates runs, so the kind of separator does not matter, and text after
        // the third run is ignored.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        // Refuses overlong runs, which also keeps stoi within the range of int.
        if (end - i > 4) return std::nullopt;
        runs.push_back(std::stoi(text.substr(i, end - i)));
        i = end;
    }
    if (runs.size() < 3) return std::nullopt;
    // Reordered to year, month, day, with the time set to noon. The ranges are not checked here,
    // so a month of 13 gets this far.
    return platform::CivilTime{runs[2], runs[0], runs[1], 12, 0, 0};
}

} // namespace

// Positions count from 1, so the first grade gives 1; GloveByRarity depends on that.
std::optional<int> rareGradeIndex(std::string_view grade) {
    const auto it = std::find(RareGrades.begin(), RareGrades.end(), grade);
    if (it == RareGrades.end()) return std::nullopt;
    return static_cast<int>(it - RareGrades.begin()) + 1;
}

std::optional<std::string> GloveByRarity(std::string_view grade) {
    static const std::array<const char*, 4> kGloves{"common_gloves", "uncommon_gloves", "rare_gloves",
                                                    "superrare_gloves"};
    const auto index = rareGradeIndex(grade);
    if (!index) return std::nullopt;
    // Two neighbouring grades share a glove: positions 1 and 2 give index 0, 3 and 4 give 1, and 7
    // and 8 give 3. With four gloves, RareGrades can hold at most eight names before this reads
    // past the table.
    return kGloves[static_cast<std::size_t>(*index - 1) / 2];
}

AccessoryCatalogue::AccessoryCatalogue(AccessoryEnv env, json rareGrades)
    : env_(env), rareGrades_(std::move(rareGrades)) {}

// ---- building ----

std::optional<json> AccessoryCatalogue::saleWindow(const json& entry) const {
    const auto date = jf::text(entry, "start_date");
    if (!date) return std::nullopt;
    const auto civil = saleDate(*date);
    // The date is read as local time by the device's settings. A date that was parsed but cannot
    // be converted also ends as no sale.
    const auto start = civil ? platform::LocalTime(env_.device).toEpoch(*civil) : std::nullopt;
    if (!start) return std::nullopt;
    json sale = {{"startTime", *start}};
    // Hours become seconds, so 48 hours end the sale 172800 seconds after its start. Without hours
    // there is no endTime and IsSelectable sets no upper limit.
    if (auto hours = jf::number(entry, "hours")) sale["endTime"] = jf::numberJson(*start + *hours * 3600);
    return sale;
}

// Both maps are cleared before the input is checked, so missing data leaves an empty catalogue
// rather than the previous one. Pointers handed out earlier by the lookups are invalid after this
// call.
void AccessoryCatalogue::InitAccessoryDatabse(const std::optional<json>& serverAccessories,
                                              const std::optional<json>& baseCharacters) {
    setsByKey_.clear();
    sets_.clear();
    if (!serverAccessories || !serverAccessories->is_object() || !baseCharacters ||
        !baseCharacters->is_object())
        return;
    for (const auto& [baseId, definition] : baseCharacters->items()) {
        const auto key = jf::text(definition, "accessory");
        const json* set = key ? jf::find(*serverAccessories, *key) : nullptr;
        if (!set || !set->is_object()) continue;
        // Recorded before the duplicate check below, because several characters may share one set
        // and each needs its own mapping.
        sets_[baseId] = *key;
        if (setsByKey_.count(*key)) continue;
        // A copy, so the sale changes below do not reach the server's data.
        json entries = *set;
        for (auto& [id, entry] : entries.items()) {
            if (!has(entry, "start_date")) continue;
            // A date that cannot be read keeps the item out of the shop rather than on sale for ever.
            if (auto sale = saleWindow(entry)) {
                // New looks only for the presence of this member when it gathers shop items.
                entry["customization"] = "x";
                entry["sale"] = std::move(*sale);
            } else {
                entry.erase("customization");
                print("accessory " + id + " has an unreadable start_date");
            }
        }
        // Stored in the same pass that recorded the key in sets_, so each mapped key has a set.
        // setOf relies on this when it calls at().
        setsByKey_[*key] = std::move(entries);
    }
}

const AccessoryCatalogue::Set* AccessoryCatalogue::setOf(const json& characterId) const {
    if (!characterId.is_string()) return nullptr;
    const auto it = sets_.find(characterId.get_ref<const std::string&>());
    return it == sets_.end() ? nullptr : &setsByKey_.at(it->second);
}

// Null covers an unknown character, an item without a text id and an id missing from the set.
// Callers treat the three alike.
const json* AccessoryCatalogue::entryOf(const json& characterId, const json& item) const {
    const Set* set = setOf(characterId);
    const auto id = jf::text(item, "id");
    return set && id ? jf::find(*set, *id) : nullptr;
}

// ---- records ----

std::optional<json> AccessoryCatalogue::New(const std::string& baseId,
                                            const std::optional<std::string>& accessoryId,
                                            const std::optional<std::string>& variation,
                                            const std::optional<std::string>& rarity) const {
    const auto fail = [&]() -> std::optional<json> {
        print("accessory not found " + baseId + " " + accessoryId.value_or("nil") + " " +
              variation.value_or("nil"));
        return std::nullopt;
    };
    const Set* set = setOf(baseId);
    // An unknown grade is refused before any random number is drawn.
    if (!set || (rarity && !rareGradeIndex(*rarity))) return fail();
    std::string id;
    if (accessoryId) {
        id = *accessoryId;
    } else {
        std::vector<std::string> shop;
        // Without a given id, the choice is made among the entries that carry "customization"; the
        // others can still be created by id.
        for (const auto& [key, entry] : set->items())
            if (has(entry, "customization")) shop.push_back(key);
        if (shop.empty()) return fail();
        // The draw runs from 1 to the number of items and is then lowered by one: three items give
        // 1 to 3, and so index 0 to 2.
        id = shop[static_cast<std::size_t>(
            lib::RandInt(env_.random, 1, static_cast<std::int64_t>(shop.size())) - 1)];
    }
    const json* entry = jf::find(*set, id);
    if (!entry) return fail();

    json record = {{"id", id}, {"booster", freshBooster()}};
    if (variation) {
        // A variation passed in is used as it stands, without a check against the entry's own
        // names.
        record["variation"] = *variation;
    } else if (const json* names = jf::find(*entry, "variation");
               names && names->is_array() && !names->empty()) {
        record["variation"] = (*names)[static_cast<std::size_t>(
            lib::RandInt(env_.random, 1, static_cast<std::int64_t>(names->size())) - 1)];
    }
    if (rarity) {
        record["rarity"] = *rarity;
        // Each rare item gets its own identifier because its boosters are rolled separately;
        // ordinary items of one kind share their id as identifier.
        record["identifier"] = rareIdentifier(id);
        // Must come before the price, since rarePrice reads the rolled boosters from the record.
        rollBoosters(record["booster"], field(rareGrades_, *rarity));
        record["price"] = {{"dollar", jf::numberJson(rarePrice(record))}};
    } else {
        record["identifier"] = id;
        json price = json::object();
        // Only the currencies the entry has are copied, so a missing one stays absent instead of
        // becoming 0.
        for (const char* currency : {"dollar", "gold"})
            if (const json* amount = jf::find(*entry, currency)) price[currency] = *amount;
        record["price"] = std::move(price);
    }
    if (const json* sale = jf::find(*entry, "sale")) record["sale"] = *sale;
    return record;
}

std::string AccessoryCatalogue::rareIdentifier(const std::string& accessoryId) const {
    const std::int64_t now = env_.wallClock.wallTimeMs() / 1000;
    // The time is cut to whole seconds, so the rising counter is what keeps two items made in the
    // same second apart.
    const std::string text =
        platform::LocalTime(env_.device).text(now) + accessoryId + "#" + std::to_string(++rareCount_);
    return platform::md5Hex(text);
}

// Turns each stat's rate into a slice of 0 to 1 and lets each roll add a random amount to the stat
// it lands on. Rates of 1 and 3 give upper limits of 0.25 and 1, so a roll of 0.3 picks the second
// stat.
void AccessoryCatalogue::rollBoosters(json& booster, const json& grade) const {
    struct Share {
        std::string stat;
        double upTo;
    };
    std::vector<Share> shares;
    double total = 0;
    for (const auto& stat : boosterStats())
        total += std::max(0.0, jf::numberOr(field(grade, stat), "rate", 0));
    // Without a positive rate there would be a division by zero, and shares would be empty when
    // back() is called.
    if (total <= 0) return;
    double running = 0;
    for (const auto& stat : boosterStats()) {
        const double rate = jf::numberOr(field(grade, stat), "rate", 0);
        if (rate <= 0) continue;
        running += rate;
        shares.push_back({stat, running / total});
    }
    // Rounding could leave the last limit slightly under 1, and a roll above it would find no
    // stat.
    shares.back().upTo = 1;
    const std::int64_t rolls = jf::integerOr(grade, "attributes", 0);
    for (std::int64_t i = 0; i < rolls; ++i) {
        const double r = lib::RandFraction(env_.random);
        const auto pick =
            std::find_if(shares.begin(), shares.end(), [&](const Share& s) { return s.upTo > r; });
        // at() finds the stat, because only stats with a positive rate in this grade were given a
        // share.
        const json& range = grade.at(pick->stat);
        const std::int64_t lo = jf::integerOr(range, "min", 0);
        // A maximum below the minimum is raised to it, so the range for the draw is never
        // reversed.
        const std::int64_t hi = std::max(lo, jf::integerOr(range, "max", lo));
        // Added rather than assigned, since several rolls may land on the same stat.
        booster[pick->stat] =
            jf::numberOr(booster, pick->stat, 0) + static_cast<double>(lib::RandInt(env_.random, lo, hi));
    }
}

// The price is the base price times the sum of the stats plus 200 for each whole 1 the
// multipliers' product exceeds 1. With base price 2, a sum of 10 and a product of 1.1 it is 2 *
// (10 + 20) = 60. An unknown grade has base price 0 and so costs 0.
double AccessoryCatalogue::rarePrice(const json& record) const {
    const json& booster = field(record, "booster");
    double sum = 0;
    for (const auto& stat : boosterStats())
        sum += jf::numberOr(booster, stat, 0);
    double product = 1;
    for (auto m : BoosterMultipliers)
        product *= jf::numberOr(booster, m, 1);
    const auto grade = jf::text(record, "rarity").value_or("");
    return jf::numberOr(field(rareGrades_, grade), "base price", 0) * (sum + 200 * (product - 1));
}

// Changes only records of a known grade. Given boosters replace values already in the record when
// they are numbers; unknown keys are ignored rather than added. The price is worked out last so
// that it matches the new values.
void AccessoryCatalogue::overwrite(json& record, const json& boosters, const std::string& suffix) const {
    const auto grade = jf::text(record, "rarity");
    if (!grade || !jf::find(rareGrades_, *grade)) return;
    record["suffix"] = suffix;
    json& booster = record["booster"];
    if (boosters.is_object() && booster.is_object())
        for (auto& [key, value] : booster.items())
            if (const json* given = jf::find(boosters, key); given && given->is_number()) value = *given;
    record["price"] = {{"dollar", jf::numberJson(rarePrice(record))}};
}

std::optional<json> AccessoryCatalogue::GenerateRareItem(const std::string& baseId,
                                                         const json& droprate) const {
    std::vector<std::pair<std::string, double>> running;
    double total = 0;
    if (droprate.is_array())
        for (const auto& weights : droprate)
            if (weights.is_object())
                for (const auto& [grade, weight] : weights.items())
                    if (weight.is_number() && weight.get<double>() > 0)
                        running.emplace_back(grade, total += weight.get<double>());
    if (running.empty()) return std::nullopt;
    const double r = total * lib::RandFraction(env_.random);
    const auto pick =
        std::find_if(running.begin(), running.end(), [&](const auto& g) { return g.second > r; });
    // The last grade is taken if rounding brings the draw up to the total and no running value is
    // above it.
    const std::string& grade = pick == running.end() ? running.back().first : pick->first;
    const auto glove = GloveByRarity(grade);
    if (!glove) return std::nullopt;
    return New(baseId, *glove, std::nullopt, grade);
}

// Compares what the item is, not which one it is: identifier, price and sale are left out. A
// booster that b lacks counts as 0.
bool AccessoryCatalogue::isSameAccessories(const json& a, const json& b) {
    for (const char* key : {"id", "rarity", "variation"})
        if (field(a, key) != field(b, key)) return false;
    const json& boosterA = field(a, "booster");
    const json& boosterB = field(b, "booster");
    if (!boosterA.is_object()) return true;
    for (const auto& [key, value] : boosterA.items())
        if (jf::numberOr(boosterA, key, 0) != jf::numberOr(boosterB, key, 0)) return false;
    return true;
}

// Points into the catalogue, so the result must not be kept across another InitAccessoryDatabse.
const json* AccessoryCatalogue::GetAccessoryInfo(const std::string& baseId,
                                                 const std::string& accessoryId) const {
    const Set* set = setOf(baseId);
    return set ? jf::find(*set, accessoryId) : nullptr;
}

std::vector<std::string> AccessoryCatalogue::GetDemoAccessoryList(const std::string& baseId) const {
    std::vector<std::string> ids;
    if (const Set* set = setOf(baseId))
        for (const auto& [id, entry] : set->items())
            if (has(entry, "demo")) ids.push_back(id);
    return ids;
}

// ---- worn lists ----

std::vector<json> AccessoryCatalogue::refillDefaults(const json& characterId, std::vector<json> list) const {
    const Set* set = setOf(characterId);
    if (!set) return list;
    // Slots covered by the items in the list, as each item's catalogue entry gives them. Items
    // without an entry cover nothing.
    Slots occupied;
    for (const auto& item : list)
        if (const json* entry = entryOf(characterId, item)) occupied.merge(slotsOf(*entry, "occupy"));
    std::vector<std::string> added;
    Slots excluded;
    for (const auto& [id, entry] : set->items()) {
        if (!has(entry, "default")) continue;
        const Slots slots = slotsOf(entry, "occupy");
        // Once per default item, however many of its slots are free.
        if (!std::any_of(slots.begin(), slots.end(),
                         [&](const std::string& s) { return !occupied.count(s); }))
            continue;
        // A default comes back if at least one of its slots is free, even when others are covered.
        // One that occupies no slot is never added here.
        added.push_back(id);
        excluded.merge(slotsOf(entry, "exclude"));
    }
    if (added.empty()) return list;
    std::vector<json> out;
    for (auto& item : list) {
        const json* entry = entryOf(characterId, item);
        // Items in a slot that an added default excludes have to go, so the default wins here.
        // Items unknown to the set are kept.
        if (!entry || !meets(slotsOf(*entry, "occupy"), excluded)) out.push_back(std::move(item));
    }
    for (const auto& id : added)
        if (auto record = New(characterId.get<std::string>(), id))
            out.push_back(withoutPrice(std::move(*record)));
    return out;
}

// The new item goes in first and claims its slots, both those it occupies and those it excludes.
// Worn items follow in order, and one that needs a claimed slot is dropped. If the new item
// occupies A and excludes B, worn items in A or B go and one in C stays.
std::vector<json> AccessoryCatalogue::EquipAccessory(const json& characterId, const std::vector<json>& worn,
                                                     const json& item) const {
    std::vector<json> out;
    Slots taken;
    // An item that is not in this character's set is left out, but the worn list is still
    // processed and returned.
    if (const json* entry = entryOf(characterId, item)) {
        out.push_back(withoutPrice(item));
        taken = slotsOf(*entry, "occupy");
        taken.merge(slotsOf(*entry, "exclude"));
    }
    for (const auto& w : worn) {
        const json* entry = entryOf(characterId, w);
        if (entry) {
            const Slots slots = slotsOf(*entry, "occupy");
            if (meets(slots, taken)) continue;
            // A kept item claims its slots too, so of two worn items sharing a slot the earlier
            // one stays.
            taken.insert(slots.begin(), slots.end());
        }
        out.push_back(withoutPrice(w));
    }
    return refillDefaults(characterId, std::move(out));
}

// Matches by id alone, so each worn copy with that id goes, whatever its grade or variation.
// Removing a default item brings it back through refillDefaults if its slots are then free.
std::vector<json> AccessoryCatalogue::RemoveAccessory(const json& characterId, const std::vector<json>& worn,
                                                      const json& item) const {
    std::vector<json> out;
    const json& id = field(item, "id");
    std::copy_if(worn.begin(), worn.end(), std::back_inserter(out),
                 [&](const json& w) { return field(w, "id") != id; });
    return refillDefaults(characterId, std::move(out));
}

// Having a text "rarity" is what marks an item as rare here, so the gloves made by
// GenerateRareItem go and plain ones stay.
std::vector<json> AccessoryCatalogue::RemoveRareAccessory(const json& characterId,
                                                          const std::vector<json>& worn) const {
    std::vector<json> out;
    std::copy_if(worn.begin(), worn.end(), std::back_inserter(out),
                 [](const json& w) { return !jf::text(w, "rarity"); });
    return refillDefaults(characterId, std::move(out));
}

// Lists each default of the set without looking at slots, unlike refillDefaults, which adds only
// those with a free one.
std::vector<json> AccessoryCatalogue::GetDefaultAccessories(const json& characterId) const {
    std::vector<json> out;
    if (const Set* set = setOf(characterId))
        for (const auto& [id, entry] : set->items())
            if (has(entry, "default"))
                if (auto record = New(characterId.get<std::string>(), id))
                    out.push_back(withoutPrice(std::move(*record)));
    return out;
}

// ---- the shop's test ----

namespace {

// The lock test's operands: the career operands, and any other name a trophy of the achievements set that
// is complete.
class AccessoryOperands final : public ConditionOperands {
public:
    AccessoryOperands(const TrophyPlayer& picker, const TrophySet* achievements)
        : picker_(picker), achievements_(achievements) {}
    std::optional<ConditionValue> named(std::string_view name) const override {
        return careerOperand(picker_, name);
    }
    ConditionValue fallback(const std::string& name) const override {
        const TrophyEntry* row = achievements_ ? achievements_->getInfo(name) : nullptr;
        // Without an achievements set, or with a name it does not hold, the answer is false, so a
        // misspelt operand counts as not achieved.
        return row && row->got == row->max;
    }

private:
    const TrophyPlayer& picker_;
    const TrophySet* achievements_;
};

json refused(const char* reason) {
    return {{"selectable", false}, {"reason", reason}};
}

} // namespace

// The tests run in a fixed order: known item, sale window, unlock condition, then conflicts with
// worn items. Only the first failure is reported, so an item that is both locked and not yet on
// sale gives the sale reason.
json AccessoryCatalogue::IsSelectable(const AccessoryBuyer& buyer, const json& item) const {
    const json* entry = entryOf(buyer.characterId, item);
    if (!entry) {
        json answer = refused("Locked");
        // Both "Locked" answers carry a condition, so a caller can read that member without first
        // asking why the item is locked.
        answer["condition"] = json::array();
        return answer;
    }
    if (const json* sale = jf::find(*entry, "sale")) {
        const auto now = static_cast<double>(env_.serverClock.GetCurrentTime());
        // Both limits are inclusive: at exactly startTime or endTime the item is still on sale.
        if (now < jf::numberOr(*sale, "startTime", 0)) return refused("Not In Sale Yet");
        if (auto end = jf::number(*sale, "endTime"); end && *end < now) return refused("Sale Finished");
    }
    const json& condition = field(*entry, "condition");
    if (!evaluateConditionList(condition, AccessoryOperands(buyer.player, buyer.achievements), true)) {
        json answer = refused("Locked");
        answer["condition"] = condition;
        return answer;
    }
    Slots excluded;
    for (const auto& w : buyer.worn)
        if (const json* wornEntry = entryOf(buyer.characterId, w))
            excluded.merge(slotsOf(*wornEntry, "exclude"));
    // Only slots that worn items exclude lead to a refusal. Merely sharing an occupied slot does
    // not, because EquipAccessory replaces the worn item in that case.
    if (meets(slotsOf(*entry, "occupy"), excluded)) return refused("Excluded");
    return {{"selectable", true}};
}

// The services pointer is optional; without it messages are dropped and the calling code goes on
// as usual.
void AccessoryCatalogue::print(const std::string& line) const {
    if (env_.services) env_.services->print(line);
}

} // namespace game
