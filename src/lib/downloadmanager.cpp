/*
 * Keeps downloaded content current: a signed manifest is compared with the installed record, a
 * signed file list then yields one download for each archive not installed, and each archive that
 * arrives is checked, unpacked into the documents directory and recorded. Requests wait in one
 * queue that a frame tick drains; a failed one goes back to its end while retries remain, and
 * otherwise its callback gets the outcome. The archives of one run share a FileSet, which counts
 * the endings and lets the caller be told once. Unpacking has a frame tick of its own, and an
 * archive enters the installed record after its files are synced, so an interrupted install is
 * fetched again. The check comes before the download, because its answer names the folder to
 * download from.
 */
#include "lib/downloadmanager.h"

#include "game/jsonfields.h"
#include "platform/clock.h"
#include "platform/digest.h"
#include "platform/json.h"

#include <algorithm>
#include <array>
#include <map>

namespace lib {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::BaseDirectory;

namespace {

// Upper bound of one read, 262144 bytes, for unpacking and for digests alike, so that memory use
// does not grow with the size of a file.
constexpr std::size_t kChunkBytes = 256 * 1024;

// The field as stored, null when absent: what the installed record compares.
json field(const json& record, const char* key) {
    const json* v = jf::find(record, key);
    // Absence becomes a value here: a field missing on both sides compares equal in isInstalled, a
    // field missing on one side differs from any number or text.
    return v ? *v : json();
}

// Accepts a JSON number in whichever form the parser stored it: 12 and 12.0 both give 12, while
// -1, 1.5 and "12" give none.
std::optional<std::uint64_t> wholeNumber(const json& v) {
    // Unsigned comes first because is_number_integer is true for unsigned values too, and those
    // above the signed 64-bit maximum would not survive the signed path.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n >= 0) return static_cast<std::uint64_t>(n);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The range is tested before the cast, since converting a double that does not fit is
        // undefined; 9.0e18 lies just below 2^63. NaN fails the first comparison, and 1.5 is cast
        // to 1, which no longer equals it.
        if (d >= 0 && d < 9.0e18 && d == static_cast<double>(static_cast<std::uint64_t>(d)))
            return static_cast<std::uint64_t>(d);
    }
    return std::nullopt;
}

// All or nothing: one element that is not a string makes the whole list none, so that positions
// still match those of the parallel lists. An empty array is a valid empty list, not none.
std::optional<std::vector<std::string>> texts(const json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& e : v) {
        if (!e.is_string()) return std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

// As strict as texts, for the same reason: dropping one bad size would shift all later sizes onto
// the wrong files.
std::optional<std::vector<std::uint64_t>> wholeNumbers(const json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::uint64_t> out;
    for (const auto& e : v) {
        auto n = wholeNumber(e);
        if (!n) return std::nullopt;
        out.push_back(*n);
    }
    return out;
}

// The hex MD5 of a documents file read a chunk at a time; none when it does not open.
std::optional<std::string> digestOf(platform::Files& files, const std::string& name) {
    auto reader = files.openRead(name, BaseDirectory::Documents);
    if (!reader) return std::nullopt;
    platform::Md5 md5;
    // An empty read marks the end, so an empty file yields the MD5 of no bytes, which is still a
    // digest and not none.
    for (std::string piece; !(piece = reader->read(kChunkBytes)).empty();)
        md5.update(piece);
    return md5.hex();
}

// "data/a/b.png" gives "data/a", and "data" gives "", the documents directory itself. Forward
// slashes are kept on all platforms.
std::string parentOf(const std::string& name) {
    return std::filesystem::path(name).parent_path().generic_string();
}

// The HTTP status, or "ERR" when no answer came.
std::string statusText(const platform::HttpResponse& r) {
    return r.isError || r.status == 0 ? "ERR" : std::to_string(r.status);
}

} // namespace

// ---- helpers ----

ContentEndpoint endpointFromJson(const json& record) {
    ContentEndpoint e;
    // A missing root becomes empty rather than an error; the protocols below overwrite the
    // struct's defaults just when the record has them.
    e.root = jf::text(record, "root").value_or("");
    if (auto p = jf::text(record, "protocolForInfo")) e.protocolForInfo = *p;
    if (auto p = jf::text(record, "protocolForData")) e.protocolForData = *p;
    return e;
}

json toJson(const ContentEndpoint& e) {
    return {{"root", e.root}, {"protocolForInfo", e.protocolForInfo}, {"protocolForData", e.protocolForData}};
}

double ProgressRatio(double done, double total) {
    // Written as a negation so that a NaN total also counts as full instead of reaching the
    // division.
    if (!(total > 0)) return 1;
    const double ratio = done / total;
    if (ratio > 1) return 1;
    // 50 of 200 gives 0.25, 250 of 200 was cut to 1 above, and 0 of 200 gives 0.0001. A tiny
    // positive ratio such as 1 / 100000 passes as it is, below that minimum.
    return ratio > 0 ? ratio : kMinimalProgressRatio;
}

// The salt goes into the hash but not into the result, which is the text plus 32 hex digits.
// decodeSigned checks a text by calling this on its body and comparing the whole.
std::string SignContentList(std::string_view jsonText, std::string_view salt) {
    std::string input(jsonText);
    input.append(salt);
    return std::string(jsonText) + platform::md5Hex(input);
}

std::int32_t Crc32(std::string_view bytes) {
    // Built on the first call and kept: entry i is the remainder of the single byte i after eight
    // shifts, so the loop below handles a byte per step instead of a bit.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
        crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    // The final inversion undoes the starting value for empty input, which gives 0. Values with
    // the top bit set turn negative: "123456789" has 0xCBF43926 and returns -873187034.
    return static_cast<std::int32_t>(crc ^ 0xFFFFFFFFu);
}

// Judges the text alone and does not look at the disk; links are left to staysInside in
// refuseEntry.
bool IsPlainRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    // Compares whole segments, so "a/../b" is refused and "a..b" passes. For "a/b" the start goes
    // 0, 2, 4 and the loop ends; a trailing slash gives one last empty segment, which start <=
    // size still allows substr to take.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// The character after the folder name decides: "data" and "data/x" pass, "database/x" does not.
// "data/../x" would pass as well, so this has to be used together with IsPlainRelativePath.
bool IsContentPath(std::string_view path) {
    return path.starts_with(kContentFolder) &&
           (path.size() == kContentFolder.size() || path[kContentFolder.size()] == '/');
}

bool MkDir(platform::Files& files, BaseDirectory base, std::string_view path) {
    return files.makeDirectory(path, base);
}

bool MkDirs(platform::Files& files, BaseDirectory base, const std::vector<std::string>& paths,
            std::string_view prefix) {
    bool all = true;
    // MkDir stands left of the && so that the remaining folders are still made after one has
    // failed; the other way round, the first failure would skip them.
    for (const auto& p : paths)
        all = MkDir(files, base, std::string(prefix) + p) && all;
    return all;
}

// Goes through the list once, in its order. A parent listed before its empty child still holds
// that child at its turn and stays, while the child goes.
void RemoveDirs(platform::Files& files, BaseDirectory base, const std::vector<std::string>& paths) {
    // Only folders: a listed name that is a file is no folder to prepare, and must not cost the player it.
    for (const auto& p : paths)
        if (files.isDirectory(p, base)) files.remove(p, base);
}

DownloadConfig downloadConfig(const platform::Settings& settings) {
    DownloadConfig c;
    c.manifestSalt = settings.text("manifestSalt").value_or("");
    c.userAgent = settings.text("contentUserAgent").value_or("");
    const auto host = settings.text("contentServerHost");
    const auto port = settings.port("contentServerPort");
    // Host and port count as a pair: "h" and 8080 give "h:8080/", and with either one missing the
    // host stays empty. The slash at the end matters, as paths are appended without a separator.
    if (host && port) c.contentHost = *host + ":" + std::to_string(*port) + "/";
    c.simulator = settings.isSimulator();
    return c;
}

// Builds the records in the shape endpointFromJson reads back. The host must end in "/", because
// the paths are joined straight onto it.
json contentEndpoints(const std::string& host) {
    const auto endpoint = [](std::string root) {
        return toJson(ContentEndpoint{std::move(root), "http://", "http://"});
    };
    return {{"CDN_INFO", endpoint(host + std::string(kManifestPath))},
            {"RES_DL_INFO", endpoint(host + std::string(kContentDataPath))}};
}

// ---- the manager's records ----

// How a request ended, as its caller sees it.
struct DownloadManager::Outcome {
    bool ok = false;
    std::string status; // the HTTP status, or "ERR"
    std::string url;
    // finished() fills either this or tmpName, depending on the kind of request; a failure leaves
    // both empty.
    std::string content; // small files: the body, read whole
    std::string tmpName; // archives: the temporary file, left for the unpacker
};

// One attempt at a URL. Whether onProgress is set also tells the kind of request: with it, the
// body stays in its temporary file and no deadline applies; without it, the body is read into
// memory and the file removed.
struct DownloadManager::Request {
    std::string url;
    std::string method = "GET";
    OnFinished onFinished;
    std::function<void(std::uint64_t id, std::uint64_t bytes)> onProgress;
    // Given by enqueue, anew for each attempt, and the temporary file is named after it.
    std::uint64_t id = 0;
    // Attempts left after this one: starting from kRetries, which is 2, a URL is tried three times
    // at most.
    int nRetry = 0;
    std::string tmpFilename;
    std::shared_ptr<FileSet> owner; // the archive set it belongs to, if any
};

// One run of RequestByFilespec.
struct DownloadManager::FileSet {
    // Callbacks hold indices into this list, so it must not change once the downloads are queued.
    std::vector<json> entries; // the ones not installed, in list order
    std::uint64_t bytesToDownload = 0;
    // The latest byte count of each request, not an increment. A retry runs under a new id, so the
    // old id is set to 0 to keep its bytes from counting twice.
    std::map<std::uint64_t, std::uint64_t> bytesById;
    // Failed fetches are not counted here; they end the run through archiveFailed instead.
    std::size_t ended = 0; // unpackings ended, refused archives included
    int installed = 0;
    bool failed = false;   // an archive could not be fetched
    bool reported = false; // onDone has been called: nothing more reaches the caller
    OnProgress onProgress;
    OnDone onDone;

    // Sums the counts over all ids: 300, 0 and 120 give 420 bytes downloaded.
    DownloadProgress progress() const {
        DownloadProgress p{static_cast<int>(entries.size()), installed, bytesToDownload, 0};
        for (const auto& [id, bytes] : bytesById)
            p.nBytesDownloaded += bytes;
        return p;
    }
};

// What an archive puts where, from its entry of the file list.
struct DownloadManager::ArchiveFiles {
    // Joined to each name without a separator, so a folder has to bring its own slash at the end:
    // "data/img/" + "a.png".
    std::string dir;
    std::vector<std::string> files; // below dir
    // One size for each file, in the same order. refuseEntry has checked that the lengths agree,
    // and unpackOne relies on it when it uses one index for files, sizes and digests.
    std::vector<std::uint64_t> sizes;
    std::optional<std::vector<std::string>> digests; // as the file list gives them, when it does
    std::vector<std::string> folders;
};

// Unpacks one archive file by file, a slice of about 30 ms per frame. Every file and the folders that hold
// them reach the disk itself before the archive counts as unpacked, so that the installed record, written
// after, never names a file that a power cut could leave short.
class DownloadManager::Unpacker {
public:
    // Expects an entry that refuseEntry has let through. It owns the reader and the temporary file
    // from here on and removes that file when it ends, in success and failure alike.
    Unpacker(DownloadManager& owner, std::unique_ptr<platform::FileReader> reader, std::string tmpName,
             ArchiveFiles archive)
        : owner_(owner), reader_(std::move(reader)), tmpName_(std::move(tmpName)),
          archive_(std::move(archive)) {}

    // None while files remain; else whether every file was written in full.
    std::optional<bool> runSlice() {
        const double start = owner_.config_.sliceClockMs();
        const auto& names = archive_.files;
        // next_ keeps its value between frames, so each slice goes on where the last one stopped.
        // An empty file list goes straight to the folders.
        while (next_ < names.size()) {
            if (!unpackOne()) return end(false);
            ++next_;
            // The clock is read between files, so a slice unpacks at least one file and a large
            // one can exceed the limit. With files of 12 ms each, the pause comes after the third,
            // at 36 ms. After the last file there is no pause, and the archive ends in the same
            // frame.
            if (next_ < names.size() && owner_.config_.sliceClockMs() - start > kSliceMs) return std::nullopt;
        }
        if (!syncFolders()) return end(false);
        owner_.probe("archive_synced");
        return end(true);
    }

    // The digests of the files as written, in file order.
    const std::vector<std::string>& digests() const { return written_; }

    // Kept inside the unpacker so that the frame tick ends when the unpacker is destroyed.
    platform::Subscription tick;

private:
    // Closes the reader before removing the file it reads, since some platforms refuse to remove
    // an open file. The result is passed through so that runSlice can return the call.
    bool end(bool success) {
        reader_.reset();
        owner_.platform_.files().remove(tmpName_, BaseDirectory::Temporary);
        return success;
    }

    // An archive is the bytes of its files end to end, in list order and with no headers; the
    // sizes alone say where to cut. Sizes 5, 0 and 3 take bytes 0 to 4, none, and 5 to 7.
    bool unpackOne() {
        auto& files = owner_.platform_.files();
        const std::string name = archive_.dir + archive_.files[next_];
        const std::uint64_t size = archive_.sizes[next_];
        std::uint64_t left = size;
        // A file of no bytes reads nothing and is simply created.
        std::string piece = left ? reader_->read(std::min<std::uint64_t>(left, kChunkBytes)) : std::string();
        // The archive is used up before this file's first byte. This is found before the target is
        // touched, so a file already there stays as it was.
        if (left && piece.empty()) {
            owner_.setError("GCU_BUFU");
            return false;
        }
        // A folder where the file goes would fail every later start the same way: it goes, with whatever it
        // holds, no link in it followed.
        if (files.isDirectory(name, BaseDirectory::Documents))
            files.removeAll(name, BaseDirectory::Documents);
        auto writer = files.openWrite(name, BaseDirectory::Documents);
        if (!writer) return owner_.writeFailed("WBF_F0", name);
        platform::Md5 md5;
        std::uint64_t position = 0;
        // Each read is capped at what is left of this file, so the next file's bytes stay in the
        // reader. 614400 bytes come as 262144, 262144 and 90112. A short write or an archive that
        // ends early leaves the loop with position below size.
        while (!piece.empty()) {
            const std::size_t wrote = writer->write(piece);
            // Hashes the bytes the writer took, not those read, so the digest describes what went
            // to the file.
            md5.update(std::string_view(piece).substr(0, wrote));
            position += wrote;
            left -= piece.size();
            if (wrote != piece.size() || left == 0) break;
            piece = reader_->read(std::min<std::uint64_t>(left, kChunkBytes));
        }
        owner_.probe("file_written");
        // The sync is tried just for a file of full length; the outcome is kept and judged after
        // the writer is closed, so that failures close it too.
        const bool synced = position == size && writer->sync();
        writer.reset();
        files.setExcludedFromBackup(name, true);
        // Length comes before sync, because a short file makes synced false as well and would
        // otherwise be reported under the wrong code.
        if (position != size) return owner_.writeFailed("WBF_SDM", name);
        if (!synced) return owner_.writeFailed("WBF_SYNC", name);
        std::string digest = md5.hex();
        // Compared as text, so the file list must write its hex digits in the same letter case as
        // Md5::hex.
        if (archive_.digests && (*archive_.digests)[next_] != digest)
            return owner_.writeFailed("WBF_DIG", name);
        written_.push_back(std::move(digest));
        return true;
    }

    // The folders' entries: those of the files, and those of the folders made for them.
    bool syncFolders() {
        // emplace keeps the first name for a folder, so each folder is synced once however many
        // files it holds. With "data/a/1", "data/a/2" and the folder "data/a", the map holds
        // "data/a" -> "data/a/1" and "data" -> "data/a".
        std::map<std::string, std::string> inFolder; // a folder -> a name whose entry it holds
        for (const auto& f : archive_.files)
            inFolder.emplace(parentOf(archive_.dir + f), archive_.dir + f);
        for (const auto& folder : archive_.folders)
            inFolder.emplace(parentOf(folder), folder);
        // syncFolder is given a name inside the folder, while the log gets the folder.
        for (const auto& [folder, name] : inFolder)
            if (!owner_.platform_.files().syncFolder(name, BaseDirectory::Documents))
                return owner_.writeFailed("WBF_SYNC", folder);
        return true;
    }

    DownloadManager& owner_;
    std::unique_ptr<platform::FileReader> reader_;
    std::string tmpName_;
    ArchiveFiles archive_;
    std::size_t next_ = 0;
    std::vector<std::string> written_;
};

// ---- the manager ----

DownloadManager::DownloadManager(platform::Platform& platform, JsonFiles& json, LogSink& log,
                                 const nlohmann::json& gameValues, DownloadConfig config)
    : platform_(platform), json_(json), log_(log), gameValues_(gameValues), config_(std::move(config)),
      parallelLimit_(config_.simulator ? 10 : 2) {
    // Filled in here so that the unpacker can call the clock without testing it.
    if (!config_.sliceClockMs)
        config_.sliceClockMs = [clock = platform::RealClock()] { return clock.nowMs(); };
    // Just the root is set, so the protocols keep the struct's defaults until SetCDNInfo replaces
    // the endpoint.
    manifestEndpoint_.root = config_.contentHost + std::string(kManifestPath);
    // A record that does not load, or is not an object, leaves the empty object in place, and all
    // archives then count as not installed.
    if (auto stored = json_.load(kDownloadInfoFile); stored && stored->is_object()) installed_ = *stored;
}

// Defined here because the members hold Request and Unpacker, which the header merely declares;
// destroying them needs the full types.
DownloadManager::~DownloadManager() = default;

// Takes a JSON object by value and adds the two common keys to that copy, so callers pass just
// what is special to their case.
void DownloadManager::record(std::string_view where, const std::string& error, json more) {
    more["varchar:where"] = where;
    more["varchar:error"] = error;
    log_.log("downloadmanager", more, true);
}

// Returns false in all cases, so that a failing step can set the code, log and return in one
// statement.
bool DownloadManager::writeFailed(const char* code, const std::string& file) {
    setError(code);
    record("writeBinFile", code, {{"varchar:file", file}});
    return false;
}

// ---- queue and pump ----

void DownloadManager::queue(std::string url, int retries, OnFinished onFinished,
                            std::function<void(std::uint64_t, std::uint64_t)> onProgress,
                            std::shared_ptr<FileSet> owner) {
    // The id and the temporary name are left unset, because enqueue gives them, for retries as
    // well.
    enqueue(Request{.url = std::move(url),
                    .onFinished = std::move(onFinished),
                    .onProgress = std::move(onProgress),
                    .nRetry = retries,
                    .owner = std::move(owner)});
}

// First attempts and retries both enter here. A retry gets a fresh id and temporary file and waits
// behind everything already queued.
void DownloadManager::enqueue(Request request) {
    request.id = nextId_++;
    request.tmpFilename = "_nrtmp" + std::to_string(request.id);
    queue_.push_back(std::move(request));
    // The tick exists while there is work: the first request subscribes, later ones find it
    // running, and pump cancels it once the queue is empty.
    if (!pumpTick_) pumpTick_ = platform_.onEnterFrame([this](double) { pump(); });
}

// At most one request starts per frame.
void DownloadManager::pump() {
    if (queue_.empty()) {
        pumpTick_.cancel();
        return;
    }
    // With all slots taken the tick stays on and looks again next frame.
    if (inFlight_ >= parallelLimit_) return;
    Request request = std::move(queue_.front());
    queue_.pop_front();
    ++inFlight_;
    platform::HttpRequest http{.method = request.method, .url = request.url};
    if (!config_.userAgent.empty()) http.headers.emplace_back("User-Agent", config_.userAgent);
    platform::Http::OnProgress progress;
    if (request.onProgress)
        progress = [fn = request.onProgress, id = request.id](const platform::HttpProgress& p) {
            fn(id, p.bytesReceived);
        };
    // Copied out now, because the request is moved into the shared object below and its fields
    // must not be read afterwards.
    const std::uint64_t id = request.id;
    const std::string tmpFilename = request.tmpFilename;
    const bool small = !request.onProgress;
    auto shared = std::make_shared<Request>(std::move(request));
    // Whichever comes first, the answer or the deadline, ends the transfer and drops the other.
    auto end = [this, shared](const platform::HttpResponse& response) {
        // Erasing the transfer drops its handles and may destroy the closure that is running; this
        // copy of the pointer keeps the request alive until it has been handed on.
        const auto keep = shared;
        transfers_.erase(keep->id);
        finished(std::move(*keep), response);
    };
    // Owns both the download and its deadline, so the single erase in end lets go of the two
    // together.
    Transfer& transfer = transfers_[id];
    transfer.http = platform_.http().download(std::move(http), platform_.files(), tmpFilename,
                                              BaseDirectory::Temporary, end, std::move(progress));
    // A deadline passes through the same end as an answer and looks like a transport error, so it
    // uses up a retry like any other failure. The count starts with the transfer, not with the
    // wait in the queue.
    if (small && requestTimeoutMs_)
        transfer.deadline = platform_.timers().performWithDelay(*requestTimeoutMs_, [end] {
            end(platform::HttpResponse{.isError = true,
                                       .failure = platform::HttpFailure::Timeout,
                                       .errorText = "no answer in time"});
        });
}

void DownloadManager::finished(Request request, const platform::HttpResponse& response) {
    --inFlight_;
    auto& files = platform_.files();
    // Just 200 is success; any other status, 204 and 206 included, takes the retry path.
    if (response.isError || response.status != 200) {
        if (request.nRetry > 0) {
            // The failed attempt's bytes leave the sum before the next one starts.
            if (request.onProgress) request.onProgress(request.id, 0);
            --request.nRetry;
            enqueue(std::move(request));
            return;
        }
        const Outcome outcome{.status = statusText(response), .url = request.url};
        const std::string code = "NRU_CODE_" + outcome.status;
        // Set before the callback, which may replace it with a code of its own: a manifest that
        // fails with 404 leaves "CID_CODE404" instead of "NRU_CODE_404".
        setError(code);
        request.onFinished(outcome);
        record("onNetworkRequestUpdate", code, {{"varchar:url", request.url}});
        return;
    }
    Outcome outcome{.ok = true, .status = "200", .url = request.url};
    if (request.onProgress) {
        outcome.tmpName = request.tmpFilename;
    } else {
        // A file that cannot be read becomes an empty text, which decodeSigned then refuses as too
        // short for a signature.
        outcome.content = files.read(request.tmpFilename, BaseDirectory::Temporary).value_or("");
        files.remove(request.tmpFilename, BaseDirectory::Temporary);
    }
    request.onFinished(outcome);
}

std::optional<json> DownloadManager::decodeSigned(const std::string& text) {
    constexpr std::size_t n = JsonFiles::kSignatureLength;
    // Also keeps the subtraction below from wrapping round on a text shorter than the signature.
    if (text.size() >= n) {
        const std::string_view body = std::string_view(text).substr(0, text.size() - n);
        // The signature is checked before the body is parsed. A signed body that is not valid JSON
        // falls through to the same "DCJ_SIG".
        if (SignContentList(body, config_.manifestSalt) == text)
            if (auto value = platform::parseJson(body)) return value;
    }
    setError("DCJ_SIG");
    record("decode_json", "DCJ_SIG");
    return std::nullopt;
}

// ---- the protocol ----

void DownloadManager::CheckIfAnythingToDownload(OnChecked callback) {
    // The URL is fixed when the check is called; a later SetCDNInfo applies from the next check
    // on. The answer comes on a later frame, not before this call returns.
    const std::string url = manifestEndpoint_.protocolForInfo + manifestEndpoint_.root + kManifestFile;
    queue(url, kRetries, [this, callback = std::move(callback)](const Outcome& outcome) {
        if (!outcome.ok) {
            const std::string code = "CID_CODE" + outcome.status;
            // The code is in place before the callback runs, so the caller can read it there with
            // GetLastError.
            setError(code);
            callback("error");
            record("CheckIfAnythingToDownload", code);
            return;
        }
        const auto manifest = decodeSigned(outcome.content);
        if (!manifest) return callback("error");
        setError("CID" + lastError_);
        const auto root = jf::text(*manifest, "root");
        const json* downloads = jf::find(*manifest, "downloads");
        if (!root) setError("CLI_R0");
        // Both tests run before the return; when both parts are missing, "CLI_D0" is the code that
        // stays, being set last.
        if (!downloads || !downloads->is_array()) setError("CLI_D0");
        if (!root || !downloads || !downloads->is_array()) return callback("error");
        // Has to come before the comparison, which reads the record alone: an archive with a
        // damaged file would otherwise still pass as installed. After it, one missing archive is
        // enough to answer with the folder, and an empty list is up to date.
        forgetDamaged(*downloads);
        for (const auto& entry : *downloads)
            if (!isInstalled(entry)) return callback(*root);
        callback("up_to_date");
    });
}

void DownloadManager::DownloadAll(const std::string& folder, OnProgress onProgress, OnDone onDone) {
    const auto files = endpointFromJson(field(gameValues_, "RES_DL_INFO"));
    const std::string url = files.protocolForInfo + files.root + folder + "/" + kFileListFile;
    queue(url, kRetries,
          [this, folder, onProgress = std::move(onProgress),
           onDone = std::move(onDone)](const Outcome& outcome) {
              if (!outcome.ok) {
                  const std::string code = "DNA_CODE" + outcome.status;
                  setError(code);
                  onDone(false, std::nullopt);
                  record("DownloadAll", code);
                  return;
              }
              const auto list = decodeSigned(outcome.content);
              if (!list) return onDone(false, std::nullopt);
              // Read from the table again, since it may have changed while the list was on its
              // way. The list went by protocolForInfo; the archives go by protocolForData.
              const auto data = endpointFromJson(field(gameValues_, "RES_DL_INFO"));
              RequestByFilespec(data.protocolForData + data.root + folder + "/", *list, onProgress, onDone);
          });
}

void DownloadManager::RequestByFilespec(const std::string& baseUrl, const json& entries,
                                        OnProgress onProgress, OnDone onDone) {
    // Held by the callbacks of all its downloads, so it lives until the last of them is gone.
    auto set = std::make_shared<FileSet>();
    if (entries.is_array())
        for (const auto& entry : entries)
            if (!isInstalled(entry)) {
                set->entries.push_back(entry);
                // A missing or malformed arcSize adds 0 here; refuseEntry turns such an entry down
                // once its archive has arrived.
                set->bytesToDownload += wholeNumber(field(entry, "arcSize")).value_or(0);
            }
    // The one case in which onDone is called before this method returns. Entries that are not an
    // array end here too.
    if (set->entries.empty()) return onDone(true, std::nullopt);
    set->onProgress = std::move(onProgress);
    set->onDone = std::move(onDone);
    // Gives the caller the totals, with nothing downloaded, before the first byte comes.
    if (set->onProgress) set->onProgress(set->progress());
    for (std::size_t i = 0; i < set->entries.size(); ++i) {
        queue(
            baseUrl + jf::text(set->entries[i], "arc").value_or(""), kRetries,
            [this, set, i](const Outcome& outcome) {
                if (outcome.ok)
                    archiveArrived(set, i, outcome);
                else
                    archiveFailed(set, outcome);
            },
            [set](std::uint64_t id, std::uint64_t bytes) {
                // Bytes received so far replace the earlier count; finished() sends 0 here when an
                // attempt failed and will be repeated.
                set->bytesById[id] = bytes;
                if (set->onProgress) set->onProgress(set->progress());
            },
            set);
    }
}

void DownloadManager::report(const std::shared_ptr<FileSet>& set, bool success,
                             std::optional<DownloadResult> result) {
    // The one gate to the caller: whatever ends after the first report, such as an unpacking still
    // running when a fetch failed, stops here.
    if (set->reported) return;
    set->reported = true;
    set->onProgress = nullptr;
    // Moved out before the call, so the set no longer holds the caller's closure while it runs.
    auto done = std::move(set->onDone);
    done(success, result);
}

void DownloadManager::archiveFailed(const std::shared_ptr<FileSet>& set, const Outcome& outcome) {
    if (set->failed) return; // the code of the pump stands
    // Set before the report, so archives of this run that still arrive are dropped instead of
    // unpacked.
    set->failed = true;
    setError("RBF_CODE" + outcome.status);
    // Downloads in flight go on; their results are ignored.
    std::erase_if(queue_, [&](const Request& r) { return r.owner == set; });
    // Requests of other runs, manifests and file lists stay queued; the tick stops just when none
    // is left.
    if (queue_.empty()) pumpTick_.cancel();
    report(set, false, std::nullopt);
}

void DownloadManager::archiveArrived(const std::shared_ptr<FileSet>& set, std::size_t index,
                                     const Outcome& outcome) {
    if (set->failed) return; // its temporary file stays until the app empties the folder
    auto& files = platform_.files();
    const json& entry = set->entries[index];
    // Nothing in the documents directory or the record has been touched yet, so a refused archive
    // leaves the earlier install as it was. It still counts as ended, and the other archives go
    // on.
    if (auto code = refuseEntry(entry, outcome.tmpName)) {
        files.remove(outcome.tmpName, BaseDirectory::Temporary);
        setError(*code);
        record("RequestByFilespec", *code, {{"varchar:url", outcome.url}});
        return unpackEnded(set, index, false, {});
    }
    const auto folders = texts(field(entry, "folders")).value_or(std::vector<std::string>());
    // The files about to be written over are no longer the ones an older record vouches for.
    if (const auto arc = *jf::text(entry, "arc"); installed_.contains(arc)) {
        installed_.erase(arc);
        // Saved before the first byte is written: if the app stops halfway, the archive is missing
        // from the record and the next check fetches it again.
        saveInstalled();
    }
    RemoveDirs(files, BaseDirectory::Documents, folders);
    MkDirs(files, BaseDirectory::Documents, folders);
    auto reader = files.openRead(outcome.tmpName, BaseDirectory::Temporary);
    if (!reader) return unpackEnded(set, index, false, {});
    // The unchecked dereferences rest on refuseEntry, which has already read the same fields
    // successfully.
    ArchiveFiles archive{jf::text(entry, "dir").value_or(""), *texts(field(entry, "files")),
                         *wholeNumbers(field(entry, "sizes")), texts(field(entry, "digests")), folders};
    auto unpacker = std::make_unique<Unpacker>(*this, std::move(reader), outcome.tmpName, std::move(archive));
    // Stays valid after the move into unpackers_, since moving a unique_ptr does not move the
    // object.
    Unpacker* raw = unpacker.get();
    raw->tick = platform_.onEnterFrame([this, raw, set, index](double) {
        const auto success = raw->runSlice();
        // Tests whether there is a result, not whether it is good: none means more files next
        // frame, while a contained false is a finished failure and goes on.
        if (!success) return;
        // The lambda goes with its unpacker.
        const auto keep = set;
        const auto at = index;
        // A copy, because the original lives in the unpacker that the next statement destroys.
        const auto digests = raw->digests();
        unpackers_.remove_if([raw](const auto& u) { return u.get() == raw; });
        unpackEnded(keep, at, *success, digests);
    });
    unpackers_.push_back(std::move(unpacker));
}

// Why the archive cannot be unpacked, if it cannot: its record is not of the expected shape, one of its
// paths would write or create outside the content folder, or its length is not the announced one.
std::optional<std::string> DownloadManager::refuseEntry(const json& entry, const std::string& tmpName) {
    const auto& files = platform_.files();
    const json* dirField = jf::find(entry, "dir");
    // An absent dir is an empty prefix, but one that is present and not text gives none and is
    // refused. Folders follow the same pattern.
    const auto dir = dirField ? jf::text(entry, "dir") : std::optional<std::string>("");
    const auto names = texts(field(entry, "files"));
    const auto sizes = wholeNumbers(field(entry, "sizes"));
    const json* foldersField = jf::find(entry, "folders");
    const auto folders = foldersField ? texts(*foldersField) : std::optional<std::vector<std::string>>({});
    const auto arcSize = wholeNumber(field(entry, "arcSize"));
    const json* digestsField = jf::find(entry, "digests");
    // None stands for absent as well as malformed, so the test below asks digestsField which it
    // is: absent is accepted, malformed refused.
    const auto digests = digestsField ? texts(*digestsField) : std::nullopt;
    if (!jf::text(entry, "arc") || !dir || !names || !sizes || names->size() != sizes->size() || !folders ||
        !arcSize || (digestsField && (!digests || digests->size() != names->size())))
        return "RBF_ENTRY";
    // Three tests in turn: the text of the path, its place below the content folder, and where it
    // leads on the disk, which catches links.
    const auto safe = [&](const std::string& path) {
        return IsPlainRelativePath(path) && IsContentPath(path) &&
               files.staysInside(path, BaseDirectory::Documents);
    };
    if (!std::all_of(folders->begin(), folders->end(), safe)) return "RBF_ENTRY";
    // The joined path is tested, as neither part says enough alone: "data/" with "../x" is refused
    // for what the two make together.
    for (const auto& name : *names)
        if (!safe(*dir + name)) return "RBF_ENTRY";
    if (files.size(tmpName, BaseDirectory::Temporary) != arcSize) return "RBF_SIZE";
    return std::nullopt;
}

void DownloadManager::unpackEnded(const std::shared_ptr<FileSet>& set, std::size_t index, bool success,
                                  const std::vector<std::string>& digests) {
    // Counts success and failure alike. Unlike a failed fetch, a failed unpacking does not end the
    // run at once: with three archives and one refused, the caller hears false after the other two
    // are done, and those two stay installed.
    ++set->ended;
    // An unpacking that was running when another archive failed still completes its archive; only the
    // caller hears nothing more.
    if (success) {
        // Recorded before the report below, so the saved record already names the archive when the
        // caller hears of success.
        install(set->entries[index], digests);
        ++set->installed;
    }
    if (set->ended < set->entries.size()) return;
    const bool all = set->installed == static_cast<int>(set->entries.size());
    if (all)
        report(set, true, DownloadResult{set->installed, set->bytesToDownload});
    else
        report(set, false, std::nullopt);
}

// ---- the installed record ----

bool DownloadManager::isInstalled(const json& entry) const {
    const auto arc = jf::text(entry, "arc");
    // An entry without a name cannot be looked up and counts as not installed.
    if (!arc) return false;
    const json* stored = jf::find(installed_, *arc);
    if (!stored || !stored->is_object()) return false;
    // Values are compared as JSON, without conversion of text to numbers: 5 and 5.0 are equal, 5
    // and "5" are not.
    return field(*stored, "crc") == field(entry, "crc") &&
           field(*stored, "arcSize") == field(entry, "arcSize") &&
           field(*stored, "dir") == field(entry, "dir");
}

// The record keeps what the archive wrote, so that every start can tell whether the files are still whole.
void DownloadManager::install(const json& entry, const std::vector<std::string>& digests) {
    // Stores the digests computed while writing, not those of the file list, so damage can be
    // found later even when the list gave none. An older record of the same name is replaced.
    installed_[*jf::text(entry, "arc")] = {
        {"crc", field(entry, "crc")},     {"arcSize", field(entry, "arcSize")}, {"dir", field(entry, "dir")},
        {"files", field(entry, "files")}, {"sizes", field(entry, "sizes")},     {"digests", digests}};
    saveInstalled();
    probe("record_written");
}

std::optional<std::string> DownloadManager::damagedFile(const json& stored) {
    const auto dir = jf::text(stored, "dir").value_or("");
    const auto names = texts(field(stored, "files"));
    const auto sizes = wholeNumbers(field(stored, "sizes"));
    const auto digests = texts(field(stored, "digests"));
    // A record of an older build, which kept no list: what it installed cannot be told.
    if (!names || !sizes || !digests || names->size() != sizes->size() || names->size() != digests->size())
        return std::string();
    auto& files = platform_.files();
    for (std::size_t i = 0; i < names->size(); ++i) {
        // Joined exactly as unpackOne joins it, so the same file is found again. A file that
        // cannot be opened has no digest and so counts as damaged.
        const std::string name = dir + (*names)[i];
        // The size first, so that a cut file costs no reading.
        if (files.size(name, BaseDirectory::Documents) != (*sizes)[i] ||
            digestOf(files, name) != (*digests)[i])
            return name;
    }
    return std::nullopt;
}

void DownloadManager::forgetDamaged(const json& downloads) {
    bool forgot = false;
    for (const auto& entry : downloads) {
        // An entry whose crc, size or dir changed is fetched anyway, so its old files need no
        // reading.
        if (!isInstalled(entry)) continue;
        const std::string arc = *jf::text(entry, "arc");
        const auto damaged = damagedFile(installed_[arc]);
        // Asks for presence, not for a name: the empty string of a record without lists counts as
        // damaged too.
        if (!damaged) continue;
        installed_.erase(arc);
        forgot = true;
        record("CheckIfAnythingToDownload", "CIF_DAMAGED", {{"varchar:file", *damaged}});
    }
    // One save covers all the archives forgotten in this pass, and none is made when all were
    // whole.
    if (forgot) saveInstalled();
}

void DownloadManager::saveInstalled() {
    json_.save(kDownloadInfoFile, installed_);
    // The content files are kept out of backups too; a record restored without them would vouch
    // for files that are not there.
    platform_.files().setExcludedFromBackup(kDownloadInfoFile, true);
}

void DownloadManager::ResetAllCachedFiles() {
    // The files themselves stay on the disk and are written over when their archives are fetched
    // again.
    installed_ = json::object();
    saveInstalled();
}

void DownloadManager::RefuseInstalledContent(const std::string& code) {
    ResetAllCachedFiles();
    setError(code);
    record("RefuseInstalledContent", code);
}

void DownloadManager::SetCDNInfo(std::string root, std::optional<std::string> protocolForInfo,
                                 std::optional<std::string> protocolForData) {
    // Replaces the whole endpoint: a protocol left out goes back to its default and does not keep
    // the value set before.
    manifestEndpoint_ = ContentEndpoint{std::move(root), protocolForInfo.value_or("https://"),
                                        protocolForData.value_or("http://")};
}

void DownloadManager::SetNDownloadsAtOnce(int n) {
    // At least 1, because with a limit of 0 pump would start nothing and the queue would wait
    // without end. A lower limit does not stop downloads already running.
    parallelLimit_ = std::max(1, n);
}

} // namespace lib
