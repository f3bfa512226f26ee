#pragma once

#include "platform/directories.h"

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class Display;

// Draws the display tree once per frame. The headless renderer draws nothing.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void render(const Display& display) = 0;
    // The pixels of the pictures and texts it keeps ready to draw, in bytes.
    virtual std::size_t textureBytes() const { return 0; }
    // Keeps a picture readied by `prepare` while it lives, drawn or not.
    using PictureHold = std::shared_ptr<const void>;
    // Readies a picture that a screen will show soon, so that it is there when it first appears; it stays
    // ready while the hold lives, and then goes as an undrawn picture goes.
    virtual PictureHold prepare(const std::string& /*path*/, BaseDirectory /*base*/) { return nullptr; }
};

class NullRenderer final : public Renderer {
public:
    void render(const Display&) override { ++frames_; }
    long frames() const { return frames_; }

private:
    long frames_ = 0;
};

} // namespace platform
