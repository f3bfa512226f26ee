#pragma once

#include "game/player.h"
#include "modelfakes.h"
#include "neighbourfakes.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace gametest {

// The request wrappers as a test scripts them; answers come at once.
class FakeRequests final : public game::PlayerRequests {
public:
    // The callback runs before this returns, so a player method that posts has already handled the
    // answer when it comes back to the test. To script a refusal, set accept to false beforehand.
    void PostCurrentStats(const nlohmann::json& info, std::function<void(bool)> callback) override {
        posts.push_back(info);
        if (callback) callback(accept);
    }
    void GetFrinedCode(std::function<void(const std::optional<std::string>&)> callback) override {
        if (callback) callback(friendCode);
    }
    void UpdateFBConnectInfo(const std::optional<std::string>&,
                             std::function<void(FbLink)> callback) override {
        // Counted even when no callback is given, so a test can tell how often the player asked.
        ++fbAsks;
        if (callback) callback(fbAnswer);
    }
    void GetMeInFB(std::function<void(const std::optional<nlohmann::json>&)> callback) override {
        if (callback) callback(me);
    }
    void SendAwards(const std::string& userId, const nlohmann::json& info) override {
        awards.emplace_back(userId, info);
    }
    void PostNews(const std::vector<std::string>& userIds, const nlohmann::json& data) override {
        news.emplace_back(userIds, data);
    }
    void RecordWritten() override { ++recordsWritten; }
    std::string getUserID() const override { return userId; }

    std::vector<nlohmann::json> posts;
    bool accept = true;
    std::optional<std::string> friendCode = std::string("abcdefghi");
    FbLink fbAnswer = false;
    int fbAsks = 0;
    int recordsWritten = 0;
    std::optional<nlohmann::json> me;
    // Separate from services.uid, which file() uses: changing this one does not change the file
    // names the fixture looks up.
    std::string userId = "tst_device";
    std::vector<std::pair<std::string, nlohmann::json>> awards;
    std::vector<std::pair<std::vector<std::string>, nlohmann::json>> news;
};

// Businesses on one payment cycle: a step runs to the next payment. A forced step size stands in for a set
// whose clock is broken. Its businesses are scripted as their information records.
class ScriptedBusinessSet final : public game::BusinessSet {
public:
    struct Script {
        std::int64_t income = 0;
        std::int64_t owned = 0;
        std::int64_t cycle = 3600;
        // When set, update() reports this step whatever time has passed, and neither moves the
        // cycle on nor declares a payment due.
        std::optional<std::int64_t> forcedStep;
    };
    explicit ScriptedBusinessSet(Script s) : script(s) {}

    std::int64_t income() const override { return script.income; }
    std::int64_t nBusiness() const override { return script.owned; }
    // Consumes time up to the next payment and no further, so the caller must call again for the
    // rest. With a cycle of 3600 and 3000 already passed, an elapsed 1000 gives a step of 600 with
    // the payment due; the remaining 400 belong to the next call.
    game::BusinessUpdate update(std::int64_t elapsed) override {
        ++calls;
        if (script.forcedStep) return {*script.forcedStep, false, false};
        const std::int64_t step = std::min(elapsed, script.cycle - sincePayment);
        sincePayment += step;
        const bool due = sincePayment >= script.cycle;
        // The payment starts a new cycle. Left at 3600, the next step would be 0 and due once
        // more.
        if (due) sincePayment = 0;
        return {step, false, due};
    }
    double GetTimeToGetPaid() const override { return static_cast<double>(script.cycle - sincePayment); }
    void SetMultiplier(double m) override { multiplier = m; }
    // The id must be in infos, else at() throws. Dropping next at the last step marks the business
    // as sold out: with max 1, the first purchase already does so.
    void AddBusiness(const std::string& id) override {
        auto& info = infos.at(id);
        if (++info.own >= info.max) info.next.reset();
        ++script.owned;
    }
    // The second argument plays no part here; the answer is a copy of the scripted info, or
    // nothing for an unknown id.
    std::optional<game::BusinessInfo> GetBusinessInfo(const std::string& id, std::int64_t) const override {
        return GetPurchasableBusinessItem(id);
    }
    std::optional<game::BusinessInfo> GetPurchasableBusinessItem(const std::string& id) const override {
        auto it = infos.find(id);
        if (it == infos.end()) return std::nullopt;
        return it->second;
    }
    // Pays kickBonus once per loss of efficiency: a business at 80 pays and goes to 100, and a
    // second kick then gives 0. An unknown id throws.
    std::int64_t KickEfficiency(const std::string& id) override {
        auto& info = infos.at(id);
        const std::int64_t bonus = info.efficiency < 100 ? kickBonus : 0;
        info.efficiency = 100;
        return bonus;
    }
    bool IsLosingEfficiency() const override { return false; }
    void save() override { ++saves; }
    void load() override { ++loads; }
    nlohmann::json toJson() const override {
        ++jsonCopies;
        return {{"owned", script.owned}};
    }

    Script script;
    std::map<std::string, game::BusinessInfo> infos;
    std::int64_t kickBonus = 0;
    double multiplier = 1;
    // Mutable because toJson() is const yet counts its calls.
    mutable int jsonCopies = 0;
    std::int64_t sincePayment = 0;
    int calls = 0;
    int saves = 0;
    int loads = 0;
};

// Apprentices whose sums a test sets: nobody lends skills or costs upkeep until it does. The list keeps
// every uid once, without strength rules, up to the limit.
class ScriptedApprentices final : public game::Apprentices {
public:
    // Empty until LoadFromHDD() has run, so a player that asks too early gets no sums instead of
    // zeros. A test can also clear totals to keep it empty after loading.
    std::optional<game::StatValues> _GetFightingSkills() const override {
        return loaded ? totals : std::nullopt;
    }
    std::int64_t GetNumApprentices() const override { return count; }
    std::int64_t GetNumActiveApprentices() const override { return active; }
    std::int64_t GetUpkeep() const override { return upkeep; }
    std::int64_t GetCurrentUpkeep() const override { return currentUpkeep; }
    void UpdateBudget(std::int64_t value) override { budget = value; }
    void LoadFromHDD() override {
        loaded = true;
        ++loads;
    }
    void LockSavingToHDD(int value) override { lock = value; }
    // Leaves loaded, budget, lock and loads as they are; totals become zeros, not an empty
    // optional.
    void _Debug_Reset() override {
        totals = game::StatValues{};
        count = active = upkeep = currentUpkeep = 0;
        list.clear();
    }
    const std::vector<game::ApprenticeRecord>& _GetList() const override { return list; }
    std::string isNewApprentice(const game::ApprenticeRecord& rec) const override {
        return find(rec.uid) == list.end() ? "new" : "downgrade";
    }
    // Goes by count, which a test sets by hand, while AddApprentice() goes by the length of the
    // list. Adding a record does not raise count, so a test that needs both to agree must set them
    // both.
    bool isSpaceToAddApprentice(const game::ApprenticeRecord&, std::int64_t max) const override {
        return count < max;
    }
    bool isWorthToAddApprentice(const game::ApprenticeRecord&, std::int64_t max) const override {
        return count < max;
    }
    int RemoveApprentice(const game::ApprenticeRecord& rec, bool) override {
        const auto it = find(rec.uid);
        if (it == list.end()) return 0;
        list.erase(it);
        return 1;
    }
    // Answers 0 when added, and -1 for a uid already in the list or a full one. The cast keeps the
    // comparison signed: a negative max would otherwise turn into a huge limit.
    int AddApprentice(const game::ApprenticeRecord& rec, std::int64_t max) override {
        if (find(rec.uid) != list.end() || static_cast<std::int64_t>(list.size()) >= max) return -1;
        list.push_back(rec);
        return 0;
    }
    // The uid arrives as JSON and is turned into text first, since the list stores it as a string.
    bool isApprentice(const nlohmann::json& uid) const override {
        return find(game::jsonfields::idText(uid)) != list.end();
    }
    bool isApprenticeActive(const nlohmann::json& uid) const override { return isApprentice(uid); }
    game::ApprenticeList TestApprentice(const game::ApprenticeRecord&, std::int64_t) const override {
        return trial;
    }

    bool loaded = false;
    std::optional<game::StatValues> totals = game::StatValues{};
    std::int64_t count = 0;
    std::int64_t active = 0;
    std::int64_t upkeep = 0;
    std::int64_t currentUpkeep = 0;
    std::optional<std::int64_t> budget;
    int lock = 1;
    int loads = 0;
    std::vector<game::ApprenticeRecord> list;
    game::ApprenticeList trial;

private:
    std::vector<game::ApprenticeRecord>::const_iterator find(const std::string& uid) const {
        return std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.uid == uid; });
    }
};

// The accessory database without slots: an item replaces only the worn ones of its id, no defaults, every
// item on sale.
class AccessoryDatabaseStandIn final : public game::AccessoryDatabase {
public:
    // The new item comes first, followed by the worn ones with another id, none of them with a
    // price. Wearing a and b and putting on a new b gives the new b, then a.
    std::vector<nlohmann::json> EquipAccessory(const nlohmann::json& characterId,
                                               const std::vector<nlohmann::json>& worn,
                                               const nlohmann::json& item) const override {
        std::vector<nlohmann::json> out{withoutPrice(item)};
        for (const auto& w : RemoveAccessory(characterId, worn, item))
            out.push_back(withoutPrice(w));
        return out;
    }
    std::vector<nlohmann::json> RemoveAccessory(const nlohmann::json&,
                                                const std::vector<nlohmann::json>& worn,
                                                const nlohmann::json& item) const override {
        std::vector<nlohmann::json> out;
        for (const auto& w : worn)
            if (idOf(w) != idOf(item)) out.push_back(w);
        return out;
    }
    std::vector<nlohmann::json> GetDefaultAccessories(const nlohmann::json&) const override { return {}; }
    nlohmann::json IsSelectable(const game::AccessoryBuyer&, const nlohmann::json&) const override {
        return {{"selectable", true}};
    }

private:
    // A value that is no object, or has no id, yields null, so two such items count as the same
    // one and replace each other.
    static nlohmann::json idOf(const nlohmann::json& item) {
        return item.is_object() ? item.value("id", nlohmann::json()) : nlohmann::json();
    }
    // Takes a copy, so the item in the caller's hands keeps its price.
    static nlohmann::json withoutPrice(nlohmann::json item) {
        if (item.is_object()) item.erase("price");
        return item;
    }
};

// Quest data with the areas a test scripts.
// The gold ledger in memory: the history of this run, with no file and no server.
class GoldLedgerInMemory final : public game::GoldLedger {
public:
    // Keeps a reference to the clock, which must outlive the ledger.
    explicit GoldLedgerInMemory(const game::ServerClock& clock) : clock_(clock) {}
    void Report(const std::string& reason, std::int64_t freeDelta, std::int64_t realDelta) override {
        nlohmann::json entry = {{"time", clock_.GetCurrentTime()},
                                {"name", reason},
                                {"amount_free", freeDelta},
                                {"amount_real", realDelta}};
        // Newest first: index 0 of GetHistories() is the latest change.
        histories_.insert(histories_.begin(), std::move(entry));
    }
    nlohmann::json GetHistories() const override { return histories_; }

private:
    const game::ServerClock& clock_;
    // Starts as an empty array and not as null, because inserting into a null value throws.
    nlohmann::json histories_ = nlohmann::json::array();
};

class QuestDataStandIn final : public game::QuestData {
public:
    // Hands out a reference to areas, so what a test changes there shows at the next read.
    const nlohmann::json& GetAreaList() const override { return areas; }
    nlohmann::json areas = nlohmann::json::array();
};

// A player code on an in-memory model with the shipped growth, rank and training tables and the stand-ins
// of its neighbours.
struct PlayerFixture : ModelFixture {
    // Subscribes before a player exists, so events raised while it loads are recorded too; tests
    // that count events need a baseline after started(). The handlers capture this, so the fixture
    // must stay where it was built.
    PlayerFixture() {
        gameValues = dataTable("gamevalues");
        for (const char* name : {"playerUpdated", "MoneyFlowChanged"})
            subscriptions.push_back(events.subscribe(
                name, [this, name](const nlohmann::json& p) { raised.emplace_back(name, p); }));
        clock.now = 1'700'000'000;
    }

    // On another model environment when given (the signed files, the game server).
    game::Player& make(const game::ModelEnv* on = nullptr) {
        // Replaces the previous player, so references returned by an earlier make() or started()
        // must not be used after this.
        player = std::make_unique<game::Player>(on ? *on : env, tables, neighbours(), 159627);
        return *player;
    }
    // The player after the start-up has loaded its files and let it save.
    game::Player& started(const game::ModelEnv* on = nullptr) {
        make(on);
        // Loading comes first, so that nothing is written over a seeded file before it has been
        // read.
        player->LoadPlayerFromHDD();
        player->LockSavingToHDD(0);
        return *player;
    }
    game::PlayerNeighbours neighbours() {
        return {apprentices,
                friends,
                opponents,
                fbFriend,
                requests ? *requests : fakeRequests,
                [this] {
                    // Each call builds a new set from copies of the script and the infos. Later
                    // changes to the fixture's own members do not reach it; use business() for
                    // those.
                    auto set = std::make_unique<ScriptedBusinessSet>(businessScript);
                    set->infos = businessInfos;
                    return set;
                },
                {},
                accessories,
                quests,
                championship,
                goldLedger};
    }
    // Needs a player already made. The cast throws if its business set is not the scripted one.
    ScriptedBusinessSet& business() { return dynamic_cast<ScriptedBusinessSet&>(*player->record().business); }
    std::string file(const std::string& prefix) const { return prefix + *services.uid + ".json"; }
    // Creates the entry when there is none, so it serves for seeding before started().
    nlohmann::json& sessionFile() { return storage.files[file("savedsession_")]; }
    int sessionWrites() const { return storage.writesOf(file("savedsession_")); }

    game::PlayerGrowth growth{dataTable("playergrowth")};
    game::RankTitle rankTitle{dataTable("ranking/ranktitleServer")};
    nlohmann::json rankItems = dataTable("rankitem/rankitemServer");
    game::TrainingItems catalogue{dataTable("training/trainingServer")};
    // Built from the four members above, which must therefore stay declared before it.
    game::PlayerTables tables{growth, rankTitle, rankItems, catalogue};
    ScriptedApprentices apprentices;
    FriendsStandIn friends;
    OpponentsStandIn opponents;
    FBFriendStandIn fbFriend;
    AccessoryDatabaseStandIn accessories;
    QuestDataStandIn quests;
    ChampionshipClientStandIn championship;
    GoldLedgerInMemory goldLedger{clock};
    FakeRequests fakeRequests;
    game::PlayerRequests* requests = nullptr; // the fake when none
    ScriptedBusinessSet::Script businessScript;
    std::map<std::string, game::BusinessInfo> businessInfos;
    std::unique_ptr<game::Player> player;
};

} // namespace gametest
