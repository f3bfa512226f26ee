/*
 * Carries out file operations on names relative to one of the app's base directories, and reads or
 * atomically replaces files given by their own path. Lookups turn a name into a full path, while
 * changes go through placeOf, which yields an open folder and a last entry, and then act relative
 * to that folder's descriptor. Opened files are handed out as reader and writer objects that own
 * their stdio handle. FaultyFiles wraps those objects to shorten or fail them, using faults kept
 * under a mutex and copied at the open, so that a later change leaves an open file as it was.
 */
#include "platform/files.h"

#include "platform/descriptor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class StdReader final : public FileReader {
public:
    explicit StdReader(FilePtr f) : f_(std::move(f)) {}
    std::string read(std::size_t n) override {
        // The buffer starts at the full n bytes and is cut to what fread delivered; at the end of
        // the file that is the empty string on which Files::read stops.
        std::string out(n, '\0');
        out.resize(std::fread(out.data(), 1, n, f_.get()));
        return out;
    }

private:
    FilePtr f_;
};

class StdWriter final : public FileWriter {
public:
    explicit StdWriter(FilePtr f) : f_(std::move(f)) {}
    std::size_t write(std::string_view bytes) override {
        const std::size_t n = std::fwrite(bytes.data(), 1, bytes.size(), f_.get());
        // Count only what reached the file, so that a full disk shows as a short write.
        return std::fflush(f_.get()) == 0 ? n : 0;
    }
    // The order matters: fflush hands stdio's buffer to the kernel, and only then can fsync push
    // it on to the disk.
    bool sync() override { return std::fflush(f_.get()) == 0 && ::fsync(::fileno(f_.get())) == 0; }

private:
    FilePtr f_;
};

// Passes through the first `left` bytes of the whole file and drops the rest.
class ShortReader final : public FileReader {
public:
    ShortReader(std::unique_ptr<FileReader> inner, std::size_t left)
        : inner_(std::move(inner)), left_(left) {}
    // With 10 bytes left, a read of 65536 asks the inner reader for 10; the next asks for 0 and
    // comes back empty, which looks like the end of the file. The inner reader returns no more
    // than it was asked for, so left_ cannot wrap below zero.
    std::string read(std::size_t n) override {
        std::string out = inner_->read(std::min(n, left_));
        left_ -= out.size();
        return out;
    }

private:
    std::unique_ptr<FileReader> inner_;
    std::size_t left_;
};

class ShortWriter final : public FileWriter {
public:
    ShortWriter(std::unique_ptr<FileWriter> inner, std::size_t left)
        : inner_(std::move(inner)), left_(left) {}
    // With a limit of 10, two writes of 6 bytes return 6 and then 4, and later ones return 0, as
    // on a disk that has filled up.
    std::size_t write(std::string_view bytes) override {
        const std::size_t n = inner_->write(bytes.substr(0, std::min(bytes.size(), left_)));
        left_ -= n;
        return n;
    }
    bool sync() override { return inner_->sync(); }

private:
    std::unique_ptr<FileWriter> inner_;
    std::size_t left_;
};

// Hands each sync to a watcher first, and fails it when asked to.
class WatchedWriter final : public FileWriter {
public:
    WatchedWriter(std::unique_ptr<FileWriter> inner, std::function<void()> beforeSync, bool fail)
        : inner_(std::move(inner)), beforeSync_(std::move(beforeSync)), fail_(fail) {}
    std::size_t write(std::string_view bytes) override { return inner_->write(bytes); }
    bool sync() override {
        if (beforeSync_) beforeSync_();
        // The inner sync comes first in the condition, so the data is really synced even when the
        // result is then forced to false.
        return inner_->sync() && !fail_;
    }

private:
    std::unique_ptr<FileWriter> inner_;
    std::function<void()> beforeSync_;
    bool fail_;
};

// The folder that holds a name's last entry, opened one entry at a time from the directory's root so that
// no link on the way is followed (the root itself may be one), and that entry's name.
struct Place {
    Descriptor folder;
    std::string entry;
};

std::optional<Place> placeOf(const Directories& dirs, std::string_view name, BaseDirectory base) {
    // The resource directory is refused here, which makes it read-only for every operation that
    // starts from a Place.
    if (base == BaseDirectory::Resource || !dirs.resolve(name, base)) return std::nullopt;
    // Empty and "." parts are dropped, so "a//b/./c/" becomes a, b, c and the last part is a real
    // entry name.
    std::vector<std::string> parts;
    for (const auto& part : fs::path(name))
        if (!part.empty() && part != ".") parts.push_back(part.string());
    // A name for the directory itself, such as "" or ".", has no last entry, so the root cannot be
    // renamed or removed through a Place.
    if (parts.empty()) return std::nullopt;
    Descriptor folder(::open(dirs.root(base).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // For "saves/slot/a.json" this opens saves, then slot inside it, and leaves a.json as the
    // entry. Each step starts from the descriptor already held, so swapping a parent for a link
    // meanwhile cannot redirect it. A missing folder or a link ends the loop with an invalid
    // descriptor.
    for (std::size_t i = 0; folder && i + 1 < parts.size(); ++i)
        folder = Descriptor(
            ::openat(folder.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return std::nullopt;
    return Place{std::move(folder), std::move(parts.back())};
}

// Opens a regular file for writing in the folder `at` without following a link at its name; a fresh one
// first drops whatever file or link stands there and is then made anew, so that nothing planted there is
// written through.
FilePtr openForWriting(int at, const char* entry, WriteMode mode) {
    // Non-blocking, so that a pipe planted at the name fails rather than waits for a reader.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case WriteMode::Replace: flags |= O_TRUNC; break;
    case WriteMode::Append: flags |= O_APPEND; break;
    case WriteMode::Fresh:
        ::unlinkat(at, entry, 0);
        // If something appears at the name again after the unlink, the open fails instead of using
        // it.
        flags |= O_EXCL;
        break;
    }
    Descriptor fd(::openat(at, entry, flags, 0666));
    struct stat st {};
    // The type is checked on the open descriptor, not on the name, so it is the very file that
    // will be written. A pipe that does have a reader gets past the open and is turned away here.
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    // The "wb" mode does not truncate on fdopen; emptying the file was up to O_TRUNC above.
    FilePtr f(::fdopen(fd.get(), mode == WriteMode::Append ? "ab" : "wb"));
    // The stream owns the descriptor only once fdopen has succeeded; until then fd closes it, and
    // without the release it would be closed twice.
    if (f) fd.release();
    return f;
}

// Removes the entry and, for a folder, everything in it first; links are removed, never followed.
bool removeTree(int at, const char* entry) {
    // An entry that is already gone counts as removed.
    if (::unlinkat(at, entry, 0) == 0 || errno == ENOENT) return true;
    // Linux reports EISDIR when unlink meets a folder; any other error means that the entry cannot
    // be removed.
    if (errno != EISDIR) return false;
    const int fd = ::openat(at, entry, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // From here closedir also closes fd, so it is closed by hand only when fdopendir fails.
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(fd), &::closedir);
    if (!folder) {
        ::close(fd);
        return false;
    }
    // The names are collected before anything is removed, since changing a folder while readdir
    // walks it leaves open which entries still turn up.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(folder.get()))
        if (std::string_view n = e->d_name; n != "." && n != "..") names.emplace_back(n);
    bool all = true;
    for (const auto& n : names)
        all = removeTree(::dirfd(folder.get()), n.c_str()) && all;
    folder.reset();
    // The folder itself is tried only when all its entries went.
    return all && (::unlinkat(at, entry, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

} // namespace

std::optional<Directories> desktopDirectories(fs::path resource, std::optional<fs::path> documents,
                                              std::optional<fs::path> temporary,
                                              const EnvironmentLookup& env) {
    // With XDG_DATA_HOME set to /data the result is the game's folder under /data; with only
    // HOME=/home/u it is the one under /home/u/.local/share. A variable that is set but empty
    // counts as unset.
    auto home = [&](const char* xdg, const char* fallback) -> std::optional<fs::path> {
        if (auto dir = env(xdg); dir && !dir->empty()) return fs::path(*dir) / "fightcareer";
        if (auto h = env("HOME"); h && !h->empty()) return fs::path(*h) / fallback / "fightcareer";
        return std::nullopt;
    };
    if (!documents) documents = home("XDG_DATA_HOME", ".local/share");
    // The default temporary root is a tmp folder inside the game's cache folder, not that folder
    // itself.
    if (!temporary)
        if (auto cache = home("XDG_CACHE_HOME", ".cache")) temporary = *cache / "tmp";
    if (!documents || !temporary) return std::nullopt;
    return Directories{std::move(resource), std::move(*documents), std::move(*temporary)};
}

bool createRoots(const Directories& dirs) {
    std::error_code ec;
    for (const auto* root : {&dirs.documents, &dirs.temporary}) {
        // The error from creating is not looked at: what counts is whether a folder stands there
        // afterwards, so one that existed before is fine.
        fs::create_directories(*root, ec);
        if (!fs::is_directory(*root, ec)) return false;
    }
    return true;
}

std::optional<std::string> readWholeFile(const fs::path& file) {
    std::error_code ec;
    // Following links, this turns away folders and pipes before the open; opening a pipe could
    // wait for a writer.
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives an empty string, which callers can tell from none.
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool writeWholeFile(const fs::path& file, std::string_view bytes) {
    // For settings.json this is settings.json.tmp in the same folder, so the rename below stays
    // within one file system and can replace the file in one step.
    const fs::path temporary = fs::path(file).concat(".tmp");
    {
        // AT_FDCWD makes a relative path count from the working directory, as it does for the
        // rename.
        FilePtr f = openForWriting(AT_FDCWD, temporary.c_str(), WriteMode::Fresh);
        if (!f) return false;
        StdWriter writer(std::move(f));
        // The bytes must be on the disk before the rename, or a crash could leave the final name
        // on a file with missing content. On failure the old file is untouched. The enclosing
        // block closes the temporary file before it is renamed.
        if (writer.write(bytes) != bytes.size() || !writer.sync()) return false;
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    if (ec) return false;
    // Syncing the folder makes the rename itself last through a power cut. It is best effort: the
    // new content is already in place, so the result stays true. A bare file name has no parent
    // path and means the working directory.
    const int fd = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

std::optional<fs::path> Files::path(std::string_view name, BaseDirectory base) const {
    return dirs_.resolve(name, base);
}

std::unique_ptr<FileReader> Files::openRead(std::string_view name, BaseDirectory base) {
    auto p = path(name, base);
    std::error_code ec;
    // Reading follows links, unlike writing. The type check is needed because fopen can open a
    // folder for reading and fail only at the first read.
    if (!p || !fs::is_regular_file(*p, ec)) return nullptr;
    FilePtr f(std::fopen(p->c_str(), "rb"));
    if (!f) return nullptr;
    return std::make_unique<StdReader>(std::move(f));
}

std::unique_ptr<FileWriter> Files::openWrite(std::string_view name, BaseDirectory base, WriteMode mode) {
    auto place = placeOf(dirs_, name, base);
    if (!place) return nullptr;
    // The folder's descriptor is needed only for this call and closes when place goes; the opened
    // file does not depend on it.
    FilePtr f = openForWriting(place->folder.get(), place->entry.c_str(), mode);
    if (!f) return nullptr;
    return std::make_unique<StdWriter>(std::move(f));
}

std::optional<std::string> Files::read(std::string_view name, BaseDirectory base) {
    // openRead is virtual, so a FaultyFiles fault reaches this whole-file read too.
    auto reader = openRead(name, base);
    if (!reader) return std::nullopt;
    std::string out;
    // Only an empty piece ends the loop, not a short one: a file of 150 KiB comes as 64, 64 and 22
    // KiB and then nothing.
    for (std::string piece; !(piece = reader->read(64 * 1024)).empty();)
        out += piece;
    return out;
}

std::optional<std::size_t> Files::write(std::string_view name, BaseDirectory base, std::string_view bytes) {
    auto writer = openWrite(name, base);
    if (!writer) return std::nullopt;
    // A count below bytes.size() is a short write, which the caller has to compare for. Nothing is
    // synced here.
    return writer->write(bytes);
}

bool Files::exists(std::string_view name, BaseDirectory base) const {
    auto p = path(name, base);
    std::error_code ec;
    // The check follows links, so a dangling link counts as missing.
    return p && fs::exists(*p, ec);
}

bool Files::isDirectory(std::string_view name, BaseDirectory base) const {
    auto p = path(name, base);
    std::error_code ec;
    return p && fs::is_directory(*p, ec);
}

bool Files::staysInside(std::string_view name, BaseDirectory base) const {
    auto p = path(name, base);
    if (!p || name.empty()) return false;
    const fs::path& root = dirs_.root(base);
    std::error_code ec;
    fs::path at = root;
    for (const auto& part : fs::path(name)) {
        at /= part;
        // Looks at the entry itself, not at a link's target. A missing entry may set ec as well,
        // so not_found has to be tested before ec.
        const auto st = fs::symlink_status(at, ec);
        if (st.type() == fs::file_type::not_found) break; // nothing below a missing entry can be a link
        if (ec || fs::is_symlink(st)) return false;
    }
    // Both paths are resolved, so a root that is itself a link still compares equal. Against a
    // root of /data/docs, saves/a.json stays as it is and passes, the root itself gives "." and a
    // sibling gives a path starting with "..".
    const fs::path inside = fs::weakly_canonical(*p, ec);
    if (ec) return false;
    const fs::path top = fs::weakly_canonical(root, ec);
    if (ec) return false;
    const fs::path rel = inside.lexically_relative(top);
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

std::optional<std::uintmax_t> Files::size(std::string_view name, BaseDirectory base) const {
    auto p = path(name, base);
    std::error_code ec;
    if (!p || !fs::is_regular_file(*p, ec)) return std::nullopt;
    const auto n = fs::file_size(*p, ec);
    if (ec) return std::nullopt;
    return n;
}

std::optional<std::int64_t> Files::modificationTime(std::string_view name, BaseDirectory base) const {
    auto p = path(name, base);
    if (!p) return std::nullopt;
    std::error_code ec;
    const auto t = fs::last_write_time(*p, ec);
    if (ec) return std::nullopt;
    // The file clock may count from another epoch, so the time is converted to the system clock
    // before the seconds are taken.
    const auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

bool Files::setModificationTime(std::string_view name, BaseDirectory base, std::int64_t seconds) {
    auto place = placeOf(dirs_, name, base);
    struct stat st {};
    // A link is refused outright, since neither its own time nor its target's is to change.
    if (!place || ::fstatat(place->folder.get(), place->entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISLNK(st.st_mode))
        return false;
    // The first entry is the access time, which is left alone; the second is the modification
    // time, in whole seconds.
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    return ::utimensat(place->folder.get(), place->entry.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool Files::rename(std::string_view from, std::string_view to, BaseDirectory base) {
    // Both names lie under the same base, and the folder that is to hold the new name must already
    // exist.
    auto a = placeOf(dirs_, from, base);
    auto b = placeOf(dirs_, to, base);
    return a && b && ::renameat(a->folder.get(), a->entry.c_str(), b->folder.get(), b->entry.c_str()) == 0;
}

bool Files::syncFolder(std::string_view name, BaseDirectory base) {
    // This is the folder around the name, not the name's own: for "a.json" it is the base
    // directory's root.
    auto place = placeOf(dirs_, name, base);
    return place && ::fsync(place->folder.get()) == 0;
}

bool Files::remove(std::string_view name, BaseDirectory base) {
    auto place = placeOf(dirs_, name, base);
    if (!place) return false;
    const int at = place->folder.get();
    const char* entry = place->entry.c_str();
    // A folder is recognised by EISDIR and then removed as one, which fails while it has entries.
    // Unlike removeTree, a missing entry gives false.
    return ::unlinkat(at, entry, 0) == 0 || (errno == EISDIR && ::unlinkat(at, entry, AT_REMOVEDIR) == 0);
}

bool Files::removeAll(std::string_view name, BaseDirectory base) {
    auto place = placeOf(dirs_, name, base);
    return place && removeTree(place->folder.get(), place->entry.c_str());
}

bool Files::makeDirectory(std::string_view name, BaseDirectory base) {
    auto place = placeOf(dirs_, name, base);
    if (!place) return false;
    const int at = place->folder.get();
    const char* entry = place->entry.c_str();
    if (::mkdirat(at, entry, 0777) == 0) return true;
    struct stat st {};
    // errno is read before fstatat can overwrite it. A link to a folder does not count as the
    // folder.
    return errno == EEXIST && ::fstatat(at, entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> Files::list(std::string_view name, BaseDirectory base) const {
    std::vector<std::string> out;
    auto p = path(name, base);
    if (!p) return out;
    std::error_code ec;
    // A name that is no folder sets ec at once and the loop never runs. Entries arrive in no fixed
    // order, hence the sort, which goes by bytes: "B" comes before "a".
    for (fs::directory_iterator it(*p, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

void Files::setExcludedFromBackup(std::string_view name, bool excluded) {
    // Marking a name twice or clearing one that was never marked changes nothing.
    if (excluded)
        excludedFromBackup_.emplace(name);
    else if (auto it = excludedFromBackup_.find(name); it != excludedFromBackup_.end())
        excludedFromBackup_.erase(it);
}

bool Files::excludedFromBackup(std::string_view name) const {
    return excludedFromBackup_.find(name) != excludedFromBackup_.end();
}

void FaultyFiles::change(std::string_view name, BaseDirectory base, const std::function<void(Fault&)>& edit) {
    std::lock_guard lock(mutex_);
    // The entry is made on first use and later edits add to it, so one file can have several
    // faults. The key is the exact spelling: "a//b" and "a/b" are different. edit runs with the
    // mutex held and must not call back into this object's locking methods.
    edit(faults_[{base, std::string(name)}]);
}

void FaultyFiles::failOpenForReading(std::string_view name, BaseDirectory base) {
    change(name, base, [](Fault& f) { f.failRead = true; });
}

void FaultyFiles::failOpenForWriting(std::string_view name, BaseDirectory base) {
    change(name, base, [](Fault& f) { f.failWrite = true; });
}

void FaultyFiles::shortenReads(std::string_view name, std::size_t keep, BaseDirectory base) {
    change(name, base, [keep](Fault& f) { f.readLimit = keep; });
}

void FaultyFiles::shortenWrites(std::string_view name, std::size_t keep, BaseDirectory base) {
    change(name, base, [keep](Fault& f) { f.writeLimit = keep; });
}

void FaultyFiles::failSync(std::string_view name, BaseDirectory base) {
    change(name, base, [](Fault& f) { f.failSync = true; });
}

void FaultyFiles::clearFaults() {
    // Only the faults go; the sync watcher stays set.
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void FaultyFiles::onSync(SyncWatcher watcher) {
    std::lock_guard lock(mutex_);
    syncWatcher_ = std::move(watcher);
}

FaultyFiles::SyncWatcher FaultyFiles::watcher() const {
    // The watcher is copied out under the lock and called without it, so it may itself set faults
    // without a deadlock.
    std::lock_guard lock(mutex_);
    return syncWatcher_;
}

FaultyFiles::Fault FaultyFiles::find(std::string_view name, BaseDirectory base) const {
    std::lock_guard lock(mutex_);
    auto it = faults_.find({base, std::string(name)});
    // A name without faults gives a default Fault and, unlike change, adds no entry.
    return it == faults_.end() ? Fault{} : it->second;
}

std::unique_ptr<FileReader> FaultyFiles::openRead(std::string_view name, BaseDirectory base) {
    const Fault f = find(name, base);
    if (f.failRead) return nullptr;
    auto reader = Files::openRead(name, base);
    if (reader && f.readLimit) return std::make_unique<ShortReader>(std::move(reader), *f.readLimit);
    return reader;
}

std::unique_ptr<FileWriter> FaultyFiles::openWrite(std::string_view name, BaseDirectory base,
                                                   WriteMode mode) {
    const Fault f = find(name, base);
    // Decided before the real open, so a failed open neither empties nor creates the file.
    if (f.failWrite) return nullptr;
    auto writer = Files::openWrite(name, base, mode);
    // The shortening goes inside and the watching outside, so a file can have both.
    if (writer && f.writeLimit) writer = std::make_unique<ShortWriter>(std::move(writer), *f.writeLimit);
    const SyncWatcher watching = watcher();
    if (!writer || (!watching && !f.failSync)) return writer;
    std::function<void()> watch;
    // The name is copied because the writer can outlive the view passed in. Without a watcher
    // watch stays empty, which WatchedWriter tests before calling it.
    if (watching) watch = [watching, file = std::string(name)] { watching("file", file); };
    return std::make_unique<WatchedWriter>(std::move(writer), std::move(watch), f.failSync);
}

bool FaultyFiles::syncFolder(std::string_view name, BaseDirectory base) {
    // The watcher is fetched at each call here, not fixed at an open, and hears of the sync even
    // when the name then has no place.
    if (const SyncWatcher watching = watcher()) watching("folder", name);
    return Files::syncFolder(name, base);
}

} // namespace platform
