#pragma once

#include "platform/directories.h"
#include "platform/renderer.h"

#include <cstddef>
#include <memory>
#include <optional>

struct SDL_Renderer;
struct SDL_Surface;

namespace platform::sdl {

class TtfFonts;

// Draws the display tree with an SDL renderer: the window's, or a software one for screenshots. Images are
// loaded once per file, texts rasterised once per change (DisplayObject::version). Masks never read the
// target back: on a software target they are applied in its memory, on an accelerated one in a texture of
// their own.
class SdlRenderer final : public Renderer {
public:
    // The SDL renderer must outlive this object; textures made here belong to it. `surface` is what a
    // software renderer made on a surface draws into (a software window's is found by itself).
    SdlRenderer(SDL_Renderer* target, Directories dirs, std::shared_ptr<TtfFonts> fonts,
                SDL_Surface* surface = nullptr);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears the target and draws the frame; presenting it is the owner's business.
    void render(const Display& display) override;

    std::size_t textureBytes() const override;

    // How many times a text was turned into pixels since this renderer was made.
    std::size_t textRasterisations() const;

    // The next frame stops reading pictures from disk once `ms` were spent on them (none: no limit, as
    // for screenshots); those left are read in the frames after, so that a new screen full of pictures
    // never stalls a frame. A frame after one that read nothing reads one picture at least.
    void setPictureBudget(std::optional<double> ms);
    // The share of a frame's time that the window leaves for reading pictures, after the frame's own work.
    static constexpr double kFramePictureMs = 12;
    // Whether the last frame drew every picture it met, none put off to a later frame.
    bool drewEverything() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::sdl
