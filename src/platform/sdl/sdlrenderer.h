#pragma once

#include "platform/directories.h"
#include "platform/renderer.h"

#include <cstddef>
#include <memory>
#include <string>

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

    // From now on pictures are decoded by threads of their own, so that no frame waits for one: a frame
    // draws without the pictures not decoded yet, and they appear in the frames after. Before, as for
    // screenshots, a frame decodes every picture it meets before it draws it.
    void decodeInBackground();
    PictureHold prepare(const std::string& path, BaseDirectory base) override;
    // Waits for the decodes asked for and takes them, so that the next frame draws them.
    void waitForPictures();
    // Whether the last frame drew every picture it met, none of them still being decoded.
    bool drewEverything() const;
    // The last frame was the first of another screen, its transition over: while the pictures kept pass
    // their budget, those not drawn since go first, without the second's grace of other undrawn pictures.
    void screenChanged();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::sdl
