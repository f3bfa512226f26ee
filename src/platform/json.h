#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The edge where outside text becomes a value: none for anything that is not one whole JSON text.
std::optional<nlohmann::json> parseJson(std::string_view text);

// Compact JSON text. Invalid UTF-8 in strings is replaced rather than thrown, so that any value can be
// written; the same value always gives the same text.
std::string writeJson(const nlohmann::json& value);

} // namespace platform
