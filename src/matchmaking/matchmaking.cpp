#include "matchmaking/matchmaking.h"

#include "game/jsonfields.h"

namespace matchmaking {

using nlohmann::json;
namespace jf = game::jsonfields;

namespace {
const json& uidOf(const json& fighter) {
    return jf::member(fighter, "uid");
}
} // namespace

ButtonInfo StandInButtonFactories::notBuiltYet(const char* name, bool closes) {
    return {.name = name, .callback = [this, name, closes](CardButton&) {
                gg_.console.print(std::string(name) + ": the battle modes are not built yet");
                return closes;
            }};
}

std::optional<ButtonInfo> StandInButtonFactories::newFightButtonInfo(const json& fighter,
                                                                     const std::string& type) {
    const json& uid = uidOf(fighter);
    if (type != "LG" && (game_.Player_isApprentice(uid) || game_.Player_GetBeatCount(uid) >= 4))
        return std::nullopt;
    auto info = notBuiltYet("Fight_Button", true);
    info.graphicParams.cost = lib::CostList{
        {"data/ui/battlepoint.png", static_cast<double>(game_.getCostForBattle(type, fighter).battlePoint)}};
    return info;
}

std::optional<ButtonInfo> StandInButtonFactories::newSparringButtonInfo(const json& fighter) {
    auto info = notBuiltYet("Sparring", true);
    const json uid = uidOf(fighter);
    info.disabled = [this, uid] { return !game_.Player_IsAbleToSparToThisPlayer(uid); };
    info.graphicParams.cost = lib::CostList{
        {gg_.UiInfo.icon("Sparring").value_or(""), jf::numberOr(gg_.gameValues, "BaseSparringCost", 0)}};
    return info;
}

std::optional<ButtonInfo> StandInButtonFactories::newRecruitOpponentButtonInfo(const json&) {
    auto info = notBuiltYet("Convince", false);
    info.disabled = [this] { return gg_.Tutorial && gg_.Tutorial->isPositive("1stRecruitChance"); };
    return info;
}

std::optional<ButtonInfo> StandInButtonFactories::newBribeOponentButtonInfo(const json& fighter) {
    auto info = notBuiltYet("Bribe _Button", false);
    info.graphicParams.cost =
        lib::CostList{{"data/ui/gold.png", static_cast<double>(game_.getCostForBribe(fighter))}};
    return info;
}

std::optional<ButtonInfo> StandInButtonFactories::newRivalButtonInfo(const json& fighter) {
    const json uid = uidOf(fighter);
    const bool rival = game_.Player_GetRivalIndex(uid).has_value();
    if (!rival)
        return ButtonInfo{.name = "Rival_Button", .callback = [this, uid](CardButton& target) {
                              if (game_.Player_AddRival(uid) == 0) {
                                  gg_.engine.events().dispatch("onRivalListUpdated");
                                  target.button->disable();
                              }
                              return false;
                          }};
    if (!jf::flag(gg_.gameValues, "EnableRivalRemoveButton").value_or(false)) return std::nullopt;
    return ButtonInfo{.name = "Remove", .callback = [this, uid](CardButton& target) {
                          if (game_.Player_RemoveRival(uid) == 0) {
                              gg_.engine.events().dispatch("onRivalListUpdated");
                              target.button->disable();
                          }
                          return false;
                      }};
}

std::optional<ButtonInfo> StandInButtonFactories::newRemoveApprenticeButtonInfo(const json&) {
    return notBuiltYet("Remove", false);
}

} // namespace matchmaking
