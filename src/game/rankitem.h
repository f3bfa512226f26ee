#pragma once

#include "game/modelenv.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace game {

// The player's rank items: for every item of the rank-item table its points and the count owned. Kept in
// "rankitem_" + user id + ".json" as a map of the items owned at least once.
class RankItemSet {
public:
    struct Item {
        std::int64_t point = 0;
        std::int64_t own = 0;
    };

    // Without an environment the set never touches a file.
    explicit RankItemSet(const nlohmann::json& table, const ModelEnv* env = nullptr);

    // Adds to the owned count and writes the file at once; false, and nothing changes, for an id the table
    // lacks or a count that is not positive.
    bool add(const std::string& id, std::int64_t count);
    std::int64_t getOwn(const std::string& id) const;
    std::optional<std::int64_t> getPoint(const std::string& id) const;
    // The fighter's rank-item points.
    std::int64_t getTotal() const;
    void load();
    // Writes the file; a failed write is done again by saveIfDue a second later.
    bool save();
    void saveIfDue() {
        if (writer_.due()) save();
    }
    bool writePending() const { return writer_.pending(); }

    const std::map<std::string, Item>& items() const { return items_; }

private:
    std::map<std::string, Item> items_;
    // Counts of the file for ids the table lacks: not counted, but written back.
    std::map<std::string, nlohmann::json> unknown_;
    const ModelEnv* env_;
    RetriedWrite writer_;
};

} // namespace game
