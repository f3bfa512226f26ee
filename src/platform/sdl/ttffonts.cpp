/*
 * Measures lines of text and turns them into pixels with SDL_ttf, using a regular, a bold and a
 * fallback face. Measuring and drawing both go through the same split of a line into runs, so the
 * width a line is given matches what is drawn into it. Fonts are opened on demand per face and
 * whole pixel size and kept in one cache, which endFrame() ages and sweeps. The cache and the
 * scratch runs are shared by every call without a lock, so calls must not overlap.
 */
#include "platform/sdl/ttffonts.h"

#include "platform/sdl/sdlutil.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace platform::sdl {

namespace {

enum class Face { Regular, Bold, Fallback };

// Matches case-sensitively anywhere in the name: "SemiBold" counts as bold, "BOLD" does not.
bool isBoldName(std::string_view name) {
    return name.find("Bold") != std::string_view::npos || name.find("bold") != std::string_view::npos;
}

// A stretch of a line that one face draws.
struct Run {
    std::string text;
    Face face;
};

} // namespace

struct TtfFonts::Impl {
    // Declared first so that it is destroyed last: fonts must be closed while SDL_ttf is still
    // initialised.
    TtfGuard ttf;
    FontFiles files;
    // Each size of a face holds its own tables and glyphs: one that has not been asked for a while is closed,
    // and opened again when a text needs it.
    struct Opened {
        FontPtr font;
        std::uint64_t usedIn = 0; // the frame it was last asked for in
    };
    std::map<std::pair<Face, int>, Opened> open;
    std::uint64_t frame = 0;
    std::vector<Run> runs; // scratch

    // Stamps the slot even when the font is already open, which keeps it from the sweep. A font
    // that failed to open leaves an empty slot, so the next call tries again. The pointer stays
    // valid until endFrame() drops the slot; opening other sizes does not move it.
    TTF_Font* font(Face face, int px) {
        auto& slot = open[{face, px}];
        slot.usedIn = frame;
        if (!slot.font) {
            const auto& path = face == Face::Regular ? files.regular
                               : face == Face::Bold  ? files.bold
                                                     : files.fallback;
            slot.font.reset(TTF_OpenFontIndex(path.c_str(), px, 0));
            if (slot.font) TTF_SetFontHinting(slot.font.get(), TTF_HINTING_LIGHT);
        }
        return slot.font.get();
    }

    static int pixels(double size) { return std::max(1, static_cast<int>(std::lround(size))); }

    // Splits a line into runs of the primary face and of the fallback for the characters it lacks. The
    // fallback is opened at a size only when a line needs it: each size of it holds memory of its own.
    const std::vector<Run>& split(std::string_view utf8, Face primary, int px) {
        runs.clear();
        TTF_Font* main = font(primary, px);
        TTF_Font* extra = nullptr;
        for (std::size_t pos = 0; pos < utf8.size();) {
            const std::size_t start = pos;
            const char32_t cp = decodeUtf8(utf8, pos);
            Face face = primary;
            // ASCII skips the lookup and stays with the primary face. So does a character that
            // neither face has. If only the fallback has the second character of "a→b", the runs
            // are "a", "→" and "b".
            if (cp > 0x7F && !TTF_GlyphIsProvided32(main, cp) &&
                (extra || (extra = font(Face::Fallback, px))) && TTF_GlyphIsProvided32(extra, cp))
                face = Face::Fallback;
            if (runs.empty() || runs.back().face != face) runs.push_back({{}, face});
            runs.back().text.append(utf8.substr(start, pos - start));
        }
        return runs;
    }

    double width(std::string_view utf8, Face primary, int px) {
        double w = 0;
        for (const Run& r : split(utf8, primary, px)) {
            int rw = 0;
            if (TTF_Font* f = font(r.face, px); f && TTF_SizeUTF8(f, r.text.c_str(), &rw, nullptr) == 0)
                w += rw;
        }
        return w;
    }
};

TtfFonts::TtfFonts(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TtfFonts::~TtfFonts() {
    impl_->open.clear(); // before the library guard goes
}

std::shared_ptr<TtfFonts> TtfFonts::open(const FontFiles& files) {
    auto impl = std::make_unique<Impl>();
    if (!impl->ttf.ok()) return nullptr;
    impl->files = files;
    // Only the two primary faces are required; a fallback that cannot be opened just leaves its
    // characters to the primary face.
    if (!impl->font(Face::Regular, 20) || !impl->font(Face::Bold, 20)) {
        impl->open.clear();
        return nullptr;
    }
    return std::shared_ptr<TtfFonts>(new TtfFonts(std::move(impl)));
}

double TtfFonts::lineWidth(std::string_view utf8, const FontSpec& font) {
    const int px = Impl::pixels(font.size);
    const Face face = isBoldName(font.name) ? Face::Bold : Face::Regular;
    // Fonts open at whole pixels, so the width is scaled back to the size asked for: at 12.4 the
    // font is 12 pixels, and a measured 60 becomes 62.
    return impl_->width(utf8, face, px) * font.size / px;
}

double TtfFonts::lineHeight(const FontSpec& font) {
    const int px = Impl::pixels(font.size);
    TTF_Font* f = impl_->font(isBoldName(font.name) ? Face::Bold : Face::Regular, px);
    return f ? TTF_FontLineSkip(f) * font.size / px : font.size * 1.25;
}

// The caller owns the returned surface and must free it. Its size is in scaled pixels, without the
// correction for rounding that lineWidth() makes.
SDL_Surface* TtfFonts::renderLine(std::string_view utf8, const FontSpec& font, double scale) {
    if (utf8.empty()) return nullptr;
    const int px = Impl::pixels(font.size * scale);
    const Face primary = isBoldName(font.name) ? Face::Bold : Face::Regular;
    TTF_Font* main = impl_->font(primary, px);
    if (!main) return nullptr;
    const int w = static_cast<int>(std::ceil(impl_->width(utf8, primary, px)));
    const int h = TTF_FontLineSkip(main);
    if (w <= 0 || h <= 0) return nullptr;
    SurfacePtr line(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!line) return nullptr;
    SDL_SetSurfaceBlendMode(line.get(), SDL_BLENDMODE_NONE);
    const int baseline = TTF_FontAscent(main);
    int x = 0;
    for (const Run& r : impl_->split(utf8, primary, px)) {
        TTF_Font* f = impl_->font(r.face, px);
        if (!f) continue;
        SurfacePtr glyphs(TTF_RenderUTF8_Blended(f, r.text.c_str(), SDL_Color{255, 255, 255, 255}));
        if (!glyphs) continue;
        // Runs of two faces share the baseline; the glyph surfaces already hold their alpha.
        SDL_SetSurfaceBlendMode(glyphs.get(), SDL_BLENDMODE_NONE);
        // With ascents of 20 for the primary face and 17 for the fallback, a fallback run starts 3
        // rows down.
        SDL_Rect at{x, baseline - TTF_FontAscent(f), glyphs->w, glyphs->h};
        SDL_BlitSurface(glyphs.get(), nullptr, line.get(), &at);
        x += glyphs->w;
    }
    return line.release();
}

void TtfFonts::endFrame() {
    auto& impl = *impl_;
    if (++impl.frame % kSweepFrames != 0) return;
    // Closes fonts, so no TTF_Font pointer may be held across this call.
    std::erase_if(impl.open, [&](const auto& kv) { return kv.second.usedIn + kIdleFrames < impl.frame; });
}

std::size_t TtfFonts::openSizes() const {
    return impl_->open.size();
}

std::unique_ptr<FontProvider> TtfFonts::provider(std::shared_ptr<TtfFonts> fonts) {
    if (!fonts) return nullptr;
    class Provider final : public FontProvider {
    public:
        explicit Provider(std::shared_ptr<TtfFonts> f) : fonts_(std::move(f)) {}
        double lineWidth(std::string_view utf8, const FontSpec& font) override {
            return fonts_->lineWidth(utf8, font);
        }
        double lineHeight(const FontSpec& font) override { return fonts_->lineHeight(font); }

    private:
        // Shared ownership keeps the fonts open to measuring for as long as the provider lives.
        std::shared_ptr<TtfFonts> fonts_;
    };
    return std::make_unique<Provider>(std::move(fonts));
}

} // namespace platform::sdl
