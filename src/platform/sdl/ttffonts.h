#pragma once

#include "platform/fontprovider.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

struct SDL_Surface;

namespace platform::sdl {

struct FontFiles {
    std::filesystem::path regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::filesystem::path bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // Asked for every character the font of the text lacks (Japanese, Chinese and Korean).
    std::filesystem::path fallback = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
};

// The real fonts: metrics for the layout and glyphs for the renderer. Font names with "Bold" in them take
// the bold face, every other name the regular one.
class TtfFonts {
public:
    // None when the regular or bold face cannot be opened; a missing fallback only loses those glyphs.
    static std::shared_ptr<TtfFonts> open(const FontFiles& files = {});
    ~TtfFonts();
    TtfFonts(const TtfFonts&) = delete;
    TtfFonts& operator=(const TtfFonts&) = delete;

    double lineWidth(std::string_view utf8, const FontSpec& font);
    double lineHeight(const FontSpec& font);
    // One line in white on transparent, at font.size * scale pixels: `lineHeight * scale` high; its pixel
    // width comes from the glyphs. Null for an empty line.
    SDL_Surface* renderLine(std::string_view utf8, const FontSpec& font, double scale);

    // Sizes of a face not asked for in ten seconds of frames are closed, looked for once a second.
    static constexpr std::uint64_t kIdleFrames = 600, kSweepFrames = 60;
    // The renderer's, after each frame it draws.
    void endFrame();
    // The sizes of the faces open now.
    std::size_t openSizes() const;

    // The metrics for the platform's layout (none without fonts); it keeps these fonts alive.
    static std::unique_ptr<FontProvider> provider(std::shared_ptr<TtfFonts> fonts);

private:
    struct Impl;
    explicit TtfFonts(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::sdl
