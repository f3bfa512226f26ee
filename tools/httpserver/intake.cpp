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

struct Head {
    std::size_t end = 0; // of the blank line
    std::optional<std::string_view> contentLength;
    bool chunked = false;
    bool expectsContinue = false;
};

// The head up to its blank line; none while the blank line has not come.
std::optional<Head> headOf(std::string_view received) {
    const auto blank = received.find("\r\n\r\n");
    if (blank == std::string_view::npos) return std::nullopt;
    Head head{.end = blank + 4};
    std::string_view rest = received.substr(0, blank + 2);
    rest.remove_prefix(std::min(rest.size(), rest.find("\r\n") + 2)); // the request line
    while (!rest.empty()) {
        const auto eol = rest.find("\r\n");
        const std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(std::min(rest.size(), eol + 2));
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trimmed(line.substr(0, colon)), value = trimmed(line.substr(colon + 1));
        if (sameName(name, "Content-Length")) head.contentLength = value;
        if (sameName(name, "Transfer-Encoding") && value.find("chunked") != std::string_view::npos)
            head.chunked = true;
        if (sameName(name, "Expect")) head.expectsContinue = true;
    }
    return head;
}

// Walks the chunks from `at`: whole once the last chunk and the trailers have come.
Arrival chunkedArrival(std::string_view received, std::size_t at) {
    for (;;) {
        const auto eol = received.find("\r\n", at);
        if (eol == std::string_view::npos) return Arrival::Coming;
        std::string_view size = received.substr(at, eol - at);
        size = trimmed(size.substr(0, size.find(';')));
        std::size_t n = 0;
        const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), n, 16);
        if (size.empty() || error != std::errc() || end != size.data() + size.size()) return Arrival::HandOn;
        if (n == 0) {
            if (received.substr(eol + 2, 2) == "\r\n") return Arrival::Whole;
            return received.find("\r\n\r\n", eol) == std::string_view::npos ? Arrival::Coming
                                                                            : Arrival::Whole;
        }
        if (n > received.size()) return Arrival::Coming; // and keeps the sum below from wrapping
        at = eol + 2 + n + 2;
        if (at > received.size()) return Arrival::Coming;
    }
}

} // namespace

Arrival arrival(std::string_view received, std::size_t maxHeadBytes, std::size_t maxBodyBytes) {
    const auto head = headOf(received);
    if (!head) return received.size() >= maxHeadBytes ? Arrival::HandOn : Arrival::Coming;
    // The parser answers a client that waits for "100 Continue".
    if (head->expectsContinue) return Arrival::HandOn;
    if (received.size() >= maxHeadBytes + maxBodyBytes) return Arrival::HandOn;
    if (head->chunked) return chunkedArrival(received, head->end);
    if (!head->contentLength) return Arrival::Whole;
    std::size_t length = 0;
    const std::string_view text = *head->contentLength;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || length > maxBodyBytes)
        return Arrival::HandOn; // refused by the parser
    return received.size() - head->end >= length ? Arrival::Whole : Arrival::Coming;
}

Intake::Intake(IntakeOptions options, int wakeFd, std::function<void(Arrived)> arrived)
    : options_(options), wakeFd_(wakeFd), epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      arrived_(std::move(arrived)) {
    epoll_event wake{.events = EPOLLIN, .data = {.fd = wakeFd_}};
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeFd_, &wake);
    thread_ = std::thread([this] { run(); });
}

Intake::~Intake() {
    if (thread_.joinable()) thread_.join(); // it ends once the wake descriptor is readable
    std::lock_guard lock(mutex_);
    while (!held_.empty())
        release(held_.begin()->first, true);
    ::close(epoll_);
}

void Intake::add(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::lock_guard lock(mutex_);
    // At the cap the connection held longest goes: the clients that take longest to send are the ones that
    // hold the room, and a new one is served.
    while (held_.size() >= options_.maxHeld && !due_.empty()) {
        const Due oldest = due_.front();
        due_.pop_front();
        if (auto it = held_.find(oldest.fd); it != held_.end() && it->second.serial == oldest.serial)
            release(oldest.fd, true);
    }
    const auto deadline = SteadyClock::now() + options_.deadline;
    const std::uint64_t serial = nextSerial_++;
    held_[fd] = Held{.serial = serial, .deadline = deadline};
    due_.push_back({deadline, fd, serial});
    epoll_event e{.events = EPOLLIN | EPOLLRDHUP, .data = {.fd = fd}};
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0) release(fd, true);
}

void Intake::release(int fd, bool close) {
    auto it = held_.find(fd);
    if (it == held_.end()) return;
    heldBytes_ -= it->second.received.size();
    held_.erase(it);
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    if (close) ::close(fd);
}

int Intake::waitMs() const {
    for (const auto& d : due_) {
        auto it = held_.find(d.fd);
        if (it == held_.end() || it->second.serial != d.serial) continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(d.deadline - SteadyClock::now()).count();
        return static_cast<int>(std::clamp<long long>(left + 1, 0, INT_MAX));
    }
    return -1;
}

void Intake::closeOverdue(SteadyClock::time_point now) {
    std::lock_guard lock(mutex_);
    while (!due_.empty() && due_.front().deadline <= now) {
        const Due d = due_.front();
        due_.pop_front();
        if (auto it = held_.find(d.fd); it != held_.end() && it->second.serial == d.serial)
            release(d.fd, true);
    }
}

void Intake::run() {
    std::array<epoll_event, 64> events{};
    for (;;) {
        int timeout;
        {
            std::lock_guard lock(mutex_);
            // Entries of connections already gone wait at the front of the queue no longer.
            while (!due_.empty()) {
                auto it = held_.find(due_.front().fd);
                if (it != held_.end() && it->second.serial == due_.front().serial) break;
                due_.pop_front();
            }
            timeout = waitMs();
        }
        // New connections come in order of their deadlines, so none is due before the ones waited for; a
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

void Intake::read(int fd) {
    std::optional<Arrived> done;
    {
        std::lock_guard lock(mutex_);
        auto it = held_.find(fd);
        if (it == held_.end()) return;
        Held& h = it->second;
        const std::size_t cap = options_.maxHeadBytes + options_.maxBodyBytes;
        char buffer[kReadBytes];
        const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, cap - h.received.size()), 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            release(fd, true); // the client went before its request was whole
            return;
        }
        if (got > 0) {
            h.received.append(buffer, static_cast<std::size_t>(got));
            heldBytes_ += static_cast<std::size_t>(got);
        }
        const Arrival a = arrival(h.received, options_.maxHeadBytes, options_.maxBodyBytes);
        if (a == Arrival::Coming && heldBytes_ <= options_.maxHeldBytes) return;
        heldBytes_ -= h.received.size();
        done = Arrived{fd, std::move(h.received), h.deadline, a == Arrival::Whole};
        h.received.clear();
        release(fd, false);
    }
    arrived_(std::move(*done));
}

} // namespace httpserver
