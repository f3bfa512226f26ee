#pragma once

// The news feed: the messages the game server keeps for the player, in three tabs, each row acting on its
// message (a fight back, the friends screen, a link).

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/tableView.h"
#include "matchmaking/scene_matchmaking.h"
#include "platform/display.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace news {

inline constexpr const char* kScene = "news.scene_news";
inline constexpr int kTabCount = 3;

// What a tapped row does.
enum class Tap { FightBack, Friends, Link, None };

// How one message is shown: the text key (none for a public message, whose header stands as sent), the
// picture above the text, the frame's tint and the tap.
struct RowLook {
    std::string kind;
    std::optional<std::string> textKey;
    std::optional<std::string> picture;
    platform::Color tint;
    Tap tap = Tap::None;
};

// The look of a message; none for a kind without a row, or a friend request of another state.
std::optional<RowLook> RowLookOf(const nlohmann::json& message);

// The messages of tab 1 to 3 in the order they are shown: those of the tab's kinds, public messages first,
// the newest first within each group. A failed fetch (none) has none.
std::vector<nlohmann::json> MessagesOfTab(const std::optional<nlohmann::json>& list, int tab);

// The tab of the friends screen that a friend request opens: 2 (the Friend tab) for every state.
int FriendsTabFor(const nlohmann::json& message);

// The list of one tab's messages (in the order given), each row a frame tinted by its kind with the
// message's time and content; a tap on a row calls onTap.
using RowTap = std::function<void(const RowLook& look, const nlohmann::json& message)>;
std::shared_ptr<lib::ListView> newNewsList(lib::GameGlobal& gg, game::Game& game,
                                           std::vector<nlohmann::json> messages, double top, RowTap onTap);

// Registers "news.scene_news"; a fight back opens the card through openDialog.
void registerSceneNews(lib::GameGlobal& gg, game::Game& game, matchmaking::OpenOpponentDialog openDialog);

} // namespace news
