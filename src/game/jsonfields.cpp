/*
 * Reads typed values out of loosely typed JSON, giving nullopt, a fallback or a shared empty value
 * where a member is absent or of the wrong type. The readers that take a key look it up through
 * find; integers then pass through toInteger and times through clampedTime, which keep them in
 * range. The functions at the end carry unknown members across a load and a save: keepOtherKeys
 * gathers them with otherKeys, and addOtherKeys puts them back.
 */
#include "game/jsonfields.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace game::jsonfields {

// The pointer leads into j itself, so it must not outlive j or the member.
const nlohmann::json* find(const nlohmann::json& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// The static null makes the returned reference valid without a match; an absent member and a
// stored null look the same to the caller.
const nlohmann::json& member(const nlohmann::json& j, std::string_view key) {
    static const nlohmann::json none;
    const nlohmann::json* found = find(j, key);
    return found ? *found : none;
}

const nlohmann::json& list(const nlohmann::json& j, std::string_view key) {
    static const nlohmann::json empty = nlohmann::json::array();
    const nlohmann::json* found = find(j, key);
    return found && found->is_array() ? *found : empty;
}

std::optional<double> number(const nlohmann::json& j, std::string_view key) {
    const auto* v = find(j, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<std::int64_t> toInteger(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // is_number_integer is also true for unsigned values, and one above INT64_MAX would turn
        // negative in the conversion below.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (!value.is_number_float()) return std::nullopt;
    // Rounds down, not towards zero: 2.7 gives 2 and -2.5 gives -3.
    const double d = std::floor(value.get<double>());
    // 2^63 is exactly representable; anything at or past it does not fit.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

std::optional<std::int64_t> wholeNumber(const nlohmann::json& value) {
    // NaN differs from itself and stops here; infinity equals its floor and is turned away by
    // toInteger.
    if (value.is_number_float() && value.get<double>() != std::floor(value.get<double>()))
        return std::nullopt;
    return toInteger(value);
}

std::optional<std::int64_t> integerOrText(const nlohmann::json& value) {
    if (!value.is_string()) return toInteger(value);
    const std::string& s = value.get_ref<const std::string&>();
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The whole text must be used up, so "12" and "-12" pass while "12a", "+12", " 12" and numbers
    // too large for 64 bits do not.
    if (error == std::errc() && end == s.data() + s.size() && !s.empty()) return n;
    return std::nullopt;
}

// 5, 5.0 and "5" all give "5", so ids that arrive in different forms compare equal as text. Other
// values fall back to their JSON text, such as "5.5".
std::string idText(const nlohmann::json& id) {
    if (id.is_string()) return id.get<std::string>();
    if (auto n = wholeNumber(id)) return std::to_string(*n);
    return id.dump();
}

std::optional<std::int64_t> integer(const nlohmann::json& j, std::string_view key) {
    const auto* v = find(j, key);
    return v ? toInteger(*v) : std::nullopt;
}

std::optional<std::string> text(const nlohmann::json& j, std::string_view key) {
    const auto* v = find(j, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> flag(const nlohmann::json& j, std::string_view key) {
    const auto* v = find(j, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

namespace {
// Casting a double outside the 64-bit range is undefined in C++, so the limits are tested before
// the cast.
std::int64_t saturate(double d) {
    if (std::isnan(d)) return 0;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    if (d >= 9223372036854775808.0) return INT64_MAX;
    return static_cast<std::int64_t>(d);
}
} // namespace

namespace {
std::optional<std::int64_t> clampedTime(const nlohmann::json& j, std::string_view key, std::int64_t limit) {
    const auto* v = find(j, key);
    if (!v || !v->is_number()) return std::nullopt;
    // Unsigned values are capped before the cast to signed, or a huge one would come out negative.
    // With a limit of 100, 250 gives 100.
    if (v->is_number_unsigned())
        return static_cast<std::int64_t>(std::min<std::uint64_t>(v->get<std::uint64_t>(), limit));
    if (v->is_number_integer()) return std::clamp<std::int64_t>(v->get<std::int64_t>(), -limit, limit);
    const double limitD = static_cast<double>(limit);
    return static_cast<std::int64_t>(std::clamp(std::floor(v->get<double>()), -limitD, limitD));
}
} // namespace

std::optional<std::int64_t> timeSeconds(const nlohmann::json& j, std::string_view key) {
    return clampedTime(j, key, kTimeLimitSeconds);
}
std::optional<std::int64_t> timeMilliseconds(const nlohmann::json& j, std::string_view key) {
    return clampedTime(j, key, kTimeLimitSeconds * 1000);
}

std::int64_t floorToInt(double v) {
    return saturate(std::floor(v));
}
std::int64_t ceilToInt(double v) {
    return saturate(std::ceil(v));
}

double numberOr(const nlohmann::json& j, std::string_view key, double fallback) {
    return number(j, key).value_or(fallback);
}

std::int64_t integerOr(const nlohmann::json& j, std::string_view key, std::int64_t fallback) {
    return integer(j, key).value_or(fallback);
}

nlohmann::json numberJson(double v) {
    // Below 9.0e15, which is under 2^53, a double holds whole numbers exactly, so the cast loses
    // nothing: 15.0 becomes 15, while 15.5 stays a double.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15) return static_cast<std::int64_t>(v);
    return v;
}

nlohmann::json otherKeys(const nlohmann::json& j, std::initializer_list<std::string_view> known) {
    nlohmann::json out = nlohmann::json::object();
    if (!j.is_object()) return out;
    for (const auto& [k, v] : j.items())
        if (std::find(known.begin(), known.end(), k) == known.end()) out[k] = v;
    return out;
}

// Where both hold an unnamed key, the value from stored replaces the one in kept.
void keepOtherKeys(nlohmann::json& kept, const nlohmann::json& stored,
                   std::initializer_list<std::string_view> known) {
    if (!kept.is_object()) kept = nlohmann::json::object();
    const nlohmann::json others = otherKeys(stored, known);
    for (const auto& [k, v] : others.items())
        kept[k] = v;
}

// Here the values already in out win: {"a":1} with kept {"a":2,"b":3} becomes {"a":1,"b":3}.
void addOtherKeys(nlohmann::json& out, const nlohmann::json& kept) {
    if (!kept.is_object()) return;
    for (const auto& [k, v] : kept.items())
        if (!out.contains(k)) out[k] = v;
}

} // namespace game::jsonfields
