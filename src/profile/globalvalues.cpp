/*
 * Fills the game's shared tables from JSON files and tests whether they are enough to play with.
 * LoadGameGlobals reads the character list, the files of each listed folder and the shared tables
 * into target, and passes over what does not load. CheckGameGlobals has to run after it: it judges
 * the shared tables by what target holds, but loads the list, roster and server accessories
 * itself. It returns none when all is well, else a code for the kind of failure.
 */
#include "profile/globalvalues.h"

#include "game/basecharacters.h"
#include "game/jsonfields.h"
#include "lib/util.h"

#include <algorithm>

namespace profile {

using nlohmann::json;
using platform::BaseDirectory;
namespace jf = game::jsonfields;

namespace {

// Pairs a file with the member it fills, so another file per character needs only a row in the
// table below.
struct FolderFile {
    const char* name; // below the character's folder
    json lib::GameGlobal::*field;
};
constexpr FolderFile kFolderFiles[] = {
    {"/accessories.json", &lib::GameGlobal::Accessories},
    {"/icon/accessories.json", &lib::GameGlobal::Icon},
    {"/portraits.json", &lib::GameGlobal::Boundaries},
};

// These members are optional, so a failed load stays visible to CheckGameGlobals.
struct SharedFile {
    const char* name;
    std::optional<json> lib::GameGlobal::*field;
};
constexpr SharedFile kSharedFiles[] = {
    {kClientAccessoriesFile, &lib::GameGlobal::clientAccessoryData},
    {kBaseCharactersClientFile, &lib::GameGlobal::clientCharacterBase},
    {kPresetHeadFile, &lib::GameGlobal::presetHead},
};

} // namespace

void LoadGameGlobals(lib::GameGlobal& target, BaseDirectory base) {
    auto load = [&](const std::string& name, BaseDirectory from) {
        return target.json.load(name, from, target.contentSalt);
    };
    // Without a list no folder is known; the shared tables still load.
    const auto list = load(kCharacterListFile, base);
    // Emptied first, so that a second load keeps no character gone from the list, and the fields
    // are objects even without a list.
    for (const auto& file : kFolderFiles)
        target.*file.field = json::object();
    if (list && list->is_array()) {
        for (const auto& folder : *list) {
            if (!folder.is_string()) continue;
            const std::string key = folder.get<std::string>();
            for (const auto& file : kFolderFiles) {
                const std::string name = target.folders.chrImageBaseDir + key + file.name;
                auto value = load(name, base);
                // Each file falls back to the resource copy by itself, so one character may mix
                // both sources. The list and the shared tables have no fallback.
                if (!value && base != BaseDirectory::Resource) value = load(name, BaseDirectory::Resource);
                // A file found in neither place leaves the character without a key in that table.
                if (value) (target.*file.field)[key] = std::move(*value);
            }
        }
    }
    // An empty result is assigned too, so a failed load clears the earlier table.
    for (const auto& file : kSharedFiles)
        target.*file.field = load(file.name, base);
}

std::optional<std::string> CheckGameGlobals(lib::GameGlobal& target, BaseDirectory base) {
    auto load = [&](const char* name) { return target.json.load(name, base, target.contentSalt); };
    const auto list = load(kCharacterListFile);
    const auto roster = load(game::kBaseCharactersServerFile);
    const bool shared = std::all_of(std::begin(kSharedFiles), std::end(kSharedFiles),
                                    [&](const SharedFile& f) { return (target.*f.field).has_value(); });
    // The pointers are tested before they are dereferenced, and shared being true is what allows
    // *target.clientCharacterBase below.
    if (!list || !list->is_array() || !shared || !roster || !roster->is_object() ||
        !load(game::kServerAccessoriesFile))
        return "LGG_SIG";
    // Signed content can still be unplayable: a roster of which nobody can be chosen, or only characters
    // without pictures, whose cards would show nothing to choose.
    const json& client = *target.clientCharacterBase;
    const auto& files = target.engine.files();
    auto drawable = [&](const json& entry) {
        const auto folder = jf::text(entry, "filename");
        // The name becomes part of a path, so it has to pass IsPlainName before it is joined.
        if (!folder || !lib::IsPlainName(*folder)) return false;
        const std::string pictures = target.folders.chrImageBaseDir + *folder;
        return files.isDirectory(pictures, base) || files.isDirectory(pictures, BaseDirectory::Resource);
    };
    // One roster character that is selectable and has a picture folder is enough. A missing flag
    // counts as not selectable, and client entries outside the roster are not looked at.
    for (const auto& item : roster->items())
        if (const json& entry = jf::member(client, item.key());
            jf::flag(entry, "selectable").value_or(false) && drawable(entry))
            return std::nullopt;
    return "LGG_ROSTER";
}

} // namespace profile
