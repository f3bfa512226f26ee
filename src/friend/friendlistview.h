#pragma once

// The friend ranking: the sparring points with their refill countdown, and the player's social-network
// friends who play, ranked with the player by fighting power, each a card from which a sparring fight
// starts.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/lifetime.h"
#include "lib/tableView.h"
#include "matchmaking/character_card.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace lib {
class ListView;
}

namespace friends {

// Full cards and fresh records for the best places only.
inline constexpr std::size_t kRankingPlaces = 10;

// "%d:%02d:%02d" from an hour on, else "%02d:%02d".
std::string SparringCountdown(double seconds);
// The friends and the player's own entry by fighting power, highest first, each fbData with its fbrank.
std::vector<nlohmann::json> RankEntries(const std::optional<nlohmann::json>& friends, nlohmann::json self);
// The uids of the ranking's first places that the server is asked for: never the player's own.
std::vector<nlohmann::json> UidsToFetch(const std::vector<nlohmann::json>& ranking);

class FriendListView {
public:
    using OpenCard = matchmaking::CharacterCard::OnTap;

    // The panel at top; the first build starts at once.
    static std::shared_ptr<FriendListView> New(lib::GameGlobal& gg, game::Game& game, double top,
                                               OpenCard openCard);
    FriendListView(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}
    // Off the screen: the list leaves its module, the group its parent. Owners call it when they leave.
    void remove();

    // Nothing while a build runs.
    void buildListView();
    // The sparring points and their countdown.
    void enterFrame();
    void showAccessingIndicator(bool on);

    std::shared_ptr<platform::Group> group, sparringPointPanelInstance, accessing;
    std::shared_ptr<lib::ListView> listView;
    std::optional<std::vector<nlohmann::json>> cached; // the ranking's uids
    std::vector<std::shared_ptr<matchmaking::CharacterCard>> cards;

private:
    void buildPanel();
    void rank(const nlohmann::json& me);
    void show(std::vector<nlohmann::json> ranking, const std::optional<nlohmann::json>& records);
    lib::GameGlobal& gg_;
    game::Game& game_;
    OpenCard openCard_;
    double top_ = 0, panelHeight_ = 0;
    std::shared_ptr<platform::Text> points_, time_;
    std::optional<double> shownPoints_, shownTime_;
    bool building_ = false;
    lib::Lifetime lifetime_;
};

} // namespace friends
