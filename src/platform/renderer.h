#pragma once

#include "platform/directories.h"

#include <cstddef>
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
    // Readies a picture that a screen will show soon, so that it is there when it first appears.
    virtual void prepare(const std::string& /*path*/, BaseDirectory /*base*/) {}
};

class NullRenderer final : public Renderer {
public:
    void render(const Display&) override { ++frames_; }
    long frames() const { return frames_; }

private:
    long frames_ = 0;
};

} // namespace platform
