#include "httpserver/intake.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace httpserver {

namespace {

constexpr std::size_t kReadBytes = 16 * 1024;

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A line feed without its carriage return: such a head is refused rather than read one way here and
// another in the parser.
bool bareLineFeed(std::string_view s) {
    for (auto at = s.find('\n'); at != std::string_view::npos; at = s.find('\n', at + 1))
        if (at == 0 || s[at - 1] != '\r') return true;
    return false;
}

// Calls `f(name, value, line)` for each header line of a head that ends with its blank line.
template <class F>
void forEachHeader(std::string_view head, F f) {
    std::string_view rest = head;
    rest.remove_prefix(std::min(rest.size(), rest.find("\r\n") + 2)); // the request line
    while (!rest.empty() && !rest.starts_with("\r\n")) {
        const auto eol = rest.find("\r\n");
        const std::string_view line = rest.substr(0, std::min(rest.size(), eol + 2));
        rest.remove_prefix(line.size());
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        f(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1, line.size() - colon - 3)), line);
    }
}

bool continueExpected(std::string_view name, std::string_view value) {
    return sameName(name, "Expect") && sameName(value, "100-continue");
}

struct Head {
    std::size_t end = 0; // of the blank line
    std::optional<std::string_view> contentLength;
    int contentLengths = 0;
    bool chunked = false;
    bool expectsContinue = false;
};

// The head up to its blank line; none while the blank line has not come.
std::optional<Head> headOf(std::string_view received) {
    const auto blank = received.find("\r\n\r\n");
    if (blank == std::string_view::npos) return std::nullopt;
    Head head{.end = blank + 4};
    forEachHeader(received.substr(0, head.end), [&](std::string_view name, std::string_view value, auto) {
        if (sameName(name, "Content-Length")) {
            head.contentLength = value;
            ++head.contentLengths;
        }
        if (sameName(name, "Transfer-Encoding") && value.find("chunked") != std::string_view::npos)
            head.chunked = true;
        if (continueExpected(name, value)) head.expectsContinue = true;
    });
    return head;
}

constexpr Arrival kComing{};
constexpr Arrival kWhole{.kind = Arrival::Whole};
constexpr Arrival refused(int status) {
    return {.kind = Arrival::Refused, .status = status};
}

// Walks the chunks from `at`: whole once the last chunk and the trailers have come.
Arrival chunkedArrival(std::string_view received, std::size_t at, std::size_t maxBodyBytes) {
    std::size_t body = 0;
    for (;;) {
        const auto eol = received.find("\r\n", at);
        if (eol == std::string_view::npos) return kComing;
        std::string_view size = received.substr(at, eol - at);
        size = trimmed(size.substr(0, size.find(';')));
        std::size_t n = 0;
        const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), n, 16);
        if (error == std::errc::result_out_of_range) return refused(413);
        if (size.empty() || error != std::errc() || end != size.data() + size.size()) return refused(400);
        if (n > maxBodyBytes - body) return refused(413);
        body += n;
        if (n == 0) {
            if (received.substr(eol + 2, 2) == "\r\n") return kWhole;
            return received.find("\r\n\r\n", eol) == std::string_view::npos ? kComing : kWhole;
        }
        at = eol + 2 + n + 2;
        if (at > received.size()) return kComing;
        if (received.substr(at - 2, 2) != "\r\n") return refused(400);
    }
}

} // namespace

Arrival arrival(std::string_view received, std::size_t maxHeadBytes, std::size_t maxBodyBytes) {
    const auto head = headOf(received);
    if (bareLineFeed(head ? received.substr(0, head->end) : received)) return refused(400);
    if (!head) return received.size() >= maxHeadBytes ? refused(400) : kComing;
    // Two lengths leave the parser and any proxy in front of it to choose one.
    if (head->end > maxHeadBytes || head->contentLengths > 1) return refused(400);
    Arrival a;
    if (head->chunked) {
        a = chunkedArrival(received, head->end, maxBodyBytes);
        // The body's framing alone has outgrown what the server takes.
        if (a.kind == Arrival::Coming && received.size() >= maxHeadBytes + maxBodyBytes) return refused(413);
    } else if (head->contentLength) {
        std::size_t length = 0;
        const std::string_view text = *head->contentLength;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (error == std::errc::result_out_of_range) return refused(413);
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) return refused(400);
        if (length > maxBodyBytes) return refused(413);
        a = received.size() - head->end >= length ? kWhole : Arrival{.size = head->end + length};
    } else {
        a = kWhole;
    }
    a.awaitsContinue = a.kind == Arrival::Coming && head->expectsContinue;
    return a;
}

std::string withoutExpectation(std::string request) {
    const auto head = headOf(request);
    if (!head || !head->expectsContinue) return request;
    std::string out;
    out.reserve(request.size());
    std::size_t kept = 0; // of the request copied so far
    forEachHeader(std::string_view(request).substr(0, head->end),
                  [&](std::string_view name, std::string_view value, std::string_view line) {
                      if (!continueExpected(name, value)) return;
                      const auto at = static_cast<std::size_t>(line.data() - request.data());
                      out.append(request, kept, at - kept);
                      kept = at + line.size();
                  });
    out.append(request, kept);
    return out;
}

std::string refusal(int status) {
    std::string_view reason = "Bad Request";
    if (status == 408) reason = "Request Timeout";
    if (status == 413) reason = "Payload Too Large";
    if (status == 503) reason = "Service Unavailable";
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n" +
           (status == 503 ? "Retry-After: 1\r\n" : "") + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

namespace {

// A refusal is a few bytes on a connection that has sent no answer yet: its socket has room for them.
void sendRefusal(int fd, int status) {
    const std::string answer = refusal(status);
    (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

Intake::Intake(IntakeOptions options, int wakeFd, std::function<void(Arrived)> arrived)
    : options_(options), wakeFd_(wakeFd), epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      arrived_(std::move(arrived)) {
    epoll_event wake{.events = EPOLLIN, .data = {.fd = wakeFd_}};
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeFd_, &wake);
    thread_ = std::thread([this] { run(); });
}

Intake::~Intake() {
    stop();
    std::lock_guard lock(mutex_);
    while (!held_.empty())
        release(held_.begin()->first, true);
    ::close(epoll_);
}

void Intake::stop() {
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    stopped_ = true;
}

void Intake::add(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::lock_guard lock(mutex_);
    if (stopped_) {
        ::close(fd);
        return;
    }
    makeRoom();
    hold(fd, false);
}

void Intake::linger(int fd) {
    std::lock_guard lock(mutex_);
    if (stopped_ || held_.size() >= options_.maxHeld) {
        ::close(fd);
        return;
    }
    ::shutdown(fd, SHUT_WR);
    hold(fd, true);
}

void Intake::hold(int fd, bool lingering) {
    const std::uint64_t serial = nextSerial_++;
    held_[fd] = Held{.serial = serial, .lingering = lingering};
    const auto now = SteadyClock::now();
    if (lingering)
        lingering_.push_back({now + options_.linger, fd, serial});
    else
        coming_.push_back({now + options_.deadline, fd, serial});
    epoll_event e{.events = EPOLLIN | EPOLLRDHUP, .data = {.fd = fd}};
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0) release(fd, true);
}

// At the cap the connection held longest goes: an answer that lingers first, else the request that has
// taken longest to come, so that a new one is served.
void Intake::makeRoom() {
    while (held_.size() >= options_.maxHeld) {
        if (const auto done = takeOldest(lingering_)) {
            release(done->fd, true);
        } else if (const auto oldest = takeOldest(coming_)) {
            sendRefusal(oldest->fd, 503);
            release(oldest->fd, true);
        } else {
            return;
        }
    }
}

bool Intake::current(const Due& d) const {
    const auto it = held_.find(d.fd);
    return it != held_.end() && it->second.serial == d.serial;
}

std::optional<Intake::Due> Intake::takeOldest(std::deque<Due>& queue) {
    while (!queue.empty()) {
        const Due d = queue.front();
        queue.pop_front();
        if (current(d)) return d;
    }
    return std::nullopt;
}

void Intake::dropGone(std::deque<Due>& queue) {
    while (!queue.empty() && !current(queue.front()))
        queue.pop_front();
}

void Intake::account(Held& h) {
    heldBytes_ = heldBytes_ - h.counted + h.received.capacity();
    h.counted = h.received.capacity();
}

void Intake::release(int fd, bool close) {
    auto it = held_.find(fd);
    if (it == held_.end()) return;
    heldBytes_ -= it->second.counted;
    held_.erase(it);
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    if (close) ::close(fd);
}

void Intake::refuse(int fd, int status) {
    sendRefusal(fd, status);
    linger(fd);
}

void Intake::refuseHeld(int fd, int status) {
    sendRefusal(fd, status);
    startLinger(fd);
}

// The request's bytes go; the connection stays, with a serial of its own, until its client has closed.
void Intake::startLinger(int fd) {
    auto it = held_.find(fd);
    if (it == held_.end()) return;
    heldBytes_ -= it->second.counted;
    const std::uint64_t serial = nextSerial_++;
    // Swapped, not assigned: a string assigned an empty one keeps its buffer, which the lingering
    // connection would then hold uncounted.
    Held lingering{.serial = serial, .lingering = true};
    std::swap(it->second, lingering);
    ::shutdown(fd, SHUT_WR);
    lingering_.push_back({SteadyClock::now() + options_.linger, fd, serial});
}

// Past the bound the request held longest is turned away: the clients that send slowest are the ones that
// hold the room, and the room is for those that send their requests whole.
void Intake::keepWithinBound() {
    while (heldBytes_ > options_.maxHeldBytes)
        if (const auto oldest = takeOldest(coming_))
            refuseHeld(oldest->fd, 503);
        else
            return;
}

int Intake::waitMs() const {
    std::optional<SteadyClock::time_point> next;
    for (const auto* queue : {&coming_, &lingering_})
        if (!queue->empty() && (!next || queue->front().deadline < *next)) next = queue->front().deadline;
    if (!next) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*next - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left + 1, 0, INT_MAX));
}

void Intake::closeOverdue(SteadyClock::time_point now) {
    std::lock_guard lock(mutex_);
    while (!coming_.empty() && coming_.front().deadline <= now) {
        const Due d = coming_.front();
        coming_.pop_front();
        if (!current(d)) continue;
        // A client that has sent nothing asked nothing; one that has sent part of a request hears why.
        if (held_[d.fd].received.empty())
            release(d.fd, true);
        else
            refuseHeld(d.fd, 408);
    }
    while (!lingering_.empty() && lingering_.front().deadline <= now) {
        const Due d = lingering_.front();
        lingering_.pop_front();
        if (current(d)) release(d.fd, true);
    }
}

void Intake::run() {
    std::array<epoll_event, 64> events{};
    for (;;) {
        int timeout;
        {
            std::lock_guard lock(mutex_);
            // Entries of connections already gone wait at the fronts no longer.
            dropGone(coming_);
            dropGone(lingering_);
            timeout = waitMs();
        }
        // Connections come in the order of their deadlines, so none is due before the ones waited for; a
        // first one after an empty spell is looked at within the second.
        if (timeout < 0 || timeout > 1000) timeout = 1000;
        const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), timeout);
        if (n < 0 && errno != EINTR) return;
        for (int i = 0; i < n; ++i) {
            if (events[static_cast<std::size_t>(i)].data.fd == wakeFd_) return;
            read(events[static_cast<std::size_t>(i)].data.fd);
        }
        closeOverdue(SteadyClock::now());
    }
}

// What a client sends after its answer is dropped until it closes.
void Intake::drain(int fd) {
    char sink[4096];
    const ssize_t got = ::recv(fd, sink, sizeof sink, 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) release(fd, true);
}

void Intake::read(int fd) {
    std::optional<Arrived> done;
    {
        std::lock_guard lock(mutex_);
        auto it = held_.find(fd);
        if (it == held_.end()) return;
        Held& h = it->second;
        if (h.lingering) return drain(fd);
        const std::size_t cap = options_.maxHeadBytes + options_.maxBodyBytes;
        char buffer[kReadBytes];
        const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, cap - h.received.size()), 0);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (got <= 0) {
            // The client went, or stopped sending, before its request was whole; one that still reads hears
            // why, and nothing more comes that closing could lose.
            if (got == 0 && !h.received.empty()) sendRefusal(fd, 400);
            release(fd, true);
            return;
        }
        h.received.append(buffer, static_cast<std::size_t>(got));
        account(h);
        const Arrival a = arrival(h.received, options_.maxHeadBytes, options_.maxBodyBytes);
        if (a.kind == Arrival::Refused) return refuseHeld(fd, a.status);
        if (a.kind == Arrival::Coming) {
            // Room for the whole request at once: what it holds is counted from its head on, and the buffer
            // is not copied as it grows.
            if (a.size > h.received.capacity()) {
                h.received.reserve(a.size);
                account(h);
            }
            if (a.awaitsContinue && !h.continued) {
                h.continued = true;
                static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                (void)::send(fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            return keepWithinBound();
        }
        done = Arrived{fd, withoutExpectation(std::move(h.received))};
        release(fd, false);
    }
    arrived_(std::move(*done));
}

} // namespace httpserver
