/*
 * Looks up picture paths in json tables, giving nothing when the name has no row or no text.
 */
#include "lib/resourceinfo.h"

#include "game/jsonfields.h"

namespace lib {

namespace jf = game::jsonfields;

std::optional<std::string> UiInfo::icon(std::string_view name) const {
    const auto* row = jf::find(rows_, name);
    return row ? jf::text(*row, "icon") : std::nullopt;
}

std::optional<std::string> SceneBackgrounds::background(std::string_view scene) const {
    return jf::text(scenes_, scene);
}

} // namespace lib
