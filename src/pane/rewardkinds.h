#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pane {

// The picture of a reward kind. With the fallback, an unknown kind gets the question mark; "drink" counts
// only where the fallback does (the login bonus).
std::optional<std::string> rewardKindImage(std::string_view kind, bool withFallback);

} // namespace pane
