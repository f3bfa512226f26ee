#pragma once

#include "platform/geometry.h"

#include <array>
#include <cstdint>

struct SDL_Vertex;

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

// One colour laid over pixels of four bytes (blue, green, red, alpha in memory): each channel becomes
// v * (255 - a) / 255 + add, rounded as SDL's software fill rounds, and masked by `keep`.
struct OverColor {
    std::uint8_t inverse;
    std::array<std::uint8_t, 4> add, keep;
};
void blendRowOver(std::uint8_t* row, int pixels, const OverColor& c);

// Triangles of coloured corners (three indices a triangle; textures ignored) filled on the target inside its
// clip, laid over as SDL's software fill lays a colour (`over`) or replacing the target. A pixel belongs to a
// triangle when its centre lies inside it or on a top or left edge, so that triangles sharing an edge fill
// each pixel once; its colour is the corners' mixed by the centre's barycentric weights, rounded. Corners are
// taken down to whole pixels, as SDL's own fill takes them; that fill scans every triangle's bounding box.
void fillTriangles(const PixelTarget& target, const SDL_Vertex* corners, int cornerCount, const int* indices,
                   int indexCount, bool over);

} // namespace platform::sdl
