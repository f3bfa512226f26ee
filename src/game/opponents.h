#pragma once

#include "game/modelenv.h"
#include "game/ranktitle.h"
#include "lib/gameserver.h"
#include "lib/lifetime.h"
#include "platform/handle.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {

// The opponent client of the game server: the pool of other players' fighters and bots, as pages of a level
// window, a championship's ranked fighters, one fighter by player ID, fighters by user id (kept five hours in
// the file "opponents_" + user id + ".json") and the player's friends. Every record that arrives has the
// uploading player's private fields taken out, the current record shape and a random tap-timing row ("ai").
// Answers come through the callbacks, after the reply, or inside the call when no request is needed.
class Opponents {
public:
    using RequestId = lib::GameServer::RequestId;
    // A list of fighter records; none when the request failed.
    using ListCallback = std::function<void(const std::optional<nlohmann::json>& list)>;
    using RecordCallback = std::function<void(const std::optional<nlohmann::json>& record)>;

    virtual ~Opponents() = default;
    // filter: {battleType ("LG" a championship list, "SP" by user id through the cache, else the
    // street-fight pool), level, levelOffset, range, bOnlyRivals, rivals, filterIndex, championshipID,
    // myScore, sortType, _FPI}. None when nothing was sent.
    virtual std::optional<RequestId> GetOpponentList(nlohmann::json filter, ListCallback callback) = 0;
    // The opponent records of those user ids (text or numbers), from the cache or the game server, in their
    // order; a list, never none.
    virtual std::optional<RequestId> GetOpponentsByUIDs(const std::vector<nlohmann::json>& uids,
                                                        ListCallback callback) = 0;
    // The battle type is not used.
    virtual std::optional<RequestId> GetOpponentByPlayerID(const std::string& playerID,
                                                           const std::string& battleType,
                                                           RecordCallback callback) = 0;
    // filter: {friends: [user id]}; each record answered carries "asApprentice".
    virtual void GetFriendsList(const nlohmann::json& filter, const std::optional<nlohmann::json>& params,
                                ListCallback callback) = 0;
    // Forgets the lists of the last replies; the cache file and the paging cursor stay.
    virtual void ClearCache() = 0;
};

// What the opponent client stands on; everything here outlives it.
struct OpponentsEnv {
    const ModelEnv& model;
    lib::GameServer& server;
    const RankTitle& rankTitle;
    const nlohmann::json& touch; // the tap-timing table
    // The championship the player has open ({extra_params}); null when none.
    std::function<nlohmann::json()> openChampionship;
    // The player's rank in a championship, read from its "Tops" list.
    std::function<void(std::int64_t championshipId, std::int64_t rank)> SetChampionshipRank;
};

class OpponentClient final : public Opponents {
public:
    static constexpr const char* kCachePrefix = "opponents_";
    static constexpr std::int64_t kCacheSeconds = 18000;
    static constexpr std::size_t kPageSize = 9;

    // Registers the handlers of "OPPONENTLIST", "OPPONENTINFO" and "FRIENDLIST".
    explicit OpponentClient(OpponentsEnv env);

    std::optional<RequestId> GetOpponentList(nlohmann::json filter, ListCallback callback) override;
    std::optional<RequestId> GetOpponentsByUIDs(const std::vector<nlohmann::json>& uids,
                                                ListCallback callback) override;
    std::optional<RequestId> GetOpponentByPlayerID(const std::string& playerID, const std::string& battleType,
                                                   RecordCallback callback) override;
    void GetFriendsList(const nlohmann::json& filter, const std::optional<nlohmann::json>& params,
                        ListCallback callback) override;
    void ClearCache() override;

    // Brings a record from the server into the shape the game reads; false when it has no user id.
    bool sanitise(nlohmann::json& record);
    std::int64_t pagingCursor() const { return cursor_; }

private:
    bool locked() const;
    std::int64_t now() const { return env_.model.clock.GetCurrentTime(); }
    void print(const std::string& line) const { env_.model.services.print(line); }
    std::optional<RequestId> send(const char* command, const nlohmann::json& data,
                                  std::function<void(bool ok)> answer);
    // The records of the last "OPPONENTLIST", sanitised, taken from the slot; none when the reply had none.
    std::optional<nlohmann::json> takeList(std::optional<nlohmann::json>& slot);
    void pageStep(std::size_t pageSize, const std::optional<nlohmann::json>& list,
                  const ListCallback& callback);

    std::optional<RequestId> streetFight(std::size_t pageSize, const nlohmann::json& filter,
                                         ListCallback answer);
    std::optional<RequestId> championshipList(std::size_t pageSize, nlohmann::json filter,
                                              ListCallback answer);
    void rankTops(nlohmann::json& list, const nlohmann::json& filter, const nlohmann::json& extra);
    // Reads the cache file, puts the records in and writes it back without stale entries.
    nlohmann::json readCache();
    nlohmann::json storeRecords(const nlohmann::json& records);
    bool fresh(const nlohmann::json& entry) const;

    OpponentsEnv env_;
    std::int64_t cursor_ = 0;
    std::optional<nlohmann::json> opponentList_;
    std::optional<nlohmann::json> opponentInfo_;
    std::optional<nlohmann::json> friendList_;
    std::vector<platform::Subscription> handlers_;
    lib::Lifetime lifetime_;
};

} // namespace game
