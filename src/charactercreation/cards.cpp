/*
 * Holds the steps the screens share between a stored character record and a card on display. A
 * roster is filtered by flags in gg.clientCharacterBase, its records are reduced to what a later
 * screen needs, and CardBuilder spreads the costly making of pictures over frames. For faces,
 * PresetMap finds a character's presets and withPreset dresses a copy of the look in one of them.
 * Missing or misshapen JSON mostly leads to an empty result, so callers must cope with empty lists
 * and null values.
 */
#include "charactercreation/cards.h"

#include "game/accessory.h"
#include "game/appearance.h"
#include "game/game.h"
#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/composetext.h"
#include "lib/notificationdialog.h"
#include "platform/platform.h"
#include "profile/large_character.h"

#include <algorithm>

namespace charactercreation {

using nlohmann::json;
namespace jf = game::jsonfields;

namespace {

// What the player is told to avoid after "WARN_INVALID_CHARACTERS".
constexpr const char* kAvoidedCharacters = "<>[]!@#$%^&*()+-={}:;\\|/?.,`~\"";

const json* baseEntry(const lib::GameGlobal& gg, const std::string& baseId) {
    return gg.clientCharacterBase ? jf::find(*gg.clientCharacterBase, baseId) : nullptr;
}

} // namespace

// Length is tested first, so a prohibited word of 17 characters is reported as too long. The limit
// counts characters: sixteen three-byte characters pass it with 48 bytes, although undoesEdit
// counts bytes. ValidateText's sign picks the message, above zero for characters and below zero
// for a word.
NameVerdict CheckName(const lib::ProhibitedWords& words, std::string_view name) {
    if (lib::Utf8Len(name) > kNameMaxLength) return NameVerdict::TooLong;
    const int verdict = lib::ValidateText(words, name);
    if (verdict > 0 || name.empty() || !lib::IsValidUtf8(name)) return NameVerdict::InvalidCharacters;
    if (verdict < 0) return NameVerdict::InappropriateWord;
    return NameVerdict::Passes;
}

std::string nameMessage(lib::GameGlobal& gg, NameVerdict verdict) {
    auto& l = gg.Localizer;
    switch (verdict) {
    case NameVerdict::Passes: return {};
    case NameVerdict::TooLong: return l.localize("WARN_TOO_LONG");
    case NameVerdict::InvalidCharacters:
        return l.localize("WARN_INVALID_CHARACTERS") + "\n" + kAvoidedCharacters;
    case NameVerdict::InappropriateWord: return l.localize("ERROR_INAPPROPRIATE_WORD");
    }
    return {};
}

// Both conditions are needed: going from 15 to 17 bytes is undone, but going from 20 to 18 is let
// through, so a text that is already too long can still be shortened.
bool undoesEdit(std::string_view oldText, std::string_view text) {
    return text.size() > kNameMaxLength && text.size() > oldText.size();
}

void showNameMessage(lib::GameGlobal& gg, const std::string& message, std::function<void()> onClosed) {
    const double width = gg.engine.display().contentWidth() - 80;
    // The composed text can be null; the dialog then opens with an empty group, so onClosed is
    // still handed over.
    auto text = lib::ComposedText::New(
        gg, message, {.width = width, .fontSize = 30, .anchor = platform::ReferencePoint::TopCenter});
    lib::notificationdialog::open(gg, text ? text->group : gg.engine.display().newGroup(),
                                  std::move(onClosed));
}

std::vector<std::string> selectableKeys(const lib::GameGlobal& gg, const json& roster) {
    std::vector<std::string> keys;
    if (!roster.is_object()) return keys;
    for (const auto& [key, record] : roster.items())
        if (const json* entry = baseEntry(gg, key); entry && jf::flag(*entry, "selectable").value_or(false))
            keys.push_back(key);
    // The ids are compared as strings, so "10" comes before "9".
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A character without a base entry, or without the flag, counts as not editable.
bool isEditable(const lib::GameGlobal& gg, const std::string& baseId) {
    const json* entry = baseEntry(gg, baseId);
    return entry && jf::flag(*entry, "editable").value_or(false);
}

json firstMember(const json& record) {
    const json& team = jf::member(record, "team");
    return team.is_array() && !team.empty() ? team[0] : json();
}

// Each skill in game::FightingSkills gets a number under "self", 0 where the record has none. The
// bonus and apprentice parts become empty objects, and the other fields of the record stay as they
// were.
json withBaseSkills(const json& record) {
    json out = record;
    json self = json::object();
    const json& skills = jf::member(jf::member(record, "fightingSkills"), "self");
    for (const auto skill : game::FightingSkills) {
        const std::string key(skill);
        self[key] = jf::numberJson(jf::numberOr(skills, key, 0));
    }
    out["fightingSkills"] = {
        {"self", std::move(self)}, {"bonus", json::object()}, {"apprentice", json::object()}};
    return out;
}

std::shared_ptr<platform::Group> newFighterCard(lib::GameGlobal& gg, const game::AccessoryDatabase& rules,
                                                const game::AppearanceData& look, const std::string& kind,
                                                double w, std::optional<double> h, double cardScale) {
    auto card = gg.engine.display().newGroup();
    auto picture = profile::FighterPicture::New(gg, rules, card.get(), look, kind);
    const double pw = picture->group->width(), ph = picture->group->height();
    // A picture of 300 by 500 in a box of 600 by 800 gets min(2, 1.6) = 1.6. A side of zero is
    // left out of the sum, which avoids a division by zero.
    double factor = pw > 0 ? w / pw : 1;
    if (h && ph > 0) factor = std::min(factor, *h / ph);
    picture->group->setScale(factor);
    card->attach(picture);
    card->setScale(cardScale);
    card->setVisible(false);
    return card;
}

// The frame callback holds this, so the builder must stay at one address while it is running.
CardBuilder::CardBuilder(lib::GameGlobal& gg, std::vector<std::string> keys, MakeFn make,
                         std::function<void(Cards)> done)
    : keys_(std::move(keys)), make_(std::move(make)), done_(std::move(done)) {
    tick_ = gg.engine.onEnterFrame([this](double) { step(); });
}

void CardBuilder::step() {
    // The number of finished cards is also the index of the next key. When make_ returns null, the
    // key is erased instead, so the index then points at its successor: with a, b, c and no card
    // for b, the third frame makes c. The handover takes a further frame, and happens on the first
    // one when there are no keys.
    if (cards_.size() < keys_.size()) {
        if (auto card = make_(keys_[cards_.size()]))
            cards_.push_back(std::move(card));
        else
            keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(cards_.size()));
        return;
    }
    // The subscription ends first, so the handover happens once. The callback is moved into a
    // local, so it does not depend on the member while it runs.
    tick_.cancel();
    auto done = std::move(done_);
    done(std::move(cards_));
}

// Goes from base id to the character's "accessory" key to the set under that key in the table.
// Characters with the same key get the same set; one whose key or set is missing gets no entry.
PresetMap::PresetMap(const lib::GameGlobal& gg, const json& table) {
    if (!gg.clientCharacterBase || !table.is_object()) return;
    for (const auto& [base, entry] : gg.clientCharacterBase->items())
        if (auto key = jf::text(entry, "accessory"))
            if (const json* set = jf::find(table, *key)) byBase_[base] = *set;
}

std::vector<json> PresetMap::presetsOf(const std::string& baseId) const {
    std::vector<json> presets;
    if (const json* set = jf::find(byBase_, baseId); set && set->is_object())
        for (const auto& [id, preset] : set->items())
            presets.push_back(preset);
    return presets;
}

json builtInPresets(lib::GameGlobal& gg) {
    return gg.json.loadDefault("data/presethead.json").value_or(json::object());
}

// Each pair is an accessory id with an optional variation. Every equip starts from the list the
// previous one returned, so the order of the pairs matters. The copy goes through JSON, and the
// caller's look stays unchanged.
game::AppearanceData withPreset(game::Game& game, const game::AppearanceData& look, const json& preset) {
    game::AppearanceData copy = game::AppearanceData::fromJson(lib::TableClone(look.toJson()));
    const std::string base = jf::idText(copy.id);
    const json& pairs = jf::member(preset, "Accessories");
    if (!pairs.is_array()) return copy;
    for (const auto& pair : pairs) {
        // A pair without a string id is passed over and the rest still apply; a variation that is
        // not a string counts as none.
        if (!pair.is_array() || pair.empty() || !pair[0].is_string()) continue;
        std::optional<std::string> variation;
        if (pair.size() > 1 && pair[1].is_string()) variation = pair[1].get<std::string>();
        if (auto accessory = game.Accessory_Create(base, pair[0].get<std::string>(), variation))
            copy.equippedAccessories =
                game.Accessory_EquipAccessory(base, copy.equippedAccessories, *accessory);
    }
    return copy;
}

} // namespace charactercreation
