/*
 * Packs the content set into a temporary folder, serves it over loopback, and installs it through
 * the game's own download manager. Installation sets the endpoints first, then waits for two
 * callbacks in turn, the manifest check and the download, while the caller's step keeps things
 * moving.
 */
#include "support/loopbackcontent.h"

#include "content/packer.h"

#include <cstdlib>
#include <optional>

namespace support {

std::unique_ptr<LoopbackContent> startLoopbackContent(const platform::Settings& settings) {
    auto content = std::make_unique<LoopbackContent>();
    if (content::pack(sourceDir() / "content", content->served.path(), content::saltsFrom(settings)))
        std::abort();
    // The server is declared after the folder in LoopbackContent, so it is destroyed first and the
    // folder it serves goes last.
    content->server = content::ContentServer::start(content->served.path());
    if (!content->server) std::abort();
    return content;
}

std::string installContent(lib::GameGlobal& gg, const content::ContentServer& server,
                           const std::function<void()>& step) {
    gg.gameValues.update(lib::contentEndpoints(server.host()));
    const auto cdn = lib::endpointFromJson(gg.gameValues["CDN_INFO"]);
    gg.downloadManager.SetCDNInfo(cdn.root, cdn.protocolForInfo, cdn.protocolForData);
    std::optional<std::string> folder;
    gg.downloadManager.CheckIfAnythingToDownload([&](const std::string& answer) { folder = answer; });
    if (!runUntil([&] { return folder.has_value(); }, 10, step)) return "no answer to the manifest";
    // Having nothing to download also counts as a failure here; the word in front keeps the result
    // non-empty even without a last error.
    if (*folder == "error" || *folder == "up_to_date")
        return *folder + " " + gg.downloadManager.GetLastError();
    // Empty means no answer yet, which a plain bool could not tell from a failed download.
    std::optional<bool> done;
    gg.downloadManager.DownloadAll(*folder, {}, [&](bool ok, auto) { done = ok; });
    if (!runUntil([&] { return done.has_value(); }, 10, step)) return "no answer to the download";
    return *done ? std::string() : gg.downloadManager.GetLastError();
}

} // namespace support
