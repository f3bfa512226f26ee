/*
 * Talks HTTP to a loopback server over a plain socket, so that tests control the exact bytes sent
 * and see those that come back. exchange runs the whole path: connect, send, read until the server
 * closes or the timeout strikes, then parse. A request that leaves the connection open therefore
 * costs the full timeout.
 */
#include "support/rawhttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace support {

int connectLoopback(std::uint16_t port, std::chrono::milliseconds timeout) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto ms = timeout.count();
    // Splits the milliseconds into seconds and microseconds: 2500 becomes 2 and 500000.
    timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string readToEnd(int fd) {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    return got;
}

std::optional<RawAnswer> parseAnswer(const std::string& sent) {
    const auto blank = sent.find("\r\n\r\n");
    if (!sent.starts_with("HTTP/1.1 ") || blank == std::string::npos || sent.size() < 12) return std::nullopt;
    // The head keeps the line end of its last header, while the blank line belongs to neither
    // part. The status is the three characters after "HTTP/1.1 ".
    RawAnswer a{.head = sent.substr(0, blank + 2), .body = sent.substr(blank + 4)};
    a.status = std::stoi(sent.substr(9, 3));
    return a;
}

std::optional<RawAnswer> exchange(std::uint16_t port, std::string_view request,
                                  std::chrono::milliseconds timeout) {
    const int fd = connectLoopback(port, timeout);
    if (fd < 0) return std::nullopt;
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        // A failed send still goes on to the read, since the server may have answered before
        // taking the whole request.
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    const std::string got = readToEnd(fd);
    ::close(fd);
    return parseAnswer(got);
}

std::string postRequest(std::string_view body) {
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain; "
           "charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

} // namespace support
