#pragma once

#include "platform/settings.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace content {

// Turns a folder of content into what the content service serves: archives, the signed file list and the
// signed manifest.
//
// The folder holds the files as they are to lie in the documents directory, and a layout "archives.json":
//   {"folder": "r1",                                   the content folder of this release
//    "archives": [{"arc": "common.arc",                the archive's file name
//                  "dir": "data/",                     put in front of its file paths
//                  "paths": ["characters", "x.json"]}  files or folders below dir; the whole dir when absent
//                ]}
// An archive holds its files' bytes one after another (file names sorted), without header or padding. JSON
// files are written compact and signed with the content salt under their path in the documents directory;
// other files are taken as they are.
struct Salts {
    std::string manifest;
    std::string content;
};
// "manifestSalt" and "contentSalt", empty where missing.
Salts saltsFrom(const platform::Settings& settings);

struct PackedArchive {
    nlohmann::json entry; // arc, crc, arcSize, dir, folders, files, sizes, digests (hex MD5 of each file)
    std::string bytes;
};

struct Packed {
    std::string folder;
    std::vector<PackedArchive> archives;
};

struct PackError {
    std::string message;
};

inline constexpr const char* kLayoutFile = "archives.json";

std::variant<Packed, PackError> packFolder(const std::filesystem::path& source,
                                           const std::string& contentSalt);

// Writes the served tree below root: the manifest at the manifest path, the file list and the archives in
// the content folder below the data path.
std::optional<PackError> writeServedTree(const Packed& packed, const std::filesystem::path& root,
                                         const std::string& manifestSalt);

// Both at once.
std::optional<PackError> pack(const std::filesystem::path& source, const std::filesystem::path& root,
                              const Salts& salts);

// Where the served tree keeps the manifest, the file list and an archive, relative to its root.
std::string manifestPath();
std::string fileListPath(const std::string& folder);
std::string archivePath(const std::string& folder, const std::string& arc);

} // namespace content
