#pragma once

#include "platform/directories.h"

#include <optional>
#include <string>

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

// Reads the size from the PNG or JPEG header without decoding pixels.
class FileImageSource final : public ImageSource {
public:
    explicit FileImageSource(const Directories& dirs) : dirs_(dirs) {}
    std::optional<ImageInfo> info(const std::string& path, BaseDirectory base) override;

    static std::optional<ImageInfo> readHeader(const std::filesystem::path& file);

private:
    const Directories& dirs_;
};

} // namespace platform
