#include "platform/sdl/busyscene.h"

#include "platform/platform.h"
#include "platform/sdl/sdlrenderer.h"
#include "platform/sdl/sdlutil.h"
#include "platform/sdl/ttffonts.h"

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace platform::sdl {

namespace {

constexpr int kSprites = 300, kTurned = 30, kTexts = 100, kShapes = 50;

SurfacePtr makeSprite() {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    auto* px = static_cast<std::uint32_t*>(s->pixels);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double d = std::hypot(x - 31.5, y - 31.5);
            const auto a = static_cast<std::uint32_t>(std::clamp((32 - d) * 64, 0.0, 255.0));
            px[y * 64 + x] = (a << 24) | (std::uint32_t(x * 4) << 16) | (std::uint32_t(y * 4) << 8) | 0x80;
        }
    return s;
}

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

struct Sprite {
    double x, y, angle;
};

} // namespace

struct BusyScene::Impl {
    std::filesystem::path folder;
    SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888)};
    RendererPtr target{surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr};
    std::shared_ptr<TtfFonts> fonts = TtfFonts::open();
    std::unique_ptr<Platform> platform;
    std::unique_ptr<SdlRenderer> renderer;
    std::vector<Sprite> sprites;
    std::vector<std::shared_ptr<Image>> images;

    // The plain SDL side.
    TexturePtr background, sprite;
    std::vector<std::pair<TexturePtr, SDL_FRect>> texts;
    std::vector<SDL_FRect> rects;
    std::vector<std::vector<SDL_Vertex>> fans; // rounded rectangles and circles
    std::vector<int> fanIndices;

    explicit Impl(const std::filesystem::path& dir) : folder(dir) {
        if (!target || !fonts) return;
        IMG_SavePNG(makeSprite().get(), (folder / "sprite.png").c_str());
        IMG_SavePNG(makeBackground().get(), (folder / "background.png").c_str());
        PlatformOptions o;
        o.dirs.resource = folder;
        o.clock = std::make_unique<VirtualClock>();
        o.fonts = TtfFonts::provider(fonts);
        platform = std::make_unique<Platform>(std::move(o));
        renderer = std::make_unique<SdlRenderer>(target.get(), platform->dirs(), fonts);
        buildTree();
        buildDirect();
    }

    void buildTree() {
        Display& d = platform->display();
        auto bg = d.newImage(nullptr, "background.png");
        bg->setPosition(320, 480);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> px(0, 576), py(0, 896);
        for (int i = 0; i < kSprites; ++i) {
            sprites.push_back({px(rng) + 32, py(rng) + 32, i < kTurned ? 10.0 + i * 11 : 0});
            images.push_back(d.newImage(nullptr, "sprite.png"));
        }
        place();
        for (int i = 0; i < kTexts; ++i)
            d.newText(nullptr, {.text = "Label " + std::to_string(i),
                                .x = 60.0 + (i % 5) * 120,
                                .y = 20.0 + (i / 5) * 46,
                                .fontSize = 22,
                                .color = {255, 255, 200, 255}});
        for (int i = 0; i < kShapes; ++i) {
            const double x = 20 + (i % 10) * 62, y = 700 + (i / 10) * 50;
            if (i % 3 == 0)
                d.newRect(nullptr, x, y, 50, 40)->setFillColor({200, 50, 50, 255});
            else if (i % 3 == 1)
                d.newRoundedRect(nullptr, x, y, 50, 40, 10)->setFillColor({50, 200, 50, 200});
            else
                d.newCircle(nullptr, x + 25, y + 20, 20)->setFillColor({50, 50, 200, 255});
        }
    }

    void place() {
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            images[i]->setPosition(sprites[i].x, sprites[i].y);
            images[i]->setRotation(sprites[i].angle);
        }
    }

    void fan(double cx, double cy, const std::vector<Point>& ring, SDL_Color c) {
        std::vector<SDL_Vertex> v{{{float(cx), float(cy)}, c, {0, 0}}};
        for (const Point& p : ring)
            v.push_back({{float(p.x), float(p.y)}, c, {0, 0}});
        fans.push_back(std::move(v));
    }

    void buildDirect() {
        background.reset(IMG_LoadTexture(target.get(), (folder / "background.png").c_str()));
        sprite.reset(IMG_LoadTexture(target.get(), (folder / "sprite.png").c_str()));
        // The renderer's quality: smooth scaling and turning.
        for (SDL_Texture* t : {background.get(), sprite.get()})
            if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        for (const auto& obj : platform->display().stage().children()) {
            const Bounds b = obj->contentBounds();
            if (obj->kind() == DisplayObject::Kind::Text) {
                const auto& t = static_cast<const Text&>(*obj);
                SurfacePtr s(fonts->renderLine(t.text(), t.font(), 1));
                TexturePtr tex(SDL_CreateTextureFromSurface(target.get(), s.get()));
                SDL_SetTextureColorMod(tex.get(), 255, 255, 200);
                SDL_SetTextureScaleMode(tex.get(), SDL_ScaleModeLinear);
                texts.emplace_back(std::move(tex),
                                   SDL_FRect{float(b.xMin), float(b.yMin), float(s->w), float(s->h)});
            } else if (obj->kind() == DisplayObject::Kind::Rect) {
                rects.push_back({float(b.xMin), float(b.yMin), float(b.width()), float(b.height())});
            } else if (obj->kind() == DisplayObject::Kind::Circle ||
                       obj->kind() == DisplayObject::Kind::RoundedRect) {
                // The same rings the renderer makes: a circle of 20 in 4 x 5 steps, corners of 10 in 3 steps.
                std::vector<Point> ring;
                const bool circle = obj->kind() == DisplayObject::Kind::Circle;
                const double r = circle ? 20 : 10;
                const int steps = circle ? 5 : 3;
                const Point c = b.center();
                const Point corners[4] = {{b.xMax - r, b.yMax - r},
                                          {b.xMin + r, b.yMax - r},
                                          {b.xMin + r, b.yMin + r},
                                          {b.xMax - r, b.yMin + r}};
                for (int q = 0; q < 4; ++q)
                    for (int k = 0; k <= steps; ++k) {
                        const double a = (90.0 * q + 90.0 * k / steps) * std::numbers::pi / 180;
                        const Point o = circle ? c : corners[q];
                        ring.push_back({o.x + r * std::cos(a), o.y + r * std::sin(a)});
                    }
                fan(c.x, c.y, ring, circle ? SDL_Color{50, 50, 200, 255} : SDL_Color{50, 200, 50, 200});
            }
        }
        const int ringSize = static_cast<int>(fans.empty() ? 0 : fans[0].size() - 1);
        for (int i = 0; i < ringSize; ++i)
            fanIndices.insert(fanIndices.end(), {0, 1 + i, 1 + (i + 1) % ringSize});
    }

    void drawDirect() {
        SDL_SetRenderDrawColor(target.get(), 0, 0, 0, 255);
        SDL_RenderClear(target.get());
        SDL_RenderCopy(target.get(), background.get(), nullptr, nullptr);
        for (const Sprite& s : sprites) {
            const SDL_FRect dst{float(s.x - 32), float(s.y - 32), 64, 64};
            if (s.angle != 0)
                SDL_RenderCopyExF(target.get(), sprite.get(), nullptr, &dst, s.angle, nullptr, SDL_FLIP_NONE);
            else
                SDL_RenderCopyF(target.get(), sprite.get(), nullptr, &dst);
        }
        for (const auto& [tex, dst] : texts)
            SDL_RenderCopyF(target.get(), tex.get(), nullptr, &dst);
        SDL_SetRenderDrawBlendMode(target.get(), SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(target.get(), 200, 50, 50, 255);
        SDL_RenderFillRectsF(target.get(), rects.data(), static_cast<int>(rects.size()));
        for (const auto& v : fans)
            SDL_RenderGeometry(target.get(), nullptr, v.data(), static_cast<int>(v.size()), fanIndices.data(),
                               static_cast<int>(fanIndices.size()));
        SDL_RenderFlush(target.get());
    }

    void drawTree() {
        renderer->render(platform->display());
        SDL_RenderFlush(target.get());
    }

    void animate() {
        for (Sprite& s : sprites) {
            s.x = s.x > 600 ? 32 : s.x + 1;
            if (s.angle != 0) s.angle += 1;
        }
        place();
    }
};

BusyScene::BusyScene(const std::filesystem::path& folder) : impl_(std::make_unique<Impl>(folder)) {}
BusyScene::~BusyScene() = default;

bool BusyScene::ok() const {
    return impl_->renderer && impl_->background && impl_->sprite;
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
std::size_t BusyScene::textRasterisations() const {
    return impl_->renderer ? impl_->renderer->textRasterisations() : 0;
}

} // namespace platform::sdl
