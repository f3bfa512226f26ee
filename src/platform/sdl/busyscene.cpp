/*
 * Builds one fixed scene in two forms, as a display tree drawn by SdlRenderer and as hand-written
 * SDL calls, so that the two pictures can be compared pixel by pixel. The constructor writes the
 * images as PNG files, builds the tree, and then prepares the textures, rectangles and meshes of
 * the direct form from the same constants and the tree's text objects. The sprite list is shared:
 * animate() changes it and copies it into the tree, while drawDirect() reads it as it stands. On a
 * renderer in memory the turned sprites, meshes and portraits are written straight into the
 * surface, so queued SDL work has to be flushed before that. The scene can also be written out as
 * a LOVE game that draws it and times itself.
 */
#include "platform/sdl/busyscene.h"

#include "platform/platform.h"
#include "platform/sdl/pixelcopy.h"
#include "platform/sdl/sdlrenderer.h"
#include "platform/sdl/sdlutil.h"
#include "platform/sdl/shapes.h"
#include "platform/sdl/ttffonts.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace platform::sdl {

namespace {

// 10 groups of 30 make 300 sprites, of which the first 3 in a group, 30 in all, are turned. These
// counts fix the indices on both sides: sprite i belongs to group i / kPerGroup.
constexpr int kGroups = 10, kPerGroup = 30, kTurnedPerGroup = 3, kTexts = 100, kShapes = 50, kGradients = 10,
              kStars = 10, kLines = 10;
constexpr int kTranslucentGroup = 4;
constexpr double kTranslucentAlpha = 0.75;
// Centres of the 128 by 128 portraits. They must stay at least 64 pixels inside the target,
// because drawPortrait() reads and writes the surface around them without a bounds check.
constexpr Point kPortraits[] = {{200, 400}, {440, 400}};
// Channels run from 0 to 255. kGreen is the one translucent colour here, so the rounded rectangles
// need blending while the red rectangles can be plain fills.
const Color kTextColor{255, 255, 200, 255}, kRed{200, 50, 50, 255}, kGreen{50, 200, 50, 200},
    kBlue{50, 50, 200, 255}, kStroke{255, 255, 255, 255}, kTop{255, 200, 0, 255}, kBottom{120, 0, 160, 255},
    kStar{240, 240, 80, 255}, kLine{80, 220, 255, 255};
constexpr double kStrokeWidth = 3;

// Calls argb(x, y) row by row and stores the 32-bit result. The pitch is in bytes, so a quarter of
// it is the step from one row to the next in pixels.
template <class Fn>
SurfacePtr makeSurface(int w, int h, Fn argb) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    auto* px = static_cast<std::uint32_t*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[y * (s->pitch / 4) + x] = argb(x, y);
    return s;
}

// The alpha rises by 64 for each pixel inwards from the radius and is full about 4 pixels in. With
// radius 32, a distance of 30 gives 128, and 32 or more gives 0. The top byte of rgb must be zero,
// since the alpha is or-ed into it.
std::uint32_t softDisc(double d, double radius, std::uint32_t rgb) {
    const auto a = static_cast<std::uint32_t>(std::clamp((radius - d) * 64, 0.0, 255.0));
    return (a << 24) | rgb;
}

// The centre is 31.5 because the pixels run from 0 to 63. The colour ramps reach 63 * 4 = 252, so
// neither spills into the neighbouring channel.
SurfacePtr makeSprite() {
    return makeSurface(64, 64, [](int x, int y) {
        return softDisc(std::hypot(x - 31.5, y - 31.5), 32,
                        (std::uint32_t(x * 4) << 16) | (std::uint32_t(y * 4) << 8) | 0x80);
    });
}

// Three bytes a pixel and no alpha. Rows are found through the pitch, as SDL may pad them. The
// ramps end at 639 / 3 = 213 and 959 / 4 = 239, within a byte.
SurfacePtr makeBackground() {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 24, SDL_PIXELFORMAT_RGB24));
    for (int y = 0; y < 960; ++y) {
        auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < 640; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(x / 3);
            row[3 * x + 1] = static_cast<std::uint8_t>(y / 4);
            row[3 * x + 2] = 90;
        }
    }
    return s;
}

// A white disc with a soft edge on black: the portraits' mask.
SurfacePtr makeMask() {
    // The coverage goes into the three colour channels with alpha at 255 throughout, so the mask
    // is carried by brightness and not by transparency.
    return makeSurface(128, 128, [](int x, int y) {
        const auto a = softDisc(std::hypot(x - 63.5, y - 63.5), 60, 0) >> 24;
        return 0xFF000000u | (a << 16) | (a << 8) | a;
    });
}

// Ten corners 36 degrees apart, alternating between the outer and the inner radius. The first is
// at -90 degrees, which is straight up as y grows downwards: star(25, 10) begins at (0, -25).
std::vector<Point> star(double outer, double inner) {
    std::vector<Point> v;
    for (int k = 0; k < 10; ++k) {
        const double t = (k * 36 - 90) * std::numbers::pi / 180, r = k % 2 ? inner : outer;
        v.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return v;
}

// Rounds to the nearest step and clamps to a byte. The extra alpha scales only the fourth channel:
// 255 * 0.75 = 191.25 becomes 191.
SDL_Color sdlColor(const Color& c, double alpha = 1) {
    const auto ch = [](double v) { return static_cast<Uint8>(std::clamp(std::lround(v), 0L, 255L)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha)};
}

// x and y are the sprite's centre and the angle is in degrees. An angle of exactly 0 selects the
// plain, unfiltered copy in drawDirect().
struct Sprite {
    double x, y, angle; // in the group
};

// A pure shift: the identity in the first four numbers, the offset in the last two.
Affine at(double x, double y) {
    return {1, 0, 0, 1, x, y};
}

} // namespace

// Holds both forms of the scene. Members are destroyed in reverse order, so the declaration order
// matters: the textures go before the renderer they were made with, and that renderer before the
// surface it draws on.
struct BusyScene::Impl {
    std::filesystem::path folder;
    SurfacePtr surface;
    RendererPtr own;
    // Not owned through this pointer: it is either the caller's renderer or the one held in own.
    SDL_Renderer* target = nullptr;
    std::shared_ptr<TtfFonts> fonts = TtfFonts::open();
    std::unique_ptr<Platform> platform;
    std::unique_ptr<SdlRenderer> renderer;
    std::vector<Point> groupAt;
    // Runs parallel to images: entry i of both is the same sprite, at g * kPerGroup + its number
    // in the group. place() relies on this.
    std::vector<Sprite> sprites;
    std::vector<std::shared_ptr<Image>> images;
    // In the same order as texts, which writeLoveGame() uses to pair a label with its copies.
    std::vector<std::shared_ptr<Text>> textObjects;

    // The hand-written side.
    TexturePtr background, sprite, scratch, cover;
    // The sprite's pixels in memory, the source for turnInMemory(), which does not go through a
    // texture.
    SurfacePtr spritePixels;
    bool accelerated = false;
    // One texture serves all copies of a label; the colour is put on as a colour mod when a copy
    // is drawn.
    struct TextDraw {
        TexturePtr tex;
        int w, h;
        std::vector<std::pair<SDL_Rect, SDL_Color>> copies; // emboss highlight and shadow, then the text
    };
    std::vector<TextDraw> texts;
    std::vector<SDL_FRect> rects;
    // i holds triples of indices into v, one triple for each triangle. Vertices are already in
    // target coordinates.
    struct Mesh {
        std::vector<SDL_Vertex> v;
        std::vector<int> i;
    };
    std::vector<Mesh> meshes; // rounded rectangles, circles, gradients, stars and lines, in drawing order
    // The mask's coverage from 0 to 255, row by row: pixel (x, y) is entry y * 128 + x. It stays
    // empty if the mask could not be loaded, which makes ok() false.
    std::vector<std::uint8_t> maskCover;
    SDL_Rect maskShown{}; // the box of the mask's pixels that show at all
    // The target's pixels under a portrait, saved before it is drawn. Kept as a member so that the
    // memory is reused from one portrait to the next.
    std::vector<std::uint32_t> before;

    // The steps depend on each other. The PNG files must exist before either side loads them, and
    // the tree must be built before buildDirect(), which measures the tree's text objects. Without
    // a target or fonts it stops early and leaves renderer null, which ok() reports.
    Impl(const std::filesystem::path& dir, SDL_Renderer* given) : folder(dir), target(given) {
        if (!target) {
            surface.reset(SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888));
            if (surface) own.reset(SDL_CreateSoftwareRenderer(surface.get()));
            target = own.get();
        }
        if (!target || !fonts) return;
        SDL_RendererInfo info{};
        // Chooses between two ways of drawing turned sprites, meshes and portraits: through SDL on
        // an accelerated renderer, straight into memory otherwise. If the query fails, the memory
        // path is taken.
        accelerated = SDL_GetRendererInfo(target, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) != 0;
        IMG_SavePNG(makeSprite().get(), (folder / "sprite.png").c_str());
        IMG_SavePNG(makeBackground().get(), (folder / "background.png").c_str());
        IMG_SavePNG(makeMask().get(), (folder / "mask.png").c_str());
        PlatformOptions o;
        o.dirs.resource = folder;
        o.clock = std::make_unique<VirtualClock>();
        o.fonts = TtfFonts::provider(fonts);
        platform = std::make_unique<Platform>(std::move(o));
        // The surface is null here when the caller gave the target.
        renderer = std::make_unique<SdlRenderer>(target, platform->dirs(), fonts, surface.get());
        buildTree();
        buildDirect();
    }

    // ---- the display tree ----

    void buildTree() {
        // Objects are created from back to front: background, sprites, labels, shapes, gradients,
        // stars, lines, portraits. drawDirect() follows the same layers, so a change here needs
        // its counterpart in buildDirect() or drawDirect().
        Display& d = platform->display();
        d.newImage(nullptr, "background.png")->setPosition(320, 480);
        // The fixed seed gives the same positions on each run with the same standard library. The
        // ranges are for centres: 32 to 576 and 32 to 896 keep a 64-pixel sprite inside 640 by 960
        // at the start.
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> px(32, 576), py(32, 896);
        for (int g = 0; g < kGroups; ++g) {
            auto group = d.newGroup();
            groupAt.push_back({g * 4.0, g * 3.0});
            group->setPosition(groupAt.back().x, groupAt.back().y);
            if (g == kTranslucentGroup) group->setAlpha(kTranslucentAlpha);
            for (int i = 0; i < kPerGroup; ++i) {
                // The turned sprites get 10, 21 and 32 degrees in group 0, then 340, 351 and 362
                // in group 1. The result is above 0 for all of them, which matters because 0 means
                // not turned.
                const double angle = i < kTurnedPerGroup ? 10.0 + (g * kPerGroup + i) * 11 : 0;
                // Taking off the group's offset makes the random number the position in the scene.
                // In group 9, at (36, 27), a drawn x of 100 is stored as 64 and shows at 100. The
                // braces also fix the order of evaluation, x before y, so the random sequence is
                // used the same way each time.
                sprites.push_back({px(rng) - groupAt.back().x, py(rng) - groupAt.back().y, angle});
                images.push_back(d.newImage(group.get(), "sprite.png"));
            }
        }
        place();
        // Five columns and twenty rows: label 7 is in column 2 of row 1, at x = 60 + 240 = 300 and
        // y = 20 + 46 = 66.
        for (int i = 0; i < kTexts; ++i) {
            const TextOptions t{.text = "Label " + std::to_string(i),
                                .x = 60.0 + (i % 5) * 120,
                                .y = 20.0 + (i / 5) * 46,
                                .fontSize = 22,
                                .color = kTextColor};
            // The last column is embossed, 20 labels of the 100. Those take three copies each on
            // the direct side, so the labels come to 80 + 60 = 140 copies.
            textObjects.push_back(i % 5 == 4 ? d.newEmbossedText(nullptr, t) : d.newText(nullptr, t));
        }
        // Ten cells to a row, 62 by 50 pixels, cycling through rectangle, rounded rectangle and
        // circle. Every second rounded one is outlined: i = 4, 10, 16 and so on up to 46.
        // buildDirect() repeats these formulas, so both must change together.
        for (int i = 0; i < kShapes; ++i) {
            const double x = 20 + (i % 10) * 62, y = 700 + (i / 10) * 50;
            if (i % 3 == 0) {
                d.newRect(nullptr, x, y, 50, 40)->setFillColor(kRed);
            } else if (i % 3 == 1) {
                auto r = d.newRoundedRect(nullptr, x, y, 50, 40, 10);
                r->setFillColor(kGreen);
                if (i % 2 == 0) {
                    r->setStrokeColor(kStroke);
                    r->setStrokeWidth(kStrokeWidth);
                }
            } else {
                d.newCircle(nullptr, x + 25, y + 20, 20)->setFillColor(kBlue);
            }
        }
        for (int i = 0; i < kGradients; ++i)
            d.newRect(nullptr, 20 + i * 62, 640, 50, 50)->setFillGradient(kTop, kBottom);
        for (int i = 0; i < kStars; ++i)
            d.newPolygon(nullptr, 50 + i * 60, 600, star(25, 10))->setFillColor(kStar);
        for (int i = 0; i < kLines; ++i) {
            auto l = d.newLine(nullptr, {20.0 + i * 62, 560}, {70.0 + i * 62, 580});
            l->append({25, -10});
            l->setStrokeColor(kLine);
            l->setStrokeWidth(kStrokeWidth);
        }
        // Scaled by 2, the 64-pixel sprite just fills the 128-pixel mask.
        for (const Point& p : kPortraits) {
            auto portrait = d.newGroup();
            portrait->setPosition(p.x, p.y);
            portrait->setMask("mask.png");
            d.newImage(portrait.get(), "sprite.png")->setScale(2);
        }
    }

    // Copies the sprite list into the tree's images. It has to run after any change to sprites, or
    // the tree would show the old positions while drawDirect() shows the new ones.
    void place() {
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            images[i]->setPosition(sprites[i].x, sprites[i].y);
            images[i]->setRotation(sprites[i].angle);
        }
    }

    // ---- the hand-written side ----

    void buildDirect() {
        // In the renderer's pixel format: blending rounds a little differently in another.
        const auto load = [&](const char* name) {
            SurfacePtr s = toArgb(SurfacePtr(IMG_Load((folder / name).c_str())));
            return TexturePtr(s ? SDL_CreateTextureFromSurface(target, s.get()) : nullptr);
        };
        background = load("background.png");
        spritePixels = toArgb(SurfacePtr(IMG_Load((folder / "sprite.png").c_str())));
        sprite = load("sprite.png");
        // The background covers the whole target, so it is copied over it without blending.
        SDL_SetTextureBlendMode(background.get(), SDL_BLENDMODE_NONE);
        for (const auto& t : textObjects)
            addText(*t);
        std::vector<Point> outline;
        for (int i = 0; i < kShapes; ++i) {
            const double x = 20 + (i % 10) * 62, y = 700 + (i / 10) * 50;
            // Outlines are made around (0, 0), so the shift goes to the middle of the 50 by 40
            // box.
            const Affine m = at(x + 25, y + 20);
            if (i % 3 == 0) {
                rects.push_back({float(x), float(y), 50, 40});
                continue;
            }
            if (i % 3 == 1)
                roundedBoxOutline({-25, -20, 25, 20}, 10, 1, outline);
            else
                circleOutline(20, 1, outline);
            // The outline is added to the same mesh after the fill, so its triangles are drawn
            // over it. The reference points into meshes and must be used before the next
            // emplace_back, which may move the elements.
            Mesh& mesh = slices(m, outline, sdlColor(i % 3 == 1 ? kGreen : kBlue));
            if (i % 3 == 1 && i % 2 == 0) stroke(mesh, m, outline, true);
        }
        for (int i = 0; i < kGradients; ++i) {
            Mesh& mesh = meshes.emplace_back();
            const Affine m = at(20 + i * 62 + 25, 665);
            for (const Point& p : std::vector<Point>{{-25, -25}, {25, -25}, {25, 25}, {-25, 25}})
                vertex(mesh, m, p, sdlColor(p.y < 0 ? kTop : kBottom));
            // Two triangles that share the diagonal from corner 1 to corner 3. The colour changes
            // only from the two upper corners to the two lower ones, which gives a vertical
            // gradient.
            mesh.i = {0, 1, 3, 1, 2, 3};
        }
        for (int i = 0; i < kStars; ++i) {
            // Centred on the middle of its box, as a polygon is.
            std::vector<Point> v = star(25, 10);
            // The star reaches from -25 at the top to 25 * sin 54, about 20.2, at the bottom. The
            // middle of its box is therefore near -2.4, and the corners all move down by that
            // much.
            Bounds box = Bounds::around(v.front());
            for (const Point& p : v)
                box = box.united(Bounds::around(p));
            for (Point& p : v)
                p = {p.x - box.center().x, p.y - box.center().y};
            Mesh& mesh = meshes.emplace_back();
            for (const Point& p : v)
                vertex(mesh, at(50 + i * 60, 600), p, sdlColor(kStar));
            // A star is not convex, so it can't go through slices(). The indices refer to the
            // order of v, which is the order the vertices were added in.
            triangulate(v, mesh.i);
        }
        for (int i = 0; i < kLines; ++i) {
            Mesh& mesh = meshes.emplace_back();
            stroke(mesh, at(20.0 + i * 62, 560), {{0, 0}, {50, 20}, {25, -10}}, false, kLine);
        }
        SurfacePtr mask(IMG_Load((folder / "mask.png").c_str()));
        mask = toArgb(std::move(mask));
        // A mask that failed to load skips the loop and leaves maskCover empty.
        for (int y = 0; mask && y < mask->h; ++y)
            for (int x = 0; x < mask->w; ++x)
                maskCover.push_back(
                    maskCoverage(static_cast<const std::uint32_t*>(mask->pixels)[y * mask->pitch / 4 + x]));
        // Starts inside out, so the first covered pixel sets all four sides. Both ends are
        // included, hence the + 1 below: columns 4 to 123 give a width of 120.
        int x0 = 128, y0 = 128, x1 = -1, y1 = -1;
        for (int k = 0; k < static_cast<int>(maskCover.size()); ++k)
            if (maskCover[static_cast<std::size_t>(k)] > 0) {
                x0 = std::min(x0, k % 128), x1 = std::max(x1, k % 128);
                y0 = std::min(y0, k / 128), y1 = std::max(y1, k / 128);
            }
        maskShown = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }

    // Renders the line once and records where and in which colour to draw it. Called in the order
    // of textObjects so that both lists match.
    void addText(const Text& t) {
        SurfacePtr line(fonts->renderLine(t.text(), t.font(), 1));
        TextDraw& draw = texts.emplace_back();
        draw.tex.reset(SDL_CreateTextureFromSurface(target, line.get()));
        draw.w = line->w;
        draw.h = line->h;
        SDL_SetTextureBlendMode(draw.tex.get(), SDL_BLENDMODE_BLEND);
        // On whole pixels, as SDL's own software renderer would put it.
        const Bounds box = t.localBox();
        // Adds one copy, moved by (dx, dy) from the label's box. The cast drops the fraction, so a
        // corner at 60.7 goes to pixel 60.
        const auto copy = [&](double dx, double dy, const Color& c) {
            const Point p = at(t.x(), t.y()).apply({box.xMin + dx, box.yMin + dy});
            draw.copies.push_back({{int(p.x), int(p.y), draw.w, draw.h}, sdlColor(c)});
        };
        // Highlight and shadow are recorded before the text itself, since later copies lie on top.
        if (t.embossed()) {
            copy(1, 1, t.embossColors().highlight);
            copy(-1, -1, t.embossColors().shadow);
        }
        copy(0, 0, t.color());
    }

    // Works out the position in double precision and narrows it to float only at the end. The
    // texture coordinates are zero because the meshes are drawn without a texture.
    static void vertex(Mesh& mesh, const Affine& m, Point local, SDL_Color c) {
        const Point p = m.apply(local);
        mesh.v.push_back({{float(p.x), float(p.y)}, c, {0, 0}});
    }

    // Starts a new mesh and fills a convex outline. The slices are worked out from the positions
    // after rounding to float, so they match the vertices that are really drawn. The returned
    // reference holds until meshes grows again.
    Mesh& slices(const Affine& m, const std::vector<Point>& outline, SDL_Color c) {
        Mesh& mesh = meshes.emplace_back();
        std::vector<Point> onScreen;
        for (const Point& p : outline) {
            vertex(mesh, m, p, c);
            onScreen.push_back({mesh.v.back().position.x, mesh.v.back().position.y});
        }
        convexSlices(onScreen, 0, mesh.i);
        return mesh;
    }

    // Appends an outline to a mesh that may already hold a fill. The number of vertices so far is
    // passed as the first index, so the new triangles refer to the corners pushed afterwards;
    // those must keep the order strokeBand() gave them.
    void stroke(Mesh& mesh, const Affine& m, const std::vector<Point>& pts, bool closed,
                const Color& c = kStroke) {
        std::vector<Point> corners;
        strokeBand(pts, closed, kStrokeWidth / 2, static_cast<int>(mesh.v.size()), corners, mesh.i);
        for (const Point& p : corners)
            vertex(mesh, m, p, sdlColor(c));
    }

    void drawDirect() {
        SDL_SetRenderDrawColor(target, 0, 0, 0, 255);
        SDL_RenderClear(target);
        SDL_RenderCopy(target, background.get(), nullptr, nullptr);
        for (int g = 0; g < kGroups; ++g) {
            // The group's alpha goes onto the texture, as there is no group object on this side.
            // The sprites are blended one by one with it, so where two overlap both show.
            const Uint8 alpha = sdlColor({}, g == kTranslucentGroup ? kTranslucentAlpha : 1).a;
            SDL_SetTextureAlphaMod(sprite.get(), alpha);
            for (int i = g * kPerGroup; i < (g + 1) * kPerGroup; ++i) {
                const Sprite& s = sprites[static_cast<std::size_t>(i)];
                // From the centre to the upper left corner: half of 64 is taken off both
                // coordinates.
                const SDL_FRect dst{float(groupAt[g].x + s.x - 32), float(groupAt[g].y + s.y - 32), 64, 64};
                if (s.angle != 0 && !accelerated) {
                    turnInMemory(groupAt[g].x + s.x, groupAt[g].y + s.y, s.angle, alpha);
                    continue;
                }
                // Turned sprites smoothly, the others pixel for pixel; a queued copy takes the scale mode
                // the texture has when it is carried out.
                const SDL_ScaleMode scale = s.angle != 0 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
                // Hides the member of the same name. It starts out equal to scale, so a failed
                // query counts as no change.
                SDL_ScaleMode before = scale;
                // Flushes only when the mode really changes. The turned sprites come first in a
                // group, so there are at most two changes a group and not one flush for each
                // sprite.
                if (SDL_GetTextureScaleMode(sprite.get(), &before) == 0 && before != scale)
                    SDL_RenderFlush(target);
                SDL_SetTextureScaleMode(sprite.get(), scale);
                if (s.angle != 0)
                    SDL_RenderCopyExF(target, sprite.get(), nullptr, &dst, s.angle, nullptr, SDL_FLIP_NONE);
                else
                    SDL_RenderCopyF(target, sprite.get(), nullptr, &dst);
            }
        }
        for (const TextDraw& t : texts)
            for (const auto& [dst, c] : t.copies) {
                SDL_SetTextureColorMod(t.tex.get(), c.r, c.g, c.b);
                SDL_RenderCopy(target, t.tex.get(), nullptr, &dst);
            }
        // Opaque: plain fills.
        SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
        const SDL_Color red = sdlColor(kRed);
        SDL_SetRenderDrawColor(target, red.r, red.g, red.b, red.a);
        // The tree draws these between the other shapes, here they go in one call before them. The
        // picture is the same because the shapes, at most 50 by 40 plus a thin outline, don't
        // overlap in their 62 by 50 cells.
        SDL_RenderFillRectsF(target, rects.data(), static_cast<int>(rects.size()));
        // Geometry without a texture takes the renderer's draw blend mode, and the green shapes
        // with alpha 200 need it on.
        SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
        for (const Mesh& m : meshes)
            if (accelerated)
                SDL_RenderGeometry(target, nullptr, m.v.data(), static_cast<int>(m.v.size()), m.i.data(),
                                   static_cast<int>(m.i.size()));
            else
                fillInMemory(m);
        // The portraits use the same texture at full strength, so the groups' alpha must not carry
        // over.
        SDL_SetTextureAlphaMod(sprite.get(), 255);
        for (const Point& p : kPortraits)
            drawPortrait(p);
        // Carries out what is still queued, so that the frame's work is done when this returns.
        SDL_RenderFlush(target);
    }

    // A mesh on a target in memory, as the renderer fills one there.
    void fillInMemory(const Mesh& m) {
        // Pixels are written directly below. Without the flush, drawing queued earlier would be
        // carried out afterwards and land on top of the mesh.
        SDL_RenderFlush(target);
        // The scene's own surface if it made one, otherwise the window's, which is where a
        // software renderer for a window draws.
        SDL_Surface* s = surface ? surface.get() : SDL_GetWindowSurface(SDL_RenderGetWindow(target));
        fillTriangles({static_cast<std::uint8_t*>(s->pixels), s->pitch, 0, 0, s->w, s->h,
                       s->format->format == SDL_PIXELFORMAT_ARGB8888},
                      m.v.data(), static_cast<int>(m.v.size()), m.i.data(), static_cast<int>(m.i.size()),
                      true);
    }

    // A turned sprite on a target in memory, as the renderer turns one there (SDL would make new surfaces).
    void turnInMemory(double x, double y, double angle, Uint8 alpha) {
        // As in fillInMemory(), earlier queued drawing must reach the surface first.
        SDL_RenderFlush(target);
        SDL_Surface* s = surface ? surface.get() : SDL_GetWindowSurface(SDL_RenderGetWindow(target));
        const double t = angle * std::numbers::pi / 180, c = std::cos(t), n = std::sin(t);
        // Read from right to left: the sprite's middle (32, 32) moves to the origin, is turned
        // there, and then goes to (x, y).
        const Affine turn = at(x, y) * Affine{c, n, -n, c, 0, 0} * at(-32, -32);
        turnedCopy({static_cast<const std::uint8_t*>(spritePixels->pixels), spritePixels->pitch, 64, 64},
                   {static_cast<std::uint8_t*>(s->pixels), s->pitch, 0, 0, s->w, s->h,
                    s->format->format == SDL_PIXELFORMAT_ARGB8888},
                   turn, {255, 255, 255, alpha});
    }

    // The portrait drawn and kept where the mask shows it: on a target in memory over what was there,
    // blended back pixel by pixel by the mask; on an accelerated one in a texture of its own, multiplied by
    // the mask and laid over the target with premultiplied alpha.
    void drawPortrait(Point at) {
        // Centre (200, 400) gives the box from (136, 336), 128 pixels each way. The cast drops
        // fractions, so area and dst agree only for whole-pixel centres such as those in
        // kPortraits.
        const SDL_Rect area{int(at.x) - 64, int(at.y) - 64, 128, 128};
        const SDL_FRect dst{float(at.x - 64), float(at.y - 64), 128, 128};
        // A batched copy takes the texture's scale mode when it is carried out: the sprites before go first.
        SDL_RenderFlush(target);
        SDL_SetTextureScaleMode(sprite.get(), SDL_ScaleModeLinear);
        if (accelerated) return drawPortraitOffscreen(area);
        SDL_Surface* s = surface ? surface.get() : SDL_GetWindowSurface(SDL_RenderGetWindow(target));
        // Pixel k of the box, counted row by row as in maskCover: k = 130 is column 2 of row 1.
        // The rows are found in bytes through the pitch, and the pixels are taken as 32 bits wide.
        const auto px = [&](int k) -> std::uint32_t& {
            return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                    (area.y + k / 128) * s->pitch)[area.x + k % 128];
        };
        before.resize(128 * 128);
        for (int k = 0; k < 128 * 128; ++k)
            before[static_cast<std::size_t>(k)] = px(k);
        // Drawn only inside the box the mask shows at all.
        const SDL_Rect shown{area.x + maskShown.x, area.y + maskShown.y, maskShown.w, maskShown.h};
        // Pixels outside the mask's box stay untouched, so the loop below finds them equal to the
        // saved ones and skips them.
        SDL_RenderSetClipRect(target, &shown);
        SDL_RenderCopyF(target, sprite.get(), nullptr, &dst);
        SDL_RenderSetClipRect(target, nullptr);
        // The loop reads the surface, so the sprite must have been drawn by now and not just
        // queued.
        SDL_RenderFlush(target);
        for (int k = 0; k < 128 * 128; ++k) {
            const auto i = static_cast<std::size_t>(k);
            // Full coverage keeps the drawn pixel as it is, and an unchanged pixel needs no
            // mixing. Only the rest is mixed between the saved and the drawn value.
            if (maskCover[i] != 255 && px(k) != before[i])
                px(k) = maskedPixel(before[i], px(k), maskCover[i]);
        }
    }

    void drawPortraitOffscreen(const SDL_Rect& area) {
        // Made on the first portrait and then reused for the others and for later frames.
        if (!scratch) {
            scratch.reset(
                SDL_CreateTexture(target, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 128, 128));
            SDL_SetTextureBlendMode(scratch.get(), premultipliedOverMode());
            SurfacePtr c(SDL_CreateRGBSurfaceWithFormat(0, 130, 130, 32, SDL_PIXELFORMAT_ARGB8888));
            // The cover is 130 pixels wide, with a transparent border one pixel thick around the
            // 128 of the mask. That is why the loop shifts rows and columns by 1: mask pixel (0,
            // 0) is stored at (1, 1).
            SDL_FillRect(c.get(), nullptr, 0x00FFFFFF);
            for (int k = 0; k < 128 * 128; ++k)
                static_cast<std::uint32_t*>(c->pixels)[(k / 128 + 1) * c->pitch / 4 + k % 128 + 1] =
                    (std::uint32_t{maskCover[static_cast<std::size_t>(k)]} << 24) | 0xFFFFFFu;
            cover.reset(SDL_CreateTextureFromSurface(target, c.get()));
            SDL_SetTextureBlendMode(cover.get(), keepCoveredMode());
            SDL_SetTextureScaleMode(cover.get(), SDL_ScaleModeNearest);
            SDL_SetTextureScaleMode(scratch.get(), SDL_ScaleModeNearest);
        }
        // Draws a whole texture into a box as two triangles sharing a diagonal.
        const auto quad = [&](SDL_Texture* tex, float x0, float y0, float x1, float y1) {
            const SDL_Color white{255, 255, 255, 255};
            const SDL_Vertex v[4] = {{{x0, y0}, white, {0, 0}},
                                     {{x1, y0}, white, {1, 0}},
                                     {{x1, y1}, white, {1, 1}},
                                     {{x0, y1}, white, {0, 1}}};
            const int i[6] = {0, 1, 3, 1, 2, 3};
            SDL_RenderGeometry(target, tex, v, 4, i, 6);
        };
        SDL_SetRenderTarget(target, scratch.get());
        // Without blending the fill replaces what is there, alpha included. With blending on, a
        // colour of alpha 0 would leave the last portrait in the texture.
        SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(target, 0, 0, 0, 0);
        SDL_RenderFillRect(target, nullptr);
        const SDL_FRect inside{0, 0, 128, 128};
        // Blending over transparent black leaves each colour already multiplied by its alpha,
        // which is the form the last step needs.
        SDL_RenderCopyF(target, sprite.get(), nullptr, &inside);
        // From -1 to 129, so the border falls outside the texture and the mask's pixels land
        // exactly on the portrait's.
        quad(cover.get(), -1, -1, 129, 129);
        // Back to the normal target before the result is laid down at the portrait's place.
        SDL_SetRenderTarget(target, nullptr);
        quad(scratch.get(), float(area.x), float(area.y), float(area.x + 128), float(area.y + 128));
    }

    // ---- the same scene for LOVE ----

    void writeLoveGame(int frames) const {
        // The mask with its coverage in every channel, for LOVE's premultiplied multiply.
        SurfacePtr m(SDL_CreateRGBSurfaceWithFormat(0, 128, 128, 32, SDL_PIXELFORMAT_ARGB8888));
        for (int k = 0; k < 128 * 128; ++k) {
            const std::uint32_t c = maskCover[static_cast<std::size_t>(k)];
            static_cast<std::uint32_t*>(m->pixels)[(k / 128) * m->pitch / 4 + k % 128] =
                (c << 24) | (c << 16) | (c << 8) | c;
        }
        IMG_SavePNG(m.get(), (folder / "maskalpha.png").c_str());
        // LOVE takes channels from 0 to 1: 200 becomes 200 / 255, about 0.784314.
        const auto colour = [](const SDL_Color& c) {
            return "{" + std::to_string(c.r / 255.0) + "," + std::to_string(c.g / 255.0) + "," +
                   std::to_string(c.b / 255.0) + "," + std::to_string(c.a / 255.0) + "}";
        };
        // The scene is written as Lua tables in front of a fixed script, which reads the fields by
        // position. A sprite is x, y, angle, group x, group y and alpha, that is s[1] to s[6], so
        // the order here and there must match. Sprites are written as they stand now, after any
        // animate() calls.
        std::string lua = "local FRAMES = " + std::to_string(frames) + "\nlocal sprites = {\n";
        for (int g = 0; g < kGroups; ++g)
            for (int i = g * kPerGroup; i < (g + 1) * kPerGroup; ++i) {
                const Sprite& sp = sprites[static_cast<std::size_t>(i)];
                lua += "{" + std::to_string(sp.x) + "," + std::to_string(sp.y) + "," +
                       std::to_string(sp.angle) + "," + std::to_string(groupAt[g].x) + "," +
                       std::to_string(groupAt[g].y) + "," +
                       (g == kTranslucentGroup ? std::to_string(kTranslucentAlpha) : "1") + "},\n";
            }
        lua += "}\nlocal texts = {\n";
        for (std::size_t t = 0; t < texts.size(); ++t) {
            // The text goes between quotes without escaping, which suits labels made only of
            // letters, digits and a space.
            lua += "{\"" + textObjects[t]->text() + "\", {";
            for (const auto& [dst, c] : texts[t].copies)
                lua += "{" + std::to_string(dst.x) + "," + std::to_string(dst.y) + "," + colour(c) + "},";
            lua += "}},\n";
        }
        lua += "}\nlocal rects = {\n";
        for (const SDL_FRect& r : rects)
            lua += "{" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
                   std::to_string(r.h) + "},\n";
        lua += "}\nlocal red = " + colour(sdlColor(kRed)) + "\nlocal meshes = {\n";
        // A vertex is written as x, y, two unused texture coordinates and four colour channels,
        // the layout of LOVE's default mesh format.
        for (const Mesh& mesh : meshes) {
            lua += "{{";
            for (const SDL_Vertex& v : mesh.v)
                lua += "{" + std::to_string(v.position.x) + "," + std::to_string(v.position.y) + ",0,0," +
                       std::to_string(v.color.r / 255.0) + "," + std::to_string(v.color.g / 255.0) + "," +
                       std::to_string(v.color.b / 255.0) + "," + std::to_string(v.color.a / 255.0) + "},";
            lua += "},{";
            // Lua counts from 1, so the triangle 0, 1, 3 becomes 1, 2, 4.
            for (int k : mesh.i)
                lua += std::to_string(k + 1) + ",";
            lua += "}},\n";
        }
        lua += "}\nlocal portraits = {";
        for (const Point& p : kPortraits)
            lua += "{" + std::to_string(p.x) + "," + std::to_string(p.y) + "},";
        lua += "}\nlocal FONT = \"" + FontFiles{}.regular.string() + "\"\n";
        // frame() draws the layers in the order of drawDirect() and then moves the sprites by the
        // rule of animate(). Thirty frames run before the clock starts, so first-use costs stay
        // out of the figures; the wall time and processor time are then divided by FRAMES.
        lua += R"lua(
local lg = love.graphics
function love.run()
  local bg = lg.newImage("background.png")
  local nearest = lg.newImage("sprite.png")
  nearest:setFilter("nearest", "nearest")
  local smooth = lg.newImage("sprite.png")
  smooth:setFilter("linear", "linear")
  local mask = lg.newImage("maskalpha.png")
  mask:setFilter("nearest", "nearest")
  local canvas = lg.newCanvas(128, 128)
  -- The game's own font file, from outside the game's folder.
  local file = io.open(FONT, "rb")
  local font = lg.newFont(love.filesystem.newFileData(file:read("*a"), "DejaVuSans.ttf"), 22)
  file:close()
  for _, t in ipairs(texts) do t.drawable = lg.newText(font, t[1]) end
  for _, m in ipairs(meshes) do
    m.mesh = lg.newMesh(m[1], "triangles", "static")
    m.mesh:setVertexMap(m[2])
  end
  local function frame()
    love.event.pump()
    for name in love.event.poll() do if name == "quit" then return false end end
    lg.origin()
    lg.clear(0, 0, 0, 1)
    lg.setBlendMode("replace", "alphamultiply")
    lg.setColor(1, 1, 1, 1)
    lg.draw(bg, 0, 0)
    lg.setBlendMode("alpha", "alphamultiply")
    for _, s in ipairs(sprites) do
      lg.setColor(1, 1, 1, s[6])
      if s[3] ~= 0 then
        lg.draw(smooth, s[4] + s[1], s[5] + s[2], math.rad(s[3]), 1, 1, 32, 32)
      else
        lg.draw(nearest, s[4] + s[1] - 32, s[5] + s[2] - 32)
      end
    end
    for _, t in ipairs(texts) do
      for _, c in ipairs(t[2]) do
        lg.setColor(c[3])
        lg.draw(t.drawable, c[1], c[2])
      end
    end
    lg.setColor(red)
    for _, r in ipairs(rects) do lg.rectangle("fill", r[1], r[2], r[3], r[4]) end
    lg.setColor(1, 1, 1, 1)
    for _, m in ipairs(meshes) do lg.draw(m.mesh) end
    for _, p in ipairs(portraits) do
      lg.setCanvas(canvas)
      lg.clear(0, 0, 0, 0)
      lg.setBlendMode("alpha", "alphamultiply")
      lg.draw(smooth, 0, 0, 0, 2, 2)
      lg.setBlendMode("multiply", "premultiplied")
      lg.draw(mask, 0, 0)
      lg.setCanvas()
      lg.setBlendMode("alpha", "premultiplied")
      lg.draw(canvas, p[1] - 64, p[2] - 64)
    end
    lg.setBlendMode("alpha", "alphamultiply")
    lg.present()
    for _, s in ipairs(sprites) do
      s[1] = s[1] > 600 and 32 or s[1] + 1
      if s[3] ~= 0 then s[3] = s[3] + 1 end
    end
    return true
  end
  for _ = 1, 30 do frame() end
  local t0, c0 = love.timer.getTime(), os.clock()
  for _ = 1, FRAMES do if not frame() then break end end
  local t1, c1 = love.timer.getTime(), os.clock()
  local name, version, vendor, device = lg.getRendererInfo()
  print(string.format("love_ms=%.4f love_cpu_ms=%.4f renderer=%s", (t1 - t0) * 1000 / FRAMES,
                      (c1 - c0) * 1000 / FRAMES, device))
  io.stdout:flush()
  return function() return 0 end
end
)lua";
        std::ofstream(folder / "main.lua") << lua;
        // The window has the scene's size, and vsync is off so that the display's refresh rate
        // does not cap the measured frames.
        std::ofstream(folder / "conf.lua") << R"lua(function love.conf(t)
  t.window.title = "bench"
  t.window.width = 640
  t.window.height = 960
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end
)lua";
    }

    // Flushes like drawDirect(), so both ways end with their drawing carried out.
    void drawTree() {
        renderer->render(platform->display());
        SDL_RenderFlush(target);
    }

    // Moves all sprites one pixel to the right, measured in their group: 600 goes to 601, and 601
    // goes back to 32. Only turned sprites turn further, so an angle of 0 stays 0 and the set of
    // turned sprites does not change. The LOVE script repeats this rule.
    void animate() {
        for (Sprite& s : sprites) {
            s.x = s.x > 600 ? 32 : s.x + 1;
            if (s.angle != 0) s.angle += 1;
        }
        place();
    }

    // Reads the target back as ARGB whatever its own format is, row by row without padding, so two
    // frames can be compared entry by entry.
    std::vector<std::uint32_t> frame() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(target, &w, &h);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
        SDL_RenderReadPixels(target, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4);
        return pixels;
    }
};

BusyScene::BusyScene(const std::filesystem::path& folder, SDL_Renderer* target)
    : impl_(std::make_unique<Impl>(folder, target)) {}
// Defined here, where Impl is a complete type, as a unique_ptr needs in order to delete it.
BusyScene::~BusyScene() = default;

// False if the constructor stopped early or an image could not be loaded. The drawing methods use
// these parts without checking, so ask this first.
bool BusyScene::ok() const {
    return impl_->renderer && impl_->background && impl_->sprite && !impl_->maskCover.empty();
}
void BusyScene::drawTree() {
    impl_->drawTree();
}
void BusyScene::drawDirect() {
    impl_->drawDirect();
}
void BusyScene::animate() {
    impl_->animate();
}
// Returns 0 when the constructor stopped before making a renderer.
std::size_t BusyScene::textRasterisations() const {
    return impl_->renderer ? impl_->renderer->textRasterisations() : 0;
}

// Needs a scene for which ok() is true, because it reads all 128 * 128 coverage entries.
void BusyScene::writeLoveGame(int frames) const {
    impl_->writeLoveGame(frames);
}

// Draws the tree, reads it back, then draws the direct form over it and reads that. Nothing is
// animated in between, so both show the same sprites. Leaves the direct picture on the target.
long BusyScene::differingPixels() {
    impl_->drawTree();
    const auto tree = impl_->frame();
    impl_->drawDirect();
    const auto direct = impl_->frame();
    // An accelerated renderer samples a turned sprite smoothly between texels from corners that the tree
    // works out in double precision and SDL in single: a channel may differ by one step there.
    const int tolerance = impl_->accelerated ? 1 : 0;
    // The shifts 0, 8 and 16 compare blue, green and red; alpha is left out. A pixel counts once
    // however many of its channels differ, as the loop stops at the first one.
    long n = 0;
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((tree[i] >> shift) & 0xFF) -
                         static_cast<int>((direct[i] >> shift) & 0xFF)) > tolerance) {
                ++n;
                break;
            }
    return n;
}

} // namespace platform::sdl
