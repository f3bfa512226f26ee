#pragma once

#include "platform/files.h"
#include "platform/handle.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The value of the first header of that name, whatever its letter case; empty when there is none.
std::string findHeader(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
    std::string method = "GET";
    std::string url; // http:// or https:// only
    HttpHeaders headers;
    std::string body;
};

enum class HttpFailure {
    None,
    Connect, // no connection: refused, unreachable, unknown host, connect time-out
    Timeout, // the whole request took longer than allowed
    File,    // the download's file could not be written
    Other,
};

struct HttpResponse {
    // No complete answer came (see failure); an answer with any status, 404 or 500 too, is not an error.
    bool isError = false;
    HttpFailure failure = HttpFailure::None;
    std::string errorText;
    int status = 0;      // 0 when no answer came
    HttpHeaders headers; // of the final answer
    std::string body;    // empty for downloads
    std::filesystem::path file;
    std::uint64_t bytesReceived = 0; // of the body

    std::string header(std::string_view name) const { return findHeader(headers, name); }
};

struct HttpProgress {
    std::uint64_t bytesReceived = 0;
    std::optional<std::uint64_t> bytesTotal; // when the answer tells its length
};

// Settings of the real transport; 0 turns a time-out off.
struct HttpOptions {
    double connectTimeoutMs = 10000;
    double totalTimeoutMs = 30000;
};

// One request as a transport sees it.
struct HttpTransfer {
    std::uint64_t id = 0;
    HttpRequest request;
    std::optional<std::filesystem::path> file; // download the body into this file
    std::shared_ptr<FileWriter> writer;        // through this writer; none when the file could not be made
    bool progress = false;                     // report progress events
};

struct HttpEvent {
    std::uint64_t id = 0;
    bool done = false; // the transfer ended with response; otherwise a progress event
    HttpProgress progress;
    HttpResponse response;
};

// Moves the bytes. Everything it reports comes out of poll, never out of start or cancel.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual void start(HttpTransfer transfer) = 0;
    // Drops the transfer: nothing more is reported for it.
    virtual void cancel(std::uint64_t id) = 0;
    // Moves the transfers on without blocking and appends what happened since the last call.
    virtual void poll(std::vector<HttpEvent>& out) = 0;
};

// libcurl's multi interface, driven by poll on the calling thread.
std::unique_ptr<HttpTransport> makeCurlTransport(const HttpOptions& options);

// A transport for tests: records what it is asked and answers when told (or at once through responder).
class FakeHttpTransport final : public HttpTransport {
public:
    // Consulted at every start; an answer is reported at the next poll, none leaves the request open.
    std::function<std::optional<HttpResponse>(const HttpTransfer&)> responder;

    void start(HttpTransfer transfer) override;
    void cancel(std::uint64_t id) override;
    void poll(std::vector<HttpEvent>& out) override;

    // Every request started, oldest first, cancelled ones included.
    const std::vector<HttpTransfer>& started() const { return started_; }
    // Ids of the requests neither answered nor cancelled, oldest first.
    std::vector<std::uint64_t> open() const;
    void progress(std::uint64_t id, std::uint64_t received, std::optional<std::uint64_t> total = {});
    // A download's body is written to its file and left out of the reported response.
    void answer(std::uint64_t id, HttpResponse response);

private:
    std::vector<HttpTransfer> started_;
    std::map<std::uint64_t, bool> open_; // id -> still open
    std::vector<HttpEvent> queued_;
};

using HttpHandle = Subscription;

// Asynchronous requests. Answers and progress are delivered only by pump, which the platform runs once per
// frame, on the frame's thread; a request's callback never runs inside the call that made it. Dropping or
// cancelling the handle drops the request: none of its callbacks run after that. The handle stays active
// until the answer has been delivered.
class Http {
public:
    using OnDone = std::function<void(const HttpResponse&)>;
    using OnProgress = std::function<void(const HttpProgress&)>;

    explicit Http(std::unique_ptr<HttpTransport> transport);
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // The body comes back in the response.
    [[nodiscard]] HttpHandle request(HttpRequest request, OnDone onDone);
    [[nodiscard]] HttpHandle post(std::string url, HttpHeaders headers, std::string body, OnDone onDone);
    // The body goes into a new file of that name, made through files in place of whatever stood there, so
    // that no link on the way is followed; progress events come as bytes arrive. A file that cannot be made
    // fails the download on a frame.
    [[nodiscard]] HttpHandle download(HttpRequest request, Files& files, std::string_view name,
                                      BaseDirectory base, OnDone onDone, OnProgress onProgress = {});

    void pump();
    std::size_t inFlight() const;
    HttpTransport& transport() { return *transport_; }

private:
    struct Pending {
        std::shared_ptr<HandleState> state;
        OnDone onDone;
        OnProgress onProgress;
    };
    HttpHandle start(HttpTransfer transfer, OnDone onDone, OnProgress onProgress);

    std::unique_ptr<HttpTransport> transport_;
    std::map<std::uint64_t, std::shared_ptr<Pending>> pending_;
    std::uint64_t nextId_ = 1;
};

} // namespace platform
