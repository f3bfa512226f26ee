/*
 * Builds the user id from a platform or store prefix, the device id and a suffix, and joins the
 * names of per-user files. InitUID settles the device id, preferring the stored one to the
 * platform's, and GetUID runs it on demand. Only the bare device id is saved; the other parts are
 * added each time GetUID is called.
 */
#include "game/uid.h"

#include <array>
#include <utility>

namespace game {

std::string UidPrefix(std::string_view platformName, std::string_view targetStore) {
    using Row = std::pair<std::string_view, std::string_view>;
    static constexpr std::array<Row, 4> kPlatforms = {
        {{"iPhone OS", "ios_"}, {"Mac OS X", "osx_"}, {"Win", "win_"}, {"Tizen", "tzn_"}}};
    static constexpr std::array<Row, 6> kAndroidStores = {{{"google", "ggl_"},
                                                           {"samsung", "sam_"},
                                                           {"amazon", "amz_"},
                                                           {"nook", "nok_"},
                                                           {"ouya", "ouy_"},
                                                           {"gameStick", "gst_"}}};
    auto find = [](const auto& rows, std::string_view key) -> std::optional<std::string_view> {
        for (const auto& [k, prefix] : rows)
            if (k == key) return prefix;
        return std::nullopt;
    };
    constexpr std::string_view kUnknown = "upn_";
    // On Android the store picks the prefix, so "amazon" gives "amz_". A store or platform that is
    // not in its table gives "upn_", and matching is case-sensitive.
    if (platformName == "Android") return std::string(find(kAndroidStores, targetStore).value_or(kUnknown));
    return std::string(find(kPlatforms, platformName).value_or(kUnknown));
}

std::string userFileName(std::string_view prefix, std::string_view uid) {
    std::string name(prefix);
    name.append(uid).append(".json");
    return name;
}

bool Uid::InitUID() {
    const auto stored = files_.load(kFile);
    std::string id = stored && stored->is_string() ? stored->get<std::string>() : "";
    // A missing entry and a value that is not a string also arrive here as empty, so both fall
    // back to the platform's id.
    if (id.empty()) id = device_.deviceId;
    if (id.empty()) return false;
    files_.save(kFile, id);
    deviceId_ = std::move(id);
    return true;
}

std::optional<std::string> Uid::GetUID() {
    if (!deviceId_) {
        console_.print("warning: the user id was asked for before InitUID");
        if (!InitUID()) return std::nullopt;
    }
    return UidPrefix(device_.platformName, device_.targetStore) + *deviceId_ + suffix_;
}

} // namespace game
