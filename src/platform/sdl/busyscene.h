#pragma once

#include <filesystem>
#include <memory>

struct SDL_Renderer;

namespace platform::sdl {

// The busy screen of the render benchmarks, at 640 x 960, with what real screens have: a full-screen
// background, ten groups of thirty sprites (a tenth of them turned, one group translucent), a hundred texts
// (a fifth of them embossed), plain, rounded, stroked and round shapes, gradients, star polygons, lines and
// two masked portraits. It is drawn two ways on one target: through the display tree and the renderer, and by
// hand-written SDL calls for the same primitives, prepared in advance; both draw the same pixels. On a target
// in memory both turn the sprites with the renderer's own turned copy, which SDL has no fast equal of.
class BusyScene {
public:
    // Writes its images into the folder; draws on the given renderer, else on a software one of its own.
    explicit BusyScene(const std::filesystem::path& folder, SDL_Renderer* target = nullptr);
    ~BusyScene();
    BusyScene(const BusyScene&) = delete;
    BusyScene& operator=(const BusyScene&) = delete;

    bool ok() const;
    void drawTree();
    void drawDirect();
    // Moves every sprite a little, as a screen in motion does; both ways see the same positions.
    void animate();
    std::size_t textRasterisations() const;
    // Draws the frame each way and counts the pixels in which the two differ: in any way on a software
    // renderer, by more than one step in a channel on an accelerated one (see the definition).
    long differingPixels();
    // Writes into the folder (beside the pictures) a game for LOVE that draws the same scene, moving as
    // animate() moves it, for `frames` frames after a few untimed ones, and prints one line:
    // "love_ms=<wall ms per frame> love_cpu_ms=<process CPU ms per frame> renderer=<its GL>".
    void writeLoveGame(int frames) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::sdl
