#pragma once

#include "lib/ui.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace battle::messagesent {

// Tells that the message typed in the result dialog went to the opponent: the letter, an arrow and the
// opponent's icon. onClosed runs once it has closed.
std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, const nlohmann::json& opponent,
                                          std::function<void()> onClosed);

} // namespace battle::messagesent
