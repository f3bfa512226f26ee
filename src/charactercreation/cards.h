#pragma once

// What the fighter's creation, the paid change of look and the demo share: the name check, the roster's
// cards built one per frame, the face presets and their cards.

#include "lib/gameglobal.h"
#include "lib/util.h"
#include "platform/display.h"
#include "platform/handle.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {
class AccessoryDatabase;
class Game;
struct AppearanceData;
} // namespace game

namespace charactercreation {

// ---- the name ----

inline constexpr std::size_t kNameMaxLength = 16; // characters in the check, bytes in the field
inline constexpr const char* kPlaceholderName = "MyNameIsQuorvik";

enum class NameVerdict { Passes, TooLong, InvalidCharacters, InappropriateWord };

// The first rule that holds: more than 16 characters; empty, a forbidden byte or not UTF-8 at all (the
// save would store it altered); as a whole a prohibited word.
NameVerdict CheckName(const lib::ProhibitedWords& words, std::string_view name);
// The localised message of a failing verdict; empty for one that passes.
std::string nameMessage(lib::GameGlobal& gg, NameVerdict verdict);
// The field's cap: an edit that makes the text longer than 16 bytes and longer than before is undone.
bool undoesEdit(std::string_view oldText, std::string_view text);
// The message in the notification dialog; onClosed after its OK.
void showNameMessage(lib::GameGlobal& gg, const std::string& message, std::function<void()> onClosed);

// ---- the roster ----

// The base ids of the selectable characters of the roster, in the order of their ids.
std::vector<std::string> selectableKeys(const lib::GameGlobal& gg, const nlohmann::json& roster);
bool isEditable(const lib::GameGlobal& gg, const std::string& baseId);
// Entry 1 of a record's `team`; null without one.
nlohmann::json firstMember(const nlohmann::json& record);
// The base record with its fighting skills cut down to the own values.
nlohmann::json withBaseSkills(const nlohmann::json& record);

// A hidden card of the fighter picture in that portrait kind, scaled to fit w by h (the smaller factor),
// then by cardScale; w alone fits the width.
std::shared_ptr<platform::Group> newFighterCard(lib::GameGlobal& gg, const game::AccessoryDatabase& rules,
                                                const game::AppearanceData& look, const std::string& kind,
                                                double w, std::optional<double> h, double cardScale = 1);

// Makes one card per frame, from the first key on; after the last it stops and hands the cards over.
// Stopping it, or letting it go, ends the building: nothing is touched after that.
class CardBuilder {
public:
    using Cards = std::vector<std::shared_ptr<platform::DisplayObject>>;
    using MakeFn = std::function<std::shared_ptr<platform::DisplayObject>(const std::string& key)>;

    CardBuilder(lib::GameGlobal& gg, std::vector<std::string> keys, MakeFn make,
                std::function<void(Cards cards)> done);
    void stop() { tick_.cancel(); }
    bool building() const { return tick_.active(); }

private:
    void step();
    std::vector<std::string> keys_;
    MakeFn make_;
    std::function<void(Cards)> done_;
    Cards cards_;
    platform::Subscription tick_;
};

// ---- the face presets ----

// Base id -> its preset set, made once from a preset table through the characters' "accessory" keys.
class PresetMap {
public:
    PresetMap() = default;
    PresetMap(const lib::GameGlobal& gg, const nlohmann::json& table);
    // The presets in the order of their ids; none for a character without a set.
    std::vector<nlohmann::json> presetsOf(const std::string& baseId) const;

private:
    nlohmann::json byBase_ = nlohmann::json::object();
};

// The built-in table "data/presethead.json".
nlohmann::json builtInPresets(lib::GameGlobal& gg);

// A copy of the look with the preset's pairs put on in list order; a pair the catalogue does not know is
// skipped.
game::AppearanceData withPreset(game::Game& game, const game::AppearanceData& look,
                                const nlohmann::json& preset);

} // namespace charactercreation
