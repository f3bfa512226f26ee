/*
 * Builds the warning badge from unlocked.png, not the picture unlockedicon uses.
 */
#include "pane/warningicon.h"

#include "lib/ui.h"

namespace pane::warningicon {

std::shared_ptr<platform::Group> New(lib::GameGlobal& gg) {
    return lib::newBadge(gg, "data/ui/unlocked.png");
}

} // namespace pane::warningicon
