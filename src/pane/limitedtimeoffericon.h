#pragma once

#include "platform/display.h"

#include <memory>

namespace lib {
class GameGlobal;
}

namespace pane::limitedtimeoffericon {

// The limited-time offer mark on tabs, list rows and menu buttons: a pulsing badge (lib::newBadge).
std::shared_ptr<platform::Group> New(lib::GameGlobal& gg);

} // namespace pane::limitedtimeoffericon
