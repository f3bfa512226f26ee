// The social network's picture server for the desktop: fc_socialserver [--port N] (8633 by default, the
// port of the pictures in data/fbtest.json). Stops on SIGINT or SIGTERM.
#include "socialserver/pictures.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    std::uint16_t port = socialserver::kDefaultPort;
    if (argc == 3 && std::string(argv[1]) == "--port") {
        char* end = nullptr;
        const unsigned long value = std::strtoul(argv[2], &end, 10);
        if (*end != '\0' || value > 65535) {
            std::fprintf(stderr, "not a port: %s\n", argv[2]);
            return 2;
        }
        port = static_cast<std::uint16_t>(value);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: fc_socialserver [--port N]\n");
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr); // the server's threads inherit the mask
    auto server = socialserver::start(port);
    if (!server) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(port));
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(server->port()));
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
