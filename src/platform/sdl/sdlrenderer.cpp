#include "platform/sdl/sdlrenderer.h"

#include "platform/display.h"
#include "platform/sdl/picturedecoder.h"
#include "platform/sdl/pixelcopy.h"
#include "platform/sdl/sdlutil.h"
#include "platform/sdl/shapes.h"
#include "platform/sdl/ttffonts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace platform::sdl {

namespace {

std::uint8_t channel(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

SDL_Color toSdl(const Color& c, double alpha) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)};
}

Color mix(const Color& a, const Color& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

SDL_BlendMode toSdl(BlendMode b) {
    switch (b) {
    case BlendMode::Add: return SDL_BLENDMODE_ADD;
    case BlendMode::Multiply: return SDL_BLENDMODE_MUL;
    case BlendMode::Screen: {
        // 1 - (1 - s)(1 - d) = s + d (1 - s); a software target lacks custom modes and adds instead.
        static const SDL_BlendMode screen = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
        return screen;
    }
    case BlendMode::Normal: break;
    }
    return SDL_BLENDMODE_BLEND;
}

// What a cached picture was made from, so that a file rewritten in place (a content update, a downloaded
// picture) is read again.
struct FileStamp {
    std::filesystem::file_time_type modified{};
    std::uintmax_t size = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

std::optional<FileStamp> stampOf(const std::optional<std::filesystem::path>& file) {
    if (!file) return std::nullopt;
    std::error_code ec;
    FileStamp stamp{std::filesystem::last_write_time(*file, ec), 0};
    if (ec) return std::nullopt;
    stamp.size = std::filesystem::file_size(*file, ec);
    if (ec) return std::nullopt;
    return stamp;
}

// Where a picture's or text's pixels can be read, for copies by our own code onto a target in memory.
struct TexelMemory {
    const std::uint8_t* pixels = nullptr;
    int pitch = 0;
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
};

// A picture's or text's pixels. On a software target they stay in memory of ours, where our copies draw
// from, until SDL must draw them itself: then they move into a texture of a software renderer, which keeps
// them in memory we can read too where locking shows them as they were given. On an accelerated target, a
// texture.
struct Texels {
    SurfacePtr surface;
    TexturePtr tex;
    TexelMemory memory;
    std::vector<RowInk> ink; // per row, for pictures with alpha
    explicit operator bool() const { return surface || tex; }
};

// A picture's or mask's place in the caches from the frame it is first asked for: while its decode runs it
// is pending, and drawn once it is done; one that cannot be read stays empty, so that it is not tried again
// every frame.
struct CacheState {
    std::optional<FileStamp> stamp;
    std::uint64_t usedFrame = 0;
    std::weak_ptr<const void> hold; // asked for ahead of its drawing: kept, drawn or not, while this lives
    std::uint64_t ticket = 0;       // its decode's
    bool pending = false;
    double scale = 1; // the density its pixels were asked at
};

struct TextureEntry : CacheState {
    Texels texels;
    int w = 0, h = 0;
    int fileW = 0, fileH = 0; // the file's size: w x h is smaller where the picture is kept smaller
    bool wholeFile = false; // kept at the file's size whatever the screen's density: a sheet's cells need it
    // Screen pixels per file pixel where it has settled at the one size it is drawn at; 0 until then.
    double settledAt = 0;
    // The one size, in screen pixels, it is drawn at upright and whole since a frame; 0 x 0 where drawn at
    // two sizes in a frame, turned, or as a cell.
    int drawnW = 0, drawnH = 0;
    std::uint64_t drawnSince = 0, drawnFrame = 0;
    bool cellChecked = false; // whether a cell of it was drawn yet, which tells whether it is such a sheet
    bool opaque = false;
    std::uint64_t serial = 0; // which reading of the file, for its stretched copies
};

// A picture stretched once to the size it is drawn at on a target in memory.
struct Stretched {
    std::vector<std::uint32_t> pixels;
    std::vector<RowInk> ink;
    std::size_t bytes = 0;
    std::uint64_t usedFrame = 0;
    int steadyFrames = 0; // drawn in this many frames running
};
using StretchKey = std::tuple<std::uint64_t, int, int, int, int, int, int>; // serial, source box, size

struct MaskImage : CacheState {
    int w = 0, h = 0;
    std::vector<std::uint8_t> coverage; // 255 shows, 0 hides
    std::uint64_t serial = 0;           // which reading of the file, for the plans made from it
    TexturePtr cover; // the coverage as alpha, with a hidden border, for an accelerated target
};

bool same(const Affine& p, const Affine& q) {
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.tx == q.tx && p.ty == q.ty;
}

bool same(const SDL_Rect& p, const SDL_Rect& q) {
    return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
}

// Where on a target a masked object shows, worked out once while the mask stays where it is: the box the
// mask lets anything through, and in it the runs of pixels it does not let through whole, hidden or with
// their coverage.
struct MaskPlan {
    std::weak_ptr<const DisplayObject> owner;
    std::uint64_t image = 0;
    Affine toScreen;
    SDL_Rect area{};
    SDL_Rect shown{};
    struct Span {
        int y = 0, x0 = 0, x1 = 0;
        bool hidden = false;   // nothing shows: the backdrop stays
        std::size_t cover = 0; // else the coverage of its pixels, from here in `covers`
    };
    std::vector<Span> spans;
    std::vector<std::uint8_t> covers;
    std::uint64_t usedFrame = 0;
};

struct TextEntry {
    std::weak_ptr<const DisplayObject> owner; // a new text at the same address finds this expired
    std::uint64_t version = 0;
    double scale = 0;
    Texels texels;
    int w = 0, h = 0;
    std::uint64_t usedFrame = 0;
};

} // namespace

struct SdlRenderer::Impl {
    SDL_Renderer* r;
    Directories dirs;
    std::shared_ptr<TtfFonts> fonts;
    // Per base directory, by path.
    std::array<std::unordered_map<std::string, TextureEntry>, 3> textures;
    std::array<std::unordered_map<std::string, MaskImage>, 3> masks;
    std::unordered_map<const DisplayObject*, TextEntry> texts;
    // Every cached picture once, in the order the sweep looks at them.
    struct CacheKey {
        std::size_t base;
        std::string path;
        bool mask;
    };
    std::vector<CacheKey> checks;
    std::size_t checkCursor = 0;
    std::size_t rasterisations = 0;
    std::uint64_t frame = 0;
    // Pictures are decoded on the frame's own thread until the decoder is made; then by its threads, and a
    // frame draws without those not done yet.
    std::unique_ptr<PictureDecoder> decoder;
    std::unordered_map<std::uint64_t, CacheKey> awaited; // by ticket
    std::deque<DecodedPicture> decoded;                  // done, not yet taken
    std::uint64_t tickets = 0;
    static constexpr std::chrono::milliseconds kTakingPerFrame{3};
    Uint32 memoryFormat = SDL_PIXELFORMAT_ARGB8888; // of the target in memory, when there is one
    bool putOff = false;                            // this frame met a picture still being decoded
    double textScale = 1;
    std::vector<SDL_Rect> clips;
    // By target format: whether our copies make SDL's pixels.
    std::vector<std::pair<Uint32, bool>> copyChecks;
    TexturePtr scratch; // masked pixels go back to the target through it
    int scratchW = 0, scratchH = 0;
    std::vector<std::uint32_t> before, after;
    // A software target is drawn into memory of ours (a surface given, or the window's): a mask is applied
    // there in place. An accelerated one draws a masked object into a texture of its own, one per level of
    // masks within masks, multiplies it by the mask and lays it over the target.
    SDL_Surface* given = nullptr;
    SDL_Surface* pixels = nullptr; // this frame's
    std::unordered_map<const DisplayObject*, MaskPlan> maskPlans;
    // A picture drawn stretched onto a target in memory is stretched at every draw, the part shown only: one
    // drawn at the same size in a few frames running is stretched whole once and then copied as it is.
    // A picture tweened in size or panned through a sheet leaves one behind at every step it rests at: a copy
    // is made only after three frames at the same step, lives half a second undrawn, and all of them hold a
    // few screens' worth of pixels at most.
    std::map<StretchKey, Stretched> stretched;
    static constexpr int kSteadyBeforeCopy = 3;
    std::size_t stretchedBytes = 0;
    static constexpr std::size_t kStretchedBudget = std::size_t{8} << 20; // at the files' density
    static constexpr std::uint64_t kStretchedLife = 30;
    static constexpr std::size_t kPictureBudget = std::size_t{16} << 20; // at the files' density
    static constexpr std::uint64_t kUndrawnBeforeTrim = 60;
    std::uint64_t screenSince = 0; // the first frame of the screen shown
    std::uint64_t textureSerial = 0;
    std::uint64_t maskSerial = 0;
    std::vector<std::uint8_t> coverScratch;
    CopyScratch copyScratch;
    std::vector<int> maskColumns, coverRows;
    struct Offscreen {
        TexturePtr tex;
        int w = 0, h = 0;
    };
    std::vector<Offscreen> offscreens;
    std::size_t maskDepth = 0;
    bool offscreenMasks = false;
    const SDL_BlendMode keepCovered = keepCoveredMode(), over = premultipliedOverMode(),
                        addOver = premultipliedAddMode();
    // Per-shape scratch, kept to avoid allocations per frame.
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    std::vector<Point> outline, corners, screenPoints;
    std::vector<SDL_Vertex> quadVerts;
    static inline const std::vector<int> kQuadIndices = {0, 1, 3, 1, 2, 3};

    // On an accelerated target every draw goes into a batch of triangles that is sent when the texture or
    // the blend mode changes, so that a frame takes a few draw calls instead of one per object. A software
    // target gets each object's own call, which keeps screenshots exactly as they were.
    bool batched = false;
    struct Batch {
        SDL_Texture* tex = nullptr; // none: coloured triangles
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_ScaleMode scale = SDL_ScaleModeLinear;
        std::vector<SDL_Vertex> verts;
        std::vector<int> indices;
    } batch;

    Impl(SDL_Renderer* target, Directories d, std::shared_ptr<TtfFonts> f, SDL_Surface* surface)
        : r(target), dirs(std::move(d)), fonts(std::move(f)), given(surface) {
        SDL_RendererInfo info{};
        batched = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) != 0;
        offscreenMasks = batched && SDL_RenderTargetSupported(r);
    }

    // ---- resources ----

    // A texture of the surface's pixels; on a software renderer one whose pixels we can read, when they
    // read back as given.
    TexturePtr textureOf(SDL_Surface& s, TexelMemory& memory) {
        memory = {};
        if (batched) return TexturePtr(SDL_CreateTextureFromSurface(r, &s));
        TexturePtr tex(SDL_CreateTexture(r, s.format->format, SDL_TEXTUREACCESS_STREAMING, s.w, s.h));
        if (!tex || SDL_UpdateTexture(tex.get(), nullptr, s.pixels, s.pitch) != 0)
            return TexturePtr(SDL_CreateTextureFromSurface(r, &s));
        void* at = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(tex.get(), nullptr, &at, &pitch) != 0) return tex;
        bool same = pitch >= s.w * 4;
        for (int y = 0; y < s.h && same; ++y)
            same = std::memcmp(static_cast<const std::uint8_t*>(at) + static_cast<std::ptrdiff_t>(y) * pitch,
                               static_cast<const std::uint8_t*>(s.pixels) +
                                   static_cast<std::ptrdiff_t>(y) * s.pitch,
                               static_cast<std::size_t>(s.w) * 4) == 0;
        SDL_UnlockTexture(tex.get());
        if (same && s.format->BytesPerPixel == 4)
            memory = {static_cast<const std::uint8_t*>(at), pitch, s.format->format};
        return tex;
    }

    // Keeps decoded pixels: on a software target as they are, on an accelerated one as a texture.
    void keep(Texels& x, SurfacePtr s, std::vector<RowInk> ink = {}) {
        x = {};
        if (!batched && s->format->BytesPerPixel == 4) {
            x.memory = {static_cast<const std::uint8_t*>(s->pixels), s->pitch, s->format->format};
            x.surface = std::move(s);
            x.ink = std::move(ink);
            return;
        }
        x.tex = textureOf(*s, x.memory);
        if (x.tex) SDL_SetTextureScaleMode(x.tex.get(), SDL_ScaleModeLinear);
    }

    // The pixels as a texture, made the first time SDL must draw them; none when it cannot be made.
    SDL_Texture* textureFor(Texels& x) {
        if (!x.tex && x.surface) {
            TexelMemory memory;
            x.tex = textureOf(*x.surface, memory);
            if (!x.tex) return nullptr;
            SDL_SetTextureScaleMode(x.tex.get(), SDL_ScaleModeLinear);
            // The texture's own memory serves our copies from now on, when it can be read.
            if (memory.pixels) {
                x.memory = memory;
                x.surface.reset();
            }
        }
        return x.tex.get();
    }

    // ---- pictures: decoded at once, or by the decoder's threads while frames go on without them ----

    // The entry of a picture or mask, asked for from this frame on.
    template <class Entry>
    Entry& entry(std::array<std::unordered_map<std::string, Entry>, 3>& cache, const std::string& path,
                 BaseDirectory base, bool drawn, const std::optional<SheetCell>& cell = std::nullopt,
                 double drawnAt = 0) {
        const auto b = static_cast<std::size_t>(base);
        auto [it, fresh] = cache[b].try_emplace(path);
        Entry& e = it->second;
        if (drawn) e.usedFrame = frame;
        if (!fresh) return e;
        e.usedFrame = frame;
        if constexpr (std::is_same_v<Entry, TextureEntry>) e.wholeFile = magnified(drawnAt, density());
        const bool mask = std::is_same_v<Entry, MaskImage>;
        checks.push_back({b, path, mask});
        decode(e, {b, path, mask}, drawn, cell);
        return e;
    }

    // Asks for the entry's file to be decoded, at once until the decoder is made.
    template <class Entry>
    void decode(Entry& e, const CacheKey& key, bool drawn,
                const std::optional<SheetCell>& cell = std::nullopt) {
        const auto file = dirs.resolve(key.path, static_cast<BaseDirectory>(key.base));
        e.stamp = stampOf(file);
        e.scale = scaleFor(e);
        if (!file) return;
        PictureJob job{++tickets, *file, key.mask, opaqueFormat(), e.scale, cell};
        if constexpr (std::is_same_v<Entry, TextureEntry>) e.cellChecked = e.cellChecked || cell.has_value();
        if (!decoder) {
            take(e, decodePicture(job));
            return;
        }
        e.ticket = job.ticket;
        e.pending = true;
        awaited.emplace(job.ticket, key);
        decoder->request(std::move(job), drawn);
    }

    // Pictures are kept at the screen's density, at the file's size where they are drawn magnified, or at
    // the size they settled at. Masks are not, their plans being made on the screen's pixels.
    double scaleFor(const MaskImage&) const { return 1; }
    double scaleFor(const TextureEntry& e) const {
        return e.wholeFile ? 1 : std::max(density(), e.settledAt);
    }

    // A picture drawn up to a quarter larger than it is kept is stretched from its pixels, a softening that a
    // hit effect or a fighter's close-up does not show; one drawn larger shows more of its file (a backdrop).
    static bool magnified(double drawnAt, double kept) { return drawnAt > kept * kMagnified; }
    static constexpr double kMagnified = 1.25;
    double density() const { return std::min(1.0, textScale); }

    // Budgets are a few screens' worth of pixels: fewer bytes where pictures are kept smaller.
    std::size_t atScreenDensity(std::size_t bytes) const {
        return static_cast<std::size_t>(static_cast<double>(bytes) * density() * density());
    }

    // An opaque picture is decoded in the format of the target in memory, for plain copies.
    Uint32 opaqueFormat() const { return memoryFormat; }

    // A picture, or the sheet a cell of which is drawn, `drawnAt` screen pixels per file pixel; read again,
    // and drawn as it was meanwhile, where the screen's density changed, the first cell drawn falls between
    // its kept pixels, or it is drawn magnified: then at the file's size, so that a picture growing in a
    // tween is read once more, not at every step.
    TextureEntry* texture(const std::string& path, BaseDirectory base, const std::optional<SheetCell>& cell,
                          double drawnAt = 0) {
        TextureEntry& e = entry(textures, path, base, true, cell, drawnAt);
        e.wholeFile = e.wholeFile || magnified(drawnAt, e.scale);
        if (cell && !e.cellChecked && !e.pending && e.texels) {
            e.cellChecked = true;
            e.wholeFile = e.wholeFile || !cellOnPixels(*cell, e.w, e.h, e.fileW, e.fileH);
        }
        if (!e.pending && e.scale != scaleFor(e))
            decode(e, {static_cast<std::size_t>(base), path, false}, true);
        if (e.pending) putOff = true;
        return e.texels ? &e : nullptr;
    }

    MaskImage* maskImage(const std::string& path, BaseDirectory base) {
        MaskImage& e = entry(masks, path, base, true);
        if (e.pending) putOff = true;
        return e.coverage.empty() ? nullptr : &e;
    }

    void take(TextureEntry& e, DecodedPicture d) {
        e.pending = false;
        SurfacePtr s = std::move(d.pixels);
        if (!s) return;
        // The target's format may have changed since the decode was asked for.
        if (d.opaque && s->format->format != memoryFormat)
            if (SurfacePtr same{SDL_ConvertSurfaceFormat(s.get(), memoryFormat, 0)}) s = std::move(same);
        e.serial = ++textureSerial;
        e.w = s->w;
        e.h = s->h;
        e.fileW = d.fileW;
        e.fileH = d.fileH;
        // Kept at the file's size where asked smaller: so it stays.
        if (d.scale != e.scale) e.wholeFile = true;
        e.scale = d.scale;
        e.opaque = d.opaque;
        keep(e.texels, std::move(s), std::move(d.ink));
    }

    void take(MaskImage& e, DecodedPicture d) {
        e.pending = false;
        if (d.coverage.empty()) return;
        e.serial = ++maskSerial;
        e.w = d.w;
        e.h = d.h;
        e.coverage = std::move(d.coverage);
    }

    // Turns the decodes done into textures, at the start of a frame, a few milliseconds' worth a frame:
    // the rest wait for the next. One whose entry went meanwhile (a file changed) is dropped.
    void takeDecoded(bool all) {
        if (!decoder) return;
        for (auto& d : decoder->finished())
            decoded.push_back(std::move(d));
        const auto start = std::chrono::steady_clock::now();
        while (!decoded.empty()) {
            if (!all && std::chrono::steady_clock::now() - start > kTakingPerFrame) break;
            DecodedPicture d = std::move(decoded.front());
            decoded.pop_front();
            const auto key = awaited.find(d.ticket);
            if (key == awaited.end()) continue;
            const CacheKey k = key->second;
            awaited.erase(key);
            const auto give = [&](auto& cache) {
                auto it = cache[k.base].find(k.path);
                if (it != cache[k.base].end() && it->second.pending && it->second.ticket == d.ticket)
                    take(it->second, std::move(d));
            };
            k.mask ? give(masks) : give(textures);
        }
    }

    // Decodes the picture ahead of its first drawing, on the decoder's threads, and keeps it while held.
    Renderer::PictureHold prepare(const std::string& path, BaseDirectory base) {
        if (!decoder) return nullptr;
        TextureEntry& e = entry(textures, path, base, false);
        Renderer::PictureHold hold = e.hold.lock();
        if (!hold) e.hold = hold = std::make_shared<const int>(0);
        return hold;
    }

    TextEntry* textTexture(const Text& text) {
        TextEntry& e = texts[&text];
        e.usedFrame = frame;
        if (e.texels && e.version == text.version() && e.scale == textScale && !e.owner.expired()) return &e;
        e = TextEntry{text.weak_from_this(), text.version(), textScale, {}, 0, 0, frame};
        if (!fonts) return nullptr;
        const TextLayout& layout = text.layout();
        std::vector<SurfacePtr> lines;
        int w = static_cast<int>(std::ceil(text.localBox().width() * textScale));
        for (const std::string& line : layout.lines) {
            lines.emplace_back(fonts->renderLine(line, text.font(), textScale));
            if (lines.back()) w = std::max(w, lines.back()->w);
        }
        const int h = static_cast<int>(std::ceil(layout.height * textScale));
        ++rasterisations;
        if (w <= 0 || h <= 0) return nullptr;
        SurfacePtr all(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!all) return nullptr;
        SDL_FillRect(all.get(), nullptr, 0);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i]) continue;
            const int lw = lines[i]->w;
            const int x = text.align() == TextAlign::Left    ? 0
                          : text.align() == TextAlign::Right ? w - lw
                                                             : (w - lw) / 2;
            SDL_Rect at{x, static_cast<int>(std::lround(i * layout.lineHeight * textScale)), lw, lines[i]->h};
            SDL_BlitSurface(lines[i].get(), nullptr, all.get(), &at);
        }
        std::vector<RowInk> ink =
            inkOf({static_cast<const std::uint8_t*>(all->pixels), all->pitch, all->w, all->h});
        keep(e.texels, std::move(all), std::move(ink));
        if (!e.texels) return nullptr;
        e.w = w;
        e.h = h;
        return &e;
    }

    // Drops what has not been drawn for ten seconds, and pictures whose file changed since they were read
    // (they are read again when next drawn). Every picture is looked at once a second, a sixtieth of them
    // each frame, so that many pictures make no hitch.
    void sweepCaches() {
        if (frame % 60 == 0) {
            const auto gone = [&](const auto& kv) {
                return kv.second.owner.expired() || kv.second.usedFrame + 600 < frame;
            };
            std::erase_if(texts, gone);
            std::erase_if(maskPlans, gone);
        }
        // Gone with its picture, or no longer drawn at that size.
        for (auto it = stretched.begin(); it != stretched.end();)
            it = it->second.usedFrame + kStretchedLife < frame ? dropStretched(it) : std::next(it);
        for (std::size_t n = (checks.size() + 59) / 60; n > 0 && !checks.empty(); --n) {
            if (checkCursor >= checks.size()) checkCursor = 0;
            if (stale(checks[checkCursor])) {
                checks[checkCursor] = std::move(checks.back());
                checks.pop_back();
            } else {
                ++checkCursor;
            }
        }
        if (frame % 10 == 0) {
            settlePictures();
            trimPictures();
        }
    }

    // Notes the size a picture is drawn at this frame, for `settlePictures`.
    void noteDrawnSize(TextureEntry& e, SDL_Point size) {
        int w = size.x, h = size.y;
        if (e.drawnFrame == frame && (w != e.drawnW || h != e.drawnH)) w = h = 0;
        if (w != e.drawnW || h != e.drawnH || e.drawnSince == 0) {
            e.drawnW = w;
            e.drawnH = h;
            e.drawnSince = frame;
        }
        e.drawnFrame = frame;
    }

    // A picture drawn whole and upright at one size only for a second, and kept stretched to it, is kept
    // at that size instead: its stretched copy takes the place of its pixels, which it then draws as they
    // are. So for one drawn smaller than it is kept, down to the screen's density (a fighter back from a
    // close-up), or kept at its file's size and drawn larger (a backdrop scaled up).
    void settlePictures() {
        for (auto& byBase : textures)
            for (auto& [path, e] : byBase)
                if (e.texels && !e.pending && !e.cellChecked && e.drawnW > 0 && e.drawnFrame + 1 >= frame &&
                    e.drawnSince + kSettleFrames <= frame && (e.drawnW != e.w || e.drawnH != e.h))
                    settle(e);
    }

    void settle(TextureEntry& e) {
        const double s =
            std::max(static_cast<double>(e.drawnW) / e.fileW, static_cast<double>(e.drawnH) / e.fileH);
        const bool smaller = e.drawnW <= e.w && e.drawnH <= e.h && s >= density();
        const bool larger = e.w == e.fileW && e.h == e.fileH && e.drawnW >= e.w && e.drawnH >= e.h;
        if (!smaller && !larger) return;
        const auto it = stretched.find({e.serial, 0, 0, e.w, e.h, e.drawnW, e.drawnH});
        if (it == stretched.end() || it->second.pixels.empty()) return;
        SurfacePtr pixels(SDL_CreateRGBSurfaceWithFormat(0, e.drawnW, e.drawnH, 32, e.texels.memory.format));
        if (!pixels || pixels->pitch != e.drawnW * 4) return;
        std::copy(it->second.pixels.begin(), it->second.pixels.end(),
                  static_cast<std::uint32_t*>(pixels->pixels));
        keep(e.texels, std::move(pixels), std::move(it->second.ink));
        dropStretched(it);
        e.w = e.drawnW;
        e.h = e.drawnH;
        e.serial = ++textureSerial;
        e.wholeFile = false;
        e.settledAt = e.scale = s;
    }
    static constexpr std::uint64_t kSettleFrames = 60;

    // While the pictures kept hold more than the budget, those undrawn for a second or since the screen
    // changed, and not held, go, the one drawn longest ago first: a screen's pictures then leave as the next
    // one's arrive, not ten seconds later.
    void trimPictures() {
        const auto bytesOf = [](const TextureEntry& e) {
            return e.texels ? static_cast<std::size_t>(e.w) * static_cast<std::size_t>(e.h) * 4 : 0;
        };
        using Entries = std::unordered_map<std::string, TextureEntry>;
        std::size_t bytes = 0;
        std::vector<std::pair<Entries*, Entries::iterator>> undrawn;
        for (auto& byBase : textures)
            for (auto it = byBase.begin(); it != byBase.end(); ++it) {
                bytes += bytesOf(it->second);
                if (it->second.texels && it->second.hold.expired() &&
                    (it->second.usedFrame < screenSince || it->second.usedFrame + kUndrawnBeforeTrim < frame))
                    undrawn.emplace_back(&byBase, it);
            }
        const std::size_t budget = atScreenDensity(kPictureBudget);
        if (bytes <= budget) return;
        // Sorted once: many small pictures past the budget must not cost a search each.
        std::sort(undrawn.begin(), undrawn.end(), [](const auto& a, const auto& b) {
            return a.second->second.usedFrame < b.second->second.usedFrame;
        });
        for (auto& [in, it] : undrawn) {
            if (bytes <= budget) return;
            bytes -= bytesOf(it->second);
            in->erase(it);
        }
    }

    std::map<StretchKey, Stretched>::iterator dropStretched(std::map<StretchKey, Stretched>::iterator it) {
        stretchedBytes -= it->second.bytes;
        return stretched.erase(it);
    }

    // Makes room for `bytes` more stretched pixels by dropping the copies drawn longest ago, never one of
    // this frame's; answers whether they fit.
    bool roomForStretched(std::size_t bytes) {
        while (stretchedBytes + bytes > atScreenDensity(kStretchedBudget)) {
            auto oldest = stretched.end();
            for (auto it = stretched.begin(); it != stretched.end(); ++it)
                if (!it->second.pixels.empty() && it->second.usedFrame < frame &&
                    (oldest == stretched.end() || it->second.usedFrame < oldest->second.usedFrame))
                    oldest = it;
            if (oldest == stretched.end()) return false;
            dropStretched(oldest);
        }
        return true;
    }

    // Erases the cached picture when it is stale and answers whether it did.
    bool stale(const CacheKey& key) {
        const auto old = [&](const auto& entry) {
            return (entry.hold.expired() && entry.usedFrame + 600 < frame) ||
                   stampOf(dirs.resolve(key.path, static_cast<BaseDirectory>(key.base))) != entry.stamp;
        };
        if (key.mask) {
            auto it = masks[key.base].find(key.path);
            if (it != masks[key.base].end() && !old(it->second)) return false;
            if (it != masks[key.base].end()) masks[key.base].erase(it);
        } else {
            auto it = textures[key.base].find(key.path);
            if (it != textures[key.base].end() && !old(it->second)) return false;
            if (it != textures[key.base].end()) textures[key.base].erase(it);
        }
        return true;
    }

    // ---- drawing ----

    void render(const Display& d) {
        ++frame;
        putOff = false;
        textScale = d.scale();
        SDL_SetRenderTarget(r, nullptr);
        SDL_RenderSetClipRect(r, nullptr);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(r, &ow, &oh);
        clips.assign(1, SDL_Rect{0, 0, ow, oh});
        pixels = batched ? nullptr : given;
        if (SDL_Window* w = batched || given ? nullptr : SDL_RenderGetWindow(r))
            pixels = SDL_GetWindowSurface(w);
        if (pixels && pixels->format->BytesPerPixel != 4) pixels = nullptr;
        memoryFormat = pixels ? pixels->format->format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
        takeDecoded(false);
        const double s = d.scale();
        const Affine screen{s, 0, 0, s, d.bandWidth() * s, d.bandHeight() * s};
        draw(d.stage(), screen, 1, BlendMode::Normal);
        sendBatch();
        sweepCaches();
        if (fonts) fonts->endFrame();
    }

    // ---- batches ----

    // SDL's queued draws take the texture's scale mode when they are carried out, not when made: a change
    // carries out those queued first.
    void setScaleMode(SDL_Texture* tex, SDL_ScaleMode mode) {
        SDL_ScaleMode before = mode;
        if (SDL_GetTextureScaleMode(tex, &before) == 0 && before != mode) SDL_RenderFlush(r);
        SDL_SetTextureScaleMode(tex, mode);
    }

    void sendBatch() {
        Batch& b = batch;
        if (!b.indices.empty()) {
            if (b.tex) setScaleMode(b.tex, b.scale);
            if (b.tex ? SDL_SetTextureBlendMode(b.tex, b.mode) != 0
                      : SDL_SetRenderDrawBlendMode(r, b.mode) != 0)
                b.tex ? SDL_SetTextureBlendMode(b.tex, SDL_BLENDMODE_ADD)
                      : SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_ADD);
            SDL_RenderGeometry(r, b.tex, b.verts.data(), static_cast<int>(b.verts.size()), b.indices.data(),
                               static_cast<int>(b.indices.size()));
        }
        b.verts.clear();
        b.indices.clear();
    }

    // Triangles (indices from 0) drawn with the texture (or none) in the blend mode, batched or at once.
    void emit(SDL_Texture* tex, SDL_BlendMode mode, const std::vector<SDL_Vertex>& v,
              const std::vector<int>& i, SDL_ScaleMode scale = SDL_ScaleModeLinear) {
        if (i.empty()) return;
        if (!batched && !tex && fillInMemory(mode, v, i)) return;
        if (!batched) {
            if (tex ? SDL_SetTextureBlendMode(tex, mode) != 0 : SDL_SetRenderDrawBlendMode(r, mode) != 0)
                tex ? SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD)
                    : SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_ADD);
            SDL_RenderGeometry(r, tex, v.data(), static_cast<int>(v.size()), i.data(),
                               static_cast<int>(i.size()));
            return;
        }
        if (batch.tex != tex || batch.mode != mode || (tex && batch.scale != scale)) {
            sendBatch();
            batch.tex = tex;
            batch.mode = mode;
            batch.scale = scale;
        }
        const int base = static_cast<int>(batch.verts.size());
        batch.verts.insert(batch.verts.end(), v.begin(), v.end());
        for (int k : i)
            batch.indices.push_back(base + k);
    }

    // The target in memory, where our own code draws: one of four bytes a pixel, with alpha or without.
    bool memoryTarget() const { return pixels && laysOurCopies(pixels->format->format); }
    static bool laysOurCopies(Uint32 format) {
        return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    }
    // The clip within the target; none when nothing of the target is left to draw on.
    std::optional<SDL_Rect> targetClip() const {
        SDL_Rect clip{};
        const SDL_Rect whole{0, 0, pixels->w, pixels->h};
        if (!SDL_IntersectRect(&clips.back(), &whole, &clip)) return std::nullopt;
        return clip;
    }
    PixelTarget targetPixels(const SDL_Rect& clip) const {
        return {static_cast<std::uint8_t*>(pixels->pixels),
                pixels->pitch,
                clip.x,
                clip.y,
                clip.x + clip.w,
                clip.y + clip.h,
                pixels->format->format == SDL_PIXELFORMAT_ARGB8888};
    }
    // Draws in the target's memory after what SDL has queued; false when the memory cannot be reached.
    template <class Draw>
    bool inTargetMemory(Draw&& draw) {
        sendBatch();
        SDL_RenderFlush(r);
        const bool lock = SDL_MUSTLOCK(pixels);
        if (lock && SDL_LockSurface(pixels) != 0) return false;
        draw();
        if (lock) SDL_UnlockSurface(pixels);
        return true;
    }

    // Untextured triangles on a target in memory, by our code, which fills only the spans a triangle
    // covers. False where SDL must do it.
    bool fillInMemory(SDL_BlendMode mode, const std::vector<SDL_Vertex>& v, const std::vector<int>& i) {
        if (!memoryTarget() || (mode != SDL_BLENDMODE_BLEND && mode != SDL_BLENDMODE_NONE)) return false;
        const auto clip = targetClip();
        if (!clip) return true;
        return inTargetMemory([&] {
            fillTriangles(targetPixels(*clip), v.data(), static_cast<int>(v.size()), i.data(),
                          static_cast<int>(i.size()), mode == SDL_BLENDMODE_BLEND);
        });
    }

    // Two triangles of a texture box with the given corners (top-left, top-right, bottom-right, bottom-left);
    // the diagonal is the one SDL's own copies take.
    void quad(SDL_Texture* tex, SDL_BlendMode mode, const Point (&p)[4], const SDL_FPoint (&uv)[4],
              SDL_Color c, SDL_ScaleMode scale = SDL_ScaleModeLinear) {
        quadVerts.clear();
        for (int k = 0; k < 4; ++k)
            quadVerts.push_back({{static_cast<float>(p[k].x), static_cast<float>(p[k].y)}, c, uv[k]});
        emit(tex, mode, quadVerts, kQuadIndices, scale);
    }

    // An upright box lands on whole pixels by its edges, each taken down to a pixel, in the window as in a
    // screenshot. Boxes that meet (the pieces of a frame) then meet on the screen at any position and scale:
    // taking the corner and the size down each, as SDL does with a box of fractions, leaves a pixel between
    // them now and then. A hair below a whole pixel counts as on it.
    static void snapUpright(Point (&p)[4]) {
        const Point a = p[0], b = p[2];
        const auto down = [](double v) { return std::floor(v + 1e-6); };
        const double left = down(std::min(a.x, b.x)), top = down(std::min(a.y, b.y));
        const double xs[2] = {left, std::max(left + 1, down(std::max(a.x, b.x)))};
        const double ys[2] = {top, std::max(top + 1, down(std::max(a.y, b.y)))};
        const bool fx = b.x < a.x, fy = b.y < a.y; // mirrored
        p[0] = {xs[fx], ys[fy]};
        p[1] = {xs[!fx], ys[fy]};
        p[2] = {xs[!fx], ys[!fy]};
        p[3] = {xs[fx], ys[!fy]};
    }

    // The size in screen pixels of a box drawn upright, as its copy lays it; 0 x 0 where turned.
    static SDL_Point uprightSize(const Bounds& box, const Affine& m) {
        if (m.b != 0 || m.c != 0) return {0, 0};
        Point p[4] = {m.apply({box.xMin, box.yMin}), m.apply({box.xMax, box.yMin}),
                      m.apply({box.xMax, box.yMax}), m.apply({box.xMin, box.yMax})};
        snapUpright(p);
        return {static_cast<int>(std::abs(p[2].x - p[0].x)), static_cast<int>(std::abs(p[2].y - p[0].y))};
    }

    // Texels that fall one on one onto whole pixels need no filtering: the nearest texel is the same picture
    // for less work.
    static SDL_ScaleMode scaleFor(const Point (&p)[4], const SDL_Rect& src) {
        const auto whole = [](double v) { return v == std::floor(v); };
        const bool oneToOne = p[0].y == p[1].y && p[0].x == p[3].x && p[2].x - p[0].x == src.w &&
                              p[2].y - p[0].y == src.h && whole(p[0].x) && whole(p[0].y);
        return oneToOne ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    }

    void draw(const DisplayObject& obj, const Affine& parent, double parentAlpha, BlendMode inherited) {
        if (!obj.isVisible()) return;
        const double alpha = parentAlpha * obj.alpha();
        if (alpha <= 0) return;
        const Affine m = parent * obj.localTransform();
        const BlendMode blend = obj.blendMode() != BlendMode::Normal ? obj.blendMode() : inherited;
        if (obj.mask())
            drawMasked(obj, m, alpha, blend);
        else
            drawContent(obj, m, alpha, blend);
    }

    void drawContent(const DisplayObject& obj, const Affine& m, double alpha, BlendMode blend) {
        using K = DisplayObject::Kind;
        switch (obj.kind()) {
        case K::Group:
            for (const auto& c : static_cast<const Group&>(obj).children())
                draw(*c, m, alpha, blend);
            break;
        case K::Image: drawImage(static_cast<const Image&>(obj), m, alpha, blend); break;
        case K::Text: drawText(static_cast<const Text&>(obj), m, alpha, blend); break;
        case K::Rect:
        case K::RoundedRect:
        case K::Circle:
        case K::Polygon: drawShape(static_cast<const Shape&>(obj), m, alpha, blend); break;
        case K::Line: drawLine(static_cast<const Line&>(obj), m, alpha, blend); break;
        }
    }

    // A box of a texture: blits when the map keeps it upright or only turns it, triangles otherwise.
    struct TexView {
        Texels* texels;
        int w, h;
        bool opaque;
        std::uint64_t serial = 0; // a picture's, which may be kept stretched; none for texts
    };

    // The picture's box stretched whole to w x h, kept once it has been drawn at that size for a few frames;
    // else none.
    std::optional<PixelPicture> keptStretch(const TexView& t, const SDL_Rect& src, int w, int h) {
        // Not for a picture blown up past twice the screen, mostly off it.
        const SDL_Rect& screen = clips.front();
        if (t.serial == 0 || w <= 0 || h <= 0 || (w == src.w && h == src.h) ||
            static_cast<double>(w) * h > 2.0 * screen.w * screen.h)
            return std::nullopt;
        Stretched& e = stretched[{t.serial, src.x, src.y, src.w, src.h, w, h}];
        // Drawn twice in a frame, as a backdrop or a button laid twice, is one frame of the run.
        if (e.usedFrame != frame)
            e.steadyFrames = e.usedFrame != 0 && e.usedFrame + 1 == frame ? e.steadyFrames + 1 : 1;
        e.usedFrame = frame;
        const auto kept = [&]() -> std::optional<PixelPicture> {
            if (e.pixels.empty()) return std::nullopt;
            return PixelPicture{reinterpret_cast<const std::uint8_t*>(e.pixels.data()), w * 4, w, h,
                                e.ink.empty() ? nullptr : e.ink.data()};
        };
        if (!e.pixels.empty() || e.steadyFrames < kSteadyBeforeCopy) return kept();
        const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        if (!roomForStretched(bytes)) return std::nullopt;
        e.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        const TexelMemory& m = t.texels->memory;
        stretchWhole({m.pixels, m.pitch, t.w, t.h}, {src.x, src.y, src.w, src.h}, w, h, copyScratch,
                     e.pixels.data());
        if (!t.opaque) e.ink = inkOf(*kept());
        e.bytes = bytes;
        stretchedBytes += bytes;
        return kept();
    }

    bool copiesMatch(Uint32 format) {
        for (const auto& [known, alike] : copyChecks)
            if (known == format) return alike;
        return copyChecks.emplace_back(format, copiesLikeSdl(format)).second;
    }

    // How our code lays the picture's pixels in the blend mode with the tint, as SDL does; none where SDL
    // must do it.
    std::optional<PixelCopy> copyFor(const TexView& t, SDL_Color c, SDL_BlendMode mode) {
        if (!memoryTarget() || !t.texels->memory.pixels) return std::nullopt;
        const Uint32 target = pixels->format->format, format = t.texels->memory.format;
        const bool untinted = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
        std::optional<PixelCopy> how;
        if (mode == SDL_BLENDMODE_NONE && untinted && format == target)
            how = PixelCopy::Replace;
        else if (mode == SDL_BLENDMODE_BLEND && format == SDL_PIXELFORMAT_ARGB8888)
            how = untinted ? PixelCopy::Over : PixelCopy::TintedOver;
        else if (mode == SDL_BLENDMODE_ADD && format == SDL_PIXELFORMAT_ARGB8888)
            how = PixelCopy::Add;
        else if (mode == SDL_BLENDMODE_BLEND && format == SDL_PIXELFORMAT_RGB888 && c.r == 255 &&
                 c.g == 255 && c.b == 255)
            how = PixelCopy::Faded;
        if (!how || !copiesMatch(target)) return std::nullopt;
        return how;
    }

    // An upright copy, stretched or mirrored or neither, onto a target in memory by our code, where it makes
    // the pixels SDL's would: the box on whole pixels as SDL puts it. False where SDL must do it.
    bool uprightInMemory(const TexView& t, const SDL_Rect& src, const SDL_FRect& dst, int flip, SDL_Color c,
                         SDL_BlendMode mode) {
        const std::optional<PixelCopy> how = copyFor(t, c, mode);
        // SDL mirrors a picture without alpha by way of a copy with alpha, and so fades it otherwise.
        if (!how || (*how == PixelCopy::Faded && flip != SDL_FLIP_NONE)) return false;
        const UprightCopy copy{{src.x, src.y, src.w, src.h},
                               {static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                                static_cast<int>(dst.h)},
                               (flip & SDL_FLIP_HORIZONTAL) != 0,
                               (flip & SDL_FLIP_VERTICAL) != 0,
                               *how,
                               {c.r, c.g, c.b, c.a}};
        const auto clip = targetClip();
        if (!clip) return true;
        const TexelMemory& m = t.texels->memory;
        const PixelPicture picture{m.pixels, m.pitch, t.w, t.h,
                                   t.texels->ink.empty() ? nullptr : t.texels->ink.data()};
        const bool inside = src.x >= 0 && src.y >= 0 && src.x + src.w <= t.w && src.y + src.h <= t.h;
        const auto kept = inside ? keptStretch(t, src, copy.to.w, copy.to.h) : std::nullopt;
        bool drawn = false;
        return inTargetMemory([&] {
                   drawn = uprightCopy(picture, targetPixels(*clip), pixels->w, pixels->h, copy, copyScratch,
                                       kept ? &*kept : nullptr);
               }) &&
               drawn;
    }

    // A turned, scaled or sheared copy of a picture with alpha onto a target in memory, by our code. False
    // where SDL must do it.
    bool turnInMemory(const TexView& t, const SDL_Rect& src, const Bounds& box, const Affine& m, SDL_Color c,
                      SDL_BlendMode mode) {
        const TexelMemory& memory = t.texels->memory;
        if (!memoryTarget() || !memory.pixels || memory.format != SDL_PIXELFORMAT_ARGB8888) return false;
        if ((mode != SDL_BLENDMODE_BLEND && mode != SDL_BLENDMODE_NONE) || src.x < 0 || src.y < 0 ||
            src.x + src.w > t.w || src.y + src.h > t.h)
            return false;
        const auto clip = targetClip();
        if (!clip) return true;
        const Affine fromPicture =
            m * Affine{box.width() / src.w, 0, 0, box.height() / src.h, box.xMin, box.yMin};
        return inTargetMemory([&] {
            turnedCopy({memory.pixels + static_cast<std::ptrdiff_t>(src.y) * memory.pitch + src.x * 4,
                        memory.pitch, src.w, src.h},
                       targetPixels(*clip), fromPicture, {c.r, c.g, c.b, c.a});
        });
    }

    void drawTexture(const TexView& t, const SDL_Rect& src, const Bounds& box, const Affine& m, Color tint,
                     double alpha, BlendMode blend) {
        const double a = tint.a / 255 * alpha;
        if (a <= 0) return;
        const SDL_BlendMode mode =
            t.opaque && a >= 1 && blend == BlendMode::Normal ? SDL_BLENDMODE_NONE : toSdl(blend);
        const double det = m.determinant();
        if (std::abs(det) < 1e-12) return;
        const Point corners[4] = {m.apply({box.xMin, box.yMin}), m.apply({box.xMax, box.yMin}),
                                  m.apply({box.xMax, box.yMax}), m.apply({box.xMin, box.yMax})};
        const float u0 = float(src.x) / t.w, v0 = float(src.y) / t.h;
        const float u1 = float(src.x + src.w) / t.w, v1 = float(src.y + src.h) / t.h;
        const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        const SDL_Color c{channel(tint.r), channel(tint.g), channel(tint.b), channel(a * 255)};
        const bool upright = m.b == 0 && m.c == 0;
        Point snapped[4] = {corners[0], corners[1], corners[2], corners[3]};
        if (upright) snapUpright(snapped);
        const SDL_ScaleMode scale = scaleFor(snapped, src);
        if (batched) return quad(textureFor(*t.texels), mode, upright ? snapped : corners, uv, c, scale);
        const auto prepare = [&](SDL_ScaleMode sm) -> SDL_Texture* {
            SDL_Texture* x = textureFor(*t.texels);
            if (!x) return nullptr;
            if (SDL_SetTextureBlendMode(x, mode) != 0) SDL_SetTextureBlendMode(x, SDL_BLENDMODE_ADD);
            SDL_SetTextureColorMod(x, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(x, c.a);
            setScaleMode(x, sm);
            return x;
        };
        if (upright) {
            // On whole pixels already, which the software target keeps.
            const Point p = snapped[0], q = snapped[2];
            const SDL_FRect dst{
                static_cast<float>(std::min(p.x, q.x)), static_cast<float>(std::min(p.y, q.y)),
                static_cast<float>(std::abs(q.x - p.x)), static_cast<float>(std::abs(q.y - p.y))};
            const int flip = (q.x < p.x ? SDL_FLIP_HORIZONTAL : 0) | (q.y < p.y ? SDL_FLIP_VERTICAL : 0);
            if (uprightInMemory(t, src, dst, flip, c, mode)) return;
            SDL_Texture* tex = prepare(scale);
            if (!tex) return;
            if (flip == 0)
                SDL_RenderCopyF(r, tex, &src, &dst);
            else
                SDL_RenderCopyExF(r, tex, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
            return;
        }
        if (turnInMemory(t, src, box, m, c, mode)) return;
        SDL_Texture* tex = prepare(scale);
        if (!tex) return;
        const double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
        if (std::abs(m.a * m.c + m.b * m.d) <= 1e-9 * sx * sy) {
            const Point c = m.apply(box.center());
            const double w = sx * box.width(), h = sy * box.height();
            const SDL_FRect dst{static_cast<float>(c.x - w / 2), static_cast<float>(c.y - h / 2),
                                static_cast<float>(w), static_cast<float>(h)};
            const double angle = std::atan2(m.b, m.a) * 180 / std::numbers::pi;
            SDL_RenderCopyExF(r, tex, &src, &dst, angle, nullptr,
                              det < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
            return;
        }
        // Sheared by the groups above: two textured triangles, tinted by their corners.
        quad(tex, mode, corners, uv, c);
    }

    // A region of the picture's file in its pixels as kept; where they are fewer, the edges of the regions
    // of a sheet still meet.
    static SDL_Rect regionOf(const TextureEntry& t, const Image::Region& rg) {
        if (t.w == t.fileW && t.h == t.fileH)
            return {static_cast<int>(std::lround(rg.u)), static_cast<int>(std::lround(rg.v)),
                    static_cast<int>(std::lround(rg.w)), static_cast<int>(std::lround(rg.h))};
        const double sx = static_cast<double>(t.w) / t.fileW, sy = static_cast<double>(t.h) / t.fileH;
        const int x0 = static_cast<int>(std::lround(rg.u * sx)),
                  y0 = static_cast<int>(std::lround(rg.v * sy));
        return {x0, y0, static_cast<int>(std::lround((rg.u + rg.w) * sx)) - x0,
                static_cast<int>(std::lround((rg.v + rg.h) * sy)) - y0};
    }

    void drawImage(const Image& img, const Affine& m, double alpha, BlendMode blend) {
        std::optional<SheetCell> cell;
        if (const auto& rg = img.region()) cell = SheetCell{rg->u, rg->v, rg->w, rg->h};
        TextureEntry* t = texture(img.path(), img.base(), cell, drawnScale(img, m));
        if (!t) return;
        if (memoryTarget()) noteDrawnSize(*t, cell ? SDL_Point{0, 0} : uprightSize(img.localBox(), m));
        SDL_Rect src{0, 0, t->w, t->h};
        if (const auto& rg = img.region()) src = regionOf(*t, *rg);
        if (src.w <= 0 || src.h <= 0) return;
        drawTexture({&t->texels, t->w, t->h, t->opaque, t->serial}, src, img.localBox(), m, img.tint(), alpha,
                    blend);
    }

    // Screen pixels per file pixel of the image as drawn, in its larger direction; 0 where unknown.
    static double drawnScale(const Image& img, const Affine& m) {
        const Bounds box = img.localBox();
        const auto& rg = img.region();
        const double fileW = rg ? rg->w : img.naturalSize().width,
                     fileH = rg ? rg->h : img.naturalSize().height;
        if (fileW <= 0 || fileH <= 0) return 0;
        return std::max(std::hypot(m.a, m.b) * box.width() / fileW,
                        std::hypot(m.c, m.d) * box.height() / fileH);
    }

    void drawText(const Text& text, const Affine& m, double alpha, BlendMode blend) {
        TextEntry* e = textTexture(text);
        if (!e) return;
        const Bounds box = text.localBox();
        const double w = e->w / textScale, h = e->h / textScale;
        const double x0 = text.align() == TextAlign::Left    ? box.xMin
                          : text.align() == TextAlign::Right ? box.xMax - w
                                                             : box.center().x - w / 2;
        const SDL_Rect src{0, 0, e->w, e->h};
        auto at = [&](double dx, double dy) {
            return Bounds{x0 + dx, box.yMin + dy, x0 + dx + w, box.yMin + dy + h};
        };
        const TexView view{&e->texels, e->w, e->h, false, 0};
        if (text.embossed()) {
            drawTexture(view, src, at(1, 1), m, text.embossColors().highlight, alpha, blend);
            drawTexture(view, src, at(-1, -1), m, text.embossColors().shadow, alpha, blend);
        }
        drawTexture(view, src, at(0, 0), m, text.color(), alpha, blend);
    }

    // ---- shapes ----

    void vertex(const Affine& m, Point local, SDL_Color c) {
        const Point p = m.apply(local);
        verts.push_back({{static_cast<float>(p.x), static_cast<float>(p.y)}, c, {0, 0}});
    }

    void flush(BlendMode blend) {
        emit(nullptr, toSdl(blend), verts, indices);
        verts.clear();
        indices.clear();
    }

    // A band of the given half width along the outline (closed or open), in one colour.
    void stroke(const std::vector<Point>& pts, bool closed, double halfWidth, SDL_Color c, const Affine& m) {
        if (c.a == 0) return;
        strokeBand(pts, closed, halfWidth, static_cast<int>(verts.size()), corners, indices);
        for (const Point& p : corners)
            vertex(m, p, c);
    }

    void drawShape(const Shape& s, const Affine& m, double alpha, BlendMode blend) {
        const double ppu = std::sqrt(std::abs(m.determinant()));
        if (ppu <= 0) return;
        shapeOutline(s, ppu, outline);
        const Bounds b = s.localBox();
        const Paint& fill = s.fill();
        auto colorAt = [&](double y) {
            if (fill.kind == Paint::Kind::Solid || b.height() <= 0) return toSdl(fill.color, alpha);
            return toSdl(mix(fill.top, fill.bottom, std::clamp((y - b.yMin) / b.height(), 0.0, 1.0)), alpha);
        };
        const bool visibleFill = fill.kind == Paint::Kind::Gradient || fill.color.a > 0;
        if (visibleFill && s.kind() == DisplayObject::Kind::Rect && fill.kind == Paint::Kind::Solid &&
            m.b == 0 && m.c == 0) {
            // Upright and one colour: the renderer's own rectangle fill is the cheapest.
            const Point p = m.apply({b.xMin, b.yMin}), q = m.apply({b.xMax, b.yMax});
            const SDL_FRect rect{float(std::min(p.x, q.x)), float(std::min(p.y, q.y)),
                                 float(std::abs(q.x - p.x)), float(std::abs(q.y - p.y))};
            const SDL_Color c = toSdl(fill.color, alpha);
            // An opaque colour laid over is a plain fill.
            const SDL_BlendMode mode =
                c.a == 255 && blend == BlendMode::Normal ? SDL_BLENDMODE_NONE : toSdl(blend);
            if (batched) {
                const Point corners[4] = {p, {q.x, p.y}, q, {p.x, q.y}};
                quad(nullptr, mode, corners, {}, c);
            } else if (!(mode == SDL_BLENDMODE_BLEND && pixels && blendBox(*pixels, rect, c))) {
                if (SDL_SetRenderDrawBlendMode(r, mode) != 0)
                    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_ADD);
                SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
                SDL_RenderFillRectF(r, &rect);
            }
        } else if (visibleFill && outline.size() >= 3) {
            const int base = static_cast<int>(verts.size());
            for (const Point& p : outline)
                vertex(m, p, colorAt(p.y));
            if (s.kind() == DisplayObject::Kind::Polygon) {
                const std::size_t first = indices.size();
                triangulate(outline, indices);
                for (std::size_t i = first; i < indices.size(); ++i)
                    indices[i] += base;
            } else if (outline.size() == 4) {
                // A box: two triangles, along whose height a gradient runs exactly.
                indices.insert(indices.end(), {base, base + 1, base + 3, base + 1, base + 2, base + 3});
            } else if (blend == BlendMode::Normal) {
                // Convex: slices between vertices, whose colours keep a gradient exact along y.
                screenPoints.clear();
                for (std::size_t k = 0; k < outline.size(); ++k)
                    screenPoints.push_back({verts[base + k].position.x, verts[base + k].position.y});
                convexSlices(screenPoints, base, indices);
            } else {
                // A fan around the centre: SDL's software target draws a slice that is an upright box as
                // a box, in the normal blend whatever the mode.
                const int centre = static_cast<int>(verts.size());
                vertex(m, b.center(), colorAt(b.center().y));
                const int n = static_cast<int>(outline.size());
                for (int i = 0; i < n; ++i)
                    indices.insert(indices.end(), {centre, base + i, base + (i + 1) % n});
            }
        }
        if (s.strokeWidth() > 0) stroke(outline, true, s.strokeWidth() / 2, toSdl(s.strokeColor(), alpha), m);
        flush(blend);
    }

    // A translucent box over a target in memory: what SDL's software fill does, pixel for pixel, in a loop
    // the compiler can vectorise. False for a pixel format it does not know.
    bool blendBox(SDL_Surface& s, const SDL_FRect& f, SDL_Color c) {
        const Uint32 format = s.format->format;
        if (!laysOurCopies(format)) return false;
        // Whole pixels, as the software renderer takes them.
        SDL_Rect box{static_cast<int>(f.x), static_cast<int>(f.y), std::max(static_cast<int>(f.w), 1),
                     std::max(static_cast<int>(f.h), 1)};
        const SDL_Rect limit{0, 0, s.w, s.h};
        SDL_Rect clipped{};
        if (!SDL_IntersectRect(&box, &clips.back(), &clipped) || !SDL_IntersectRect(&clipped, &limit, &box))
            return true;
        SDL_RenderFlush(r);
        const bool lock = SDL_MUSTLOCK(&s);
        if (lock && SDL_LockSurface(&s) != 0) return false;
        const bool keepAlpha = format == SDL_PIXELFORMAT_ARGB8888;
        const std::uint8_t a = c.a;
        const auto over = [a](std::uint8_t v) { return static_cast<std::uint8_t>(v * a / 255); };
        const OverColor with{static_cast<std::uint8_t>(255 - a),
                             {over(c.b), over(c.g), over(c.r), a},
                             {0xFF, 0xFF, 0xFF, static_cast<std::uint8_t>(keepAlpha ? 0xFF : 0)}};
        for (int y = box.y; y < box.y + box.h; ++y)
            blendRowOver(static_cast<std::uint8_t*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch +
                             static_cast<std::ptrdiff_t>(box.x) * 4,
                         box.w, with);
        if (lock) SDL_UnlockSurface(&s);
        return true;
    }

    void drawLine(const Line& line, const Affine& m, double alpha, BlendMode blend) {
        stroke(line.points(), false, line.strokeWidth() / 2, toSdl(line.strokeColor(), alpha), m);
        flush(blend);
    }

    // ---- masks ----

    std::vector<std::uint32_t>& readPixels(const SDL_Rect& rect, std::vector<std::uint32_t>& out) {
        out.resize(static_cast<std::size_t>(rect.w) * rect.h);
        SDL_RenderReadPixels(r, &rect, SDL_PIXELFORMAT_ARGB8888, out.data(), rect.w * 4);
        return out;
    }

    // Draws the object, then keeps of what it changed only the share its mask lets through: the result is
    // the backdrop blended towards the drawn frame by the mask's coverage, which holds for every blend mode.
    void drawMasked(const DisplayObject& obj, const Affine& m, double alpha, BlendMode blend) {
        const Mask& mask = *obj.mask();
        const Bounds onScreen = m.mapBounds(mask.localBox());
        const SDL_Rect& clip = clips.back();
        const int x0 = std::max(clip.x, static_cast<int>(std::floor(onScreen.xMin)));
        const int y0 = std::max(clip.y, static_cast<int>(std::floor(onScreen.yMin)));
        const int x1 = std::min(clip.x + clip.w, static_cast<int>(std::ceil(onScreen.xMax)));
        const int y1 = std::min(clip.y + clip.h, static_cast<int>(std::ceil(onScreen.yMax)));
        if (x1 <= x0 || y1 <= y0) return;
        const SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
        // Screen pixel -> mask image pixel.
        const Affine maskToLocal{mask.xScale,
                                 0,
                                 0,
                                 mask.yScale,
                                 mask.x - mask.width * mask.xScale / 2,
                                 mask.y - mask.height * mask.yScale / 2};
        const Affine toScreen = m * maskToLocal;
        MaskImage* image = maskImage(mask.path, mask.base);
        // A mask that cannot be read or is squashed flat lets nothing through.
        if (!image || !toScreen.invertible()) return;
        if (pixels) return maskInPlace(*pixels, obj, m, alpha, blend, area, *image, toScreen);
        if (offscreenMasks && maskOffscreen(obj, m, alpha, blend, area, *image, toScreen)) return;
        maskByReadingBack(obj, m, alpha, blend, area, *image, toScreen);
    }

    const MaskPlan& maskPlan(const DisplayObject& obj, const MaskImage& image, const Affine& toScreen,
                             const SDL_Rect& area) {
        MaskPlan& p = maskPlans[&obj];
        p.usedFrame = frame;
        if (!p.owner.expired() && p.image == image.serial && same(p.toScreen, toScreen) && same(p.area, area))
            return p;
        p = MaskPlan{obj.weak_from_this(), image.serial, toScreen, area, {}, {}, {}, frame};
        coverageRows(image, toScreen, area, coverScratch, coverRows);
        const auto rowOf = [&](int y) {
            return coverScratch.data() +
                   static_cast<std::size_t>(coverRows[static_cast<std::size_t>(y)]) * area.w;
        };
        // The box anything shows in: each row held once looked at once.
        int sx0 = area.w, sy0 = area.h, sx1 = -1, sy1 = -1;
        for (int y = 0; y < area.h; ++y) {
            const std::uint8_t* row = rowOf(y);
            if (y > 0 &&
                coverRows[static_cast<std::size_t>(y)] == coverRows[static_cast<std::size_t>(y) - 1]) {
                if (sy1 == y - 1) sy1 = y;
                continue;
            }
            const auto shows = [](std::uint8_t c) { return c > 0; };
            const std::uint8_t* first = std::find_if(row, row + area.w, shows);
            if (first == row + area.w) continue;
            const auto last = std::find_if(std::make_reverse_iterator(row + area.w),
                                           std::make_reverse_iterator(first), shows);
            sx0 = std::min(sx0, static_cast<int>(first - row));
            sx1 = std::max(sx1, static_cast<int>(last.base() - row) - 1);
            sy0 = std::min(sy0, y), sy1 = y;
        }
        if (sx1 < 0) return p;
        p.shown = {area.x + sx0, area.y + sy0, sx1 - sx0 + 1, sy1 - sy0 + 1};
        std::size_t previous = 0; // where the spans of the row before begin
        for (int y = sy0; y <= sy1; ++y) {
            const std::size_t begin = p.spans.size();
            if (y > sy0 &&
                coverRows[static_cast<std::size_t>(y)] == coverRows[static_cast<std::size_t>(y) - 1]) {
                // A row like the one above: its spans again, on their coverage.
                for (std::size_t k = previous; k < begin; ++k) {
                    MaskPlan::Span span = p.spans[k];
                    span.y = area.y + y;
                    p.spans.push_back(span);
                }
                previous = begin;
                continue;
            }
            const std::uint8_t* row = rowOf(y);
            for (int x = sx0; x <= sx1;) {
                if (row[x] == 255) {
                    ++x;
                    continue;
                }
                const int start = x;
                bool hidden = true;
                for (; x <= sx1 && row[x] != 255; ++x)
                    hidden = hidden && row[x] == 0;
                p.spans.push_back({area.y + y, area.x + start, area.x + x, hidden, p.covers.size()});
                if (!hidden) p.covers.insert(p.covers.end(), row + start, row + x);
            }
            previous = begin;
        }
        return p;
    }

    // The mask's coverage of every pixel of the area, sampled at the pixels' centres: `rows` gives, for each
    // row of the area, which row of `out` (area.w bytes each) holds it. A mask kept upright maps each row of
    // the area onto one row of the picture, and each column onto the same column in every row: rows that
    // take the same row of the picture, as a mask scaled up gives many, are held once.
    void coverageRows(const MaskImage& image, const Affine& toScreen, const SDL_Rect& area,
                      std::vector<std::uint8_t>& out, std::vector<int>& rows) {
        const auto w = static_cast<std::size_t>(area.w);
        out.clear();
        rows.assign(static_cast<std::size_t>(area.h), 0);
        const Affine inv = toScreen.inverse();
        const bool upright = inv.b == 0 && inv.c == 0;
        if (upright) {
            maskColumns.assign(w, -1);
            Point q = inv.apply({area.x + 0.5, area.y + 0.5});
            for (std::size_t x = 0; x < w; ++x, q.x += inv.a)
                if (q.x >= 0 && q.x < image.w) maskColumns[x] = static_cast<int>(q.x);
        }
        int taken = -2; // the picture's row of the last row held; -1 for none
        for (int y = 0; y < area.h; ++y) {
            const Point centre = inv.apply({area.x + 0.5, area.y + y + 0.5});
            const int v = centre.y >= 0 && centre.y < image.h ? static_cast<int>(centre.y) : -1;
            if (upright && v == taken) {
                rows[static_cast<std::size_t>(y)] = rows[static_cast<std::size_t>(y) - 1];
                continue;
            }
            taken = v;
            rows[static_cast<std::size_t>(y)] = static_cast<int>(out.size() / std::max<std::size_t>(w, 1));
            out.resize(out.size() + w, 0);
            std::uint8_t* to = out.data() + out.size() - w;
            if (upright) {
                if (v < 0) continue;
                const std::uint8_t* from = image.coverage.data() + static_cast<std::size_t>(v) * image.w;
                for (std::size_t x = 0; x < w; ++x)
                    if (const int column = maskColumns[x]; column >= 0) to[x] = from[column];
                continue;
            }
            Point q = centre;
            for (std::size_t x = 0; x < w; ++x, q.x += inv.a, q.y += inv.b)
                if (q.x >= 0 && q.y >= 0 && q.x < image.w && q.y < image.h)
                    to[x] = image.coverage[static_cast<std::size_t>(q.y) * image.w +
                                           static_cast<std::size_t>(q.x)];
        }
    }

    // On a target in memory: the object drawn inside the box its mask shows, with the backdrop kept of the
    // pixels the mask does not show whole and blended back into them.
    void maskInPlace(SDL_Surface& s, const DisplayObject& obj, const Affine& m, double alpha, BlendMode blend,
                     const SDL_Rect& area, const MaskImage& image, const Affine& toScreen) {
        const MaskPlan& plan = maskPlan(obj, image, toScreen, area);
        if (plan.shown.w <= 0) return;
        sendBatch();
        SDL_RenderFlush(r);
        const auto row = [&](int y) {
            return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s.pixels) +
                                                    static_cast<std::ptrdiff_t>(y) * s.pitch);
        };
        const bool lock = SDL_MUSTLOCK(&s);
        if (lock && SDL_LockSurface(&s) != 0) return;
        before.clear();
        for (const auto& span : plan.spans)
            before.insert(before.end(), row(span.y) + span.x0, row(span.y) + span.x1);
        if (lock) SDL_UnlockSurface(&s);
        clips.push_back(plan.shown);
        SDL_RenderSetClipRect(r, &plan.shown);
        drawContent(obj, m, alpha, blend);
        sendBatch();
        SDL_RenderFlush(r);
        clips.pop_back();
        SDL_RenderSetClipRect(r, &clips.back());
        if (lock && SDL_LockSurface(&s) != 0) return;
        const std::uint32_t* back = before.data();
        for (const auto& span : plan.spans) {
            std::uint32_t* out = row(span.y) + span.x0;
            const auto n = static_cast<std::size_t>(span.x1 - span.x0);
            if (span.hidden) {
                std::copy(back, back + n, out);
            } else {
                const std::uint8_t* cover = plan.covers.data() + span.cover;
                for (std::size_t k = 0; k < n; ++k)
                    if (out[k] != back[k]) out[k] = maskedPixel(back[k], out[k], cover[k]);
            }
            back += n;
        }
        if (lock) SDL_UnlockSurface(&s);
    }

    // The mask's coverage as the alpha of a texture, with a border of one hidden pixel so that a box drawn
    // with it hides what lies just outside the picture.
    SDL_Texture* coverTexture(MaskImage& image) {
        if (image.cover) return image.cover.get();
        const int w = image.w + 2, h = image.h + 2;
        SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!s) return nullptr;
        SDL_FillRect(s.get(), nullptr, 0x00FFFFFF);
        for (int y = 0; y < image.h; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                         static_cast<std::ptrdiff_t>(y + 1) * s->pitch);
            for (int x = 0; x < image.w; ++x)
                out[x + 1] =
                    (std::uint32_t{image.coverage[static_cast<std::size_t>(y) * image.w + x]} << 24) |
                    0xFFFFFFu;
        }
        image.cover.reset(SDL_CreateTextureFromSurface(r, s.get()));
        return image.cover.get();
    }

    // On an accelerated target: the object drawn into a texture of the area's size, multiplied there by the
    // mask, and laid over the target with premultiplied alpha. False when the target cannot do it.
    bool maskOffscreen(const DisplayObject& obj, const Affine& m, double alpha, BlendMode blend,
                       const SDL_Rect& area, MaskImage& image, const Affine& toScreen) {
        if (offscreens.size() <= maskDepth) offscreens.resize(maskDepth + 1);
        Offscreen& o = offscreens[maskDepth];
        if (!o.tex || o.w < area.w || o.h < area.h) {
            o.w = std::max(o.w, area.w);
            o.h = std::max(o.h, area.h);
            o.tex.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, o.w, o.h));
        }
        SDL_Texture* cover = coverTexture(image);
        if (!o.tex || !cover || SDL_SetTextureBlendMode(cover, keepCovered) != 0 ||
            SDL_SetTextureBlendMode(o.tex.get(), over) != 0) {
            offscreenMasks = false;
            return false;
        }
        sendBatch();
        SDL_Texture* parent = SDL_GetRenderTarget(r);
        if (SDL_SetRenderTarget(r, o.tex.get()) != 0) {
            offscreenMasks = false;
            return false;
        }
        const SDL_Rect used{0, 0, area.w, area.h};
        SDL_RenderSetClipRect(r, &used);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
        SDL_RenderFillRect(r, &used);
        clips.push_back(used);
        const Affine shift{1, 0, 0, 1, -static_cast<double>(area.x), -static_cast<double>(area.y)};
        ++maskDepth;
        drawContent(obj, shift * m, alpha, blend);
        --maskDepth;
        const Affine toTexture = shift * toScreen;
        const double w = image.w, h = image.h;
        const Point maskCorners[4] = {toTexture.apply({-1, -1}), toTexture.apply({w + 1, -1}),
                                      toTexture.apply({w + 1, h + 1}), toTexture.apply({-1, h + 1})};
        const SDL_FPoint whole[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        quad(cover, keepCovered, maskCorners, whole, {255, 255, 255, 255}, SDL_ScaleModeNearest);
        sendBatch();
        clips.pop_back();
        SDL_SetRenderTarget(r, parent);
        SDL_RenderSetClipRect(r, &clips.back());
        const auto x0 = static_cast<double>(area.x), y0 = static_cast<double>(area.y);
        const Point at[4] = {{x0, y0}, {x0 + area.w, y0}, {x0 + area.w, y0 + area.h}, {x0, y0 + area.h}};
        const float u = static_cast<float>(area.w) / static_cast<float>(o.w),
                    v = static_cast<float>(area.h) / static_cast<float>(o.h);
        const SDL_FPoint part[4] = {{0, 0}, {u, 0}, {u, v}, {0, v}};
        quad(o.tex.get(), blend == BlendMode::Add ? addOver : over, at, part, {255, 255, 255, 255},
             SDL_ScaleModeNearest);
        // The texture is drawn into again by the next masked object of this level.
        sendBatch();
        return true;
    }

    void maskByReadingBack(const DisplayObject& obj, const Affine& m, double alpha, BlendMode blend,
                           const SDL_Rect& area, const MaskImage& image, const Affine& toScreen) {
        sendBatch();
        readPixels(area, before);
        clips.push_back(area);
        SDL_RenderSetClipRect(r, &area);
        drawContent(obj, m, alpha, blend);
        sendBatch();
        clips.pop_back();
        SDL_RenderSetClipRect(r, &clips.back());
        readPixels(area, after);
        coverageRows(image, toScreen, area, coverScratch, coverRows);
        for (std::size_t y = 0, k = 0; y < static_cast<std::size_t>(area.h); ++y) {
            const std::uint8_t* cover = coverScratch.data() + static_cast<std::size_t>(coverRows[y]) * area.w;
            for (int x = 0; x < area.w; ++x, ++k)
                if (cover[x] != 255 && after[k] != before[k])
                    after[k] = maskedPixel(before[k], after[k], cover[x]);
        }
        writePixels(area, after);
    }

    void writePixels(const SDL_Rect& area, const std::vector<std::uint32_t>& pixels) {
        if (!scratch || scratchW < area.w || scratchH < area.h) {
            scratchW = std::max(scratchW, area.w);
            scratchH = std::max(scratchH, area.h);
            scratch.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            scratchW, scratchH));
            if (!scratch) return;
            SDL_SetTextureBlendMode(scratch.get(), SDL_BLENDMODE_NONE);
        }
        const SDL_Rect src{0, 0, area.w, area.h};
        SDL_UpdateTexture(scratch.get(), &src, pixels.data(), area.w * 4);
        SDL_RenderCopy(r, scratch.get(), &src, &area);
    }
};

SdlRenderer::SdlRenderer(SDL_Renderer* target, Directories dirs, std::shared_ptr<TtfFonts> fonts,
                         SDL_Surface* surface)
    : impl_(std::make_unique<Impl>(target, std::move(dirs), std::move(fonts), surface)) {}

SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::render(const Display& display) {
    impl_->render(display);
}

std::size_t SdlRenderer::textureBytes() const {
    std::size_t bytes = 0;
    for (const auto& byBase : impl_->textures)
        for (const auto& [path, entry] : byBase)
            if (entry.texels)
                bytes += static_cast<std::size_t>(entry.w) * static_cast<std::size_t>(entry.h) * 4;
    for (const auto& [owner, entry] : impl_->texts)
        if (entry.texels) bytes += static_cast<std::size_t>(entry.w) * static_cast<std::size_t>(entry.h) * 4;
    return bytes + impl_->stretchedBytes;
}

std::size_t SdlRenderer::textRasterisations() const {
    return impl_->rasterisations;
}

Renderer::PictureHold SdlRenderer::prepare(const std::string& path, BaseDirectory base) {
    return impl_->prepare(path, base);
}

void SdlRenderer::decodeInBackground() {
    if (!impl_->decoder) impl_->decoder = std::make_unique<PictureDecoder>();
}

void SdlRenderer::waitForPictures() {
    if (!impl_->decoder) return;
    impl_->decoder->waitForAll();
    impl_->takeDecoded(true);
}

bool SdlRenderer::drewEverything() const {
    return !impl_->putOff;
}

void SdlRenderer::screenChanged() {
    impl_->screenSince = impl_->frame;
}

} // namespace platform::sdl
