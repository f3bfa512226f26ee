/*
 * Answers GET requests for a user's picture with a PNG made on the spot. The request handler in
 * start passes the path to pictureId, and the id it yields goes to picturePng, which hashes it
 * into a background colour, fills rows of raw pixels, deflates them and wraps the result in PNG
 * chunks. Nothing is stored between requests, so an id gives the same picture each time.
 */
#include "socialserver/pictures.h"

#include <algorithm>
#include <cctype>
#include <zlib.h>

namespace socialserver {

namespace {

// Most significant byte first, as PNG wants: 128 becomes 00 00 00 80.
void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// The length counts the data alone, while the checksum covers type and data; type must hold four
// characters.
void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::uint32_t hash(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

} // namespace

std::string picturePng(const std::string& userId, int side) {
    const std::uint32_t h = hash(userId);
    const unsigned char back[3] = {static_cast<unsigned char>(h), static_cast<unsigned char>(h >> 8),
                                   static_cast<unsigned char>(h >> 16)};
    // A light disc (the head) and a light band (the shoulders) on the user's colour.
    std::string raw;
    for (int y = 0; y < side; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < side; ++x) {
            // With side 128 the head is centred at (64, 51) with a squared radius of 655, about 25
            // pixels, and the shoulders fill the rows below 96 within 47 pixels of the middle.
            const int dx = x - side / 2, dy = y - side * 2 / 5;
            const bool head = dx * dx + dy * dy < side * side / 25;
            const bool shoulders = y > side * 3 / 4 && std::abs(dx) < side * 3 / 8;
            for (unsigned char c : back)
                raw.push_back(static_cast<char>(head || shoulders ? 255 - c / 4 : c));
        }
    }
    // compress reads the buffer's capacity from size and leaves the packed length there, hence the
    // resize afterwards.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(size);

    std::string header;
    put32(header, static_cast<std::uint32_t>(side));
    put32(header, static_cast<std::uint32_t>(side));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

std::optional<std::string> pictureId(const std::string& path) {
    const std::string prefix = "/pictures/", suffix = ".png";
    // The <= also turns away an empty id: "/pictures/.png" has 14 characters, exactly prefix plus
    // suffix.
    if (path.size() <= prefix.size() + suffix.size() || !path.starts_with(prefix) || !path.ends_with(suffix))
        return std::nullopt;
    std::string id = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (!std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; }))
        return std::nullopt;
    return id;
}

std::unique_ptr<httpserver::Server> start(std::uint16_t port) {
    return httpserver::Server::start(
        [](const httpserver::Request& r) {
            const auto id = r.method == "GET" ? pictureId(r.path) : std::nullopt;
            if (!id) return httpserver::Response{.status = 404};
            return httpserver::Response{.headers = {{"Content-Type", "image/png"}}, .body = picturePng(*id)};
        },
        {.port = port});
}

} // namespace socialserver
