#pragma once

// The check-in of the server-opponent modes (street fight, championship, news, sparring, scouting): pays
// the fight through the facade, holds the ticket the handlers book against, and starts the battle.

#include "game/game.h"
#include "lib/gameglobal.h"

namespace friends {
class ApprenticeListView;
}

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace matchmaking {

// The settings record of a fight of the type; championship is the one the player opened ("LG" only).
nlohmann::json battleSettingFor(const std::string& type, const nlohmann::json& gameValues,
                                const nlohmann::json& championship);

// The dialogs the recruit buttons lead through.
class RecruitDialogs {
public:
    using Done = std::function<void()>;
    virtual ~RecruitDialogs() = default;
    virtual void openThinking(double ms, Done onDone) = 0;
    // onClosed runs when the player has closed the dialog.
    virtual void openRecruitSuccess(const nlohmann::json& fighter, const nlohmann::json& rewards,
                                    Done onClosed) = 0;
    virtual void openRecruitFail(const nlohmann::json& fighter, Done onClosed) = 0;
    // All slots are taken: YES or NO.
    virtual void openNeedSpace(Done onYes, Done onNo) = 0;
    // The apprentice list for removal, with the newcomer's fighting power; onClosed when it is left.
    virtual void openRemovalList(std::int64_t newcomerFPI, Done onClosed) = 0;
};

// The battle's thinking, recruit-success and recruit-fail dialogs and the apprentice-slot dialogs, the
// removal list among them.
std::shared_ptr<RecruitDialogs> recruitDialogs(lib::GameGlobal& gg, game::Game& game,
                                               friends::ApprenticeListView& removalList);

class BattleCheckIn {
public:
    BattleCheckIn(lib::GameGlobal& gg, game::Game& game, std::shared_ptr<RecruitDialogs> dialogs);
    ~BattleCheckIn();
    BattleCheckIn(const BattleCheckIn&) = delete;
    BattleCheckIn& operator=(const BattleCheckIn&) = delete;

    // Checks in and starts the fight; short of battle points, the spirit-drink offer and one retry; any
    // other refusal is shown as its localised status.
    void RequestStartBattle(const std::string& type, nlohmann::json opponent, const std::string& returnScene);

    // The ticket of the fight in progress, -1 when there is none.
    std::int64_t currentTicket() const;
    const std::string& returnScene() const;
    // While on, a rival's rival button offers Remove.
    void EnableRivalRemoveButton(bool on);
    bool rivalRemoveMode() const;

    // The recruit offer's two buttons, on the current ticket; both leave the offer open.
    void Convince(const nlohmann::json& fighter, const nlohmann::json& rewards);
    void Bribe(const nlohmann::json& fighter, const nlohmann::json& rewards);
    void setRecruitDialogs(std::shared_ptr<RecruitDialogs> dialogs) { dialogs_ = std::move(dialogs); }

private:
    struct State;
    lib::BattleHandlers handlersFor(const std::string& type, const nlohmann::json& opponent);
    bool attempt(const std::string& type, const nlohmann::json& opponent);
    void outOfBattlePoints(const std::string& type, const nlohmann::json& opponent);
    bool hasSpace();
    // Runs then when there is a slot (after the removal list, if the player frees one), else the fail dialog.
    void withSpace(const nlohmann::json& fighter, std::function<void()> then);
    void payBribe(const nlohmann::json& fighter, const nlohmann::json& rewards);
    void thinkThen(const char* key, std::function<void()> then);

    lib::GameGlobal& gg_;
    game::Game& game_;
    std::shared_ptr<State> state_;
    std::string lastStatus_;
    std::shared_ptr<RecruitDialogs> dialogs_;
};

} // namespace matchmaking
