#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace httpserver {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method;
    std::string target; // as sent: path and query
    std::string path;   // as sent, not decoded
    std::string query;  // after the "?", without it
    Headers headers;
    std::string body;

    // The first header of that name, whatever its letter case; empty when there is none.
    std::string header(std::string_view name) const;
};

struct Response {
    int status = 200;
    Headers headers; // Content-Length and Connection are the server's own
    std::string body;
    std::chrono::milliseconds delay{0}; // wait this long before answering
    bool drop = false;                  // close the connection without an answer (after the delay)
};

using Handler = std::function<Response(const Request&)>;

struct ServerOptions {
    std::uint16_t port = 0; // 0: an ephemeral port
    // Larger bodies are refused; no command or upload of the game comes near it. (A body sent as a form,
    // application/x-www-form-urlencoded, is refused past 8 KiB already: the library parses those.)
    std::size_t maxBodyBytes = 1 << 20;
    std::size_t threads = 8;
    // Requests being served or waiting for a thread; one more is answered 503 with "Retry-After: 1" at once.
    std::size_t maxQueued = 256;
    // Connections whose requests are still arriving, or whose answers are being closed; at the cap the one
    // held longest is closed.
    std::size_t maxHeld = 4096;
    // What the requests still arriving may hold in all; past it the one held longest is answered 503 with
    // "Retry-After: 1".
    std::size_t maxHeldBytes = 32 << 20;
    // The whole request must have arrived by then, however slowly it trickles in; else it is answered 408.
    std::chrono::milliseconds requestDeadline{10000};
    // And the whole answer must have left by then, counted from its first byte.
    std::chrono::milliseconds answerDeadline{30000};
};

// An HTTP/1.1 server on 127.0.0.1 for the loopback servers and the network tests, on cpp-httplib: one thread
// holds every new connection until its request has arrived whole, then a fixed pool of threads serves it,
// one request per connection. So slow clients hold sockets and a bounded share of memory, never the
// threads, and every request is answered: by its handler, by 503 when the pool or the room for requests
// still arriving is full, and by 400, 408 or 413 when it is malformed, late or too large. Handler calls are
// serialised, so a handler needs no locking of its own; delays run outside that lock. A handler that throws
// answers 500. Destroying the server stops it: it no longer accepts, cuts delays short and joins every
// thread.
class Server {
public:
    // None when the port cannot be had.
    static std::unique_ptr<Server> start(Handler handler, ServerOptions options = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by the path.
    std::string url(std::string_view path = "/") const;

    class Impl;

private:
    Server(std::unique_ptr<Impl> impl, std::uint16_t port);

    std::unique_ptr<Impl> impl_;
    std::uint16_t port_;
};

} // namespace httpserver
