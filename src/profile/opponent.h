#pragma once

// The opponent card: one fighter as a modal card, with name and level, picture, rank title, what the fight
// or the recruitment pays, the rare gloves worn, the skill graph, the physical values and the action buttons
// of the mode it is opened in. The opponent lists, the news feed, the quest screens, the recruit offer and
// the friends screens open it.

#include "game/accessory.h"
#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "matchmaking/matchmaking.h"
#include "platform/handle.h"

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace profile::opponent {

using matchmaking::ButtonInfo;

// A battle-type code ("SF", "News", "SC", "SP", "LG"), "PossibleApprentice", "Apprentice", or the caller's
// own buttons. Any other code is taken as "SF".
using Mode = std::variant<std::string, std::vector<ButtonInfo>>;

struct Options {
    double bg_alpha = 0.5;
    std::function<void()> onClosed;
    std::string eventToClose; // an app-wide event that closes the card
    bool bDisableCancelButton = false;
    std::optional<double> cx, cy; // the point the card zooms out of and back into
};

// The card's content, 512 wide, its origin at the left end of the name line's top.
struct Card {
    std::shared_ptr<platform::Group> group;
    std::map<std::string, std::shared_ptr<lib::GameButton>> buttons;
    // What each button's callback is handed.
    std::vector<std::shared_ptr<matchmaking::CardButton>> targets;
    lib::GameButton* getButton(const std::string& name) const;
};

// The lines of what a fight or recruitment pays, under the title "Rewards" on a dark backdrop; none when no
// amount is above 0.
std::shared_ptr<platform::Group> rewardsBox(lib::GameGlobal& gg, game::Game& game,
                                            const nlohmann::json& rewards);

// The module: it remembers the card opened last and closes it when a fighter has been bribed away.
class OpponentCards {
public:
    OpponentCards(lib::GameGlobal& gg, game::Game& game, const game::AccessoryDatabase& accessories,
                  matchmaking::ButtonFactories& factories);

    // Opens the card; the caller may close it with the box's closeSelf.
    std::shared_ptr<lib::ModalDialogBox> openOpponentDataDialog(const nlohmann::json& fighter,
                                                                const Mode& mode,
                                                                const nlohmann::json& rewards = {},
                                                                Options options = {});
    // The descriptors of the mode's buttons for the fighter, in order.
    std::vector<ButtonInfo> buttonsFor(const nlohmann::json& fighter, const Mode& mode);
    std::shared_ptr<lib::ModalDialogBox> lastCard() const { return last_.lock(); }
    // The content of a card opened here, while it is open.
    std::shared_ptr<Card> cardOf(const lib::ModalDialogBox& box) const;

private:
    std::shared_ptr<Card> build(const nlohmann::json& fighter, const Mode& mode,
                                const nlohmann::json& rewards, const std::shared_ptr<lib::BoxLink>& link);
    void addButtons(Card& card, const nlohmann::json& fighter, const Mode& mode,
                    const nlohmann::json& rewards, const std::shared_ptr<lib::BoxLink>& link);
    double addGloves(Card& card, const nlohmann::json& fighter, double bottom);
    void addGraphAndStats(Card& card, const nlohmann::json& fighter, double bottom);
    void onOpened(const std::shared_ptr<Card>& card, const nlohmann::json& fighter, const Mode& mode);

    lib::GameGlobal& gg_;
    game::Game& game_;
    const game::AccessoryDatabase& accessories_;
    matchmaking::ButtonFactories& factories_;
    std::weak_ptr<lib::ModalDialogBox> last_;
    std::vector<std::pair<std::weak_ptr<lib::ModalDialogBox>, std::weak_ptr<Card>>> open_;
    platform::Subscription bribed_;
};

} // namespace profile::opponent
