// The loopback content service for local play: serves a folder on 127.0.0.1 until interrupted.
#include "content/contentserver.h"
#include "content/packer.h"
#include "httpserver/program.h"
#include "platform/settings.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: fc_contentserver --settings FILE --root DIR [--port PORT] [--pack SOURCE]\n"
                 "       [--missing PATH] [--status PATH=CODE] [--cut PATH=BYTES] [--bad-signature PATH]\n"
                 "       [--slow PATH=MS]\n"
                 "PATH is relative to the root; --pack packs SOURCE into the root first; port 0 picks a "
                 "free port.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string settingsFile, root, source;
    // Optional, so that an explicit --port 0, which asks for a free port, is told apart from no
    // --port, where the setting decides.
    std::optional<std::uint16_t> port;
    std::vector<std::pair<std::string, content::Fault>> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Every switch takes a value, so a last argument standing alone is an error; the ++i below
        // steps over the value.
        if (i + 1 >= argc) return usage();
        const std::string_view value = argv[++i];
        if (arg == "--settings") {
            settingsFile = value;
        } else if (arg == "--root") {
            root = value;
        } else if (arg == "--pack") {
            source = value;
        } else if (arg == "--port") {
            port = httpserver::parsePort(value);
            if (!port) return usage();
        } else if (auto fault = content::parseFault(arg, value)) {
            faults.push_back(std::move(*fault));
        } else {
            return usage();
        }
    }
    if (settingsFile.empty() || root.empty()) return usage();
    const auto settings = platform::loadSettingsOrReport(settingsFile);
    if (!settings) return 1;
    // Packing comes before listening, so no request is answered from a half-written tree, and a
    // failed pack ends the program.
    if (!source.empty()) {
        if (auto error = content::pack(source, root, content::saltsFrom(*settings))) {
            std::fprintf(stderr, "cannot pack %s: %s\n", source.c_str(), error->message.c_str());
            return 1;
        }
    }
    // Without the setting this falls back to 0, a free port.
    if (!port) port = static_cast<std::uint16_t>(settings->port("contentServerPort").value_or(0));

    // Declared before the server and so destroyed after it.
    httpserver::StopSignals stop;
    auto server = content::ContentServer::start(root, *port);
    if (!server) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(*port));
        return 1;
    }
    // Faults live in the server and can be set only once it exists. They are in place before the
    // port is announced, so a client that waits for that meets them from its first request.
    for (auto& [path, fault] : faults)
        server->setFault(path, fault);
    // The server is asked for its port, since *port may be 0.
    httpserver::printListening(server->port());
    stop.wait();
    return 0;
}
