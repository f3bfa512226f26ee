#pragma once

#include "game/modelenv.h"
#include "game/trophy.h"
#include "lib/util.h"
#include "platform/clock.h"
#include "platform/device.h"

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The rarity grades of gloves, lowest first; the plus grades add "+" to the glove's name.
inline constexpr std::array<std::string_view, 8> RareGrades{"common", "common+", "uncommon", "uncommon+",
                                                            "rare",   "rare+",   "srare",    "srare+"};
// From 1 (common) to 8 (srare+); none for any other text.
std::optional<int> rareGradeIndex(std::string_view grade);
// The glove accessory id of a grade ("common_gloves" for "common" and "common+", ...); none for any other
// text.
std::optional<std::string> GloveByRarity(std::string_view grade);

// The booster multipliers of an accessory record, besides the five skills and four physical values.
inline constexpr std::array<std::string_view, 5> BoosterMultipliers{"Business", "Rage", "EXP", "Energy",
                                                                    "Spirit"};

// What the accessory database's sale and lock tests read of the one who picks an item.
struct AccessoryBuyer {
    const TrophyPlayer& player;
    const TrophySet* achievements;           // the player's; none for a fighter without one
    const std::vector<nlohmann::json>& worn; // the fighter's worn accessories
    nlohmann::json characterId;
};

// The accessory database as the player record uses it: the slot rules of the worn lists and the sale and
// lock tests of the shop. Accessory records are plain records; none of these operations changes its
// arguments.
class AccessoryDatabase {
public:
    virtual ~AccessoryDatabase() = default;
    // The worn list after putting the item on (none: only the list checked again): the item first, then the
    // worn ones it does not clash with, then the character's defaults for the slots left free. Worn items
    // lose their price.
    virtual std::vector<nlohmann::json> EquipAccessory(const nlohmann::json& characterId,
                                                       const std::vector<nlohmann::json>& worn,
                                                       const nlohmann::json& item) const = 0;
    // The worn list without the accessories of the item's id, defaults refilled.
    virtual std::vector<nlohmann::json> RemoveAccessory(const nlohmann::json& characterId,
                                                        const std::vector<nlohmann::json>& worn,
                                                        const nlohmann::json& item) const = 0;
    // The character's default accessories, each of a random variation.
    virtual std::vector<nlohmann::json> GetDefaultAccessories(const nlohmann::json& characterId) const = 0;
    // {"selectable": true}, or {"selectable": false, "reason": "Not In Sale Yet", "Sale Finished", "Locked"
    // (with "condition") or "Excluded"}.
    virtual nlohmann::json IsSelectable(const AccessoryBuyer& buyer, const nlohmann::json& item) const = 0;
};

// What the accessory model reads of the app.
struct AccessoryEnv {
    lib::Rng& random;
    // Its time zone places the sale windows; its wall clock dates rare identifiers.
    const platform::DeviceInfo& device;
    const platform::Clock& wallClock;
    // Sale windows are tested against the server-adjusted time.
    const ServerClock& serverClock;
    ModelServices* services = nullptr; // console lines
};

// The accessory database of the downloaded content: per base character, which accessories exist, which body
// slots each fills or keeps empty, which are worn by default, what they cost, what locks them and when timed
// ones are on sale. Built once from the two downloaded tables and read afterwards.
//
// An accessory record is plain data: {"id", "rarity" (rare gloves only), "variation", "suffix" (prize
// gloves), "booster" {five skills, four physical values: 0; "Business", "Rage", "EXP", "Energy", "Spirit":
// 1}, "price" {"dollar", "gold"}, "identifier", "sale" {"startTime", "endTime"}}. Worn lists carry no price.
class AccessoryCatalogue final : public AccessoryDatabase {
public:
    // rareGrades: grade -> {"attributes", stat -> {"rate", "min", "max"}, "base price"}.
    AccessoryCatalogue(AccessoryEnv env, nlohmann::json rareGrades);

    // Replaces the database: every base character of baseCharacters (id -> {"accessory": set key}) gets the
    // set of that key in serverAccessories (set key -> accessory id -> entry); timed entries get their sale
    // window and go on sale in the shop. Absent tables give an empty database.
    void InitAccessoryDatabse(const std::optional<nlohmann::json>& serverAccessories,
                              const std::optional<nlohmann::json>& baseCharacters);
    bool hasCharacter(const std::string& baseId) const { return sets_.count(baseId) > 0; }

    // A new record, or none (no set for the character, no such entry, or no shop item to draw). No accessory
    // id draws a shop item; no variation draws one of the entry's; a rarity rolls the boosters of that grade.
    std::optional<nlohmann::json> New(const std::string& baseId,
                                      const std::optional<std::string>& accessoryId,
                                      const std::optional<std::string>& variation = std::nullopt,
                                      const std::optional<std::string>& rarity = std::nullopt) const;
    // A rare record takes the suffix and the boosters given (keys it lacks are ignored) and is priced again.
    // A record without a grade is left alone.
    void overwrite(nlohmann::json& record, const nlohmann::json& boosters, const std::string& suffix) const;
    // The grade's glove for the character: the grade drawn from the weights of droprate (a list of one-entry
    // maps grade -> weight, in order). None for an empty list or a glove that cannot be made.
    std::optional<nlohmann::json> GenerateRareItem(const std::string& baseId,
                                                   const nlohmann::json& droprate) const;

    static bool isSameAccessories(const nlohmann::json& a, const nlohmann::json& b);
    // The live entry, or none.
    const nlohmann::json* GetAccessoryInfo(const std::string& baseId, const std::string& accessoryId) const;
    std::vector<std::string> GetDemoAccessoryList(const std::string& baseId) const;

    // The worn lists (see AccessoryDatabase); a character without a set keeps its list, prices dropped.
    std::vector<nlohmann::json> EquipAccessory(const nlohmann::json& characterId,
                                               const std::vector<nlohmann::json>& worn,
                                               const nlohmann::json& item) const override;
    std::vector<nlohmann::json> RemoveAccessory(const nlohmann::json& characterId,
                                                const std::vector<nlohmann::json>& worn,
                                                const nlohmann::json& item) const override;
    std::vector<nlohmann::json> RemoveRareAccessory(const nlohmann::json& characterId,
                                                    const std::vector<nlohmann::json>& worn) const;
    std::vector<nlohmann::json> GetDefaultAccessories(const nlohmann::json& characterId) const override;

    // The buyer is the player, or any fighter read through the same view.
    nlohmann::json IsSelectable(const AccessoryBuyer& buyer, const nlohmann::json& item) const override;

private:
    using Set = nlohmann::json; // accessory id -> entry
    const Set* setOf(const nlohmann::json& characterId) const;
    const nlohmann::json* entryOf(const nlohmann::json& characterId, const nlohmann::json& item) const;
    std::vector<nlohmann::json> refillDefaults(const nlohmann::json& characterId,
                                               std::vector<nlohmann::json> list) const;
    void rollBoosters(nlohmann::json& booster, const nlohmann::json& grade) const;
    double rarePrice(const nlohmann::json& record) const;
    std::string rareIdentifier(const std::string& accessoryId) const;
    std::optional<nlohmann::json> saleWindow(const nlohmann::json& entry) const;
    void print(const std::string& line) const;

    AccessoryEnv env_;
    nlohmann::json rareGrades_;
    // Set key -> set, and base character -> set key: characters of one key share its entries.
    std::map<std::string, Set> setsByKey_;
    std::map<std::string, std::string> sets_;
    // Rare gloves made in one second would share their date text.
    mutable std::uint64_t rareCount_ = 0;
};

} // namespace game
