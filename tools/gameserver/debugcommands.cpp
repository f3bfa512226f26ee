#include "gameserver/debugcommands.h"

namespace gameserver {

namespace {

std::optional<std::string> userIdText(const nlohmann::json& id) {
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
    return std::nullopt;
}

} // namespace

CommandReply DebugPlayerPool::updatePlayerInfos(const CommandRequest& request) {
    const auto& data = request.data;
    const auto ids = data.is_object() ? data.find("userIDs") : data.end();
    const auto infos = data.is_object() ? data.find("infos") : data.end();
    if (ids == data.end() || infos == data.end() || !ids->is_array() || !infos->is_array() ||
        ids->size() != infos->size())
        return {.result = "CLIENT_ERROR"};
    std::map<std::string, nlohmann::json> batch;
    for (std::size_t i = 0; i < ids->size(); ++i) {
        const auto id = userIdText((*ids)[i]);
        if (!id || !(*infos)[i].is_object()) return {.result = "CLIENT_ERROR"};
        batch[*id] = (*infos)[i];
    }
    std::lock_guard lock(mutex_);
    for (auto& [id, info] : batch)
        players_[id] = std::move(info);
    return {};
}

std::size_t DebugPlayerPool::size() const {
    std::lock_guard lock(mutex_);
    return players_.size();
}

std::optional<nlohmann::json> DebugPlayerPool::player(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    const auto it = players_.find(userId);
    if (it == players_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<DebugPlayerPool> registerDebugCommands(GameServer& server) {
    auto pool = std::make_shared<DebugPlayerPool>();
    server.registerCommand("_debug_updatePlayerInfos",
                           [pool](const CommandRequest& r) { return pool->updatePlayerInfos(r); });
    return pool;
}

} // namespace gameserver
