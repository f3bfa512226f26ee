/*
 * Serves files below a root folder over HTTP and spoils the answers of chosen paths on request.
 * start() puts up the server with a callback into answer(), which looks up a fault, reads the
 * file, applies the fault and logs what was sent. The callback and the owner share the fault map
 * and the request log, so both are touched only under mutex_. parseFault() keeps no state and
 * turns a switch and its value into the pair that setFault() takes.
 */
#include "content/contentserver.h"

#include "lib/downloadmanager.h"
#include "platform/files.h"

#include <charconv>

namespace content {

namespace fs = std::filesystem;

std::unique_ptr<ContentServer> ContentServer::start(fs::path root, std::uint16_t port) {
    // The callback keeps a bare pointer to this object. It lives on the heap, so its address stays
    // the same when the unique_ptr is handed to the caller.
    std::unique_ptr<ContentServer> self(new ContentServer(std::move(root)));
    self->server_ = httpserver::Server::start(
        [s = self.get()](const httpserver::Request& r) { return s->answer(r); }, {.port = port});
    if (!self->server_) return nullptr;
    return self;
}

ContentServer::~ContentServer() {
    server_.reset();
}

std::string ContentServer::host() const {
    return "127.0.0.1:" + std::to_string(port()) + "/";
}

void ContentServer::setFault(const std::string& path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[path] = fault;
}

void ContentServer::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<ServedRequest> ContentServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ContentServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

httpserver::Response ContentServer::answer(const httpserver::Request& request) {
    const std::string path = request.path.starts_with('/') ? request.path.substr(1) : request.path;
    std::optional<Fault> fault;
    // Held to the end, file reading included, so answers are made one at a time and the log has
    // their order.
    std::lock_guard lock(mutex_);
    if (auto it = faults_.find(path); it != faults_.end() && it->second.times != 0) {
        fault = it->second;
        // With times 2 the count goes 2, 1, 0 and the entry then stays without effect; a negative
        // count is never lowered.
        if (it->second.times > 0) --it->second.times;
    }
    httpserver::Response response{.status = 404, .body = "not found"};
    if (request.method != "GET") {
        response = {.status = 405, .body = "GET only"};
    } else if (auto bytes =
                   lib::IsPlainRelativePath(path) ? platform::readWholeFile(root_ / path) : std::nullopt) {
        response = {.status = 200,
                    .headers = {{"Content-Type", "application/octet-stream"}},
                    .body = std::move(*bytes)};
    }
    // Applied to the finished answer, so a cut of 4 on an absent file sends "not f" with status
    // 404.
    if (fault) {
        switch (fault->kind) {
        case Fault::Kind::Missing: response = {.status = 404, .body = "not found"}; break;
        case Fault::Kind::Status: response = {.status = fault->status, .body = "fault"}; break;
        case Fault::Kind::Cut:
            // The min keeps the unsigned subtraction from wrapping: 10 bytes off a body of 3 leave
            // it empty.
            response.body.resize(response.body.size() - std::min(fault->cutBytes, response.body.size()));
            break;
        case Fault::Kind::BadSignature:
            if (!response.body.empty()) response.body.back() = response.body.back() == '0' ? '1' : '0';
            break;
        case Fault::Kind::Slow: response.delay = fault->delay; break;
        }
    }
    requests_.push_back({path, request.header("User-Agent"), response.status});
    return response;
}

std::optional<std::pair<std::string, Fault>> parseFault(std::string_view flag, std::string_view value) {
    using Kind = Fault::Kind;
    // The last "=" divides, so a path may hold one itself; without any, number() gives none.
    const std::size_t eq = value.rfind('=');
    const std::string path(value.substr(0, eq));
    auto number = [&]() -> std::optional<long> {
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view digits = value.substr(eq + 1);
        long n = 0;
        auto [p, err] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The digits must fill the whole value: "12x", "-1" and an empty number are refused.
        if (err != std::errc() || p != digits.data() + digits.size() || n < 0) return std::nullopt;
        return n;
    };
    if (flag == "--missing") return std::pair{std::string(value), Fault{.kind = Kind::Missing}};
    if (flag == "--bad-signature") return std::pair{std::string(value), Fault{.kind = Kind::BadSignature}};
    const auto n = number();
    if (!n) return std::nullopt;
    if (flag == "--status" && *n >= 100 && *n <= 599)
        return std::pair{path, Fault{.kind = Kind::Status, .status = static_cast<int>(*n)}};
    if (flag == "--cut")
        return std::pair{path, Fault{.kind = Kind::Cut, .cutBytes = static_cast<std::size_t>(*n)}};
    if (flag == "--slow")
        return std::pair{path, Fault{.kind = Kind::Slow, .delay = std::chrono::milliseconds(*n)}};
    return std::nullopt;
}

} // namespace content
