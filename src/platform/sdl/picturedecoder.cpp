#include "platform/sdl/picturedecoder.h"

#include "platform/sdl/shapes.h"

#include <algorithm>
#include <cmath>
#include <png.h>

namespace platform::sdl {

namespace {

const std::uint32_t* rowOf(const SDL_Surface& s, int y) {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s.pixels) +
                                                  static_cast<std::ptrdiff_t>(y) * s.pitch);
}

bool allOpaque(const SDL_Surface& s) {
    for (int y = 0; y < s.h; ++y) {
        const std::uint32_t* row = rowOf(s, y);
        if (!std::all_of(row, row + s.w, [](std::uint32_t p) { return (p >> 24) == 0xFF; })) return false;
    }
    return true;
}

// The picture made `scale` times its size, sampled as a stretched copy is; the same one at 1, where the
// cell's edges would fall between pixels, or where the copy cannot be made.
SurfacePtr scaled(SurfacePtr s, double scale, const std::optional<SheetCell>& cell) {
    const int w = std::max(1, static_cast<int>(std::lround(s->w * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(s->h * scale)));
    if (scale >= 1 || (w == s->w && h == s->h)) return s;
    if (cell && !cellOnPixels(*cell, w, h, s->w, s->h)) return s;
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, s->format->format));
    if (!out || out->pitch != w * 4) return s;
    CopyScratch scratch;
    stretchWhole({static_cast<const std::uint8_t*>(s->pixels), s->pitch, s->w, s->h}, {0, 0, s->w, s->h}, w,
                 h, scratch, static_cast<std::uint32_t*>(out->pixels));
    return out;
}

// A PNG read straight into pixels of the kept format: SDL_image gives its bytes in RGBA order, which a
// conversion would copy whole, twice the picture's memory while it lasts. None where libpng would change
// its pixels where SDL_image does not (16 bits a channel, which it takes as linear light, or a colour space
// other than sRGB), or cannot read it.
SurfacePtr decodePng(const std::filesystem::path& file) {
    if constexpr (SDL_BYTEORDER != SDL_LIL_ENDIAN) return nullptr; // BGRA bytes are ARGB8888 only here
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const auto done = [&](SurfacePtr s) {
        png_image_free(&image);
        return s;
    };
    if (!png_image_begin_read_from_file(&image, file.c_str())) return done(nullptr);
    if ((image.format & PNG_FORMAT_FLAG_LINEAR) || (image.flags & PNG_IMAGE_FLAG_COLORSPACE_NOT_sRGB))
        return done(nullptr);
    image.format = PNG_FORMAT_BGRA;
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(
        0, static_cast<int>(image.width), static_cast<int>(image.height), 32, SDL_PIXELFORMAT_ARGB8888));
    if (!s || !png_image_finish_read(&image, nullptr, s->pixels, s->pitch, nullptr)) return done(nullptr);
    return done(std::move(s));
}

bool isPng(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png";
}

} // namespace

SurfacePtr loadArgb(const std::filesystem::path& file) {
    if (isPng(file))
        if (SurfacePtr s = decodePng(file)) return s;
    return toArgb(SurfacePtr(IMG_Load(file.c_str())));
}

bool cellOnPixels(const SheetCell& c, int keptW, int keptH, int fileW, int fileH) {
    const auto whole = [](double x) { return std::abs(x - std::round(x)) < 1e-6; };
    // A cell's size, and where it starts when that is a pixel of the file's: a region panned through a
    // picture starts between its pixels, and meets no neighbour there.
    const auto fits = [&](double start, double size, int kept, int file) {
        const double k = static_cast<double>(kept) / file;
        return whole(size * k) && (!whole(start) || whole(start * k));
    };
    return fits(c.u, c.w, keptW, fileW) && fits(c.v, c.h, keptH, fileH);
}

DecodedPicture decodePicture(const PictureJob& job) {
    DecodedPicture d;
    d.ticket = job.ticket;
    SurfacePtr s = loadArgb(job.file);
    if (!s) return d;
    d.w = s->w;
    d.h = s->h;
    if (job.mask) {
        d.coverage.resize(static_cast<std::size_t>(s->w) * s->h);
        for (int y = 0; y < s->h; ++y) {
            const std::uint32_t* row = rowOf(*s, y);
            std::transform(row, row + s->w, d.coverage.begin() + static_cast<std::ptrdiff_t>(y) * s->w,
                           maskCoverage);
        }
        return d;
    }
    d.fileW = s->w;
    d.fileH = s->h;
    s = scaled(std::move(s), job.scale, job.cell);
    d.w = s->w;
    d.h = s->h;
    d.scale = d.w == d.fileW && d.h == d.fileH ? 1 : job.scale;
    d.opaque = allOpaque(*s);
    if (d.opaque && job.opaqueFormat != s->format->format)
        if (SurfacePtr same{SDL_ConvertSurfaceFormat(s.get(), job.opaqueFormat, 0)}) s = std::move(same);
    if (!d.opaque) d.ink = inkOf({static_cast<const std::uint8_t*>(s->pixels), s->pitch, s->w, s->h});
    d.pixels = std::move(s);
    return d;
}

PictureDecoder::PictureDecoder(int threads) : threadCount_(std::max(1, threads)) {
    // SDL_image notes its loaders as started on first use; here, before any thread of ours can race it.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

PictureDecoder::~PictureDecoder() {
    for (auto& t : threads_)
        t.request_stop();
    wake_.notify_all();
}

void PictureDecoder::request(PictureJob job, bool drawn) {
    {
        std::lock_guard lock(mutex_);
        (drawn ? drawn_ : ahead_).push_back(std::move(job));
        if (threads_.empty())
            for (int i = 0; i < threadCount_; ++i)
                threads_.emplace_back([this](const std::stop_token& stop) { work(stop); });
    }
    wake_.notify_one();
}

std::vector<DecodedPicture> PictureDecoder::finished() {
    std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
}

void PictureDecoder::waitForAll() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return drawn_.empty() && ahead_.empty() && busy_ == 0; });
}

void PictureDecoder::work(const std::stop_token& stop) {
    // SDL keeps a failed decode's error per thread; a thread it did not start frees it itself.
    struct ThreadData {
        ~ThreadData() { SDL_TLSCleanup(); }
    } data;
    std::unique_lock lock(mutex_);
    while (true) {
        // After a stop this still yields true while jobs are queued, so the threads empty both
        // queues before they return, and destruction waits for that.
        if (!wake_.wait(lock, stop, [&] { return !drawn_.empty() || !ahead_.empty(); })) return;
        auto& queue = drawn_.empty() ? ahead_ : drawn_;
        PictureJob job = std::move(queue.front());
        queue.pop_front();
        // Raised under the same lock as the pop: the job is now in neither queue, and without the
        // count waitForAll could return during its decode.
        ++busy_;
        lock.unlock();
        DecodedPicture d = decodePicture(job);
        lock.lock();
        // Stored before busy_ falls, so that waitForAll cannot return ahead of the result.
        done_.push_back(std::move(d));
        --busy_;
        if (drawn_.empty() && ahead_.empty() && busy_ == 0) idle_.notify_all();
    }
}

} // namespace platform::sdl
