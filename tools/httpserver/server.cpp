#include "httpserver/server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <httplib.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace httpserver {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A request line and headers larger than this are not read.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr std::size_t kReadChunkBytes = 16 * 1024;
// What the library adds to a request's headers; no client sent them.
constexpr std::string_view kLibraryHeaders[] = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

enum class Wait { Ready, Stop, Timeout };

// Waits for fd (when not negative) until the time, or for the server to stop, whichever comes first.
Wait waitFor(int fd, short events, int wakeFd, SteadyClock::time_point until) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count();
        pollfd p[2] = {{wakeFd, POLLIN, 0}, {fd, events, 0}};
        const int n = ::poll(p, fd >= 0 ? 2 : 1, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || p[0].revents) return Wait::Stop;
        if (n > 0) return Wait::Ready;
        if (left <= 0) return Wait::Timeout;
    }
}

std::pair<std::string, int> address(const sockaddr_storage& addr) {
    if (addr.ss_family != AF_INET) return {"", -1};
    const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    return {text, ntohs(in.sin_port)};
}

// One connection's socket as the library reads and writes it. Reading stops at the request's deadline, at a
// byte cap and when the server stops, so a client that trickles a byte every few seconds holds its thread
// no longer than the deadline; writing has a deadline of its own from the first byte.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int fd, int wakeFd, const ServerOptions& options)
        : fd_(fd), wakeFd_(wakeFd), readUntil_(SteadyClock::now() + options.requestDeadline),
          readCap_(kMaxHeadBytes + options.maxBodyBytes), answerTime_(options.answerDeadline) {}

    // Nothing more reaches the client: the connection is closed without an answer.
    void drop() { dropped_ = true; }
    bool dropped() const { return dropped_; }

    bool is_readable() const override {
        return offset_ < buffer_.size() || waitFor(fd_, POLLIN, wakeFd_, readUntil_) == Wait::Ready;
    }
    bool is_writable() const override {
        return !dropped_ && waitFor(fd_, POLLOUT, wakeFd_, writeUntil()) == Wait::Ready;
    }

    ssize_t read(char* ptr, size_t size) override {
        if (offset_ == buffer_.size()) {
            const ssize_t n = fill();
            if (n <= 0) return n;
        }
        const std::size_t n = std::min(size, buffer_.size() - offset_);
        std::memcpy(ptr, buffer_.data() + offset_, n);
        offset_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (dropped_) return -1;
        const auto until = writeUntil();
        for (;;) {
            const ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            if (waitFor(fd_, POLLOUT, wakeFd_, until) != Wait::Ready) return -1;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            std::tie(ip, port) = address(addr);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            std::tie(ip, port) = address(addr);
    }
    socket_t socket() const override { return fd_; }

private:
    // 0 when the client has closed, -1 on a fault, the deadline, the cap or the server's stop.
    ssize_t fill() {
        if (received_ >= readCap_) return -1;
        if (waitFor(fd_, POLLIN, wakeFd_, readUntil_) != Wait::Ready) return -1;
        buffer_.resize(std::min(kReadChunkBytes, readCap_ - received_));
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            buffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            offset_ = 0;
            if (n > 0) received_ += static_cast<std::size_t>(n);
            return n;
        }
    }
    SteadyClock::time_point writeUntil() const {
        if (!writeUntil_) writeUntil_ = SteadyClock::now() + answerTime_;
        return *writeUntil_;
    }

    int fd_;
    int wakeFd_;
    SteadyClock::time_point readUntil_;
    std::size_t readCap_;
    std::chrono::milliseconds answerTime_;
    mutable std::optional<SteadyClock::time_point> writeUntil_;
    std::string buffer_;
    std::size_t offset_ = 0;
    std::size_t received_ = 0;
    bool dropped_ = false;
};

// A fixed pool of threads with a cap on the connections it holds; a connection beyond the cap goes to
// `overflow` on the accepting thread.
class BoundedPool final : public httplib::TaskQueue {
public:
    using Job = std::function<void()>;

    BoundedPool(std::size_t threads, std::size_t cap, std::function<void(Job)> overflow)
        : cap_(cap), overflow_(std::move(overflow)) {
        try {
            for (std::size_t i = 0; i < threads; ++i)
                threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) { // serve with the threads there are
        }
        if (threads_.empty()) cap_ = 0;
    }
    ~BoundedPool() override { shutdown(); }

    void enqueue(Job fn) override {
        {
            std::lock_guard lock(mutex_);
            if (jobs_.size() + busy_ < cap_) {
                jobs_.push_back(std::move(fn));
                wake_.notify_one();
                return;
            }
        }
        overflow_(std::move(fn));
    }

    // Serves what is queued (each job closes its socket) and joins the threads.
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    void work() {
        for (;;) {
            Job fn;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                fn = std::move(jobs_.front());
                jobs_.pop_front();
                ++busy_;
            }
            fn();
            std::lock_guard lock(mutex_);
            --busy_;
        }
    }

    std::size_t cap_;
    std::function<void(Job)> overflow_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Closing with unread input would reset the connection and could destroy the answer before the client reads
// it, so the rest of the input is read and dropped until the client closes (for a second at most).
void finishGracefully(int fd, int wakeFd) {
    ::shutdown(fd, SHUT_WR);
    const auto until = SteadyClock::now() + std::chrono::seconds(1);
    char sink[4096];
    while (waitFor(fd, POLLIN, wakeFd, until) == Wait::Ready) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
    }
}

Request fromLibrary(const httplib::Request& in) {
    Request out{.method = in.method, .target = in.target, .body = in.body};
    const auto q = in.target.find('?');
    out.path = in.target.substr(0, q);
    if (q != std::string::npos) out.query = in.target.substr(q + 1);
    for (const auto& header : in.headers)
        if (std::none_of(std::begin(kLibraryHeaders), std::end(kLibraryHeaders),
                         [&](std::string_view added) { return added == header.first; }))
            out.headers.emplace_back(header.first, header.second);
    return out;
}

} // namespace

// The library parses, routes and writes; this subclass gives it each connection's socket as a stream of its
// own, which is where the deadlines, the byte cap and the dropped answer live.
class Server::Impl final : public httplib::Server {
public:
    Impl(httpserver::Handler handler, ServerOptions options, int wakeRead, int wakeWrite)
        : handler_(std::move(handler)), options_(options), wakeRead_(wakeRead), wakeWrite_(wakeWrite) {
        // The library's default also sets SO_REUSEPORT, which would let a second server share the port.
        set_socket_options([](socket_t sock) {
            const int one = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        });
        set_payload_max_length(options_.maxBodyBytes);
        set_keep_alive_max_count(1);
        new_task_queue = [this] {
            // The library takes ownership of the queue and deletes it when it stops listening.
            return new BoundedPool(options_.threads, options_.maxConnections, [this](BoundedPool::Job job) {
                refusingThread_ = std::this_thread::get_id();
                job();
                refusingThread_ = std::thread::id();
            });
        };
        const httplib::Server::Handler serve = [this](const httplib::Request& req, httplib::Response& res) {
            answer(req, res);
        };
        Get(".*", serve);
        Post(".*", serve);
        Put(".*", serve);
        Patch(".*", serve);
        Delete(".*", serve);
        Options(".*", serve);
    }

    ~Impl() override {
        const char byte = 1;
        while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {}
        if (listenThread_.joinable()) {
            stop();
            listenThread_.join();
        }
        ::close(wakeRead_);
        ::close(wakeWrite_);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The port it listens on, none when it cannot have it.
    std::optional<std::uint16_t> listen(std::uint16_t port) {
        int bound = port;
        if (port == 0)
            bound = bind_to_any_port("127.0.0.1");
        else if (!bind_to_port("127.0.0.1", port))
            bound = 0;
        if (bound <= 0) return std::nullopt;
        ::fcntl(svr_sock_, F_SETFD, FD_CLOEXEC);
        listenThread_ = std::thread([this] {
            listen_after_bind();
            listenEnded_ = true;
        });
        // stop() does nothing until the accept loop runs.
        while (!is_running() && !listenEnded_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return static_cast<std::uint16_t>(bound);
    }

private:
    bool process_and_close_socket(socket_t sock) override {
        ::fcntl(sock, F_SETFD, FD_CLOEXEC); // programs that tests start must not hold the connection open
        if (refusingThread_.load() == std::this_thread::get_id()) {
            refuse(sock);
            return false;
        }
        const int one = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ConnectionStream stream(sock, wakeRead_, options_);
        bool closed = true;
        const bool answered = process_request(stream, true, closed, [&](httplib::Request& req) {
            std::lock_guard lock(streamsMutex_);
            streams_[&req] = &stream;
        });
        {
            std::lock_guard lock(streamsMutex_);
            std::erase_if(streams_, [&](const auto& entry) { return entry.second == &stream; });
        }
        if (answered && !stream.dropped()) finishGracefully(sock, wakeRead_);
        ::close(sock);
        return answered;
    }

    static void refuse(int sock) {
        static constexpr std::string_view kBusy =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)::send(sock, kBusy.data(), kBusy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }

    Response call(const Request& request) {
        std::lock_guard lock(handlerMutex_);
        try {
            return handler_(request);
        } catch (const std::exception&) { // a handler's fault must not take the process down
            return Response{.status = 500};
        }
    }

    void answer(const httplib::Request& req, httplib::Response& res) {
        // The library measures only bodies that announce their length; a chunked one is measured here.
        if (req.body.size() > options_.maxBodyBytes) {
            res.status = 413;
            return;
        }
        Response out = call(fromLibrary(req));
        if (out.delay.count() > 0 && waitFor(-1, 0, wakeRead_, SteadyClock::now() + out.delay) == Wait::Stop)
            out.drop = true;
        if (out.drop) {
            std::lock_guard lock(streamsMutex_);
            if (auto it = streams_.find(&req); it != streams_.end()) it->second->drop();
            return;
        }
        res.status = out.status;
        for (auto& [name, value] : out.headers)
            if (!sameName(name, "Content-Length") && !sameName(name, "Connection"))
                res.set_header(name, value);
        res.body = std::move(out.body);
    }

    httpserver::Handler handler_;
    ServerOptions options_;
    int wakeRead_, wakeWrite_; // written once on shutdown; readable from then on, it wakes every wait
    std::mutex handlerMutex_;
    std::mutex streamsMutex_;
    std::map<const httplib::Request*, ConnectionStream*> streams_;
    std::atomic<std::thread::id> refusingThread_{};
    std::atomic<bool> listenEnded_ = false;
    std::thread listenThread_;
};

std::string Request::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return v;
    return {};
}

std::unique_ptr<Server> Server::start(Handler handler, ServerOptions options) {
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) return nullptr;
    auto impl = std::make_unique<Impl>(std::move(handler), options, wake[0], wake[1]);
    const auto port = impl->listen(options.port);
    if (!port) return nullptr;
    return std::unique_ptr<Server>(new Server(std::move(impl), *port));
}

Server::Server(std::unique_ptr<Impl> impl, std::uint16_t port) : impl_(std::move(impl)), port_(port) {}

Server::~Server() = default;

std::string Server::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

} // namespace httpserver
