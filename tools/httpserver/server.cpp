#include "httpserver/server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <exception>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace httpserver {

namespace {

constexpr int kIdleMs = 10000; // a client silent this long loses its connection
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

enum class Wait { Ready, Stop, Timeout };

// Waits for fd (when not negative) or for the server to stop, whichever comes first.
Wait waitFor(int fd, short events, int wakeFd, int timeoutMs) {
    pollfd p[2] = {{wakeFd, POLLIN, 0}, {fd, events, 0}};
    for (;;) {
        const int n = ::poll(p, fd >= 0 ? 2 : 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || p[0].revents) return Wait::Stop;
        return n == 0 ? Wait::Timeout : Wait::Ready;
    }
}

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

std::string serialise(const Response& r) {
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : r.headers) {
        if (sameName(name, "Connection")) continue;
        hasLength = hasLength || sameName(name, "Content-Length");
        out += name + ": " + value + "\r\n";
    }
    if (!hasLength) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += r.body;
    return out;
}

// Parses the request line and the headers; answers the status to refuse the request with, or 0.
int parseHead(std::string_view head, Request& req, std::size_t& contentLength, std::size_t maxBody) {
    const auto lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const auto sp1 = line.find(' ');
    const auto sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1 || !line.substr(sp2 + 1).starts_with("HTTP/1."))
        return 400;
    req.method = line.substr(0, sp1);
    req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const auto q = req.target.find('?');
    req.path = req.target.substr(0, q);
    if (q != std::string::npos) req.query = req.target.substr(q + 1);
    if (req.method.empty() || req.path.empty()) return 400;

    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view h = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        const auto colon = h.find(':');
        if (colon == std::string_view::npos || colon == 0) return 400;
        req.headers.emplace_back(std::string(h.substr(0, colon)), std::string(trim(h.substr(colon + 1))));
    }
    if (!req.header("Transfer-Encoding").empty()) return 501;
    contentLength = 0;
    if (const std::string cl = req.header("Content-Length"); !cl.empty()) {
        const auto [p, ec] = std::from_chars(cl.data(), cl.data() + cl.size(), contentLength);
        if (ec != std::errc() || p != cl.data() + cl.size()) return 400;
        if (contentLength > maxBody) return 413;
    }
    return 0;
}

// Appends what the peer sends next; false when it went away or fell silent, or the server stops.
bool readMore(int fd, int wakeFd, std::string& buf) {
    char chunk[64 * 1024];
    for (;;) {
        if (waitFor(fd, POLLIN, wakeFd, kIdleMs) != Wait::Ready) return false;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buf.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
    }
}

bool sendAll(int fd, int wakeFd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (waitFor(fd, POLLOUT, wakeFd, kIdleMs) != Wait::Ready) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Closing with unread input would reset the connection and could destroy the answer before the client reads
// it, so the rest of the input is read and dropped until the client closes (for a second at most).
void finishGracefully(int fd, int wakeFd) {
    ::shutdown(fd, SHUT_WR);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    char sink[4096];
    while (std::chrono::steady_clock::now() < until && waitFor(fd, POLLIN, wakeFd, 1000) == Wait::Ready) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
    }
}

} // namespace

std::string Request::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return v;
    return {};
}

std::unique_ptr<Server> Server::start(Handler handler, ServerOptions options) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    Fd listenFd(fd);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0)
        return nullptr;
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return nullptr;
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) return nullptr;
    return std::unique_ptr<Server>(
        new Server(std::move(handler), options, listenFd.release(), wake[0], wake[1], ntohs(addr.sin_port)));
}

Server::Server(Handler handler, ServerOptions options, int listenFd, int wakeRead, int wakeWrite,
               std::uint16_t port)
    : handler_(std::move(handler)), options_(options), listenFd_(listenFd), wakeRead_(wakeRead),
      wakeWrite_(wakeWrite), port_(port) {
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

Server::~Server() {
    const char byte = 1;
    while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {}
    acceptThread_.join();
    std::list<Connection> left;
    {
        std::lock_guard lock(connectionsMutex_);
        left.swap(connections_);
    }
    for (auto& c : left)
        c.thread.join();
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::string Server::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void Server::reapFinished() {
    std::list<Connection> finished;
    {
        std::lock_guard lock(connectionsMutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            auto next = std::next(it);
            if (it->done) finished.splice(finished.end(), connections_, it);
            it = next;
        }
    }
    for (auto& c : finished)
        c.thread.join();
}

void Server::acceptLoop() {
    while (waitFor(listenFd_, POLLIN, wakeRead_, -1) == Wait::Ready) {
        reapFinished();
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                waitFor(-1, 0, wakeRead_, 10); // out of resources: let connections finish
            continue;
        }
        std::lock_guard lock(connectionsMutex_);
        Connection& c = connections_.emplace_back();
        try {
            c.thread = std::thread([this, fd, &c] { serve(fd, &c); });
        } catch (const std::system_error&) { // no thread to be had: this client goes unanswered
            connections_.pop_back();
            ::close(fd);
        }
    }
}

void Server::serve(int fd, Connection* self) {
    {
        Fd owned(fd);
        exchange(fd);
    }
    std::lock_guard lock(connectionsMutex_);
    self->done = true;
}

Response Server::handle(const Request& req) {
    std::lock_guard lock(handlerMutex_);
    try {
        return handler_(req);
    } catch (const std::exception&) { // a handler's fault must not take the process down
        return Response{.status = 500};
    }
}

void Server::exchange(int fd) {
    std::string buf;
    std::size_t headEnd = std::string::npos;
    while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos && buf.size() <= kMaxHeaderBytes)
        if (!readMore(fd, wakeRead_, buf)) return;
    Request req;
    std::size_t length = 0;
    Response resp;
    resp.status =
        headEnd == std::string::npos || headEnd > kMaxHeaderBytes
            ? 431
            : parseHead(std::string_view(buf).substr(0, headEnd), req, length, options_.maxBodyBytes);
    if (resp.status == 0) {
        const std::size_t bodyStart = headEnd + 4;
        while (buf.size() - bodyStart < length)
            if (!readMore(fd, wakeRead_, buf)) return;
        req.body = buf.substr(bodyStart, length);
        resp = handle(req);
    }
    if (resp.delay.count() > 0 &&
        waitFor(-1, 0, wakeRead_, static_cast<int>(resp.delay.count())) == Wait::Stop)
        return;
    if (!resp.drop && sendAll(fd, wakeRead_, serialise(resp))) finishGracefully(fd, wakeRead_);
}

} // namespace httpserver
