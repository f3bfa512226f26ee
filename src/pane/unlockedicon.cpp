/*
 * Builds a badge from the unlocked_v2.png picture by way of lib::newBadge.
 */
#include "pane/unlockedicon.h"

#include "lib/ui.h"

namespace pane::unlockedicon {

std::shared_ptr<platform::Group> New(lib::GameGlobal& gg) {
    return lib::newBadge(gg, "data/ui/unlocked_v2.png");
}

} // namespace pane::unlockedicon
