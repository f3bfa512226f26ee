/*
 * Carries a fight from check-in to the battle and back to the scene it came from, and runs the
 * recruiting of an opponent. RequestStartBattle books a ticket through attempt and starts the
 * battle with handlers that share one State with this object, so a rematch changes the ticket for
 * all of them. Convince rolls first and looks for space afterwards, while Bribe looks for space
 * before it pays. Both speak to the player through RecruitDialogs, whose battle version stands at
 * the end.
 */
#include "matchmaking/checkin.h"

#include "battle/recruitfail.h"
#include "battle/recruitsuccess.h"
#include "battle/thinking.h"
#include "friend/apprenticelistview.h"
#include "friend/needspace.h"
#include "lib/composetext.h"
#include "lib/notificationdialog.h"
#include "profile/rewards.h"

#include <algorithm>
#include <cmath>

namespace matchmaking {

namespace {

using nlohmann::json;

const char* const kSkills[] = {"Boxing", "KungFu", "Wrestling", "Jujutsu", "Karate"};

json skills(bool on) {
    json s = json::object();
    for (const char* k : kSkills)
        s[k] = on;
    return s;
}

// Exact, case-sensitive match; anything but an array holds nothing, and entries that are no
// strings are passed over.
bool listHolds(const json& list, const std::string& name) {
    if (!list.is_array()) return false;
    for (const auto& v : list)
        if (v.is_string() && v.get<std::string>() == name) return true;
    return false;
}

// Only a real boolean is taken over. A number or a string under the key counts as false, as does a
// missing one.
json flag(const json& gameValues, const char* key) {
    const auto it = gameValues.find(key);
    return it != gameValues.end() && it->is_boolean() ? *it : json(false);
}

// The text is also the localization key, which is why a check-in status can be passed in as it is.
void notice(lib::GameGlobal& gg, const std::string& text, std::function<void()> onClosed = {}) {
    auto t =
        lib::ComposedText::New(gg, gg.Localizer.localize(text),
                               {.width = 400, .fontSize = 30, .anchor = platform::ReferencePoint::TopCenter});
    lib::notificationdialog::open(gg, t->group, std::move(onClosed));
}

} // namespace

json battleSettingFor(const std::string& type, const json& gameValues, const json& championship) {
    // Starts with everything allowed, and each type then narrows it. A type not named below keeps
    // these defaults and gets no allowContinue entry.
    json s = {{"allowedSkills", skills(true)}, {"allowedPositions", {{"Standing", true}, {"Ground", true}}}};
    if (type == "SF") {
        s["allowContinue"] = flag(gameValues, "allowContinueOnStreetFight");
    } else if (type == "SP") {
        s["allowedSkills"]["Dollar"] = false;
        s["allowedSkills"]["Exp"] = false;
        s["location"] = "/gym/gold_gym.jpg";
        s["allowContinue"] = flag(gameValues, "allowContinueOnSparring");
    } else if (type == "LG") {
        // Without a championship object both lists are empty, so every skill and both positions
        // end up refused. With skills ["Boxing"] and physicals ["Ground Strength"], only Boxing
        // and Ground are true.
        const json none = json::array();
        const auto& allowed = championship.is_object() ? championship.value("skills", none) : none;
        const auto& physicals = championship.is_object() ? championship.value("physicals", none) : none;
        for (const char* k : kSkills)
            s["allowedSkills"][k] = listHolds(allowed, k);
        s["allowedPositions"] = {{"Standing", listHolds(physicals, "Standing Strength")},
                                 {"Ground", listHolds(physicals, "Ground Strength")}};
        s["location"] = "/street/morvane_stage2.jpg";
        s["allowContinue"] = flag(gameValues, "allowContinueOnChampionship");
    }
    return s;
}

// Held by shared pointer so that the battle's handlers can keep it on their own. A ticket of -1
// means that no fight is booked.
struct BattleCheckIn::State {
    std::int64_t ticket = -1;
    std::string returnScene;
    bool rivalRemove = false;
};

BattleCheckIn::BattleCheckIn(lib::GameGlobal& gg, game::Game& game, std::shared_ptr<RecruitDialogs> dialogs)
    : gg_(gg), game_(game), state_(std::make_shared<State>()), dialogs_(std::move(dialogs)) {}

BattleCheckIn::~BattleCheckIn() = default;

std::int64_t BattleCheckIn::currentTicket() const {
    return state_->ticket;
}
const std::string& BattleCheckIn::returnScene() const {
    return state_->returnScene;
}
void BattleCheckIn::EnableRivalRemoveButton(bool on) {
    state_->rivalRemove = on;
}
bool BattleCheckIn::rivalRemoveMode() const {
    return state_->rivalRemove;
}

// Each handler reads the ticket when it is called, so after a rematch it books against the new one.
lib::BattleHandlers BattleCheckIn::handlersFor(const std::string& type, const json& opponent) {
    // The handlers capture the state by copy and the game by reference, but not this object. They
    // can therefore outlive the check-in, though not the game.
    lib::BattleHandlers h;
    auto& game = game_;
    auto st = state_;
    h.onCheckOutBattle = [&game, st](const json& result) {
        return game.Matchmaking_CheckOutBattle(st->ticket, result).value_or(json());
    };
    h.onBribeOpponent = [&game, st]() -> json {
        // A value is passed on as a number and no value becomes false; payBribe treats these two
        // answers differently.
        const auto missing = game.Matchmaking_BribeOpponent(st->ticket);
        return missing ? json(*missing) : json(false);
    };
    h.onGetRewards = [&game, st](const json& result) {
        return game.Matchmaking_GetRewards(st->ticket, result).value_or(json::object());
    };
    h.onGetTips = [&game, st](const json& result) {
        const auto tip = game.Matchmaking_GetTips(st->ticket, result);
        return tip ? json(*tip) : json();
    };
    h.onSendMessage = [&game, st](const json& result) {
        return json(game.Matchmaking_SendMessage(st->ticket, result).value_or(false));
    };
    h.onRematch = [&game, st, type, opponent](const json&) {
        const auto in = game.Matchmaking_CheckIntoBattle(type, opponent);
        // A refused rematch keeps the old ticket, and the caller learns the reason from the
        // status.
        if (in.ok()) st->ticket = in.ticketId;
        return json(in.status);
    };
    auto& gg = gg_;
    h.onCloseBattle = [&gg, st, type](const json& result, const std::optional<std::string>& next) {
        json params = {{"bFromBattle", true}, {"battleType", type}, {"result", result}};
        // When the battle leads on to another scene, that scene is told where to go back to;
        // otherwise the return scene itself is opened.
        if (next) params["backTo"] = st->returnScene;
        st->ticket = -1;
        gg.engine.scenes().gotoScene(
            next.value_or(st->returnScene),
            platform::SceneOptions{.effect = "fade2", .time = 200, .params = params});
    };
    return h;
}

bool BattleCheckIn::attempt(const std::string& type, const json& opponent) {
    const auto in = game_.Matchmaking_CheckIntoBattle(type, opponent);
    if (!in.ok()) {
        lastStatus_ = in.status;
        return false;
    }
    // Stored before the battle starts, because the handlers take their ticket from here.
    state_->ticket = in.ticketId;
    auto setting = std::make_shared<json>(
        battleSettingFor(type, gg_.gameValues, gg_.matchmaking.value("championshipInfo", json())));
    gg_.playBattleBGM();
    gg_.launch.startBattle(opponent, handlersFor(type, opponent), std::move(setting));
    return true;
}

void BattleCheckIn::RequestStartBattle(const std::string& type, json opponent,
                                       const std::string& returnScene) {
    // Set before the attempt, since closing the battle reads it to find the way back.
    state_->returnScene = returnScene;
    if (attempt(type, opponent)) return;
    // lastStatus_ is written only by a failed attempt, so it is current at this point.
    if (lastStatus_ == "not_enough_battlepoint") return outOfBattlePoints(type, opponent);
    notice(gg_, lastStatus_);
}

// The one-time gift of the tutorial comes before the first offer; the offer retries once after a drink.
void BattleCheckIn::outOfBattlePoints(const std::string& type, const json& opponent) {
    auto offer = [this, type, opponent] {
        if (!gg_.shop) return;
        // Retries through attempt and not RequestStartBattle, so a second failure opens neither
        // another offer nor a notice. The type and opponent are copied, because this runs after
        // the function has returned.
        gg_.shop->Open_SpiritDrinkBar([this, type, opponent] { attempt(type, opponent); });
    };
    profile::rewards::giftOnFirstShortage(gg_.gameValues, "1stOutOfSpirit", "FirstOutOfSpiritReward",
                                          profile::rewards::gameGiftWays(gg_, game_), offer);
}

bool BattleCheckIn::hasSpace() {
    const auto st = game_.Player_GetApprenticesFriendsStats();
    // Strictly less, as one more has to fit: 4 of 5 has space, 5 of 5 has not.
    return st.nApprentices < st.nMaxApprentices;
}

// Calls then at once when there is room. Otherwise the player is asked to free a place, and
// declining ends in the failure dialog.
void BattleCheckIn::withSpace(const json& fighter, std::function<void()> then) {
    if (hasSpace()) return then();
    auto& d = *dialogs_;
    d.openNeedSpace(
        [this, fighter, then] {
            dialogs_->openRemovalList(game_.Apprentice_GetFPI(fighter), [this, fighter, then] {
                // Counted again, because the list can be closed without anyone having been
                // removed.
                if (hasSpace()) return then();
                dialogs_->openRecruitFail(fighter, {});
            });
        },
        [this, fighter] { dialogs_->openRecruitFail(fighter, {}); });
}

void BattleCheckIn::thinkThen(const char* key, std::function<void()> then) {
    const double t = gg_.gameValues.value("ThinkingTime", json::object()).value(key, 0.0);
    // A setting of 1.5 waits 3000 ms. With 0 or no setting the next step runs at once, inside this
    // call.
    if (t > 0) return dialogs_->openThinking(t * 2000, std::move(then));
    then();
}

// Without a thinking time the roll still decides: the facade adds the apprentice only on a won roll.
void BattleCheckIn::Convince(const json& fighter, const json& rewards) {
    thinkThen("Convince", [this, fighter, rewards] {
        // Rolled after the wait. A lost roll ends here, before the player is asked to make room.
        if (!game_.Matchmaking_ConvinceOpponent(state_->ticket))
            return dialogs_->openRecruitFail(fighter, {});
        withSpace(fighter, [this, fighter, rewards] { dialogs_->openRecruitSuccess(fighter, rewards, {}); });
    });
}

void BattleCheckIn::Bribe(const json& fighter, const json& rewards) {
    // Space is settled before payment, so no gold is spent on a fighter who can't be taken in.
    withSpace(fighter, [this, fighter, rewards] { payBribe(fighter, rewards); });
}

// Short of gold: the gold offer, and the payment again after each purchase.
void BattleCheckIn::payBribe(const json& fighter, const json& rewards) {
    const auto answer = gg_.launch.bribeOpponent();
    // A positive number is the gold still missing. The shop gets it as the amount, and its
    // callback enters this method again until the answer is no longer positive.
    if (answer.is_number() && answer.get<std::int64_t>() > 0) {
        if (gg_.shop)
            gg_.shop->Open_GoldBarShop(answer.get<std::int64_t>(),
                                       [this, fighter, rewards] { payBribe(fighter, rewards); }, {});
        return;
    }
    // Only the number 0 goes on. In nlohmann's comparison false is not equal to 0, so a false
    // answer stops here without a dialog.
    if (answer != json(0)) return;
    // The bribe is already paid, so this wait is followed by success and no roll.
    thinkThen("Bribe", [this, fighter, rewards] { dialogs_->openRecruitSuccess(fighter, rewards, {}); });
}

namespace {

class BattleRecruitDialogs final : public RecruitDialogs {
public:
    BattleRecruitDialogs(lib::GameGlobal& gg, game::Game& game, friends::ApprenticeListView& removalList)
        : gg_(gg), game_(game), removalList_(removalList) {}
    // The fighter swings without a roll: the check-in rolls once the wait is over.
    void openThinking(double ms, Done onDone) override {
        // Turns the wait into whole swings, at least one: 2.6 swing times become 3, and 0.2
        // becomes 1.
        const int swings =
            std::max(1, static_cast<int>(std::lround(ms / battle::thinking::Thinking::kSwingMs)));
        battle::thinking::open(gg_, game_, json(), swings, std::move(onDone));
    }
    void openRecruitSuccess(const json& fighter, const json& rewards, Done onClosed) override {
        battle::recruitsuccess::open(gg_, game_, fighter, rewards, std::move(onClosed));
    }
    void openRecruitFail(const json& fighter, Done onClosed) override {
        battle::recruitfail::openRecruitFail(gg_, fighter, std::move(onClosed));
    }
    void openNeedSpace(Done onYes, Done onNo) override {
        friends::openNeedSpace(gg_, game_, std::move(onYes), std::move(onNo));
    }
    void openRemovalList(std::int64_t newcomerFPI, Done onClosed) override {
        removalList_.createApprenticeListView(newcomerFPI, std::move(onClosed));
    }

private:
    lib::GameGlobal& gg_;
    game::Game& game_;
    friends::ApprenticeListView& removalList_;
};

} // namespace

// The returned object keeps references to all three arguments, so they have to outlive it.
std::shared_ptr<RecruitDialogs> recruitDialogs(lib::GameGlobal& gg, game::Game& game,
                                               friends::ApprenticeListView& removalList) {
    return std::make_shared<BattleRecruitDialogs>(gg, game, removalList);
}

} // namespace matchmaking
