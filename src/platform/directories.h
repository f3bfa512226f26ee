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
    // A path the app names, relative to one root. Callers that take names from outside the app check them
    // first.
    std::filesystem::path resolve(std::string_view relative, BaseDirectory base) const {
        return root(base) / std::filesystem::path(relative);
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
