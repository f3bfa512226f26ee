/*
 * Connects the post-battle flow to the real screens by filling a PostBattleViews with small
 * forwarding lambdas. They hold references to the game objects, the cards and the pop-up modules,
 * which must therefore outlive the returned views. Each passes the flow's continuation to the
 * screen it opens, or runs it directly when there is nothing to open.
 */
#include "battle/postbattleviews.h"

#include "pane/popups.h"
#include "profile/businessunlocked.h"
#include "profile/modeunlocked.h"
#include "profile/moveunlocked.h"
#include "profile/opponent.h"
#include "profile/rewards.h"
#include "profile/submodeunlocked.h"
#include "profile/tips.h"
#include "profile/trainingunlocked.h"

namespace battle {

using nlohmann::json;
using Done = PostBattleViews::Done;

namespace {

using OpenUnlocked = void (*)(lib::GameGlobal&, game::Game&, const std::string&, std::function<void()>);

// Finds the opener by exact name; an unknown kind gives null, which the caller must handle.
OpenUnlocked unlockedOf(std::string_view kind) {
    static constexpr std::pair<std::string_view, OpenUnlocked> kKinds[] = {
        {"move", profile::moveunlocked::open},         {"training", profile::trainingunlocked::open},
        {"business", profile::businessunlocked::open}, {"mode", profile::modeunlocked::open},
        {"submode", profile::submodeunlocked::open},
    };
    for (const auto& [name, open] : kKinds)
        if (name == kind) return open;
    return nullptr;
}

} // namespace

PostBattleViews gameViews(lib::GameGlobal& gg, game::Game& game, profile::opponent::OpponentCards& cards,
                          pane::PopUpModules& popUps) {
    PostBattleViews v;
    // The offer is the card's rewards; the recruit dialogs close the card with "closeOpponentView".
    v.openOpponentCard = [&cards](const json& opponent, const json& offer, Done onClosed) {
        cards.openOpponentDataDialog(opponent, std::string("PossibleApprentice"), offer,
                                     {.onClosed = std::move(onClosed), .eventToClose = "closeOpponentView"});
    };
    v.openTips = [&gg](const std::string& tip, std::function<void(std::optional<std::string>)> onClosed) {
        profile::tips::open(gg, tip,
                            [onClosed](const std::optional<std::string>& scene) { onClosed(scene); });
    };
    v.openRewards = [&gg, &game](const std::string& title, const json& bundle, Done onClosed) {
        // The title is localized here, whereas an unlocked item below is passed on as its plain
        // key.
        profile::rewards::open(gg, game, gg.Localizer.localize(title), bundle, std::move(onClosed));
    };
    v.openUnlocked = [&gg, &game](std::string_view kind, const std::string& item, Done onClosed) {
        if (auto open = unlockedOf(kind)) return open(gg, game, item, std::move(onClosed));
        // For an unknown kind the continuation runs at once, so the remaining unlocks still get
        // their turn.
        onClosed();
    };
    // Looked up at each call, so an effect created or removed after gameViews() is taken into
    // account.
    v.isLevelUp = [&popUps] { return popUps.level_upEffect && popUps.level_upEffect->isLevelUp(); };
    v.onLevelUp = [&popUps](Done onDone) {
        // Without an effect the flow goes straight on; dropping onDone would leave the unlock
        // pop-ups waiting.
        if (!popUps.level_upEffect) return onDone();
        popUps.level_upEffect->onLevelUp(std::move(onDone));
    };
    return v;
}

} // namespace battle
