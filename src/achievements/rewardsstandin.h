#pragma once

// Until the reward box of the fighter views lands: the received list of a reward map in a notification
// box, with the same contract (only the keys it lists, and no box when it lists none).

#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace achievements::rewards {

// None, and onDone at once, when the map holds nothing the list shows (dollars and experience are not).
std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, const std::string& title,
                                          const nlohmann::json& rewards, std::function<void()> onDone);

} // namespace achievements::rewards
