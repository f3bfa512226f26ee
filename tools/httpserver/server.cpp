#include "httpserver/server.h"

#include "httpserver/intake.h"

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
#include <sys/resource.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace httpserver {

using namespace std::chrono_literals;

namespace {

// A request line and headers larger than this are not read.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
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

// One connection's socket as the library reads and writes it: it reads the request that the intake took
// whole, never the socket, so that a thread never waits for a client's request; writing has a deadline from
// the first byte.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(Arrived arrived, int wakeFd, const ServerOptions& options)
        : fd_(arrived.fd), wakeFd_(wakeFd), answerTime_(options.answerDeadline),
          request_(std::move(arrived.received)) {}

    // Nothing more reaches the client: the connection is closed without an answer.
    void drop() { dropped_ = true; }
    bool dropped() const { return dropped_; }
    // Whether any of an answer has been written.
    bool answered() const { return wrote_; }
    // The parser took all the client sent: nothing is left that closing could lose.
    bool readToItsEnd() const { return offset_ == request_.size(); }

    bool is_readable() const override { return offset_ < request_.size(); }
    bool is_writable() const override {
        return !dropped_ && waitFor(fd_, POLLOUT, wakeFd_, writeUntil()) == Wait::Ready;
    }

    ssize_t read(char* ptr, size_t size) override {
        const std::size_t n = std::min(size, request_.size() - offset_);
        std::memcpy(ptr, request_.data() + offset_, n);
        offset_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (dropped_) return -1;
        wrote_ = true;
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
    SteadyClock::time_point writeUntil() const {
        if (!writeUntil_) writeUntil_ = SteadyClock::now() + answerTime_;
        return *writeUntil_;
    }

    int fd_;
    int wakeFd_;
    std::chrono::milliseconds answerTime_;
    mutable std::optional<SteadyClock::time_point> writeUntil_;
    std::string request_;
    std::size_t offset_ = 0;
    bool wrote_ = false;
    bool dropped_ = false;
};

// A fixed pool of threads with a cap on the requests it holds, being served or waiting for a thread.
class BoundedPool {
public:
    using Job = std::function<void()>;

    BoundedPool(std::size_t threads, std::size_t cap) : cap_(cap) {
        try {
            for (std::size_t i = 0; i < threads; ++i)
                threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) { // serve with the threads there are
        }
        if (threads_.empty()) cap_ = 0;
    }
    ~BoundedPool() { shutdown(); }
    BoundedPool(const BoundedPool&) = delete;
    BoundedPool& operator=(const BoundedPool&) = delete;

    // False, and the job not taken, when the pool is full.
    bool submit(Job& fn) {
        std::lock_guard lock(mutex_);
        if (stopping_ || jobs_.size() + busy_ >= cap_) return false;
        jobs_.push_back(std::move(fn));
        wake_.notify_one();
        return true;
    }

    // Runs what is queued (each job closes its socket) and joins the threads.
    void shutdown() {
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
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The library's accept loop hands each connection on through its task queue; this one runs the hand-over at
// once, on the accepting thread, and the hand-over gives the socket to the intake.
class AtOnce final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

// No more connections are held than half the descriptors the process may open: the rest is for everything
// else it does.
std::size_t heldAtMost() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    return std::max<std::size_t>(static_cast<std::size_t>(limit.rlim_cur) / 2, 1);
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
        : handler_(std::move(handler)), options_(options), wakeRead_(wakeRead), wakeWrite_(wakeWrite),
          pool_(options.threads, options.maxQueued),
          intake_(std::in_place,
                  IntakeOptions{.maxHeadBytes = kMaxHeadBytes,
                                .maxBodyBytes = options.maxBodyBytes,
                                .maxHeld = std::min(options.maxHeld, heldAtMost()),
                                // Room for one whole request at least.
                                .maxHeldBytes =
                                    std::max(options.maxHeldBytes, kMaxHeadBytes + options.maxBodyBytes),
                                .deadline = options.requestDeadline},
                  wakeRead, [this](Arrived arrived) { handOn(std::move(arrived)); }) {
        // The library's default also sets SO_REUSEPORT, which would let a second server share the port.
        set_socket_options([](socket_t sock) {
            const int one = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        });
        set_payload_max_length(options_.maxBodyBytes);
        set_keep_alive_max_count(1);
        // The library takes ownership of the queue and deletes it when it stops listening.
        new_task_queue = [] { return new AtOnce; };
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

    // Nothing is handed on once the intake has stopped; the pool's last answers still go back to it, which
    // closes them.
    ~Impl() override {
        const char byte = 1;
        while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {}
        if (listenThread_.joinable()) {
            stop();
            listenThread_.join();
        }
        intake_->stop();
        pool_.shutdown();
        intake_.reset();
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
        // The library's queue of connections not yet accepted is short; a burst of clients must not find it
        // full, so it takes what the system allows.
        ::listen(svr_sock_, SOMAXCONN);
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
        const int one = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (intake_)
            intake_->add(sock);
        else
            ::close(sock);
        return true;
    }

    // A request has arrived: a thread serves it, or it is answered 503 at once when all are taken.
    void handOn(Arrived arrived) {
        const int fd = arrived.fd;
        BoundedPool::Job job = [this, a = std::move(arrived)]() mutable { serve(std::move(a)); };
        if (!pool_.submit(job)) intake_->refuse(fd, 503);
    }

    void serve(Arrived arrived) {
        const int sock = arrived.fd;
        ConnectionStream stream(std::move(arrived), wakeRead_, options_);
        bool closed = true;
        process_request(stream, true, closed, [&](httplib::Request& req) {
            std::lock_guard lock(streamsMutex_);
            streams_[&req] = &stream;
        });
        {
            std::lock_guard lock(streamsMutex_);
            std::erase_if(streams_, [&](const auto& entry) { return entry.second == &stream; });
        }
        if (stream.dropped()) {
            ::close(sock);
            return;
        }
        // The parser gives up on some requests without a word.
        if (!stream.answered()) {
            const std::string bad = refusal(400);
            stream.write(bad.data(), bad.size());
        }
        // Input left unread (more than one request) would reset the connection when it closes.
        if (!stream.readToItsEnd()) return intake_->linger(sock);
        ::shutdown(sock, SHUT_WR);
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
    std::atomic<bool> listenEnded_ = false;
    std::thread listenThread_;
    BoundedPool pool_;
    std::optional<Intake> intake_; // gone first on shutdown: nothing is handed on after it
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
