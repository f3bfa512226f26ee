#pragma once

#include <cstdint>

namespace app {

// The build number: it ends the client version name and stamps every event-log record.
inline constexpr std::int64_t kBuildNumber = 159627;

} // namespace app
