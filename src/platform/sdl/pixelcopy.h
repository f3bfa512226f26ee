#pragma once

#include "platform/geometry.h"

#include <cstdint>

namespace platform::sdl {

// Copies of a picture onto a target in memory, both of four bytes a pixel (blue, green, red, alpha in
// memory), with the very arithmetic of SDL's own surface copies, several pixels at a time: a frame is
// mostly such copies, and SDL makes them one pixel at a time.
enum class PixelCopy {
    Replace,    // the picture as it is (no blending, no tint)
    Over,       // laid over by its own alpha, untinted
    TintedOver, // laid over after a colour and alpha tint
};

struct Tint {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

struct PixelRows {
    const std::uint8_t* from;
    int fromPitch;
    std::uint8_t* to;
    int toPitch;
    int w, h;
};

// `targetAlpha`: whether the target keeps an alpha channel of its own (else its fourth byte is unused).
void copyPixels(const PixelRows& rows, PixelCopy how, Tint tint, bool targetAlpha);

// Whether copyPixels makes the very pixels of SDL's own copies onto a target of the SDL pixel format (SDL's
// blitters differ from one processor to another): tried on a few rows of every kind of pixel.
bool copiesLikeSdl(std::uint32_t format);

// A picture with alpha (blue, green, red, alpha in memory) and a target in memory, drawn only inside the
// clip, from (x0, y0) up to but not including (x1, y1).
struct PixelPicture {
    const std::uint8_t* pixels;
    int pitch, w, h;
};
struct PixelTarget {
    std::uint8_t* pixels;
    int pitch;
    int x0, y0, x1, y1;
    bool alpha;
};

// The picture turned, scaled or sheared by `toTarget` (picture pixels to target pixels), sampled smoothly
// between its four nearest pixels at the centre of every target pixel it covers (outside it is clear),
// tinted and laid over as a tinted copy is. SDL turns a picture through new surfaces at every copy.
void turnedCopy(const PixelPicture& picture, const PixelTarget& target, const Affine& toTarget, Tint tint);

} // namespace platform::sdl
