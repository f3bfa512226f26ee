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
    void PostCurrentStats(const nlohmann::json& info, std::function<void(bool)> callback) override {
        posts.push_back(info);
        if (callback) callback(accept);
    }
    void GetFrinedCode(std::function<void(const std::optional<std::string>&)> callback) override {
        if (callback) callback(friendCode);
    }
    void UpdateFBConnectInfo(const std::optional<std::string>&,
                             std::function<void(FbLink)> callback) override {
        ++fbAsks;
        if (callback) callback(fbAnswer);
    }
    void GetMeInFB(std::function<void(const std::optional<nlohmann::json>&)> callback) override {
        if (callback) callback(me);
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
    std::string userId = "tst_device";
};

// Businesses on one payment cycle: a step runs to the next payment. A forced step size stands in for a set
// whose clock is broken.
class ScriptedBusinessSet final : public game::BusinessSet {
public:
    struct Script {
        std::int64_t income = 0;
        std::int64_t owned = 0;
        std::int64_t cycle = 3600;
        std::optional<std::int64_t> forcedStep;
    };
    explicit ScriptedBusinessSet(Script s) : script(s) {}

    std::int64_t income() const override { return script.income; }
    std::int64_t nBusiness() const override { return script.owned; }
    game::BusinessUpdate update(std::int64_t elapsed) override {
        ++calls;
        if (script.forcedStep) return {*script.forcedStep, false, false};
        const std::int64_t step = std::min(elapsed, script.cycle - sincePayment);
        sincePayment += step;
        const bool due = sincePayment >= script.cycle;
        if (due) sincePayment = 0;
        return {step, false, due};
    }
    double GetTimeToGetPaid() const override { return static_cast<double>(script.cycle - sincePayment); }
    void SetMultiplier(double) override {}
    void save() override { ++saves; }
    void load() override { ++loads; }
    nlohmann::json toJson() const override { return {{"owned", script.owned}}; }
    bool IsLosingEfficiency() const override { return false; }
    void AddBusiness(const std::string&) override {}
    std::optional<game::BusinessInfo> GetBusinessInfo(const std::string&, std::int64_t) const override {
        return std::nullopt;
    }
    std::optional<game::BusinessInfo> GetPurchasableBusinessItem(const std::string&) const override {
        return std::nullopt;
    }
    std::int64_t KickEfficiency(const std::string&) override { return 0; }

    Script script;
    std::int64_t sincePayment = 0;
    int calls = 0;
    int saves = 0;
    int loads = 0;
};

// Apprentices whose sums a test sets: nobody lends skills or costs upkeep until it does.
class ScriptedApprentices final : public game::Apprentices {
public:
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
    void _Debug_Reset() override {
        totals = game::StatValues{};
        count = active = upkeep = currentUpkeep = 0;
    }
    const std::vector<game::ApprenticeRecord>& _GetList() const override { return list; }
    std::string isNewApprentice(const game::ApprenticeRecord&) const override { return "new"; }
    bool isSpaceToAddApprentice(const game::ApprenticeRecord&, std::int64_t max) const override {
        return count < max;
    }
    bool isWorthToAddApprentice(const game::ApprenticeRecord&, std::int64_t max) const override {
        return count < max;
    }
    int RemoveApprentice(const game::ApprenticeRecord&, bool) override { return 0; }
    int AddApprentice(const game::ApprenticeRecord&, std::int64_t) override { return -1; }
    bool isApprentice(const nlohmann::json&) const override { return false; }
    bool isApprenticeActive(const nlohmann::json&) const override { return false; }
    game::ApprenticeList TestApprentice(const game::ApprenticeRecord&, std::int64_t) const override {
        return {};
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
};

// A player code on an in-memory model with the shipped growth, rank and training tables and the stand-ins
// of its neighbours.
struct PlayerFixture : ModelFixture {
    PlayerFixture() {
        gameValues = dataTable("gamevalues");
        for (const char* name : {"playerUpdated", "MoneyFlowChanged"})
            subscriptions.push_back(events.subscribe(
                name, [this, name](const nlohmann::json& p) { raised.emplace_back(name, p); }));
        clock.now = 1'700'000'000;
    }

    // On another model environment when given (the signed files, the game server).
    game::Player& make(const game::ModelEnv* on = nullptr) {
        player = std::make_unique<game::Player>(on ? *on : env, tables, neighbours(), 159627);
        return *player;
    }
    // The player after the start-up has loaded its files and let it save.
    game::Player& started(const game::ModelEnv* on = nullptr) {
        make(on);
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
                [this] { return std::make_unique<ScriptedBusinessSet>(businessScript); },
                {}};
    }
    ScriptedBusinessSet& business() { return dynamic_cast<ScriptedBusinessSet&>(*player->record().business); }
    std::string file(const std::string& prefix) const { return prefix + *services.uid + ".json"; }
    nlohmann::json& sessionFile() { return storage.files[file("savedsession_")]; }
    int sessionWrites() const { return storage.writesOf(file("savedsession_")); }

    game::PlayerGrowth growth{dataTable("playergrowth")};
    game::RankTitle rankTitle{dataTable("ranking/ranktitleServer")};
    nlohmann::json rankItems = dataTable("rankitem/rankitemServer");
    game::TrainingItems catalogue{dataTable("training/trainingServer")};
    game::PlayerTables tables{growth, rankTitle, rankItems, catalogue};
    ScriptedApprentices apprentices;
    ScriptedFriends friends;
    ScriptedOpponents opponents;
    ScriptedFBFriend fbFriend;
    FakeRequests fakeRequests;
    game::PlayerRequests* requests = nullptr; // the fake when none
    ScriptedBusinessSet::Script businessScript;
    std::unique_ptr<game::Player> player;
};

} // namespace gametest
