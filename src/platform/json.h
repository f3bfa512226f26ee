#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Deeper nesting than any record of the game: copying or writing such a value would recurse until the stack
// runs out, so outside text nested deeper is refused.
inline constexpr std::size_t kMaxJsonDepth = 256;

// The edge where outside text becomes a value: none for anything that is not one whole JSON text, or that
// nests arrays and objects deeper than kMaxJsonDepth.
std::optional<nlohmann::json> parseJson(std::string_view text);

// Compact JSON text. Invalid UTF-8 in strings is replaced rather than thrown, so that any value can be
// written; the same value always gives the same text.
std::string writeJson(const nlohmann::json& value);

// The text member of an object; "" when it is absent, of another kind, or j is no object.
std::string stringMember(const nlohmann::json& j, std::string_view key);

} // namespace platform
