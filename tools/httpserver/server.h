#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httpserver {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method;
    std::string target; // as sent: path and query
    std::string path;
    std::string query; // after the "?", without it
    Headers headers;
    std::string body;

    // The first header of that name, whatever its letter case; empty when there is none.
    std::string header(std::string_view name) const;
};

struct Response {
    int status = 200;
    Headers headers; // Content-Length and Connection are added
    std::string body;
    std::chrono::milliseconds delay{0}; // wait this long before answering
    bool drop = false;                  // close the connection without an answer (after the delay)
};

using Handler = std::function<Response(const Request&)>;

struct ServerOptions {
    std::uint16_t port = 0; // 0: an ephemeral port
    std::size_t maxBodyBytes = 64 << 20;
};

// A small HTTP/1.1 server on 127.0.0.1 for loopback tests and tools. It accepts on its own thread and
// serves each connection on another, one request per connection. Handler calls are serialised, so a
// handler needs no locking of its own; delays run outside that lock. A handler that throws answers 500.
// Destroying the server stops it: it no longer accepts, cuts delays short and joins every thread.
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

private:
    struct Connection {
        std::thread thread;
        bool done = false; // guarded by connectionsMutex_
    };

    Server(Handler handler, ServerOptions options, int listenFd, int wakeRead, int wakeWrite,
           std::uint16_t port);
    void acceptLoop();
    void serve(int fd, Connection* self);
    void exchange(int fd);
    Response handle(const Request& req);
    void reapFinished();

    Handler handler_;
    ServerOptions options_;
    int listenFd_;
    int wakeRead_, wakeWrite_; // written once on shutdown; readable from then on, it wakes every wait
    std::uint16_t port_;
    std::mutex handlerMutex_;
    std::mutex connectionsMutex_;
    std::list<Connection> connections_;
    std::thread acceptThread_;
};

} // namespace httpserver
