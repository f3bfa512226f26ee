/*
 * Builds a list of JSON messages in memory from the index alone, so equal counts give identical
 * input.
 */
#pragma once

// Messages of every kind that the news feed shows, as the server sends them, one a second.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bench {

// A zero or negative n gives an empty list.
inline std::vector<nlohmann::json> newsMessages(int n) {
    static const char* kinds[] = {"Match", "Rival", "FriendRequest", "PublicMsg", "Achievement"};
    std::vector<nlohmann::json> out;
    for (int i = 0; i < n; ++i) {
        // Each message carries the same seven fields whatever its type; type and bWin together
        // repeat every ten messages, so message 5 is a "Match" again but with bWin false.
        nlohmann::json data = {{"type", kinds[i % 5]},
                               {"bWin", i % 2 == 0},
                               {"message", "good fight"},
                               {"stats", "requested"},
                               {"header", "A notice for every player"},
                               {"id", "tro_02"},
                               {"who", "Someone Social"}};
        // The offset is multiplied as int before it is widened, which holds for n up to 2,147,484.
        out.push_back({{"time", 1'356'998'400'000 + i * 1000},
                       {"from", std::to_string(i)},
                       {"from_name", "Fighter " + std::to_string(i)},
                       {"data", data}});
    }
    return out;
}

} // namespace bench
