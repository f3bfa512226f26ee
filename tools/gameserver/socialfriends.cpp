/*
 * Turns the "data" array of the social test data into players: each usable friend gets one fighter
 * as JSON, which goes to the board by commands and then to the pool under the same user id. The
 * count of friends added so far also picks the level and the bot, so the same input and pool give
 * the same fighters.
 */
#include "gameserver/socialfriends.h"

namespace gameserver {

using nlohmann::json;

namespace {

// For a pool without bots of its own.
json plainFighter(std::int64_t level) {
    // Level 3 gives v = 19, hence an "_FPI" of 95 and a "Stamina" of 380.
    const std::int64_t v = 10 + 3 * level;
    return {{"_level", level},
            {"_FPI", 5 * v},
            {"team", {{{"id", "pc_box"}, {"equippedAccessories", json::array()}}}},
            {"fightingSkills",
             {{"self", {{"Boxing", v}, {"KungFu", v}, {"Wrestling", v}, {"Jujutsu", v}, {"Karate", v}}}}},
            {"physicalData",
             {{"self",
               {{"Stamina", 20 * v}, {"Standing Strength", v}, {"Ground Strength", v}, {"Defense", v}}}}}};
}

} // namespace

std::size_t addSocialFriends(PostOfficeBoard& board, FighterPool& pool, const json& socialData) {
    // The const operator[] must not be asked for a missing key, so contains() comes first.
    const json* friends =
        socialData.is_object() && socialData.contains("data") ? &socialData["data"] : nullptr;
    if (!friends || !friends->is_array()) return 0;
    std::size_t added = 0;
    for (const auto& f : *friends) {
        if (!f.is_object() || !f.value("installed", false) || !f.contains("id") || !f["id"].is_string())
            continue;
        const std::string fbid = f["id"].get<std::string>();
        const std::string uid = "fb" + fbid;
        const std::string name = f.value("name", std::string("Friend"));
        // Levels spread over the first ones, so that the ranking has an order.
        const auto level = static_cast<std::int64_t>(3 + (added * 7) % 40);
        // Friends 0, 1 and 6 get levels 3, 10 and 5.
        auto bots = pool.botsOfLevel(level);
        json fighter = bots.empty() ? plainFighter(level) : bots[added % bots.size()];
        fighter["name"] = name;
        fighter["uid"] = uid;
        board.run({.command = "updatePlayerInfo", .userId = uid, .data = {{"info", fighter}}});
        board.run({.command = "fbUpdateInfo", .userId = uid, .data = {{"fbid", fbid}}});
        pool.upload(uid, fighter);
        ++added;
    }
    return added;
}

} // namespace gameserver
