#pragma once

#include "platform/sdl/pixelcopy.h"
#include "platform/sdl/sdlutil.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform::sdl {

// A region of a picture file, in its pixels.
struct SheetCell {
    double u = 0, v = 0, w = 0, h = 0;
};

// A picture file's pixels as ARGB8888; none where it cannot be read.
SurfacePtr loadArgb(const std::filesystem::path& file);

// Whether a cell of a sheet kept keptW x keptH from a fileW x fileH file still meets whole pixels.
bool cellOnPixels(const SheetCell& c, int keptW, int keptH, int fileW, int fileH);

// One picture file to be decoded: as a picture to draw, or as a mask's coverage.
struct PictureJob {
    std::uint64_t ticket = 0; // the asker's, given back with the result
    std::filesystem::path file;
    bool mask = false;
    // An opaque picture comes in this format, so that it is copied onto a target of that format as it is.
    Uint32 opaqueFormat = SDL_PIXELFORMAT_ARGB8888;
    // A picture is kept at the screen's density when that is below the file's: a 640-pixel background on a
    // 480-pixel window is kept 480 wide, so that it takes half the memory and is copied, not stretched.
    double scale = 1;
    // A region of it drawn as a cell of a sheet: where the cells' edges would fall between kept pixels, the
    // picture is kept at the file's size, so that no cell shows a sliver of its neighbour.
    std::optional<SheetCell> cell;
};

struct DecodedPicture {
    std::uint64_t ticket = 0;
    SurfacePtr
        pixels; // a picture's, in SDL_PIXELFORMAT_ARGB8888 unless opaque; none for a mask or a bad file
    bool opaque = false;
    int w = 0, h = 0;
    int fileW = 0, fileH = 0; // the file's size, which w x h is smaller than where the picture was scaled
    double scale = 1;         // the scale it was kept at: 1 where the job's was refused
    std::vector<std::uint8_t> coverage; // a mask's, row by row; empty for a picture or a bad file
    std::vector<RowInk> ink;            // a picture's with alpha, row by row
    bool ok() const { return pixels || !coverage.empty(); }
};

// Reads and decodes the file on the calling thread.
DecodedPicture decodePicture(const PictureJob& job);

// Decodes pictures on threads of its own, so that a frame never waits for one: the frame asks, draws
// without the picture, and takes it from `finished` once it is done. Pictures a frame is drawing go before
// those asked for ahead of their time. The threads start at the first request.
class PictureDecoder {
public:
    explicit PictureDecoder(int threads = 2);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // `drawn`: a frame is drawing it now, rather than asking for it ahead.
    void request(PictureJob job, bool drawn);
    // The decodes done since the last call, in the order they were done.
    std::vector<DecodedPicture> finished();
    // Blocks until every picture asked for is decoded.
    void waitForAll();

private:
    void work(const std::stop_token& stop);

    const int threadCount_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::deque<PictureJob> drawn_, ahead_;
    std::vector<DecodedPicture> done_;
    int busy_ = 0;
    std::vector<std::jthread> threads_; // last: they stop and join before the queues go
};

} // namespace platform::sdl
