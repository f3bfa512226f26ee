/*
 * Records each player's reported gold changes as one JSON list per user id in the storage. A
 * report passes validation, is reduced to four fields, compared with the list and appended, after
 * which the limits on changes and players are applied. The whole read-change-write must stay
 * inside the transaction that run opens, or simultaneous reports could overwrite each other.
 */
#include "gameserver/goldusage.h"

#include <algorithm>

namespace gameserver {

using nlohmann::json;

namespace {

// The contains test must come first, since reading a missing key of a const JSON object is
// undefined. Negative numbers pass, while 5.0 does not.
bool wholeField(const json& data, const char* key) {
    return data.contains(key) && data[key].is_number_integer();
}

constexpr std::string_view kKind = "goldUsage";

} // namespace

const std::vector<std::string>& GoldUsageBoard::commands() {
    static const std::vector<std::string> names = {"guAddUsage"};
    return names;
}

GoldUsageBoard::GoldUsageBoard(std::shared_ptr<Storage> storage) : storage_(std::move(storage)) {}

CommandReply GoldUsageBoard::run(const CommandRequest& request) {
    // For requests through the server this transaction nests inside the one handle opened on the
    // same storage.
    return inTransaction(*storage_, [&]() -> CommandReply {
        if (request.command == "guAddUsage") return addUsage(request);
        return {.result = "system_invalid_request"};
    });
}

CommandReply GoldUsageBoard::addUsage(const CommandRequest& r) {
    const json& d = r.data;
    if (!d.is_object() || !wholeField(d, "pid") || !wholeField(d, "amount_free") ||
        !wholeField(d, "amount_real") || !d.contains("name") || !d["name"].is_string() ||
        d["name"].get_ref<const std::string&>().size() > kNameBytes)
        return {.result = "CLIENT_ERROR"};
    // Extra fields of the request are left out, so they cannot make a repeated change look new.
    const json usage = {{"pid", d["pid"]},
                        {"name", d["name"]},
                        {"amount_free", d["amount_free"]},
                        {"amount_real", d["amount_real"]}};
    const auto kept = storage_->get(kKind, r.userId);
    json list = kept && kept->is_array() ? *kept : json::array();
    if (std::find(list.begin(), list.end(), usage) != list.end()) return {};
    list.push_back(usage);
    // One call adds one change, so one removal suffices: 1001 entries become 1000.
    if (list.size() > kUsagesKept) list.erase(list.begin());
    storage_->put(kKind, r.userId, list);
    // Only a user without a stored value can raise the count, so the player limit is checked just
    // then.
    if (!kept && storage_->count(kKind) > kPlayersKept)
        if (const auto oldest = storage_->oldestKey(kKind)) storage_->erase(kKind, *oldest);
    return {};
}

std::vector<json> GoldUsageBoard::usages(const std::string& userId) const {
    const auto kept = storage_->get(kKind, userId);
    if (!kept || !kept->is_array()) return {};
    return {kept->begin(), kept->end()};
}

std::shared_ptr<GoldUsageBoard> registerGoldUsage(GameServer& server) {
    auto board = std::make_shared<GoldUsageBoard>(server.storage());
    registerBoard(server, board);
    return board;
}

} // namespace gameserver
