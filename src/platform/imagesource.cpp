/*
 * Finds the pixel size of PNG and JPEG pictures from their headers, without decoding them, and
 * remembers it per folder and path. info resolves the path and compares the file's time, size and
 * inode with the remembered ones; only on a difference does readHeader open the file. The format
 * is told by content, not by file name. A file whose size could not be read is tried again at
 * every call.
 */
#include "platform/imagesource.h"

#include <array>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
int be16(const unsigned char* p) {
    return (p[0] << 8) | p[1];
}

std::optional<ImageInfo> pngSize(std::istream& in) {
    std::array<unsigned char, 24> h{};
    if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return std::nullopt;
    static constexpr unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!std::equal(std::begin(kSig), std::end(kSig), h.begin())) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(&h[12]), 4) != "IHDR") return std::nullopt;
    // Width and height follow the 8-byte signature, the chunk length and the chunk type, so they
    // start at 16 and 20. The bytes 00 00 01 00 give 256.
    const auto w = be32(&h[16]), hgt = be32(&h[20]);
    if (w == 0 || hgt == 0 || w > 1 << 15 || hgt > 1 << 15) return std::nullopt;
    return ImageInfo{int(w), int(hgt)};
}

std::optional<ImageInfo> jpegSize(std::istream& in) {
    unsigned char m[2];
    if (!in.read(reinterpret_cast<char*>(m), 2) || m[0] != 0xFF || m[1] != 0xD8) return std::nullopt;
    while (in.read(reinterpret_cast<char*>(m), 2)) {
        if (m[0] != 0xFF) return std::nullopt;
        const unsigned char marker = m[1];
        // These markers stand alone, with no length after them.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        unsigned char len[2];
        if (!in.read(reinterpret_cast<char*>(len), 2)) return std::nullopt;
        const int segment = be16(len);
        if (segment < 2) return std::nullopt;
        // Frame headers, which hold the size, use C0 to CF except C4, C8 and CC.
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            unsigned char f[5];
            if (!in.read(reinterpret_cast<char*>(f), 5)) return std::nullopt;
            const int hgt = be16(&f[1]), w = be16(&f[3]);
            if (w == 0 || hgt == 0) return std::nullopt;
            return ImageInfo{w, hgt};
        }
        // The length counts its own two bytes, already read: a segment of 16 leaves 14 to skip.
        in.seekg(segment - 2, std::ios::cur);
    }
    return std::nullopt;
}

} // namespace

std::optional<ImageInfo> FileImageSource::readHeader(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    if (auto png = pngSize(in)) return png;
    // A file shorter than 24 bytes leaves the stream in a failed state, in which seekg would do
    // nothing.
    in.clear();
    in.seekg(0);
    return jpegSize(in);
}

// The resource directory does not change while the app runs: a picture found there is known for good. In
// the app's own folders its file is looked at every time, and read again once it changed.
std::optional<ImageInfo> FileImageSource::info(const std::string& path, BaseDirectory base) {
    if (path.empty()) return std::nullopt;
    // The leading digit keeps equal paths in different base folders apart.
    std::string key(1, static_cast<char>('0' + static_cast<int>(base)));
    key += path;
    auto it = known_.find(key);
    if (it != known_.end() && base == BaseDirectory::Resource && it->second.info) return it->second.info;
    const auto file = dirs_.resolve(path, base);
    if (!file) return std::nullopt;
    struct stat st {};
    if (::stat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const std::int64_t time = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    const auto inode = static_cast<std::uintmax_t>(st.st_ino);
    if (it == known_.end()) it = known_.emplace(std::move(key), Known{}).first;
    Known& k = it->second;
    if (!k.info || k.time != time || k.size != size || k.inode != inode)
        k = Known{time, size, inode, readHeader(*file)};
    return k.info;
}

} // namespace platform
