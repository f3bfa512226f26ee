/*
 * Reads three word lists from JSON and treats an index as a mixed-radix number over them, so at
 * builds a name on demand and pick only draws an index.
 */
#include "game/test_randomnames.h"

namespace game {

namespace {

std::vector<std::string> texts(const nlohmann::json& table, const char* key) {
    std::vector<std::string> out;
    if (!table.is_object() || !table.contains(key) || !table[key].is_array()) return out;
    for (const auto& v : table[key])
        if (v.is_string() && !v.get_ref<const std::string&>().empty()) out.push_back(v.get<std::string>());
    return out;
}

} // namespace

RandomNames::RandomNames(const nlohmann::json& table)
    : surnames_(texts(table, "surnames")), givenNames_(texts(table, "givenNames")),
      initials_(texts(table, "initials")) {}

std::string RandomNames::at(std::size_t i) const {
    // Also keeps an empty list from reaching the divisions below.
    if (i >= size()) return {};
    // The initial changes fastest. With 2 surnames, 3 given names and 2 initials, index 9 gives
    // initial 1, leaves 4, and so gives given name 1 and surname 1.
    const std::size_t initial = i % initials_.size();
    i /= initials_.size();
    const std::size_t given = i % givenNames_.size();
    const std::size_t surname = i / givenNames_.size();
    return surnames_[surname] + ", " + givenNames_[given] + " " + initials_[initial] + ".";
}

std::string RandomNames::pick(lib::Rng& rng) const {
    if (size() == 0) return {};
    return at(static_cast<std::size_t>(lib::RandInt(rng, 0, static_cast<std::int64_t>(size()) - 1)));
}

} // namespace game
