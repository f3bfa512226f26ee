#pragma once

#include "platform/geometry.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

struct SDL_Vertex;

namespace platform::sdl {

// Copies of a picture onto a target in memory, both of four bytes a pixel (blue, green, red, alpha in
// memory), with the very arithmetic of SDL's own surface copies, several pixels at a time: a frame is
// mostly such copies, and SDL makes them one pixel at a time.
enum class PixelCopy {
    Replace,    // the picture as it is (no blending, no tint)
    Over,       // laid over by its own alpha, untinted
    TintedOver, // laid over after a colour and alpha tint
    Add,        // added after the tint, by its own alpha, each channel held at 255; the target's alpha kept
    Faded,      // a picture without alpha (its fourth byte unused) laid over at the tint's alpha alone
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

// Whether copyPixels and SmoothStretch make the very pixels of SDL's own copies and stretches onto a target
// of the SDL pixel format (SDL's blitters differ from one processor to another): tried on a few rows of
// every kind of pixel and a few sizes.
bool copiesLikeSdl(std::uint32_t format);

// Where a row of a picture holds anything not clear: its columns [begin, end), none when they meet.
struct RowInk {
    std::uint16_t begin = 0, end = 0;
};

// A picture with alpha (blue, green, red, alpha in memory) and a target in memory, drawn only inside the
// clip, from (x0, y0) up to but not including (x1, y1).
struct PixelPicture {
    const std::uint8_t* pixels;
    int pitch, w, h;
    const RowInk* ink = nullptr; // per row, where known: copies leave out what is clear
};

// The ink of every row of a picture with alpha.
std::vector<RowInk> inkOf(const PixelPicture& picture);

// A picture of four bytes a pixel stretched smoothly to another size with the arithmetic of SDL's own
// software stretch: each target pixel's centre taken back into the picture in 16.16 fixed point, and the two
// rows and two columns nearest it mixed with weights of 7 bits, rows first, rounded down once at the end;
// beyond the outermost centres the edge pixels are taken as they are. SDL stretches into a new surface at
// every copy; this gives any row, or part of one, on its own.
class SmoothStretch {
public:
    // Readies the stretch of a picture of fromW x fromH (both at least 1) to toW x toH.
    void plan(int fromW, int fromH, int toW, int toH);
    // The stretched picture's row `y`, columns [x0, x1) of it, into `out`.
    void row(const PixelPicture& from, int y, int x0, int x1, std::uint32_t* out);
    // The picture's two rows that row `y` of the stretch mixes.
    std::pair<int, int> rowsOf(int y) const;
    // The columns of the stretch, [x0, x1), that take anything of the picture's columns [begin, end).
    std::pair<int, int> columnsOf(int begin, int end) const;
    int width() const { return static_cast<int>(columns_.size()); }
    int height() const { return static_cast<int>(rows_.size()); }

private:
    struct Tap {
        int first,
            second; // the two pixels mixed, in the picture; the second is the first's right or
                    // lower neighbour, or the first itself with no share, in a picture one pixel across
        std::uint16_t share; // of the second, in 128ths
    };
    static void taps(int from, int to, std::vector<Tap>& out);
    int fromW_ = 0, fromH_ = 0;
    std::vector<Tap> columns_, rows_;
    std::vector<std::uint16_t> weights_; // per column, its two pixels' weights in four lanes each
    std::vector<std::uint16_t> mixed_;   // the two rows mixed, per channel, for the columns a row needs
};
struct PixelTarget {
    std::uint8_t* pixels;
    int pitch;
    int x0, y0, x1, y1;
    bool alpha;
};

// A box of whole pixels.
struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
};

// An upright copy of a box of a picture onto a box of the target, mirrored or not, stretched smoothly where
// the two differ in size.
struct UprightCopy {
    PixelBox from; // inside the picture
    PixelBox to;   // as SDL puts it: its corners taken down to whole pixels
    bool mirrorX = false, mirrorY = false;
    PixelCopy how = PixelCopy::Over;
    Tint tint;
};

// What the copies borrow between calls, so that a frame allocates nothing.
struct CopyScratch {
    SmoothStretch stretch;
    std::vector<std::uint32_t> row;
};

// Lays the copy on the target, whose whole size is w x h, with the pixels SDL's software renderer makes of
// it: a stretched copy that lies on the target and is not mirrored is cut by the clip in the picture's terms
// first, as SDL cuts it, and stretched from what is left; one that reaches past the target's edge, or is
// mirrored, is stretched whole and then cut. `stretched`, when given, is the box already stretched whole to
// the size of `to`, used where SDL stretches it whole. What the ink of a row leaves clear is left out where
// SDL's copy leaves the target as it was. False, with nothing drawn, for a stretched or mirrored box that
// reaches past the picture.
bool uprightCopy(const PixelPicture& picture, const PixelTarget& target, int w, int h,
                 const UprightCopy& copy, CopyScratch& scratch, const PixelPicture* stretched = nullptr);

// The box of the picture stretched whole to w x h, row by row, into `out`.
void stretchWhole(const PixelPicture& picture, const PixelBox& from, int w, int h, CopyScratch& scratch,
                  std::uint32_t* out);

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
