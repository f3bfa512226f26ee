#include "game/model.h"

#include "game/jsonfields.h"
#include "lib/util.h"

namespace game {

namespace {

// A shipped table by its module name; an empty record where the table is not there.
nlohmann::json table(lib::GameGlobal& gg, const std::string& module) {
    return gg.json.loadDefault(module + ".json").value_or(nlohmann::json::object());
}

} // namespace

nlohmann::json GameGlobalServices::systemInfoForLogging() const {
    return lib::_GetSystemInfoForLogging(gg_.engine.device(), gg_.Localizer);
}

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
              table(gg, "data/touch")},
      businessTable_(tables_.businessServer), apprentices_(env_),
      opponents_({env_, gg.GameServer, rankTitle_, tables_.touch,
                  [&gg] {
                      const auto* open = jsonfields::find(gg.matchmaking, "championshipInfo");
                      return open ? *open : nlohmann::json();
                  },
                  [this](std::int64_t id, std::int64_t rank) { player_.SetChampionshipRank(id, rank); }}),
      championship_({env_, gg.GameServer}), friends_(env_, opponents_), fbFriend_(env_, gg.postOffice),
      requests_(gg.postOffice, gg.GameServer),
      player_(env_, tables_,
              {apprentices_,
               friends_,
               opponents_,
               fbFriend_,
               requests_,
               [this] { return std::make_unique<Businesses>(env_, businessTable_); },
               {}},
              buildNumber) {
    frames_ = gg.engine.onEnterFrame([this](double) {
        player_.onFrame();
        apprentices_.onFrame();
        friends_.onFrame();
    });
}

} // namespace game
