#pragma once

#include "lib/util.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace game {

// The names the debug tools give generated fighters: every surname with every given name and initial,
// written "Surname, Given X.".
class RandomNames {
public:
    // {"surnames": [...], "givenNames": [...], "initials": [...]}; anything else gives no names.
    explicit RandomNames(const nlohmann::json& table);

    std::size_t size() const { return surnames_.size() * givenNames_.size() * initials_.size(); }
    // Entry i (from 0) of the list; empty past its end.
    std::string at(std::size_t i) const;
    // An entry drawn uniformly; empty when there are none.
    std::string pick(lib::Rng& rng) const;

private:
    std::vector<std::string> surnames_;
    std::vector<std::string> givenNames_;
    std::vector<std::string> initials_;
};

} // namespace game
