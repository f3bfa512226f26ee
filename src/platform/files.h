#pragma once

#include "platform/directories.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The roots of one desktop profile: the documents and temporary directories given, else the game's folders
// under XDG_DATA_HOME and XDG_CACHE_HOME (~/.local/share and ~/.cache); none when neither is given nor a
// home is known.
std::optional<Directories> desktopDirectories(std::filesystem::path resource,
                                              std::optional<std::filesystem::path> documents,
                                              std::optional<std::filesystem::path> temporary,
                                              const EnvironmentLookup& env);
// Creates the documents and temporary roots when they are missing; false when one cannot be made.
bool createRoots(const Directories& dirs);

// The whole content of a file given by its own path, for files outside the app's directories (settings,
// the tools' inputs); none when it is no regular file or cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);
// Replaces such a file as a whole: the bytes go to a temporary file beside it, reach the disk, and then take
// its place, so that a crash leaves the old content or the new, never a part. A link standing at the
// temporary file's name is dropped, never written through. False when it could not.
bool writeWholeFile(const std::filesystem::path& file, std::string_view bytes);

// An open file read in pieces; closed when it goes.
class FileReader {
public:
    virtual ~FileReader() = default;
    // Up to n bytes; fewer at the end of the file, none after it.
    virtual std::string read(std::size_t n) = 0;
};

// An open file written in pieces; closed when it goes.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // The number of bytes that reached the file.
    virtual std::size_t write(std::string_view bytes) = 0;
    // Returns once what was written is on the disk itself, where a power cut cannot take it; false when it
    // may not be.
    virtual bool sync() = 0;
};

enum class WriteMode {
    Replace, // the file, emptied, or made when it is missing
    Append,  // after the file's end, made when it is missing
    Fresh,   // a new file, made in place of whatever file or link stood at the name
};

// File storage in the app's three directories. Names are relative to a directory and may hold sub-folders;
// a name that is absolute or climbs out with ".." has no path, so every operation on it fails. The resource
// directory is read-only. No write, new folder, rename, removal or new time goes through a symbolic link
// anywhere below its directory (the directory's own root may be one): it fails instead, for a dangling link
// too. A rename or a removal moves or drops a link at the name itself, never what it points to.
class Files {
public:
    explicit Files(Directories dirs) : dirs_(std::move(dirs)) {}
    virtual ~Files() = default;
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    const Directories& dirs() const { return dirs_; }
    // The empty name is the directory itself.
    std::optional<std::filesystem::path> path(std::string_view name, BaseDirectory base) const;

    // None when the file does not open; else the whole content.
    std::optional<std::string> read(std::string_view name, BaseDirectory base);
    // Replaces the file. None when it does not open; else the number of bytes that reached it.
    std::optional<std::size_t> write(std::string_view name, BaseDirectory base, std::string_view bytes);
    virtual std::unique_ptr<FileReader> openRead(std::string_view name, BaseDirectory base);
    // Replaces the file, or, appending, writes after its end (making it when it is missing).
    virtual std::unique_ptr<FileWriter> openWrite(std::string_view name, BaseDirectory base,
                                                  WriteMode mode = WriteMode::Replace);

    bool exists(std::string_view name, BaseDirectory base) const;
    bool isDirectory(std::string_view name, BaseDirectory base) const;
    // For names that come from outside the app: true when the name resolves to a place inside the directory
    // without passing through a symbolic link on the way (the directory's own root may be one).
    bool staysInside(std::string_view name, BaseDirectory base) const;
    std::optional<std::uintmax_t> size(std::string_view name, BaseDirectory base) const;
    // Seconds since the Unix epoch.
    std::optional<std::int64_t> modificationTime(std::string_view name, BaseDirectory base) const;
    bool setModificationTime(std::string_view name, BaseDirectory base, std::int64_t seconds);

    // Replaces a file of the new name.
    bool rename(std::string_view from, std::string_view to, BaseDirectory base);
    // Returns once the entries of the folder that holds the name (a rename into it) are on the disk itself.
    virtual bool syncFolder(std::string_view name, BaseDirectory base);
    // A file or an empty folder; a folder with entries stays.
    bool remove(std::string_view name, BaseDirectory base);
    // A file, a link or a folder with everything in it, no link followed; true when nothing stands at the
    // name afterwards.
    bool removeAll(std::string_view name, BaseDirectory base);
    // One level; true when the folder exists afterwards.
    bool makeDirectory(std::string_view name, BaseDirectory base);
    // Entry names of a folder, sorted; empty when it is no folder.
    std::vector<std::string> list(std::string_view name, BaseDirectory base) const;

    // The mark that keeps a documents file out of the device's cloud backup. Linux has no such backup, so
    // the mark is only remembered.
    void setExcludedFromBackup(std::string_view name, bool excluded);
    bool excludedFromBackup(std::string_view name) const;

private:
    Directories dirs_;
    std::set<std::string, std::less<>> excludedFromBackup_;
};

// Files whose opens fail or whose reads and writes come out short, by name, for tests of the code that must
// notice. Faults may be set while the writer thread writes.
class FaultyFiles final : public Files {
public:
    using Files::Files;

    void failOpenForReading(std::string_view name, BaseDirectory base = BaseDirectory::Documents);
    void failOpenForWriting(std::string_view name, BaseDirectory base = BaseDirectory::Documents);
    // Only the first `keep` bytes of the file's reads or writes get through, counted from the open.
    void shortenReads(std::string_view name, std::size_t keep, BaseDirectory base = BaseDirectory::Documents);
    void shortenWrites(std::string_view name, std::size_t keep,
                       BaseDirectory base = BaseDirectory::Documents);
    // The file's writers fail to sync.
    void failSync(std::string_view name, BaseDirectory base = BaseDirectory::Documents);
    void clearFaults();
    // Called before every sync, with "file" or "folder" and the name synced, to see what is on disk then.
    void onSync(std::function<void(std::string_view what, std::string_view name)> watcher);

    std::unique_ptr<FileReader> openRead(std::string_view name, BaseDirectory base) override;
    std::unique_ptr<FileWriter> openWrite(std::string_view name, BaseDirectory base,
                                          WriteMode mode = WriteMode::Replace) override;
    bool syncFolder(std::string_view name, BaseDirectory base) override;

private:
    struct Fault {
        bool failRead = false;
        bool failWrite = false;
        std::optional<std::size_t> readLimit;
        std::optional<std::size_t> writeLimit;
        bool failSync = false;
    };
    using Key = std::pair<BaseDirectory, std::string>;
    using SyncWatcher = std::function<void(std::string_view, std::string_view)>;
    void change(std::string_view name, BaseDirectory base, const std::function<void(Fault&)>& edit);
    Fault find(std::string_view name, BaseDirectory base) const;
    SyncWatcher watcher() const;

    mutable std::mutex mutex_;
    std::map<Key, Fault> faults_;
    SyncWatcher syncWatcher_;
};

} // namespace platform
