#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support {

// A blocking connection to 127.0.0.1 whose reads give up after `timeout`; -1 when it cannot be made.
int connectLoopback(std::uint16_t port, std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Everything the server sends until it closes (or the read times out).
std::string readToEnd(int fd);

struct RawAnswer {
    int status = 0;
    std::string head; // the status line and the headers
    std::string body;
};
// The answer in what a server sent; none when it is no whole HTTP answer.
std::optional<RawAnswer> parseAnswer(const std::string& sent);
// Sends the request whole and reads the answer; none when none came (refused, reset or closed first).
std::optional<RawAnswer> exchange(std::uint16_t port, std::string_view request,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(5));
// "POST / HTTP/1.1" with the body as the game's client sends it.
std::string postRequest(std::string_view body);

} // namespace support
