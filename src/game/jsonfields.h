#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Tolerant reads of stored and downloaded JSON: a value of the wrong type counts as absent.
namespace game::jsonfields {

// The member of an object; none when it is absent or j is no object.
const nlohmann::json* find(const nlohmann::json& j, std::string_view key);
// The member, or null.
const nlohmann::json& member(const nlohmann::json& j, std::string_view key);
// The member when it is a list, else an empty list.
const nlohmann::json& list(const nlohmann::json& j, std::string_view key);
std::optional<double> number(const nlohmann::json& j, std::string_view key);
// The floor of a number, none when it is absent, not finite or out of the 64-bit range.
std::optional<std::int64_t> integer(const nlohmann::json& j, std::string_view key);
std::optional<std::int64_t> toInteger(const nlohmann::json& value);
// toInteger, or a text of a whole number in decimal digits (as some server fields arrive).
std::optional<std::int64_t> integerOrText(const nlohmann::json& value);
// The value when it is a whole number in the 64-bit range (5 and 5.0, not 5.5); none for anything else.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value);
// A user id or other id as text: a text as it is, a whole number in decimal digits; ids arrive as either.
std::string idText(const nlohmann::json& id);
std::optional<std::string> text(const nlohmann::json& j, std::string_view key);
std::optional<bool> flag(const nlohmann::json& j, std::string_view key);

// Times from outside (server messages, downloads), floored and clamped to what no real time leaves, some
// 3000 years either side of 1970, so that sums and differences of them cannot overflow; none when absent or
// not a number.
inline constexpr std::int64_t kTimeLimitSeconds = 100'000'000'000;
std::optional<std::int64_t> timeSeconds(const nlohmann::json& j, std::string_view key);
std::optional<std::int64_t> timeMilliseconds(const nlohmann::json& j, std::string_view key);

// floor(v) saturated to the 64-bit range; 0 for NaN.
std::int64_t floorToInt(double v);
std::int64_t ceilToInt(double v);

double numberOr(const nlohmann::json& j, std::string_view key, double fallback);
std::int64_t integerOr(const nlohmann::json& j, std::string_view key, std::int64_t fallback);

// A whole number is written as an integer, so that files do not fill with "15.0".
nlohmann::json numberJson(double v);

// The members of an object other than the named ones (an empty object for anything else).
nlohmann::json otherKeys(const nlohmann::json& j, std::initializer_list<std::string_view> known);
// Adds to kept the members of stored other than the named ones.
void keepOtherKeys(nlohmann::json& kept, const nlohmann::json& stored,
                   std::initializer_list<std::string_view> known);
// Puts the kept members back under the ones just written, which win.
void addOtherKeys(nlohmann::json& out, const nlohmann::json& kept);

} // namespace game::jsonfields
