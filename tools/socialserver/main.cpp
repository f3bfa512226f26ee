// The social network's picture server for the desktop: fc_socialserver [--port N] (8633 by default, the
// port of the pictures in data/fbtest.json). Stops on SIGINT or SIGTERM.
#include "httpserver/program.h"
#include "socialserver/pictures.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::uint16_t port = socialserver::kDefaultPort;
    if (argc == 3 && std::string(argv[1]) == "--port") {
        const auto value = httpserver::parsePort(argv[2]);
        if (!value) {
            std::fprintf(stderr, "not a port: %s\n", argv[2]);
            return 2;
        }
        port = *value;
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: fc_socialserver [--port N]\n");
        return 2;
    }
    httpserver::StopSignals stop;
    auto server = socialserver::start(port);
    if (!server) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(port));
        return 1;
    }
    httpserver::printListening(server->port());
    stop.wait();
    return 0;
}
