#include "lib/resourceinfo.h"

namespace lib {

namespace {

std::optional<std::string> textAt(const nlohmann::json& record, std::string_view key) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

} // namespace

std::optional<std::string> UiInfo::icon(std::string_view name) const {
    if (!rows_.is_object()) return std::nullopt;
    const auto row = rows_.find(name);
    return row == rows_.end() ? std::nullopt : textAt(*row, "icon");
}

std::optional<std::string> SceneBackgrounds::background(std::string_view scene) const {
    return textAt(scenes_, scene);
}

} // namespace lib
