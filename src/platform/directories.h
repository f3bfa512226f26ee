#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The app's three file roots; each app (and each test) sets its own.
enum class BaseDirectory { Resource, Documents, Temporary };

struct Directories {
    std::filesystem::path resource;
    std::filesystem::path documents;
    std::filesystem::path temporary;

    const std::filesystem::path& root(BaseDirectory base) const {
        switch (base) {
        case BaseDirectory::Documents: return documents;
        case BaseDirectory::Temporary: return temporary;
        case BaseDirectory::Resource: break;
        }
        return resource;
    }
    // The path of a name relative to one root, which may hold sub-folders; the empty name is the root
    // itself. None for a name that is absolute or climbs out with "..", and for a root that is not set.
    std::optional<std::filesystem::path> resolve(std::string_view name, BaseDirectory base) const {
        const std::filesystem::path rel(name);
        if (rel.has_root_path()) return std::nullopt;
        for (const auto& part : rel)
            if (part == "..") return std::nullopt;
        const std::filesystem::path& top = root(base);
        if (top.empty()) return std::nullopt;
        return name.empty() ? top : top / rel;
    }
};

// Reads an environment variable; none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

inline EnvironmentLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (!v) return std::nullopt;
        return std::string(v);
    };
}

} // namespace platform
