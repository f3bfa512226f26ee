#pragma once

#include "platform/directories.h"
#include "platform/geometry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Display;
class Platform;
} // namespace platform

namespace platform::sdl {

class TtfFonts;

// Pixels of one frame, 0xAARRGGBB from the top-left corner, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    Color at(int x, int y) const;
};

bool writePng(const Picture& picture, const std::filesystem::path& file);
// Opaque pictures only: JPEG has no alpha.
bool writeJpg(const Picture& picture, const std::filesystem::path& file, int quality = 90);
// Reads a PNG or a JPEG.
std::optional<Picture> readPng(const std::filesystem::path& file);

// Draws frames of a display in software, with no window and no video driver, at the display's pixel size.
// Keeps its images and rasterised texts between frames.
class Screenshotter {
public:
    // Without fonts it opens the default ones.
    explicit Screenshotter(Directories dirs, std::shared_ptr<TtfFonts> fonts = nullptr);
    ~Screenshotter();
    Screenshotter(const Screenshotter&) = delete;
    Screenshotter& operator=(const Screenshotter&) = delete;

    std::optional<Picture> capture(const Display& display);
    // Pictures decoded by threads of their own, as in the window: a capture draws without those not done
    // yet (see SdlRenderer::decodeInBackground). Before, every capture is whole.
    void decodeInBackground();
    void waitForPictures();
    // Whether the last capture drew every picture it showed, as a frame the window shows.
    bool drewEverything() const;
    // Draws the frame and writes it as a PNG file; false when either fails.
    bool save(const Display& display, const std::filesystem::path& file);
    // Texts turned into pixels so far.
    std::size_t textRasterisations() const;
    // The pixels its caches hold now.
    std::size_t textureBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The platform's present frame as a PNG file.
bool saveScreenshot(Platform& platform, const std::filesystem::path& file);

} // namespace platform::sdl
