/*
 * Builds the whole model on top of the app's services and drives it while the app runs. The
 * constructor loads the shipped tables and wires the modules together, mostly by reference to
 * shared tables and one common environment. InitCharacterData later adds what depends on
 * downloaded files, and startTimers begins the player's one-second update, while a frame handler
 * advances the modules that need work every frame. The remaining methods adapt model state for
 * other users: the tip rules, the local notifications and the screens.
 */
#include "game/model.h"

#include "game/apprentice.h"
#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/util.h"

namespace game {

namespace {

// A shipped table by its module name; an empty record where the table is not there.
nlohmann::json table(lib::GameGlobal& gg, const std::string& module) {
    // The fallback is an object, not null, because the result may be read with value(), as
    // npcGroups_ is, and that throws on anything but an object.
    return gg.json.loadDefault(module + ".json").value_or(nlohmann::json::object());
}

// A downloaded character data file, signed with the content salt; none when missing or damaged.
std::optional<nlohmann::json> downloaded(lib::GameGlobal& gg, const char* name) {
    return gg.json.load(name, gg.folders.cdnDataBaseLocation, gg.contentSalt);
}

// The player as the tip rules read it.
class PlayerTips final : public TipsPlayer {
public:
    // Stores references and copies nothing, so the view must not outlive its arguments;
    // getTipsAfterFight makes one for a single call.
    PlayerTips(const Player& player, const Apprentices& apprentices, const Quest& quest,
               const BusinessTable& businesses)
        : player_(player), r_(player.record()), apprentices_(apprentices), quest_(quest),
          businesses_(businesses) {}

    std::int64_t level() const override { return r_._level; }
    std::int64_t bonusPoints() const override { return r_.bonusPoints; }
    StatRecord physical(std::string_view name) const override {
        const StatRecord* stat = r_.physicalData.data().find(name);
        return stat ? *stat : StatRecord{};
    }
    std::int64_t nApprentices() const override { return apprentices_.GetNumApprentices(); }
    std::int64_t nMaxApprentices() const override { return r_._nMaxApprentices; }
    // Gives one entry per row of the business table, in its order. A business the player has no
    // info for counts as 100.
    std::vector<double> businessEfficiencies() const override {
        std::vector<double> out;
        for (const auto& [id, row] : businesses_.rows()) {
            const auto info = player_.GetBusinessInfo(id);
            out.push_back(info ? info->efficiency : 100.0);
        }
        return out;
    }
    const std::vector<nlohmann::json>& inventory() const override { return r_.accessories.GetInventory(); }
    bool isEquipped(const nlohmann::json& accessory) const override {
        // Only the first team member is looked at, and an empty team has nothing equipped.
        return !r_.team.empty() && r_.team.front().isAccessoryEquipped(accessory);
    }
    const TrophySet& achievements() const override { return r_.achievements; }
    std::int64_t limitBreaksBought(std::string_view name) const override {
        return jsonfields::integerOr(r_.limitbreak, name, 0);
    }
    // A round above 1 answers true without looking at areas. Otherwise the first area's id is the
    // key of its progress in the quest record: 0.8 is unfinished, 1 is finished. No areas, no id
    // or no progress answers false.
    bool firstQuestAreaFinished() const override {
        if (jsonfields::integerOr(r_.quests, "round", 1) > 1) return true;
        const nlohmann::json& areas = quest_.GetAreaList();
        const auto first = areas.empty() ? std::nullopt : jsonfields::text(areas.front(), "id");
        const nlohmann::json* progress = first ? jsonfields::find(r_.quests, *first) : nullptr;
        return progress && jsonfields::numberOr(*progress, "areaProgress", 0) >= 1;
    }

private:
    const Player& player_;
    const PlayerRecord& r_;
    const Apprentices& apprentices_;
    const Quest& quest_;
    const BusinessTable& businesses_;
};

} // namespace

nlohmann::json GameGlobalServices::systemInfoForLogging() const {
    return lib::_GetSystemInfoForLogging(gg_.engine.device(), gg_.Localizer);
}

// Members are built in the order model.h declares them, whatever the order here, and later ones
// take references to earlier ones: env_ needs storage_, clock_ and services_, and player_ needs
// nearly everything before it. Moving a declaration can hand out a reference to something not yet
// built. The rank callback given to opponents_ names player_, which comes later, so it must not
// run during construction.
Model::Model(lib::GameGlobal& gg, std::int64_t buildNumber)
    : gg_(gg), storage_(gg.json), clock_(gg.gtimer),
      services_(gg), env_{gg.gameValues, storage_, clock_, gg.engine.events(), gg.engine.timers(), services_},
      growth_(table(gg, "data/playergrowth")), rankTitle_(table(gg, "data/ranking/ranktitleServer")),
      rankItems_(table(gg, "data/rankitem/rankitemServer")),
      trainingCatalogue_(table(gg, "data/training/trainingServer")),
      tables_{growth_,
              rankTitle_,
              rankItems_,
              trainingCatalogue_,
              table(gg, "data/achievements/trophyServer"),
              table(gg, "data/achievements/achievementServer"),
              table(gg, "data/achievements/moveServer"),
              table(gg, "data/achievements/modeServer"),
              table(gg, "data/achievements/reviewServer"),
              table(gg, "data/business/businessServer"),
              table(gg, "data/touch"),
              LimitBreak(table(gg, "data/training/limitbreakServer")),
              GymTables(table(gg, "data/gym/gymServer"), table(gg, "data/gym/gymClient"))},
      businessTable_(tables_.businessServer),
      nationalities_(gg.json.loadDefault("data/nationalities.json").value_or(nlohmann::json::array())),
      npcGroups_(table(gg, "data/npc/charactersServer")),
      displayTables_({{"trophyClient", table(gg, "data/achievements/trophyClient")},
                      {"moveClient", table(gg, "data/achievements/moveClient")},
                      {"modeClient", table(gg, "data/achievements/modeClient")},
                      {"tipsClient", table(gg, "data/tips/tipsClient")},
                      {"presethead", table(gg, "data/presethead")},
                      {"ranktitleClient", table(gg, "data/ranking/ranktitleClient")},
                      {"rankitemClient", table(gg, "data/rankitem/rankitemClient")},
                      {"businessClient", table(gg, "data/business/businessClient")},
                      {"gymClient", table(gg, "data/gym/gymClient")},
                      {"trainingClient", table(gg, "data/training/trainingClient")}}),
      botNames_(table(gg, "data/test_randomnames")),
      accessories_({gg.random, gg.engine.device(), gg.engine.clock(), clock_, &services_},
                   table(gg, "data/rareitem/rareitem")),
      characterSources_{accessories_, tables_.touch, nationalities_, gg.random},
      baseCharacters_([&gg] { return downloaded(gg, kBaseCharactersServerFile); }, characterSources_),
      quest_(table(gg, "data/tournament"), gg.gameValues, &services_),
      // The social network is always there in this build.
      tips_(gg.json.loadDefault("data/tips/tipsServer.json").value_or(nlohmann::json::array()),
            tables_.limitBreak, true, gg.random),
      botGenerator_(
          {accessories_, baseCharacters_, rankTitle_, tables_.limitBreak, nationalities_, botNames_,
           gg.gameValues, gg.random,
           [&gg](const nlohmann::json& fighter) {
               return GetFPI(MakeApprentice(fighter, gg.gameValues), gg.gameValues);
           }},
          gg.engine.device(), gg.json.loadDefault("data/botrule.json").value_or(nlohmann::json::array()),
          [this] { return InitCharacters(npcGroups_.value("prize", nlohmann::json()), characterSources_); },
          [&gg](const nlohmann::json& data, auto done) {
              gg.GameServer.send(
                  "_debug_updatePlayerInfos", data,
                  [done](const lib::GameServer::Result& result, const platform::HttpResponse& reply) {
                      // A reply without a result is passed on as JSON null, beside the reply's own
                      // error flag.
                      done(reply.isError, result.value_or(nlohmann::json()));
                  });
          },
          &services_),
      apprentices_(env_),
      opponents_({env_, gg.GameServer, rankTitle_, tables_.touch,
                  [&gg] {
                      // Looked up at each call, so a change in the matchmaking data is seen; null
                      // when it has no championshipInfo.
                      const auto* open = jsonfields::find(gg.matchmaking, "championshipInfo");
                      return open ? *open : nlohmann::json();
                  },
                  [this](std::int64_t id, std::int64_t rank) { player_.SetChampionshipRank(id, rank); }}),
      championship_({env_, gg.GameServer}), friends_(env_, opponents_), fbFriend_(env_, gg.postOffice),
      goldLedger_({env_, gg.engine.files(), gg.GameServer}), requests_(gg.postOffice, gg.GameServer),
      player_(env_, tables_,
              {apprentices_,
               friends_,
               opponents_,
               fbFriend_,
               requests_,
               [this] { return std::make_unique<Businesses>(env_, businessTable_); },
               {},
               accessories_,
               quest_,
               championship_,
               goldLedger_},
              buildNumber),
      messages_(env_) {
    questMessages_ = gg.GameServer.addHandlers(quest_.serverMessages());
    // Registered in the constructor body, when every module the handler calls exists. frames_ is
    // declared after those modules, so on destruction the handle goes before they do.
    frames_ = gg.engine.onEnterFrame([this](double) {
        player_.onFrame();
        apprentices_.onFrame();
        friends_.onFrame();
        botGenerator_.onFrame();
    });
}

void Model::startTimers() {
    auto tick = [this] {
        if (playerTickWaiting_) return;
        // Set before the time is asked for, because an answer given at once clears it again. Set
        // afterwards, it would stay on and every later tick would return early.
        playerTickWaiting_ = true;
        gg_.gtimer.GetCurrentTime_Safe(lifetime_.guard([this](std::int64_t now) {
            player_.UpdatePlayerEverySec(now);
            playerTickWaiting_ = false;
        }));
    };
    // The timer first fires after a full second, so the first update is started by hand.
    tick();
    playerTick_ = gg_.engine.timers().performWithDelay(1000, tick, 0);
}

nlohmann::json ModelNotifications::Player_startLosingTrainingParametersIn() {
    const auto losing = player_.startLosingTrainingParametersIn();
    return {{"lose", losing.lose}, {"startLosingIn", losing.startLosingIn}};
}

std::optional<std::string> ModelNotifications::Player_GetChampionshipStats(const nlohmann::json& id) {
    // An id held as text, such as "12", or as a floating-point number answers none, as does a
    // player without stats for that id.
    if (!id.is_number_integer()) return std::nullopt;
    const std::string stats = player_.GetChampionshipStats(id.get<std::int64_t>());
    if (stats.empty()) return std::nullopt;
    return stats;
}

void Model::InitCharacterData() {
    // The accessories come first because characterSources_, which the quest fighters are made
    // from, is built on them. Either download may be none and is handed on as such.
    accessories_.InitAccessoryDatabse(downloaded(gg_, kServerAccessoriesFile),
                                      downloaded(gg_, kBaseCharactersServerFile));
    quest_.InitCharacterData(npcGroups_, characterSources_);
}

std::optional<std::string> Model::getTipsAfterFight(std::string_view battleType,
                                                    const nlohmann::json& battleResult) {
    const PlayerTips view(player_, apprentices_, quest_, businessTable_);
    // The chance of a tip depends on the battle type and the match number, which counts as 1 when
    // the result has none.
    return tips_.afterFight(
        view, battleResult,
        Tips::chanceFor(gg_.gameValues, battleType, jsonfields::integerOr(battleResult, "match", 1)));
}

nlohmann::json Model::Debug_GetDemoNpcList() {
    return InitCharacters(npcGroups_.value("demo", nlohmann::json()), characterSources_);
}

const nlohmann::json& Model::displayTable(const std::string& name) const {
    // The method answers a reference, so the empty table for an unknown name has to outlive the
    // call.
    static const nlohmann::json kNone = nlohmann::json::object();
    const nlohmann::json* table = jsonfields::find(displayTables_, name);
    return table ? *table : kNone;
}

} // namespace game
