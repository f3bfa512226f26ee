/*
 * Makes random fighter records and sends them in batches, along with prize fighters taken from a
 * supplied table. _Debug_CreateRandomData builds one bot in a fixed order: level and rank, look
 * and equipment, skills, physical values and last _FPI, because later steps read what earlier ones
 * stored. The upload calls only queue an Upload; onFrame then moves each idle one forward by a
 * batch through stepBots or stepPrizes, both of which end in sendBatch. An upload's busy flag
 * holds it back until its batch is answered.
 */
#include "game/botgenerator.h"

#include "game/fighterrecord.h"
#include "game/jsonfields.h"
#include "game/playerrecord.h"
#include "game/statnames.h"
#include "lib/lifetime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// The eight upload styles and their weights (per hundred bots of a batch); "Almighty" takes the rest.
constexpr std::array<std::pair<const char*, int>, 8> kUploadStyles{{{"Boxing", 12},
                                                                    {"Karate", 12},
                                                                    {"KungFu", 12},
                                                                    {"Jujutsu", 12},
                                                                    {"Wrestling", 12},
                                                                    {"Striking", 12},
                                                                    {"Grappling", 12},
                                                                    {"Almighty", 16}}};

// The glove grades and their weights for bots up to and including upToLevel.
struct GloveRow {
    std::int64_t upToLevel;
    std::vector<std::pair<const char*, double>> weights;
};
// Rows must stay in rising order of upToLevel, since gloveTable takes the first that reaches the
// level. The last row has the largest integer as its bound, so there is a row for every level.
const std::vector<GloveRow>& gloveRows() {
    static const std::vector<GloveRow> kRows = {
        {8, {}},
        {20, {{"common", 0.25}, {"common+", 0.5}, {"uncommon", 0.2}, {"uncommon+", 0.05}}},
        {35, {{"common", 0.05}, {"common+", 0.2}, {"uncommon", 0.5}, {"uncommon+", 0.02}, {"rare", 0.05}}},
        {55, {{"common+", 0.05}, {"uncommon", 0.2}, {"uncommon+", 0.5}, {"rare", 0.2}, {"rare+", 0.05}}},
        {80, {{"uncommon", 0.2}, {"uncommon+", 0.575}, {"rare", 0.2}, {"rare+", 0.05}, {"srare", 0.025}}},
        {110, {{"uncommon", 0.1}, {"uncommon+", 0.45}, {"rare", 0.3}, {"rare+", 0.1}, {"srare", 0.1}}},
        {150, {{"uncommon+", 0.2}, {"rare", 0.575}, {"rare+", 0.2}, {"srare", 0.05}, {"srare+", 0.025}}},
        {std::numeric_limits<std::int64_t>::max(),
         {{"uncommon+", 0.1}, {"rare", 0.45}, {"rare+", 0.3}, {"srare", 0.1}, {"srare+", 0.05}}},
    };
    return kRows;
}

// The skills a style puts its share into: one for a single-skill style, a group, or none (balanced).
std::vector<std::string> styleSkills(const std::string& style) {
    if (style == "Striking") return {"Boxing", "Karate", "KungFu"};
    if (style == "Grappling") return {"Jujutsu", "Wrestling"};
    if (std::find(FightingSkills.begin(), FightingSkills.end(), style) != FightingSkills.end())
        return {style};
    // "Almighty", an empty name and any unknown style end here, and callers read the empty list as
    // no preference.
    return {};
}

// A style that is not text becomes an empty name, which styleSkills treats as balanced.
std::string styleName(const json& style) {
    return style.is_string() ? style.get<std::string>() : std::string();
}

// A fighter record read as the one who picks a shop item: its level and rank, and nothing else of a career.
class BotPicker final : public TrophyPlayer {
public:
    // Level and rank are copied here, so the bot must already have both when the picker is made; a
    // later change to the record is not seen.
    explicit BotPicker(const json& bot)
        : level_(jf::integerOr(bot, "_level", 0)), rank_(jf::integer(bot, "rank")) {}
    std::int64_t level() const override { return level_; }
    std::optional<std::int64_t> rank() const override { return rank_; }
    std::int64_t dollar() const override { return 0; }
    std::int64_t playSec() const override { return 0; }
    std::int64_t daysInARow() const override { return 0; }
    const std::vector<json>& accessories() const override { return none_; }
    const json& winlose() const override { return winlose_; }
    std::int64_t friendsWithStats(std::int64_t) const override { return 0; }
    std::int64_t apprentices() const override { return 0; }
    std::int64_t totalWorkingSec() const override { return 0; }
    std::int64_t maxAudience() const override { return 0; }
    std::int64_t businesses() const override { return 0; }
    std::int64_t boughtAccessories() const override { return 0; }

private:
    // The empty list and object below are members because accessories() and winlose() return
    // references, which must outlive the call.
    std::int64_t level_;
    std::optional<std::int64_t> rank_;
    std::vector<json> none_;
    json winlose_ = json::object();
};

// Gives every name an entry, so that the bonus loops can add to each one and a stat without any
// bonus is still written as 0.
json zeros(const std::vector<std::string>& names) {
    json out = json::object();
    for (const auto& n : names)
        out[n] = 0;
    return out;
}

json toJson(const StatValues& values) {
    json out = json::object();
    for (const auto& [k, v] : values)
        out[k] = v;
    return out;
}

// Weighted entries shuffled: every entry gets a random key in [0, 1) and the list is ordered by it.
template <class T>
void shuffleByKeys(std::vector<T>& list, lib::Rng& rng) {
    std::vector<std::pair<double, T>> keyed;
    for (auto& item : list)
        keyed.emplace_back(std::uniform_real_distribution<double>(0, 1)(rng), std::move(item));
    // Only the keys are compared, so the items need no order of their own.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    list.clear();
    for (auto& [key, item] : keyed)
        list.push_back(std::move(item));
}

// A training entry is [weight, lowest percent, highest percent].
double trainingField(const json& entry, std::size_t i) {
    // A missing or non-numeric field counts as 0. The entry [3, 20, 60] has weight 3 and trains
    // its bots to between 20 and 60 percent.
    return entry.is_array() && entry.size() > i && entry[i].is_number() ? entry[i].get<double>() : 0;
}

} // namespace

// The progress of one queued upload. busy means a batch is out and unanswered; finished means no
// further batch is to be made. Both are needed, as the last batch can still be waiting for its
// answer when the work has run out.
struct BotGenerator::Upload {
    bool prizes = false;
    bool busy = false;
    bool finished = false;
    // the bot pool
    std::int64_t nextUid = 1;
    // row is the index into botRules_, level the level being filled, and done the bots already
    // made for that level.
    std::size_t row = 0;
    std::int64_t level = 0;
    std::int64_t done = 0;
    // the prize fighters
    json records;
    // The keys are kept in a list so that next can mark the position reached between frames.
    std::vector<std::string> keys;
    std::size_t next = 0;
    lib::Lifetime lifetime;
};

// Rules that are not a list become an empty one, which makes _Debug_UploadDummyOpponents do
// nothing. The prize table, the sender and the services may each be absent; they are tested where
// they are used.
BotGenerator::BotGenerator(BotSources sources, const platform::DeviceInfo& device, json botRules,
                           std::function<json()> prizeFighters, BotUploadSend send, ModelServices* services)
    : s_(std::move(sources)), device_(device),
      botRules_(botRules.is_array() ? std::move(botRules) : json::array()),
      prizeFighters_(std::move(prizeFighters)), send_(std::move(send)), services_(services) {}

// ---- one bot ----

json BotGenerator::gloveTable(std::int64_t level) {
    json table = json::array();
    for (const auto& row : gloveRows()) {
        // The bound is inclusive: level 20 stops at the row for 20, while level 21 passes it and
        // takes the row for 35. Up to level 8 the table stays empty.
        if (level > row.upToLevel) continue;
        for (const auto& [grade, weight] : row.weights)
            table.push_back({{grade, weight}});
        break;
    }
    return table;
}

// Finds the stat a glove boosts most. Missing boosts count as 0 and the comparison is strict, so a
// tie goes to the stat considered first, and a glove without boosts gives the first fighting
// skill.
std::string BotGenerator::mainStat(const json& glove) {
    const json& booster = glove.is_object() && glove.contains("booster") ? glove["booster"] : json::object();
    std::string best;
    double top = -std::numeric_limits<double>::infinity();
    const auto consider = [&](const std::string& stat, double value) {
        if (value > top) top = value, best = stat;
    };
    for (auto s : FightingSkills)
        consider(std::string(s), jf::numberOr(booster, s, 0));
    for (auto p : PhysicalData)
        consider(std::string(p), jf::numberOr(booster, p, 0));
    // Multipliers are neutral at 1 and need bringing to the scale of the flat boosts: 1.1 counts
    // as about 20, so it beats a flat boost of 15 but loses to one of 25.
    for (auto m : BoosterMultipliers)
        consider(std::string(m), 200 * (jf::numberOr(booster, m, 1) - 1));
    return best;
}

std::optional<json> BotGenerator::chooseGlove(const std::string& baseId, const std::string& style,
                                              std::int64_t level) {
    // In about a quarter of the cases the bot looks for a glove that suits its style; otherwise
    // the first one generated is kept.
    const bool focus = lib::RandInt(s_.random, 0, 100) > 75;
    const json table = gloveTable(level);
    auto glove = s_.accessories.GenerateRareItem(baseId, table);
    const std::vector<std::string> fitting = styleSkills(style);
    if (!glove || !focus || fitting.empty()) return glove;
    const auto fits = [&](const json& g) {
        return std::find(fitting.begin(), fitting.end(), mainStat(g)) != fitting.end();
    };
    // Tries again at most kGloveRetries times. The last glove is kept even if it does not fit, and
    // a failed attempt leaves the one before it in place.
    for (int i = 0; i < kGloveRetries && !fits(*glove); ++i) {
        auto again = s_.accessories.GenerateRareItem(baseId, table);
        if (!again) break;
        glove = std::move(again);
    }
    return glove;
}

// Adds points to the skills already there, the larger part to the style's own. fraction, when
// given, receives the part reserved for the style, which physical uses to divide strength; it is 0
// for a balanced style.
void BotGenerator::spread(StatValues& skills, std::int64_t points, const std::string& style,
                          double* fraction) {
    const std::vector<std::string> group = styleSkills(style);
    std::int64_t r = 0;
    if (group.size() == 1) {
        r = lib::RandInt(s_.random, 75, 100);
        // Integer division rounds the share down and the rest stays in points, so none is lost:
        // with r = 80 and 32 points, 25 go to the skill and 7 are scattered below.
        const std::int64_t share = r * points / 100;
        skills[group.front()] += share;
        points -= share;
    } else if (!group.empty()) {
        r = lib::RandInt(s_.random, 90, 100);
        const std::int64_t share = r * points / 100;
        // Each point picks a member of the group by itself, so the split inside the group varies
        // from bot to bot.
        for (std::int64_t i = 0; i < share; ++i)
            ++skills[group[static_cast<std::size_t>(
                lib::RandInt(s_.random, 0, static_cast<std::int64_t>(group.size()) - 1))]];
        points -= share;
    }
    // What is left goes point by point to any of the five skills, the style's own included. A
    // balanced style arrives here with all its points.
    for (std::int64_t i = 0; i < points; ++i)
        ++skills[std::string(FightingSkills[static_cast<std::size_t>(lib::RandInt(s_.random, 0, 4))])];
    if (fraction) *fraction = static_cast<double>(r) / 100;
}

// Splits each base value into a fixed part and a trainable part, raises the latter by the
// limit-break steps the level has reached, and grants percent of it. Stamina and Defense are
// trained separately, while the two strengths share one amount according to style and f.
json BotGenerator::physical(const json& base, std::int64_t level, const std::string& style, double f,
                            std::int64_t percent) {
    std::map<std::string, double> fixed, trainable;
    for (auto p : PhysicalData) {
        const std::string name(p);
        const double value = jf::numberOr(base, name, 0);
        fixed[name] = std::floor(kPhysicalBaseRatio * value);
        trainable[name] = value - fixed[name];
    }
    for (const auto& [list, steps] : s_.limitBreak.steps())
        for (const auto& step : steps) {
            // Leaves the list at the first locked step, so steps must be ordered by rising
            // unlockLevel; an unlocked step behind a locked one would be missed.
            if (level < step.unlockLevel) break;
            for (const auto& [stat, amount] : step.increments)
                if (amount > 0) trainable[stat] += static_cast<double>(amount);
        }
    const double t = static_cast<double>(percent) / 100;
    json self = json::object();
    for (const char* name : {"Stamina", "Defense"})
        self[name] = jf::floorToInt(fixed[name] + std::floor(t * trainable[name]));
    // Half of the trained total of both strengths is what gets shared out: whatever standing does
    // not take goes to ground.
    const double h = t * (trainable["Standing Strength"] + trainable["Ground Strength"]) / 2;
    double standing;
    // With f = 0.75 and h = 40, Boxing puts 30 into standing and leaves 10 for ground. Karate
    // takes floor(21.67) = 21 and leaves 19. Wrestling and Jujutsu mirror these two, with the
    // larger share on the ground.
    if (style == "Boxing" || style == "Karate") {
        standing = std::floor((style == "Boxing" ? 1.0 : 13.0 / 18) * f * h);
    } else if (style == "Jujutsu" || style == "Wrestling") {
        standing = h - std::floor((style == "Wrestling" ? 1.0 : 13.0 / 18) * f * h);
    } else if (style == "Striking") {
        standing = std::floor(f * h);
    } else if (style == "Grappling") {
        standing = h - std::floor(f * h);
    } else {
        // A balanced style has f = 0, which would put everything on one side, so the split is
        // drawn at random instead.
        standing = static_cast<double>(lib::RandInt(s_.random, 0, jf::floorToInt(h)));
    }
    self["Standing Strength"] = jf::floorToInt(fixed["Standing Strength"] + standing);
    self["Ground Strength"] = jf::floorToInt(fixed["Ground Strength"] + (h - standing));
    return self;
}

// Builds a complete fighter record, or returns none when the base roster is empty. options may
// carry uid, a text, and withApprentice; percent is how much of the trainable physical values the
// bot has gained.
std::optional<json> BotGenerator::_Debug_CreateRandomData(std::int64_t level, const json& options,
                                                          const json& styleArg, std::int64_t percent) {
    json& roster = s_.roster.GetMorvaneCharacters();
    if (!roster.is_object() || roster.empty()) return std::nullopt;
    const std::string style = styleName(styleArg);
    json bot = json::object();
    bot["name"] = s_.names.pick(s_.random);
    bot["_level"] = level;
    // The rank comes from random points whose ceiling grows with the level: at level 10 it is 100
    // + 400 = 500. The lower limit of 1 keeps the range valid at level 0.
    const std::int64_t points =
        lib::RandInt(s_.random, 1, std::max<std::int64_t>(1, level * level + 40 * level));
    bot["rank"] = s_.rankTitle.getRankFromPoint(points);

    // The roster was found not to be empty above, so the pick is used without a test.
    auto picked = lib::TableRandomPick(s_.random, roster);
    const std::string baseId = picked->first;
    const json& base = picked->second;
    if (auto nationality = lib::ArrayRandomPick(s_.random, s_.nationalities))
        bot["nationality"] = *nationality;

    std::vector<json> worn = s_.accessories.GetDefaultAccessories(baseId);
    const BotPicker picker(bot);
    const std::vector<json> nothingWorn; // the bot's own look has no items yet, so none keeps a slot empty
    // Ten items are offered, and one is put on only if a player of this level and rank could
    // select it.
    for (int i = 0; i < 10; ++i) {
        auto item = s_.accessories.New(baseId, std::nullopt);
        if (item && jf::flag(s_.accessories.IsSelectable({picker, nullptr, nothingWorn, baseId}, *item),
                             "selectable") == true)
            worn = s_.accessories.EquipAccessory(baseId, worn, *item);
    }
    // The glove goes on after the ten items, so none of them can take its place.
    if (auto glove = chooseGlove(baseId, style, level))
        worn = s_.accessories.EquipAccessory(baseId, worn, *glove);
    bot["team"] = json::array({{{"id", baseId}, {"equippedAccessories", worn}}});

    StatValues skills;
    const json& ownSkills = base.contains("fightingSkills")
                                ? base["fightingSkills"].value("self", json::object())
                                : json::object();
    for (auto s : FightingSkills)
        skills[std::string(s)] = jf::floorToInt(jf::numberOr(ownSkills, s, 0));
    double f = 0;
    // Level points come on top of the base fighter's own skills: with the default of 3 per level,
    // a level 10 bot spreads 30. f is kept for the physical values below.
    spread(skills, level * jf::integerOr(s_.gameValues, "BaseBonusPoint", 3), style, &f);

    StatValues lent;
    // Every skill starts at 0, so the apprentice part has all names even when nothing is lent.
    for (auto s : FightingSkills)
        lent[std::string(s)] = 0;
    if (jf::flag(options, "withApprentice").value_or(false)) {
        const auto rankRow = s_.rankTitle.getRankInfo(bot["rank"].get<std::int64_t>());
        // The bot's rank sets the highest number of apprentices; a rank without a row allows none.
        const std::int64_t count = lib::RandInt(s_.random, 0, rankRow ? rankRow->apprentice : 0);
        std::int64_t total = 0;
        const std::int64_t half = level / 2;
        for (std::int64_t i = 0; i < count; ++i) {
            // The level is drawn around the bot's own, then raised by up to half of it: for level
            // 100 that is 50 to 150 and then at most 200. The clamp applies to the first draw
            // only, so a helper can end above 300.
            const std::int64_t l =
                std::clamp<std::int64_t>(level + lib::RandInt(s_.random, -half, half), 0, 300);
            if (auto helper =
                    _Debug_CreateRandomData(l + lib::RandInt(s_.random, 0, half), json(), styleArg, percent))
                total += s_.apprenticeValue ? s_.apprenticeValue(*helper) : 0;
        }
        // The summed value of the helpers is spread by the bot's style. No fraction is asked for,
        // so f still describes the bot's own skills.
        spread(lent, total, style, nullptr);
    }
    const json& ownPhysical =
        base.contains("physicalData") ? base["physicalData"].value("self", json::object()) : json::object();
    json bonusSkills = zeros(statNameList(FightingSkills)), bonusPhysical = zeros(statNameList(PhysicalData));
    for (const auto& item : worn) {
        // Only items with a text rarity add to the bonus. Their boosters are summed by stat name,
        // so multipliers are not part of these totals.
        if (!jf::text(item, "rarity")) continue;
        const json& booster = item.value("booster", json::object());
        for (auto& [k, v] : bonusSkills.items())
            v = v.get<double>() + jf::numberOr(booster, k, 0);
        for (auto& [k, v] : bonusPhysical.items())
            v = v.get<double>() + jf::numberOr(booster, k, 0);
    }
    bot["fightingSkills"] = {{"self", toJson(skills)}, {"bonus", bonusSkills}, {"apprentice", toJson(lent)}};
    bot["physicalData"] = {{"self", physical(ownPhysical, level, style, f, percent)},
                           {"bonus", bonusPhysical}};
    if (auto uid = jf::text(options, "uid"))
        bot["uid"] = *uid;
    else
        bot["uid"] = std::to_string(lib::RandInt(s_.random, 1, 65536));
    // Calculated once the skills, physical values and equipment are in the record; a record that
    // yields no value gets 0.
    bot["_FPI"] = CalcFPI(bot).value_or(0);
    return bot;
}

// ---- uploads ----

void BotGenerator::_Debug_UploadDummyOpponents() {
    // Works only on a simulator and with at least one rule, as the first rule supplies the
    // starting level. Each call queues a separate upload whose ids start again at 1.
    if (!device_.isSimulator() || botRules_.empty()) return;
    auto up = std::make_shared<Upload>();
    up->level = jf::integerOr(botRules_[0], "minLevel", 1);
    uploads_.push_back(std::move(up));
}

void BotGenerator::_Debug_UploadPrizeNPC() {
    if (!device_.isSimulator()) return;
    auto up = std::make_shared<Upload>();
    up->prizes = true;
    // Without a source, or with one that gives no object, the key list stays empty; the upload
    // then sends one empty batch and ends.
    up->records = prizeFighters_ ? prizeFighters_() : json::object();
    if (up->records.is_object())
        for (const auto& [key, record] : up->records.items())
            up->keys.push_back(key);
    uploads_.push_back(std::move(up));
}

void BotGenerator::onFrame() {
    // At most one batch per upload is made in a frame, and the next waits for the answer, so
    // generating and sending never pile up. Several uploads can advance side by side.
    for (auto& up : uploads_)
        if (!up->busy && !up->finished) up->finished = up->prizes ? stepPrizes(*up) : stepBots(*up);
    // An upload goes once its last batch is sent and answered.
    std::erase_if(uploads_, [](const auto& up) { return up->finished && !up->busy; });
}

// Sends ids and records as two parallel lists and logs the size. A failed batch is only logged:
// the caller's position moves on regardless, so it is not sent again.
void BotGenerator::sendBatch(Upload& up, const json& userIds, const json& infos) {
    const json data = {{"userIDs", userIds}, {"infos", infos}};
    // Set before sending, because an answer that arrives during the call must be able to clear it.
    up.busy = true;
    const std::size_t length = data.dump().size();
    // An empty batch would otherwise divide by zero in the average. For 50 records in 102400 bytes
    // the log shows 2 kb each.
    const std::size_t n = std::max<std::size_t>(1, userIds.size());
    print("szData=" + std::to_string(length) +
          " avg:" + std::to_string(static_cast<double>(length) / n / 1024) + " kb");
    if (!send_) {
        // With no sender the batch counts as answered, so the upload still runs through to its
        // end.
        up.busy = false;
        return;
    }
    // The callback refers to the Upload itself. That holds because uploads_ stores pointers, so a
    // growing list does not move it, and because onFrame keeps a busy upload.
    send_(data, up.lifetime.guard([this, &up](bool failed, const json& result) {
        up.busy = false;
        print(failed ? "error!"
                     : "result = " + (result.is_string() ? result.get<std::string>() : result.dump()));
    }));
}

std::vector<std::string> BotGenerator::batchStyles(std::int64_t n) {
    std::vector<std::string> styles;
    std::int64_t named = 0;
    for (std::size_t i = 0; i + 1 < kUploadStyles.size(); ++i) {
        // Rounds down, and the remainder falls to "Almighty": a batch of 10 has one bot of each of
        // the seven other styles and three Almighty, while a batch of 8 is Almighty throughout.
        const std::int64_t k = n * kUploadStyles[i].second / 100;
        named += k;
        styles.insert(styles.end(), static_cast<std::size_t>(k), kUploadStyles[i].first);
    }
    styles.insert(styles.end(), static_cast<std::size_t>(std::max<std::int64_t>(0, n - named)), "Almighty");
    return styles;
}

// Divides n bots among the training entries by weight. All but the last are rounded down and the
// last takes the remainder, so the counts add up to n: 10 bots over three equal weights give 3, 3
// and 4. If the weights sum to 0, the last entry takes them all.
std::vector<std::int64_t> BotGenerator::batchTrainingCounts(std::int64_t n, const json& training) {
    std::vector<std::int64_t> counts;
    if (!training.is_array() || training.empty()) return counts;
    double weights = 0;
    for (const auto& entry : training)
        weights += trainingField(entry, 0);
    std::int64_t given = 0;
    for (std::size_t i = 0; i + 1 < training.size(); ++i) {
        const double w = trainingField(training[i], 0);
        counts.push_back(weights > 0 ? jf::floorToInt(static_cast<double>(n) * w / weights) : 0);
        given += counts.back();
    }
    counts.push_back(n - given);
    return counts;
}

// Makes and sends one batch for the current rule and level, then moves the position on. Each level
// from minLevel to maxLevel gets number bots, and a batch does not cross into the next level.
// Returns true when the last rule is done.
bool BotGenerator::stepBots(Upload& up) {
    if (up.row >= botRules_.size()) return true;
    const json& rule = botRules_[up.row];
    const std::int64_t number = jf::integerOr(rule, "number", 0);
    const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(kBatchSize), number - up.done);

    std::vector<std::string> styles = batchStyles(n);
    const json& training = rule.value("training", json::array());
    const std::vector<std::int64_t> counts = batchTrainingCounts(n, training);
    std::vector<std::int64_t> percents;
    for (std::size_t i = 0; i < counts.size(); ++i)
        for (std::int64_t j = 0; j < counts[i]; ++j)
            percents.push_back(lib::RandInt(s_.random, jf::floorToInt(trainingField(training[i], 1)),
                                            jf::floorToInt(trainingField(training[i], 2))));
    // Without training entries the list is still empty here, and every bot gets 0 percent.
    percents.resize(static_cast<std::size_t>(n), 0);
    // Both lists are built in blocks. Shuffling them separately keeps the first bots from all
    // being Boxing and keeps a style from being tied to one training range.
    shuffleByKeys(styles, s_.random);
    shuffleByKeys(percents, s_.random);

    print("Generating bot data for " + std::to_string(up.nextUid) + " to " +
          std::to_string(up.nextUid + n - 1));
    json userIds = json::array(), infos = json::array();
    for (std::int64_t i = 0; i < n; ++i) {
        // Ids run on across batches, levels and rules. The id list carries them as numbers, while
        // the record holds the same id as text.
        const std::int64_t uid = up.nextUid++;
        userIds.push_back(uid);
        auto bot = _Debug_CreateRandomData(up.level, {{"uid", std::to_string(uid)}, {"withApprentice", true}},
                                           styles[static_cast<std::size_t>(i)],
                                           percents[static_cast<std::size_t>(i)]);
        // A bot that could not be made leaves an empty object, so both lists keep the same length
        // and order.
        infos.push_back(bot ? std::move(*bot) : json::object());
    }
    sendBatch(up, userIds, infos);

    up.done += n;
    if (up.done >= number) {
        up.done = 0;
        ++up.level;
        // maxLevel is inclusive: with levels 5 to 7 the rule ends when level becomes 8, and the
        // next rule begins at its own minLevel.
        if (up.level > jf::integerOr(rule, "maxLevel", 0)) {
            if (++up.row >= botRules_.size()) return true;
            up.level = jf::integerOr(botRules_[up.row], "minLevel", 1);
        }
    }
    return false;
}

bool BotGenerator::stepPrizes(Upload& up) {
    // The last batch takes whatever remains: with 5 keys left and a larger kBatchSize it holds 5.
    const std::size_t n = std::min(kBatchSize, up.keys.size() - up.next);
    json userIds = json::array(), infos = json::array();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& key = up.keys[up.next++];
        // A copy is changed, so the stored table stays as it was supplied; the key replaces any
        // uid the record already had.
        json record = up.records[key];
        record["uid"] = key;
        userIds.push_back(key);
        infos.push_back(std::move(record));
    }
    sendBatch(up, userIds, infos);
    return up.next >= up.keys.size();
}

void BotGenerator::print(const std::string& line) const {
    // Without services the log lines are dropped and the uploads run as usual.
    if (services_) services_->print(line);
}

} // namespace game
