#pragma once

#include "lib/jsonExtension.h"
#include "lib/logsink.h"
#include "platform/platform.h"
#include "platform/settings.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

// Where the content service keeps the manifest, below its host, and the file lists and archives.
inline constexpr std::string_view kManifestPath = "131220/_retail/06/";
inline constexpr std::string_view kContentDataPath = "131220/_retail/06/res/";
inline constexpr const char* kManifestFile = "latest.json";
inline constexpr const char* kFileListFile = "filespec.json";
// The record of installed archives, a signed file in the documents directory.
inline constexpr const char* kDownloadInfoFile = "_downloadinfo.json";

// A URL is a protocol, the root (a host and a path ending in "/") and a file path.
struct ContentEndpoint {
    std::string root;
    std::string protocolForInfo = "https://";
    std::string protocolForData = "http://";
};
// The endpoint record of the tuning table ({root, protocolForInfo, protocolForData}); a missing protocol
// takes the default.
ContentEndpoint endpointFromJson(const nlohmann::json& record);
nlohmann::json toJson(const ContentEndpoint& endpoint);

struct DownloadProgress {
    int nToDownload = 0;                // archives to fetch
    int nDownloaded = 0;                // archives unpacked so far
    std::uint64_t nBytesToDownload = 0; // the sum of their sizes
    std::uint64_t nBytesDownloaded = 0; // received so far over all requests
};
struct DownloadResult {
    int nDownloaded = 0;
    std::uint64_t nBytesDownloaded = 0;
};

// How full a progress bar stands: done / total, at most 1 and never quite 0, so that the bar keeps a sliver.
// A total of 0 has nothing left to fetch and counts as full.
inline constexpr double kMinimalProgressRatio = 0.0001;
double ProgressRatio(double done, double total);

// The signed text of the manifest and the file lists: the JSON text followed by the hex MD5 of the text and
// the manifest salt (the file name takes no part, unlike the app's own signed files).
std::string SignContentList(std::string_view jsonText, std::string_view salt);

// CRC-32 (reflected polynomial 0xEDB88320) read as a signed 32-bit number: the `crc` the packer gives an
// archive. The app compares `crc` values as given and never computes one.
std::int32_t Crc32(std::string_view bytes);

// Paths that come from the network: relative, without "..", backslashes or NUL, and not empty.
bool IsPlainRelativePath(std::string_view path);
// The folder of the documents directory that downloaded content lives in, beside the player's own files.
inline constexpr std::string_view kContentFolder = "data";
// The content folder itself or a path below it: the only places an archive may write or create.
bool IsContentPath(std::string_view path);

// One folder, one level. True when it exists afterwards.
bool MkDir(platform::Files& files, platform::BaseDirectory base, std::string_view path);
// prefix + each path, in list order, one level each (a parent must come earlier or exist).
bool MkDirs(platform::Files& files, platform::BaseDirectory base, const std::vector<std::string>& paths,
            std::string_view prefix = "");
// Removes each path that is an empty folder; files and folders with entries stay.
void RemoveDirs(platform::Files& files, platform::BaseDirectory base, const std::vector<std::string>& paths);

// What the download manager takes from the build settings.
struct DownloadConfig {
    std::string manifestSalt;
    std::string userAgent;   // no User-Agent header when empty
    std::string contentHost; // "host:port/", the default manifest endpoint's host
    bool simulator = false;  // allows 10 downloads at once instead of 2
    // Milliseconds of real time, for the unpacking's time slices; a steady clock when absent.
    std::function<double()> sliceClockMs;
};
DownloadConfig downloadConfig(const platform::Settings& settings);
// The tuning table's endpoints of the content service on a host ("host:port/"): CDN_INFO for the manifest
// and RES_DL_INFO for the file lists and archives, in plain http as the loopback service speaks it.
nlohmann::json contentEndpoints(const std::string& host);

// Asks the content service for newer content at every start, and downloads and unpacks the archives that
// changed into the documents directory. Requests, answers and the unpacking all run between frames, the
// unpacking in slices of about 30 ms. Paths of an archive come from the network: an archive whose paths are
// not plain relative paths inside the content folder, or lead through a link, is refused unwritten, so
// content can never replace the player's record, ids or the installed record.
//
//   dm.CheckIfAnythingToDownload([&](const std::string& answer) {
//       if (answer == "up_to_date" || answer == "error") return ...;
//       dm.DownloadAll(answer, onProgress, [](bool ok, std::optional<DownloadResult> result) { ... });
//   });
class DownloadManager {
public:
    using OnChecked = std::function<void(const std::string& answer)>; // "up_to_date", "error" or a folder
    using OnProgress = std::function<void(const DownloadProgress&)>;
    using OnDone = std::function<void(bool success, std::optional<DownloadResult> result)>;

    static constexpr int kRetries = 2;
    static constexpr double kSliceMs = 30;

    // `gameValues` is the live tuning table: its RES_DL_INFO is read at every use.
    DownloadManager(platform::Platform& platform, JsonFiles& json, LogSink& log,
                    const nlohmann::json& gameValues, DownloadConfig config);
    ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Installed archives whose files are no longer as installed (missing, cut, written over: their sizes
    // and digests differ from the installed record's) are forgotten first, so that they count as new.
    void CheckIfAnythingToDownload(OnChecked callback);
    void DownloadAll(const std::string& folder, OnProgress onProgress, OnDone onDone);
    // Downloads and unpacks every entry that is not installed. onDone(true, result) when all succeeded,
    // onDone(true, none) when nothing was to be done, onDone(false, none) on failure; it is called once, and
    // no progress is reported after it.
    void RequestByFilespec(const std::string& baseUrl, const nlohmann::json& entries, OnProgress onProgress,
                           OnDone onDone);
    // Forgets every installed archive, so that all are fetched again.
    void ResetAllCachedFiles();
    // Installed content that turned out unusable (its files fail their signatures): every archive is
    // forgotten, so that the next check fetches them again, and the code becomes the last failure.
    void RefuseInstalledContent(const std::string& code);
    void SetCDNInfo(std::string root, std::optional<std::string> protocolForInfo = std::nullopt,
                    std::optional<std::string> protocolForData = std::nullopt);
    void SetNDownloadsAtOnce(int n);
    // While set, a manifest or file list whose answer has not come that many ms (of the app's clock) after
    // its request started is dropped and counts as a failed attempt; archives keep the transport's wait.
    // The start-up sets it, so that a service that takes the connection and never answers ends in the
    // error dialog within seconds.
    void SetRequestTimeout(std::optional<double> ms) { requestTimeoutMs_ = ms; }
    // The named points of an install ("file_written" after each file's bytes, "archive_synced" once its
    // files and folders are on the disk, "record_written" once the installed record names it), for a
    // crash test that stops the app there.
    void setProbe(std::function<void(std::string_view point)> probe) { probe_ = std::move(probe); }
    // The code of the last failure ("CID_CODE404", "DCJ_SIG", "RBF_CODEERR", "WBF_SDM", ...), "CID" put in
    // front of the code before after each good manifest. An archive refused unwritten sets "RBF_ENTRY" (its
    // record is malformed or a path would leave the documents directory) or "RBF_SIZE" (its length is not
    // its arcSize); one whose file differs from the digest of the file list sets "WBF_DIG", and one whose
    // files could not be synced to the disk "WBF_SYNC".
    const std::string& GetLastError() const { return lastError_; }

    const ContentEndpoint& manifestEndpoint() const { return manifestEndpoint_; }
    int downloadsAtOnce() const { return parallelLimit_; }
    // The entry's archive is installed: its record holds the same crc, arcSize and dir.
    bool isInstalled(const nlohmann::json& entry) const;

private:
    struct Outcome;
    struct Request;
    struct FileSet;
    struct ArchiveFiles;
    class Unpacker;
    struct Transfer {
        platform::HttpHandle http;
        platform::TimerHandle deadline;
    };
    using OnFinished = std::function<void(const Outcome&)>;

    void queue(std::string url, int retries, OnFinished onFinished,
               std::function<void(std::uint64_t id, std::uint64_t bytes)> onProgress = {},
               std::shared_ptr<FileSet> owner = nullptr);
    void enqueue(Request request);
    void pump();
    void finished(Request request, const platform::HttpResponse& response);
    std::optional<nlohmann::json> decodeSigned(const std::string& text);
    void setError(std::string code) { lastError_ = std::move(code); }
    void record(std::string_view where, const std::string& error,
                nlohmann::json more = nlohmann::json::object());
    bool writeFailed(const char* code, const std::string& file);
    void report(const std::shared_ptr<FileSet>& set, bool success, std::optional<DownloadResult> result);

    void archiveFailed(const std::shared_ptr<FileSet>& set, const Outcome& outcome);
    void archiveArrived(const std::shared_ptr<FileSet>& set, std::size_t index, const Outcome& outcome);
    std::optional<std::string> refuseEntry(const nlohmann::json& entry, const std::string& tmpName);
    void unpackEnded(const std::shared_ptr<FileSet>& set, std::size_t index, bool success,
                     const std::vector<std::string>& digests);
    void install(const nlohmann::json& entry, const std::vector<std::string>& digests);
    // The first file of an installed archive that is not as installed ("" when the record lists none).
    std::optional<std::string> damagedFile(const nlohmann::json& stored);
    void forgetDamaged(const nlohmann::json& downloads);
    void saveInstalled();
    void probe(std::string_view point) const {
        if (probe_) probe_(point);
    }

    platform::Platform& platform_;
    JsonFiles& json_;
    LogSink& log_;
    const nlohmann::json& gameValues_;
    DownloadConfig config_;
    ContentEndpoint manifestEndpoint_;

    nlohmann::json installed_ = nlohmann::json::object();
    std::string lastError_;
    int parallelLimit_;
    std::deque<Request> queue_;
    int inFlight_ = 0;
    std::uint64_t nextId_ = 1;
    platform::Subscription pumpTick_;
    std::map<std::uint64_t, Transfer> transfers_;
    std::optional<double> requestTimeoutMs_;
    std::function<void(std::string_view)> probe_;
    std::list<std::unique_ptr<Unpacker>> unpackers_;
};

} // namespace lib
