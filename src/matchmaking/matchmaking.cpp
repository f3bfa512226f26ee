/*
 * Makes the descriptors of an opponent card's action buttons, deciding for each fighter whether a
 * button exists, what it costs and whether it starts disabled. The callbacks run later, on the
 * card's own copy of the fighter, and their return value tells the card whether to close. Fights
 * and recruiting go to the check-in, while rival and apprentice changes go to the game facade and
 * are announced as events. The callbacks capture the factory object, so it must outlive the cards
 * built from it.
 */
#include "matchmaking/matchmaking.h"

#include "friend/remove.h"
#include "game/apprentice.h"
#include "game/jsonfields.h"
#include "lib/confirmationdialog.h"
#include "lib/formattext.h"
#include "lib/notificationdialog.h"
#include "lib/tutorialdialog.h"
#include "matchmaking/checkin.h"

namespace matchmaking {

using nlohmann::json;
namespace jf = game::jsonfields;

namespace {

// Gives a reference, so callers that need the uid after their own return copy it.
const json& uidOf(const json& fighter) {
    return jf::member(fighter, "uid");
}

std::string named(lib::GameGlobal& gg, const char* key, const json& fighter) {
    return lib::format(gg.Localizer.localize(key), {jf::text(fighter, "name").value_or("")});
}

void tell(lib::GameGlobal& gg, const std::string& text) {
    auto t = gg.engine.display().newText(
        nullptr, {.text = text, .width = 0.8 * 640, .fontSize = 40, .align = platform::TextAlign::Center});
    lib::notificationdialog::open(gg, t);
}

// The card stays open; its button is turned off once its list has changed.
void listChanged(lib::GameGlobal& gg, const char* event, const std::weak_ptr<lib::GameButton>& button) {
    gg.engine.events().dispatch(event);
    // The card may be gone by the time a dialog is answered; then there is no button left to
    // disable.
    if (auto b = button.lock()) b->disable();
}

} // namespace

// 0 means added and -1 already a rival; every other answer is told as a lack of room. Only the
// first uses the tutorial dialog.
int addRivalAndTell(lib::GameGlobal& gg, game::Game& game, const json& fighter) {
    const int answer = game.Player_AddRival(uidOf(fighter));
    if (answer == 0)
        lib::tutorialdialog::open(gg, named(gg, "Rival_Added", fighter));
    else
        tell(gg, named(gg, answer == -1 ? "Already_Rival" : "No_Space_For_Rival", fighter));
    return answer;
}

void BattleButtonFactories::fight(const json& fighter) {
    // A copy, so the championship id added for "LG" doesn't end up in the card's fighter.
    auto f = fighter;
    // The type is read at the press, not when the button was made, so it must be set before this
    // call; "SF" is the default.
    const auto type = gg_.matchmaking.value("type", std::string("SF"));
    if (type == "LG") f["championshipID"] = gg_.matchmaking.value("championshipID", json());
    checkIn_.RequestStartBattle(type, std::move(f), gg_.engine.scenes().currentSceneName());
}

std::optional<ButtonInfo> BattleButtonFactories::newFightButtonInfo(const json& fighter,
                                                                    const std::string& type) {
    const json& uid = uidOf(fighter);
    // Outside "LG", an apprentice of the player or a fighter with a beat count of 4 or more gets
    // no button; a count of 3 still does. "LG" skips both checks.
    if (type != "LG" && (game_.Player_isApprentice(uid) || game_.Player_GetBeatCount(uid) >= 4))
        return std::nullopt;
    ButtonInfo info{.name = "Fight_Button", .callback = [this](CardButton& target) {
                        fight(target.chrInfo);
                        return true;
                    }};
    // Priced for the type passed in, whereas the press uses the type in the context, so the two
    // have to agree.
    info.graphicParams.cost = lib::CostList{
        {"data/ui/battlepoint.png", static_cast<double>(game_.getCostForBattle(type, fighter).battlePoint)}};
    return info;
}

std::optional<ButtonInfo> BattleButtonFactories::newSparringButtonInfo(const json& fighter) {
    // Copied, because the disabled check below runs after this function has returned.
    const json uid = uidOf(fighter);
    ButtonInfo info{.name = "Sparring", .callback = [this](CardButton& target) {
                        game_.Friend_DoneSparring(uidOf(target.chrInfo));
                        // Must precede fight, which reads the type from here.
                        gg_.matchmaking["type"] = "SP";
                        fight(target.chrInfo);
                        return true;
                    }};
    info.disabled = [this, uid] { return !game_.Player_IsAbleToSparToThisPlayer(uid); };
    info.graphicParams.cost = lib::CostList{
        {gg_.UiInfo.icon("Sparring").value_or(""), jf::numberOr(gg_.gameValues, "BaseSparringCost", 0)}};
    return info;
}

std::optional<ButtonInfo> BattleButtonFactories::newRecruitOpponentButtonInfo(const json&) {
    ButtonInfo info{.name = "Convince", .callback = [this](CardButton& target) {
                        checkIn_.Convince(target.chrInfo, target.rewards);
                        // False keeps the card open, since the recruit dialogs appear over a
                        // standing offer.
                        return false;
                    }};
    // Without a tutorial the button is enabled.
    info.disabled = [this] { return gg_.Tutorial && gg_.Tutorial->isPositive("1stRecruitChance"); };
    return info;
}

std::optional<ButtonInfo> BattleButtonFactories::newBribeOponentButtonInfo(const json& fighter) {
    ButtonInfo info{.name = "Bribe _Button", .callback = [this](CardButton& target) {
                        checkIn_.Bribe(target.chrInfo, target.rewards);
                        return false;
                    }};
    info.graphicParams.cost =
        lib::CostList{{"data/ui/gold.png", static_cast<double>(game_.getCostForBribe(fighter))}};
    return info;
}

std::optional<ButtonInfo> BattleButtonFactories::newRivalButtonInfo(const json& fighter) {
    const json uid = uidOf(fighter);
    // One slot serves two buttons: a fighter who isn't a rival gets the add button, a rival gets
    // Remove in remove mode and otherwise nothing.
    if (!game_.Player_GetRivalIndex(uid).has_value())
        return ButtonInfo{.name = "Rival_Button", .callback = [this](CardButton& target) {
                              // Held weakly, and the fighter is copied below, because add may run
                              // after this callback has returned and the card has closed.
                              std::weak_ptr<lib::GameButton> button = target.button;
                              auto add = [this, fighter = target.chrInfo, button] {
                                  if (addRivalAndTell(gg_, game_, fighter) == 0)
                                      listChanged(gg_, "onRivalListUpdated", button);
                              };
                              // When the tutorial answers true it has been handed add, so add is
                              // not called here a second time.
                              if (!gg_.Tutorial || !gg_.Tutorial->is("1stRivalAdded", add)) add();
                              return false;
                          }};
    if (!checkIn_.rivalRemoveMode()) return std::nullopt;
    return ButtonInfo{.name = "Remove", .callback = [this](CardButton& target) {
                          auto text = gg_.engine.display().newText(
                              nullptr, {.text = named(gg_, "Remove_Rival", target.chrInfo),
                                        .width = 0.8 * 640,
                                        .fontSize = 40,
                                        .align = platform::TextAlign::Center});
                          std::weak_ptr<lib::GameButton> button = target.button;
                          auto ok = [this, fighter = target.chrInfo, button] {
                              // Any answer but 0 leaves the list as it was, so no event is sent
                              // and the button stays enabled.
                              if (game_.Player_RemoveRival(uidOf(fighter)) != 0)
                                  return tell(gg_, named(gg_, "Not_A_Rival", fighter));
                              listChanged(gg_, "onRivalListUpdated", button);
                          };
                          lib::confirmationdialog::open(gg_, text, {{"OK", ok}});
                          return false;
                      }};
}

std::optional<ButtonInfo> BattleButtonFactories::newRemoveApprenticeButtonInfo(const json&) {
    return ButtonInfo{.name = "Remove", .callback = [this](CardButton& target) {
                          std::weak_ptr<lib::GameButton> button = target.button;
                          // Runs only on confirmation, with its own copy of the apprentice. The
                          // event follows the removal, so listeners read the shortened list.
                          auto ok = [this, apprentice = target.chrInfo, button] {
                              // The removal goes by uid.
                              game_.Player_RemoveApprentice(game::MakeApprentice(apprentice, gg_.gameValues));
                              listChanged(gg_, "onApprenticeListUpdated", button);
                          };
                          friends::open(gg_, game_, gg_.Localizer.localize("Remove_Apprentice"),
                                        target.chrInfo, ok);
                          return false;
                      }};
}

} // namespace matchmaking
