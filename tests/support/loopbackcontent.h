#pragma once

#include "content/contentserver.h"
#include "lib/gameglobal.h"
#include "platform/settings.h"
#include "support/harness.h"

#include <functional>
#include <memory>
#include <string>

namespace support {

// The repository's content set, packed with the salts of the settings and served by a loopback content
// service on an ephemeral port of 127.0.0.1.
struct LoopbackContent {
    TempDir served{"fc-content"};
    std::unique_ptr<content::ContentServer> server;
};
std::unique_ptr<LoopbackContent> startLoopbackContent(const platform::Settings& settings);

// Downloads the content set into the context's documents folder as the start-up does, running step until each
// answer comes; the download manager's last error when it fails, else empty.
std::string installContent(lib::GameGlobal& gg, const content::ContentServer& server,
                           const std::function<void()>& step);

} // namespace support
