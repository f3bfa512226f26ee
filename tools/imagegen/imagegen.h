#pragma once

#include "platform/sdl/screenshot.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace imagegen {

// One picture of the manifest: where it goes, its size and how it looks.
struct Entry {
    std::string path; // relative to the resource root
    int width = 0;
    int height = 0;
    std::string style;
    nlohmann::json spec; // the whole entry, for the style's own fields
};

// The entries of a manifest {"images": [...]}; none, with a reason, when it is malformed.
struct Manifest {
    std::vector<Entry> entries;
    std::string error;
};
Manifest readManifest(const std::filesystem::path& file);

// The picture of an entry; none (with a reason) for an unknown style or a bad size or colour.
std::optional<platform::sdl::Picture> render(const Entry& entry, std::string* error = nullptr);

// Writes the picture as its path's type says: JPEG for ".jpg" and ".jpeg" (opaque pictures), else PNG.
bool write(const Entry& entry, const platform::sdl::Picture& picture, const std::filesystem::path& file);
// Whether a file read back holds the picture of the entry (nearly, for a JPEG).
bool matches(const Entry& entry, const platform::sdl::Picture& made, const platform::sdl::Picture& file);

// The styles the manifest may name.
const std::vector<std::string>& styles();

} // namespace imagegen
