#pragma once

// The promotion: one dialog per rank passed, with the raised caps on apprentices and allies, then every
// queued unlock, then the caller's continuation.

#include "game/game.h"
#include "game/player.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <functional>
#include <memory>

namespace profile::rankup {

inline constexpr const char* kTimeline = "congratulations";

// The content of the promotion to that rank.
std::shared_ptr<platform::Group> content(lib::GameGlobal& gg, game::Game& game, const game::RankUpInfo& info);

// Shows the promotion, then those of the ranks still queued, then DrainUnlockQueues, then onDone.
void open(lib::GameGlobal& gg, game::Game& game, const game::RankUpInfo& info,
          std::function<void()> onDone = {});

// The unlock pop-ups of every queue in the order move, training, business, mode, sub-mode, coming back to
// the moves after each kind; then onDone.
void DrainUnlockQueues(lib::GameGlobal& gg, game::Game& game, std::function<void()> onDone = {});

} // namespace profile::rankup
