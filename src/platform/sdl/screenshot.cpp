/*
 * Draws a display's frame in software into a 32-bit surface and copies the pixels out as a
 * Picture, which can be written as PNG or JPEG. A capture first makes sure that surface, SDL
 * renderer and SdlRenderer match the display's pixel size, then renders, flushes and copies. The
 * three are reused while the size stays the same, and with them the renderer's caches.
 */
#include "platform/sdl/screenshot.h"

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/sdl/picturedecoder.h"
#include "platform/sdl/sdlrenderer.h"
#include "platform/sdl/sdlutil.h"
#include "platform/sdl/ttffonts.h"

#include <cstring>

namespace platform::sdl {

// Outside the picture the answer is transparent black. Channels stay in 0 to 255, alpha too:
// 0x80FF0000 gives {255, 0, 0, 128}.
Color Picture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
    return {double((p >> 16) & 0xFF), double((p >> 8) & 0xFF), double(p & 0xFF), double(p >> 24)};
}

namespace {

Picture fromSurface(const SDL_Surface* s) {
    Picture p{s->w, s->h, std::vector<std::uint32_t>(static_cast<std::size_t>(s->w) * s->h)};
    // Row by row, because a surface's pitch may exceed w * 4 while argb has no padding. The
    // surface must hold four bytes a pixel.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&p.argb[static_cast<std::size_t>(y) * s->w],
                    static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch,
                    static_cast<std::size_t>(s->w) * 4);
    return p;
}

} // namespace

bool writePng(const Picture& picture, const std::filesystem::path& file) {
    // The surface borrows the picture's pixels without copying or freeing them, so the picture
    // must outlive it; saving only reads them, hence the const_cast.
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.argb.data()),
                                                    picture.width, picture.height, 32, picture.width * 4,
                                                    SDL_PIXELFORMAT_ARGB8888));
    return s && IMG_SavePNG(s.get(), file.c_str()) == 0;
}

bool writeJpg(const Picture& picture, const std::filesystem::path& file, int quality) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.argb.data()),
                                                    picture.width, picture.height, 32, picture.width * 4,
                                                    SDL_PIXELFORMAT_ARGB8888));
    return s && IMG_SaveJPG(s.get(), file.c_str(), quality) == 0;
}

std::optional<Picture> readPng(const std::filesystem::path& file) {
    SurfacePtr s = loadArgb(file);
    if (!s) return std::nullopt;
    return fromSurface(s.get());
}

struct Screenshotter::Impl {
    Directories dirs;
    std::shared_ptr<TtfFonts> fonts;
    // Textures belong to the SDL renderer, so the three are made again together when the size changes.
    SurfacePtr surface;
    RendererPtr target;
    std::unique_ptr<SdlRenderer> renderer;
    // Counts from renderers already replaced: 12 texts before a resize and 3 after it make
    // textRasterisations() answer 15.
    std::size_t rasterisedBefore = 0;
    bool background = false;

    bool prepare(int w, int h) {
        if (surface && surface->w == w && surface->h == h) return true;
        if (renderer) rasterisedBefore += renderer->textRasterisations();
        // Users go before what they use: the renderer draws through target, and target into
        // surface.
        renderer.reset();
        target.reset();
        surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!surface) return false;
        target.reset(SDL_CreateSoftwareRenderer(surface.get()));
        if (!target) return false;
        renderer = std::make_unique<SdlRenderer>(target.get(), dirs, fonts, surface.get());
        if (background) renderer->decodeInBackground();
        return true;
    }
};

// Impl is filled in declaration order, so dirs and fonts must remain its first two members.
Screenshotter::Screenshotter(Directories dirs, std::shared_ptr<TtfFonts> fonts)
    : impl_(std::make_unique<Impl>(Impl{std::move(dirs), fonts ? std::move(fonts) : TtfFonts::open()})) {}

Screenshotter::~Screenshotter() = default;

std::optional<Picture> Screenshotter::capture(const Display& display) {
    if (!impl_->prepare(display.pixelWidth(), display.pixelHeight())) return std::nullopt;
    impl_->renderer->render(display);
    // SDL queues draws; without the flush the copy could miss the last ones.
    SDL_RenderFlush(impl_->target.get());
    return fromSurface(impl_->surface.get());
}

void Screenshotter::decodeInBackground() {
    // Remembered for renderers that prepare() makes later.
    impl_->background = true;
    if (impl_->renderer) impl_->renderer->decodeInBackground();
}

// Takes in the finished pictures but draws nothing: capture again to see them.
void Screenshotter::waitForPictures() {
    if (impl_->renderer) impl_->renderer->waitForPictures();
}

bool Screenshotter::drewEverything() const {
    return !impl_->renderer || impl_->renderer->drewEverything();
}

bool Screenshotter::save(const Display& display, const std::filesystem::path& file) {
    const auto picture = capture(display);
    return picture && writePng(*picture, file);
}

std::size_t Screenshotter::textRasterisations() const {
    return impl_->rasterisedBefore + (impl_->renderer ? impl_->renderer->textRasterisations() : 0);
}

std::size_t Screenshotter::textureBytes() const {
    return impl_->renderer ? impl_->renderer->textureBytes() : 0;
}

bool saveScreenshot(Platform& platform, const std::filesystem::path& file) {
    // A temporary Screenshotter with default fonts decodes on this thread, so no picture is left
    // out as still pending.
    return Screenshotter(platform.dirs()).save(platform.display(), file);
}

} // namespace platform::sdl
