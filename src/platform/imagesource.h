#pragma once

#include "platform/directories.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform {

struct ImageInfo {
    int width = 0;
    int height = 0;
};

// Answers whether an image file can be loaded and its pixel size.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual std::optional<ImageInfo> info(const std::string& path, BaseDirectory base) = 0;
};

// Reads the size from the PNG or JPEG header without decoding pixels. A screen asks for the same pictures
// again and again: one of the resource directory is read once, one of the app's own folders again only when
// its file changed (replaced, or its time or size).
class FileImageSource final : public ImageSource {
public:
    explicit FileImageSource(const Directories& dirs) : dirs_(dirs) {}
    std::optional<ImageInfo> info(const std::string& path, BaseDirectory base) override;

    static std::optional<ImageInfo> readHeader(const std::filesystem::path& file);

private:
    struct Known {
        std::int64_t time = 0; // ns
        std::uintmax_t size = 0;
        std::uintmax_t inode = 0;
        std::optional<ImageInfo> info;
    };
    const Directories& dirs_;
    std::unordered_map<std::string, Known> known_; // by directory and name
};

} // namespace platform
