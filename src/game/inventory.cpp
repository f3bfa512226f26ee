/*
 * Keeps a player's accessories as a list of JSON records and compares, orders, loads and saves
 * them. Identity rests on the "identifier" member alone, so load gives one to each entry that
 * lacks it before the entry joins the list. Changes to the list stay in memory until save writes
 * the whole of it. Without a ModelEnv nothing is read or written.
 */
#include "game/inventory.h"

#include "game/jsonfields.h"
#include "platform/digest.h"

#include <algorithm>
#include <cstdio>

namespace game {

namespace jf = jsonfields;

namespace {

constexpr const char* kInventoryPrefix = "inventory_";

std::string textOf(const nlohmann::json& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// An identifier for an instance of an older file: the digest of a random fraction and the accessory id.
std::string newIdentifier(ModelServices& services, const nlohmann::json& entry) {
    // The random fraction tells apart the copies of one entry, whose ids are equal.
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, "%.14g", services.randomFraction());
    return platform::md5Hex(fraction + textOf(entry.value("id", nlohmann::json(""))));
}

} // namespace

// A missing or null identifier matches nothing, so two records without one count as different. The
// JSON types count too: 5 and "5" differ.
bool sameInstance(const nlohmann::json& a, const nlohmann::json& b) {
    if (!a.is_object() || !b.is_object()) return false;
    auto ia = a.find("identifier");
    auto ib = b.find("identifier");
    return ia != a.end() && ib != b.end() && !ia->is_null() && *ia == *ib;
}

bool holdsInstance(const std::vector<nlohmann::json>& list, const nlohmann::json& instance) {
    return std::any_of(list.begin(), list.end(), [&](const auto& e) { return sameInstance(e, instance); });
}

bool hasRarity(const nlohmann::json& accessory) {
    const auto rarity = jf::text(accessory, "rarity");
    return rarity && !rarity->empty();
}

double dollarPriceOf(const nlohmann::json& accessory) {
    const nlohmann::json* price = jf::find(accessory, "price");
    return price ? jf::numberOr(*price, "dollar", 0) : 0;
}

// Both records must be objects, since value() throws on anything else. Identifiers compare as
// text, so at equal prices "10" comes before "9".
bool gloveOrder(const nlohmann::json& a, const nlohmann::json& b) {
    const double pa = dollarPriceOf(a), pb = dollarPriceOf(b);
    if (pa != pb) return pa > pb;
    return textOf(a.value("identifier", nlohmann::json(""))) <
           textOf(b.value("identifier", nlohmann::json("")));
}

int Inventory::GetQuantity(const nlohmann::json& instance) const {
    return holdsInstance(inventory_, instance) ? 1 : 0;
}

void Inventory::Delete(const nlohmann::json& instance) {
    auto it = std::find_if(inventory_.begin(), inventory_.end(),
                           [&](const auto& e) { return sameInstance(e, instance); });
    if (it != inventory_.end()) inventory_.erase(it);
}

bool Inventory::save() {
    return env_ && writer_.write(*env_, kInventoryPrefix, nlohmann::json(inventory_));
}

void Inventory::load() {
    if (!env_) return;
    auto stored = loadUserFile(*env_, kInventoryPrefix);
    if (!stored || !stored->is_array()) return;
    for (auto entry : *stored) {
        if (!entry.is_object()) continue;
        // A count of 0 or less still stands for the one accessory the entry describes.
        const std::int64_t stored = std::max<std::int64_t>(1, jf::integerOr(entry, "quantity", 1));
        // A quantity of 130 gives 100 copies and logs 30 as dropped.
        const std::int64_t count = std::min(stored, kMaxQuantity);
        // Each copy stands for one accessory; with the count left in, a saved copy would expand
        // again at the next load.
        entry.erase("quantity");
        if (count < stored)
            env_->services.log("inventory",
                               {{"varchar:error", "quantity capped"},
                                {"varchar:acs_id", textOf(entry.value("id", nlohmann::json("")))},
                                {"int:quantity", stored},
                                {"int:dropped", stored - count}});
        const bool hasIdentifier = entry.contains("identifier") && !entry["identifier"].is_null();
        for (std::int64_t i = 0; i < count; ++i) {
            nlohmann::json copy = entry;
            // Made inside the loop so that each copy gets an identifier of its own.
            if (!hasIdentifier) copy["identifier"] = newIdentifier(env_->services, entry);
            inventory_.push_back(std::move(copy));
        }
    }
}

} // namespace game
