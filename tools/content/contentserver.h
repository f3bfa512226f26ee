#pragma once

#include "httpserver/server.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace content {

// What a path can be made to do wrong.
struct Fault {
    enum class Kind {
        Missing,      // 404
        Status,       // answers `status`
        Cut,          // the body lacks its last `cutBytes` bytes (and says so in its length)
        BadSignature, // the last character of the body, a signed text's digest, is changed
        Slow,         // answers after `delay`
    };
    Kind kind = Kind::Missing;
    int status = 500;
    std::size_t cutBytes = 1;
    std::chrono::milliseconds delay{2000};
    int times = -1; // how many requests it spoils; -1 for all
};

struct ServedRequest {
    std::string path;
    std::string userAgent;
    int status = 0;
};

// The loopback content service: serves the files below a root on 127.0.0.1, with faults by path.
class ContentServer {
public:
    // None when the port cannot be had; port 0 picks a free one.
    static std::unique_ptr<ContentServer> start(std::filesystem::path root, std::uint16_t port = 0);
    ~ContentServer();

    // `path` as requested, relative to the root without a leading "/", such as
    // "131220/_retail/06/latest.json".
    void setFault(const std::string& path, Fault fault);
    void clearFaults();
    // Every request answered so far, oldest first.
    std::vector<ServedRequest> requests() const;
    void clearRequests();

    std::uint16_t port() const { return server_->port(); }
    // "127.0.0.1:PORT/", the form of an endpoint's root.
    std::string host() const;

private:
    explicit ContentServer(std::filesystem::path root) : root_(std::move(root)) {}
    httpserver::Response answer(const httpserver::Request& request);

    std::filesystem::path root_;
    mutable std::mutex mutex_;
    std::map<std::string, Fault> faults_;
    std::vector<ServedRequest> requests_;
    std::unique_ptr<httpserver::Server> server_; // last: it stops before the rest goes
};

// A fault from a command-line switch: "--missing PATH", "--status PATH=CODE", "--cut PATH=BYTES",
// "--bad-signature PATH", "--slow PATH=MS". None when the switch or its value is not one of these.
std::optional<std::pair<std::string, Fault>> parseFault(std::string_view flag, std::string_view value);

} // namespace content
