// The facade's own state and the reward applier through which every reward of the game is booked.

#include "game/game.h"

#include "game/apprentice.h"
#include "game/jsonfields.h"

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// What a step books with.
struct RewardContext {
    Player& player;
    const json& gameValues;
    const std::string& tag;
};

// A step books when its amount is a whole number above 0, or, for records, whenever the key is there.
enum class When { Positive, Present, Experience };

struct RewardStep {
    const char* key;
    When when;
    void (*book)(const RewardContext& c, const json& value, std::int64_t amount);
    bool counts = true; // whether booking it makes the answer true
};

// Dollars and drinks go without a reason word; gold says where it came from.
constexpr RewardStep kRewardOrder[] = {
    {"dollar", When::Positive,
     [](const RewardContext& c, const json&, std::int64_t n) { c.player.UpdateDollar(n, 0); }},
    {"fightMoney", When::Positive,
     [](const RewardContext& c, const json&, std::int64_t n) { c.player.UpdateDollar(n, 0); }},
    {"gold", When::Positive,
     [](const RewardContext& c, const json&, std::int64_t n) { c.player.UpdateGold(n, "reward_" + c.tag); }},
    {"energyDrink", When::Positive,
     [](const RewardContext& c, const json&, std::int64_t n) { c.player.UpdateStaminaDrink(n); }},
    {"spiritDrink", When::Positive,
     [](const RewardContext& c, const json&, std::int64_t n) { c.player.UpdateSpiritDrink(n); }},
    {"halfSpiritDrink", When::Positive,
     [](const RewardContext& c, const json&, std::int64_t n) { c.player.UpdateHalfSpiritDrink(n); }},
    {"staminaDrink", When::Positive,
     [](const RewardContext& c, const json&, std::int64_t n) { c.player.UpdateHPDrink(n); }},
    {"rageDrink", When::Positive,
     [](const RewardContext& c, const json&, std::int64_t n) { c.player.UpdateRageDrink(n); }},
    {"expForPlayer", When::Experience,
     [](const RewardContext& c, const json&, std::int64_t n) { c.player.UpdateExp(n); }},
    {"battlePoint", When::Positive,
     [](const RewardContext& c, const json&, std::int64_t n) { c.player.UpdateBattlePoint(n); }},
    {"battleTicket", When::Positive,
     [](const RewardContext& c, const json&, std::int64_t n) { c.player.UpdateBattleTicket(n); }},
    {"apprentice", When::Present,
     [](const RewardContext& c, const json& v, std::int64_t) {
         ApprenticeRecord a = MakeApprentice(v, c.gameValues, true);
         a.battleType = jf::text(v, "battleType");
         c.player.AddApprentice(a);
     }},
    {"audience", When::Present,
     [](const RewardContext& c, const json& v, std::int64_t) {
         if (auto n = jf::wholeNumber(v)) c.player.UpdateAudience(*n);
     }},
    {"accessory", When::Present,
     [](const RewardContext& c, const json& v, std::int64_t) { c.player.AddAccessory(v, false); }},
    {"rankItem", When::Present,
     [](const RewardContext& c, const json& v, std::int64_t) { c.player.AddRankItem(jf::idText(v), 1); }},
    {"boost", When::Present,
     [](const RewardContext& c, const json& v, std::int64_t) {
         if (!v.is_object()) return;
         for (const auto& [value, points] : v.items())
             if (auto n = jf::wholeNumber(points)) c.player.giveTrainingBonus(value, *n);
     },
     false},
    {"win", When::Present,
     [](const RewardContext& c, const json& v, std::int64_t) { c.player.UpdateWins(v); }},
    {"lose", When::Present,
     [](const RewardContext& c, const json& v, std::int64_t) { c.player.UpdateLoses(v); }},
};

// A whole number of the bundle; 0 for anything else, so that a fractional amount books nothing.
std::int64_t wholeOrZero(const json& bundle, const char* key) {
    const json* v = jf::find(bundle, key);
    return v ? jf::wholeNumber(*v).value_or(0) : 0;
}

} // namespace

json BattleCost::toJson() const {
    json j = {{"battlePoint", battlePoint}};
    if (sparringPoint) j["sparringPoint"] = *sparringPoint;
    return j;
}

Game::Game(Model& model, lib::GameGlobal& gg) : model_(model), gg_(gg) {
    startTimers();
}

bool Game::ApplyReward(const json& bundle, const std::string& sourceTag) {
    if (!bundle.is_object()) return false;
    const RewardContext context{player(), values(), sourceTag};
    bool booked = false;
    for (const RewardStep& step : kRewardOrder) {
        std::int64_t amount = 0;
        const json* value = jf::find(bundle, step.key);
        switch (step.when) {
        case When::Positive: amount = wholeOrZero(bundle, step.key); break;
        case When::Experience:
            amount = wholeOrZero(bundle, "expForPlayer") + wholeOrZero(bundle, "rageFinishBonus");
            break;
        case When::Present:
            if (!value || value->is_null()) continue;
            break;
        }
        if (step.when != When::Present && amount <= 0) continue;
        step.book(context, value ? *value : json(), amount);
        booked = booked || step.counts;
    }
    return booked;
}

void Game::setProbe(std::function<void(std::string_view point)> probe) {
    probe_ = probe;
    player().setProbe(probe);
    gg_.postOffice.setProbe(std::move(probe));
}

double Game::randomFraction() {
    return std::uniform_real_distribution<double>(0, 1)(gg_.random);
}

// A new ticket never takes the id of the one it replaces, so that a stale id cannot match it.
std::int64_t Game::drawTicketId(const json& previous) {
    const auto old = jf::integer(previous, "ticket_id");
    std::int64_t id = 0;
    do
        id = lib::RandInt(gg_.random, 1, 65536);
    while (old && *old == id);
    return id;
}

} // namespace game
