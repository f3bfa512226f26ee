#pragma once

#include <cstddef>

namespace platform {

class Display;

// Draws the display tree once per frame. The headless renderer draws nothing.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void render(const Display& display) = 0;
    // The pixels of the pictures and texts it keeps ready to draw, in bytes.
    virtual std::size_t textureBytes() const { return 0; }
};

class NullRenderer final : public Renderer {
public:
    void render(const Display&) override { ++frames_; }
    long frames() const { return frames_; }

private:
    long frames_ = 0;
};

} // namespace platform
