/*
 * Builds the mark by passing one fixed image to the shared badge builder.
 */
#include "pane/limitedtimeoffericon.h"

#include "lib/ui.h"

namespace pane::limitedtimeoffericon {

std::shared_ptr<platform::Group> New(lib::GameGlobal& gg) {
    return lib::newBadge(gg, "data/ui/unlocked_box.png");
}

} // namespace pane::limitedtimeoffericon
