#pragma once

#include "platform/display.h"

#include <memory>

namespace lib {
class GameGlobal;
}

namespace pane::warningicon {

// The warning mark on tabs, list rows and menu buttons: a pulsing badge (lib::newBadge).
std::shared_ptr<platform::Group> New(lib::GameGlobal& gg);

} // namespace pane::warningicon
