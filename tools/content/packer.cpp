/*
 * Builds archives from a source folder as its layout asks, and writes them out with two signed
 * lists that describe them. pack() first lets packFolder() hold every archive in memory, made one
 * by one in packArchive(), and then hands the result to writeServedTree(). A bad layout or an
 * unreadable file therefore stops the work before anything is written. Failures come back as
 * PackError values, and the first one ends the run.
 */
#include "content/packer.h"

#include "lib/downloadmanager.h"
#include "lib/jsonExtension.h"
#include "platform/digest.h"
#include "platform/files.h"
#include "platform/json.h"

#include <algorithm>
#include <fstream>
#include <set>

namespace content {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool writeFile(const fs::path& file, const std::string& bytes) {
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, the file does not open and
    // the stream reports it below.
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail only when they reach the disk, so the flush comes before the state
    // is read.
    return static_cast<bool>(out.flush());
}

// Every file below `base`/`path` (or the file itself), as paths relative to base, sorted.
std::vector<std::string> filesBelow(const fs::path& base, const std::string& path) {
    std::vector<std::string> out;
    const fs::path start = path.empty() ? base : base / path;
    std::error_code ec;
    if (fs::is_regular_file(start, ec)) return {path};
    // A start that does not exist sets ec, so the loop is not entered and the list is empty.
    for (fs::recursive_directory_iterator it(start, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) out.push_back(it->path().lexically_relative(base).generic_string());
    // Directory iteration has no set order; sorting gives the same archive for the same files on
    // each run.
    std::sort(out.begin(), out.end());
    return out;
}

// The folders that must exist before the files can be written, parents first.
std::vector<std::string> foldersOf(const std::vector<std::string>& paths) {
    std::set<std::string> folders;
    // "a/b/c.json" gives "a/b" and then "a"; the set drops folders shared by several files.
    for (const auto& p : paths)
        for (fs::path parent = fs::path(p).parent_path(); !parent.empty(); parent = parent.parent_path())
            folders.insert(parent.generic_string());
    return {folders.begin(), folders.end()}; // sorted: a folder comes before everything inside it
}

std::variant<PackedArchive, PackError> packArchive(const fs::path& source, const json& wanted,
                                                   const std::string& contentSalt) {
    const std::string arc = wanted.value("arc", "");
    const std::string dir = wanted.value("dir", "");
    if (!lib::IsPlainRelativePath(arc) ||
        (!dir.empty() && (!lib::IsPlainRelativePath(dir) || !dir.ends_with('/'))))
        return PackError{"an archive needs a plain name and a dir ending in /: " + wanted.dump()};
    // The single empty path stands for the whole of dir.
    std::vector<std::string> paths = {""};
    if (wanted.contains("paths")) paths = wanted["paths"].get<std::vector<std::string>>();
    std::vector<std::string> files;
    // The layout's order of paths is kept; sorting happens only within each path.
    for (const auto& p : paths) {
        if (!p.empty() && !lib::IsPlainRelativePath(p)) return PackError{"not a plain path: " + p};
        for (auto& f : filesBelow(source / dir, p))
            files.push_back(std::move(f));
    }
    if (files.empty()) return PackError{arc + " holds no files"};
    PackedArchive out;
    json sizes = json::array();
    json digests = json::array();
    std::vector<std::string> installedPaths;
    for (const auto& f : files) {
        auto bytes = platform::readWholeFile(source / dir / f);
        if (!bytes) return PackError{"cannot read " + (source / dir / f).string()};
        const std::string installed = dir + f;
        // Order matters here: the text is made compact first, since the signature is made over
        // exactly that text, and it is signed under the installed path (dir + f), not the path in
        // the source folder.
        if (f.ends_with(".json")) {
            auto value = platform::parseJson(*bytes);
            if (!value) return PackError{installed + " is not valid JSON"};
            const std::string body = platform::writeJson(*value);
            *bytes = body + lib::JsonFiles::sign(installed, body, contentSalt);
        }
        // Size and digest are taken after signing, so they describe the bytes in the archive. The
        // lists run parallel to files, and the sizes alone tell where a file starts: after sizes
        // 10 and 20 the third begins at byte 30.
        sizes.push_back(bytes->size());
        digests.push_back(platform::md5Hex(*bytes));
        out.bytes += *bytes;
        installedPaths.push_back(installed);
    }
    // "files" are relative to dir, while "folders" include it: dir "data/" with
    // "characters/a.json" gives the folders "data" and "data/characters".
    out.entry = {{"arc", arc},
                 {"crc", lib::Crc32(out.bytes)},
                 {"arcSize", out.bytes.size()},
                 {"dir", dir},
                 {"folders", foldersOf(installedPaths)},
                 {"files", files},
                 {"sizes", sizes},
                 {"digests", digests}};
    return out;
}

} // namespace

Salts saltsFrom(const platform::Settings& settings) {
    return {settings.text("manifestSalt").value_or(""), settings.text("contentSalt").value_or("")};
}

std::string manifestPath() {
    return std::string(lib::kManifestPath) + lib::kManifestFile;
}
std::string fileListPath(const std::string& folder) {
    return std::string(lib::kContentDataPath) + folder + "/" + lib::kFileListFile;
}
std::string archivePath(const std::string& folder, const std::string& arc) {
    return std::string(lib::kContentDataPath) + folder + "/" + arc;
}

std::variant<Packed, PackError> packFolder(const fs::path& source, const std::string& contentSalt) {
    const auto text = platform::readWholeFile(source / kLayoutFile);
    const auto layout = text ? platform::parseJson(*text) : std::nullopt;
    if (!layout || !layout->is_object())
        return PackError{(source / kLayoutFile).string() + " is missing or not JSON"};
    Packed packed;
    packed.folder = layout->value("folder", "");
    if (!lib::IsPlainRelativePath(packed.folder)) return PackError{"the layout needs a plain folder name"};
    // The JSON library throws when a field has another type than asked for, also inside
    // packArchive(); the catch turns that into a PackError like the other failures.
    try {
        for (const auto& wanted : layout->value("archives", json::array())) {
            auto archive = packArchive(source, wanted, contentSalt);
            if (auto* error = std::get_if<PackError>(&archive)) return *error;
            packed.archives.push_back(std::get<PackedArchive>(std::move(archive)));
        }
    } catch (const json::exception& e) {
        return PackError{std::string("the layout has a field of the wrong kind: ") + e.what()};
    }
    return packed;
}

std::optional<PackError> writeServedTree(const Packed& packed, const fs::path& root,
                                         const std::string& manifestSalt) {
    json entries = json::array();
    // Archives go first, then the file list, and the manifest last. The && below skips the
    // manifest when the file list fails, so a new manifest is written only after all it names.
    for (const auto& a : packed.archives) {
        entries.push_back(a.entry);
        if (!writeFile(root / archivePath(packed.folder, a.entry["arc"]), a.bytes))
            return PackError{"cannot write into " + root.string()};
    }
    // The manifest repeats the file list's entries and adds the folder they lie in.
    const json manifest = {{"root", packed.folder}, {"downloads", entries}};
    const bool ok =
        writeFile(root / fileListPath(packed.folder),
                  lib::SignContentList(platform::writeJson(entries), manifestSalt)) &&
        writeFile(root / manifestPath(), lib::SignContentList(platform::writeJson(manifest), manifestSalt));
    if (!ok) return PackError{"cannot write into " + root.string()};
    return std::nullopt;
}

std::optional<PackError> pack(const fs::path& source, const fs::path& root, const Salts& salts) {
    auto packed = packFolder(source, salts.content);
    if (auto* error = std::get_if<PackError>(&packed)) return *error;
    return writeServedTree(std::get<Packed>(packed), root, salts.manifest);
}

} // namespace content
