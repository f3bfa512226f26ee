#include "gameserver/goldusage.h"

#include <algorithm>

namespace gameserver {

using nlohmann::json;

namespace {

bool wholeField(const json& data, const char* key) {
    return data.contains(key) && data[key].is_number_integer();
}

} // namespace

const std::vector<std::string>& GoldUsageBoard::commands() {
    static const std::vector<std::string> names = {"guAddUsage"};
    return names;
}

CommandReply GoldUsageBoard::run(const CommandRequest& request) {
    std::lock_guard lock(mutex_);
    if (request.command == "guAddUsage") return addUsage(request);
    return {.result = "system_invalid_request"};
}

CommandReply GoldUsageBoard::addUsage(const CommandRequest& r) {
    const json& d = r.data;
    if (!d.is_object() || !wholeField(d, "pid") || !wholeField(d, "amount_free") ||
        !wholeField(d, "amount_real") || !d.contains("name") || !d["name"].is_string() ||
        d["name"].get_ref<const std::string&>().size() > kNameBytes)
        return {.result = "CLIENT_ERROR"};
    auto [it, added] = usages_.try_emplace(r.userId);
    if (added) {
        players_.push_back(r.userId);
        if (players_.size() > kPlayersKept) {
            usages_.erase(players_.front());
            players_.pop_front();
        }
    }
    auto& list = usages_[r.userId];
    json usage = {{"pid", d["pid"]},
                  {"name", d["name"]},
                  {"amount_free", d["amount_free"]},
                  {"amount_real", d["amount_real"]}};
    if (std::find(list.begin(), list.end(), usage) == list.end()) {
        list.push_back(std::move(usage));
        if (list.size() > kUsagesKept) list.pop_front();
    }
    return {};
}

std::vector<json> GoldUsageBoard::usages(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    auto it = usages_.find(userId);
    if (it == usages_.end()) return {};
    return {it->second.begin(), it->second.end()};
}

std::shared_ptr<GoldUsageBoard> registerGoldUsage(GameServer& server) {
    auto board = std::make_shared<GoldUsageBoard>();
    registerBoard(server, board);
    return board;
}

} // namespace gameserver
