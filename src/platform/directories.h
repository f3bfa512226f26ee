#pragma once

#include <filesystem>
#include <optional>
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

} // namespace platform
