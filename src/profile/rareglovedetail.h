#pragma once

// The glove detail dialog: the name, picture and boosters of one glove, opened from the opponent card.

#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace profile::rareglovedetail {

// The dialog's content, centred on its top centre: name, rule, picture, then the skill boosters and the
// physical boosters above 0 in a row each.
std::shared_ptr<platform::Group> content(lib::GameGlobal& gg, const nlohmann::json& baseId,
                                         const nlohmann::json& accessory);

// Opens the dialog; only its close button (or the back key) closes it. The box is returned for tests.
std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, const nlohmann::json& baseId,
                                          const nlohmann::json& accessory);

} // namespace profile::rareglovedetail
