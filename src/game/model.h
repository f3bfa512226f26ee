#pragma once

#include "game/accessory.h"
#include "game/apprentices.h"
#include "game/basecharacters.h"
#include "game/botgenerator.h"
#include "game/business.h"
#include "game/championship.h"
#include "game/fbfriend.h"
#include "game/friends.h"
#include "game/goldmanager.h"
#include "game/messagelog.h"
#include "game/modelenv.h"
#include "game/opponents.h"
#include "game/player.h"
#include "game/playergrowth.h"
#include "game/playerrequests.h"
#include "game/quest.h"
#include "game/ranktitle.h"
#include "game/test_randomnames.h"
#include "game/tips.h"
#include "game/trainingitems.h"
#include "lib/gameglobal.h"
#include "lib/lifetime.h"
#include "lib/notification.h"
#include "platform/handle.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace game {

// The app's services as the model reaches them.
class GameGlobalServices final : public ModelServices {
public:
    explicit GameGlobalServices(lib::GameGlobal& gg) : gg_(gg) {}

    std::optional<std::string> GetUID() const override { return gg_.uid.GetUID(); }
    void log(const std::string& cls, const nlohmann::json& fields, bool withScene = false) override {
        gg_.Log.log(cls, fields, withScene);
    }
    // No step holds before the user's engine exists.
    bool isTutorialPositive(const std::string& step) const override {
        return gg_.Tutorial && gg_.Tutorial->isPositive(step);
    }
    void setNotifications() override { gg_.localNotifications.setNotifications(); }
    double randomFraction() override { return std::uniform_real_distribution<double>(0, 1)(gg_.random); }
    nlohmann::json systemInfoForLogging() const override;
    void print(const std::string& line) override { gg_.console.print(line); }

private:
    lib::GameGlobal& gg_;
};

// The local notifications' view of the model.
class ModelNotifications final : public lib::NotificationFacade {
public:
    explicit ModelNotifications(Player& player) : player_(player) {}
    nlohmann::json Player_GetPlayerStats(std::string_view name) override {
        return player_.GetPlayerStats(std::string(name));
    }
    nlohmann::json Player_startLosingTrainingParametersIn() override;
    void Player_Championship_GetList(ChampionshipListHandler handler) override {
        player_.Championship_GetList(std::move(handler));
    }
    std::optional<std::string> Player_GetChampionshipStats(const nlohmann::json& id) override;

private:
    Player& player_;
};

// The model of one app: its tables, the player code and the parts of the model it reaches, on the app's
// services. The app owns one, after its GameGlobal and before it goes.
class Model {
public:
    Model(lib::GameGlobal& gg, std::int64_t buildNumber);
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    Player& player() { return player_; }
    // The messages the player sent to opponents, read again whenever a user id becomes known.
    MessageLog& messages() { return messages_; }
    ApprenticeRoster& apprentices() { return apprentices_; }
    OpponentClient& opponents() { return opponents_; }
    ChampionshipServerClient& championship() { return championship_; }
    FriendList& friends() { return friends_; }
    FBFriendCache& fbFriend() { return fbFriend_; }
    const ModelEnv& env() const { return env_; }
    lib::NotificationFacade& notifications() { return notifications_; }
    // The record's one-second update, at once and then every second for the rest of the run. A tick that
    // finds the previous one still waiting for the clock does nothing.
    void startTimers();
    const PlayerGrowth& growth() const { return growth_; }
    const RankTitle& rankTitle() const { return rankTitle_; }

    // ---- the model's features ----
    // The last start-up stage, after the content download: the accessory database from the downloaded
    // tables, then the quest fighters. The base roster is made at its first use after that.
    void InitCharacterData();
    AccessoryCatalogue& accessories() { return accessories_; }
    BaseCharacters& baseCharacters() { return baseCharacters_; }
    Quest& quest() { return quest_; }
    const Tips& tips() const { return tips_; }
    BotGenerator& botGenerator() { return botGenerator_; }
    // The tip after a lost fight of that battle type (see Tips::chanceFor); none after a won one.
    std::optional<std::string> getTipsAfterFight(std::string_view battleType,
                                                 const nlohmann::json& battleResult);
    const nlohmann::json& GetNationalityList() const { return nationalities_; }
    // The demo loop's opponents, made anew at every call.
    nlohmann::json Debug_GetDemoNpcList();
    // The tables that screens show: trophyClient, moveClient and modeClient of data/achievements, tipsClient
    // of data/tips, and the face presets of data/presethead, by those names.
    const nlohmann::json& displayTable(const std::string& name) const;

private:
    lib::GameGlobal& gg_;
    JsonFilesStorage storage_;
    GTimerClock clock_;
    GameGlobalServices services_;
    ModelEnv env_;

    PlayerGrowth growth_;
    RankTitle rankTitle_;
    nlohmann::json rankItems_;
    TrainingItems trainingCatalogue_;
    PlayerTables tables_;
    BusinessTable businessTable_;

    // The features' tables and modules.
    nlohmann::json nationalities_;
    nlohmann::json npcGroups_;
    nlohmann::json displayTables_;
    RandomNames botNames_;
    AccessoryCatalogue accessories_;
    CharacterSources characterSources_;
    BaseCharacters baseCharacters_;
    Quest quest_;
    Tips tips_;
    BotGenerator botGenerator_;
    std::vector<platform::Subscription> questMessages_;

    ApprenticeRoster apprentices_;
    OpponentClient opponents_;
    ChampionshipServerClient championship_;
    FriendList friends_;
    FBFriendCache fbFriend_;
    GoldLedgerStandIn goldLedger_;
    PostOfficePlayerRequests requests_;
    Player player_;
    MessageLog messages_;
    ModelNotifications notifications_{player_};
    platform::Subscription frames_;
    platform::TimerHandle playerTick_;
    bool playerTickWaiting_ = false;
    lib::Lifetime lifetime_;
};

} // namespace game
