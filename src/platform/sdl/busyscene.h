#pragma once

#include <filesystem>
#include <memory>

namespace platform::sdl {

// The busy screen of the render benchmark: a full-screen background, 300 images of 64 x 64 (30 of them
// turned), 100 texts and 50 shapes, drawn in software at 640 x 960 two ways on one target: through the
// display tree and the renderer, and by plain SDL calls for the same primitives, prepared in advance.
class BusyScene {
public:
    // Writes its images into the folder.
    explicit BusyScene(const std::filesystem::path& folder);
    ~BusyScene();
    BusyScene(const BusyScene&) = delete;
    BusyScene& operator=(const BusyScene&) = delete;

    bool ok() const;
    void drawTree();
    void drawDirect();
    // Moves every sprite a little, as a screen in motion does; both ways see the same positions.
    void animate();
    std::size_t textRasterisations() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::sdl
