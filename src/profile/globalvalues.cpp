#include "profile/globalvalues.h"

namespace profile {

using nlohmann::json;
using platform::BaseDirectory;

namespace {

struct FolderFile {
    const char* name; // below the character's folder
    json lib::GameGlobal::*field;
};
constexpr FolderFile kFolderFiles[] = {
    {"/accessories.json", &lib::GameGlobal::Accessories},
    {"/icon/accessories.json", &lib::GameGlobal::Icon},
    {"/portraits.json", &lib::GameGlobal::Boundaries},
};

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
    for (const auto& file : kFolderFiles)
        target.*file.field = json::object();
    if (list && list->is_array()) {
        for (const auto& folder : *list) {
            if (!folder.is_string()) continue;
            const std::string key = folder.get<std::string>();
            for (const auto& file : kFolderFiles) {
                const std::string name = target.folders.chrImageBaseDir + key + file.name;
                auto value = load(name, base);
                if (!value && base != BaseDirectory::Resource) value = load(name, BaseDirectory::Resource);
                if (value) (target.*file.field)[key] = std::move(*value);
            }
        }
    }
    for (const auto& file : kSharedFiles)
        target.*file.field = load(file.name, base);
}

} // namespace profile
