/*
 * Starts a loopback game server with the keys of the harness's settings, points a client at it,
 * and builds or checks signed messages by hand. Requests carry their HMAC at the end, while
 * answers carry it in front of their lines.
 */
#include "support/loopbackgame.h"

#include "platform/digest.h"
#include "platform/json.h"
#include "platform/storereceipts.h"

#include <cstdlib>

namespace support {

std::unique_ptr<gameserver::GameServer> startLoopbackGameServer(const Harness& h,
                                                                gameserver::Options options) {
    auto keys = gameserver::keysFrom(h.settings());
    if (!keys) std::abort();
    // Keys the caller put in the options are replaced by those of the settings.
    options.keys = *keys;
    auto server = gameserver::GameServer::start(std::move(options));
    if (!server) std::abort();
    return server;
}

void configureClient(lib::GameServer& client, const gameserver::GameServer& server, std::string_view uid) {
    configureClient(client, server.host(), server.port(), uid);
}

void configureClient(lib::GameServer& client, const std::string& host, int port, std::string_view uid) {
    client.setServerAddress(host, port, "http://" + host + ":" + std::to_string(port));
    client.setClientVersion(16, "1.016.159627");
    client.setUserID(uid);
}

std::string signedRequest(const std::string& command, const std::string& uid, const std::string& data,
                          const std::string& key) {
    // The data goes in as given, so the bytes signed are the bytes sent. For ping, uid 7 and data
    // {} the signed text is cmd=ping@16&userid=7&data={}, and the key field added after it is not
    // covered.
    const std::string text = "cmd=" + command + "@16&userid=" + uid + "&data=" + data;
    return text + "&key=" + platform::hmacSha256Hex(key, text);
}

std::optional<std::vector<nlohmann::json>> verifiedLines(const std::string& body, const std::string& key) {
    // An HMAC-SHA-256 in hex takes 64 characters. A body of just a matching digest passes and
    // gives an empty list, unlike the nullopt of a failed check.
    if (body.size() < 64) return std::nullopt;
    const std::string rest = body.substr(64);
    if (body.substr(0, 64) != platform::hmacSha256Hex(key, rest)) return std::nullopt;
    std::vector<nlohmann::json> lines;
    std::size_t start = 0;
    // start may equal the size after a closing newline: for {} and a newline, the second round
    // starts at 3, finds an empty line, skips it and breaks.
    while (start <= rest.size()) {
        const auto end = rest.find('\n', start);
        const std::string line =
            rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A line that does not parse becomes the string "not json", so it stays in its place in
        // the list.
        if (!line.empty()) lines.push_back(platform::parseJson(line).value_or(nlohmann::json("not json")));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

nlohmann::json googleReceiptRecord(const std::string& order, const std::string& key) {
    // Order A1 gives the token token-A1 and the identifier google_A1. The product and the 5 are
    // repeated in the record below, so change both places together.
    const auto r =
        platform::makeStandInReceipt({"google", "goldbarsx120_20", "token-" + order, order, 5}, key);
    return {{"identifier", "google_" + order},
            {"productIdentifier", "goldbarsx120_20"},
            {"receipt", r.receipt},
            {"signature", r.signature},
            {"date", "5"},
            {"realGoldsToGet", 120},
            {"bonusGoldsToGet", 20},
            {"store", "google"}};
}

} // namespace support
