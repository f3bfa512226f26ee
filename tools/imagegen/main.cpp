// imagegen MANIFEST ROOT [--check]: writes every picture of the manifest under ROOT, or with --check only
// tells which ones differ from what it would write.
#include "imagegen/imagegen.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--check") != 0)) {
        std::fprintf(stderr, "usage: imagegen MANIFEST ROOT [--check]\n");
        // Exit code 2 means a wrong command line, 1 that the manifest or at least one picture
        // failed.
        return 2;
    }
    const bool check = argc == 4;
    const std::filesystem::path root = argv[2];
    const auto manifest = imagegen::readManifest(argv[1]);
    if (!manifest.error.empty()) {
        std::fprintf(stderr, "%s\n", manifest.error.c_str());
        return 1;
    }
    // A failed entry is counted and the loop goes on, so one run reports all of them; the total
    // decides the exit code.
    int failures = 0;
    for (const auto& entry : manifest.entries) {
        std::string error;
        const auto picture = imagegen::render(entry, &error);
        const auto file = root / entry.path;
        if (!picture) {
            std::fprintf(stderr, "%s\n", error.c_str());
            ++failures;
            continue;
        }
        if (check) {
            // Check mode writes nothing. A picture that cannot be read back counts as different,
            // and testing that first keeps the dereference valid.
            const auto present = platform::sdl::readPng(file);
            if (!present || !imagegen::matches(entry, *picture, *present)) {
                std::fprintf(stderr, "%s differs from the manifest\n", entry.path.c_str());
                ++failures;
            }
            continue;
        }
        std::error_code ec;
        // The error code is not looked at, since a folder that could not be made shows up as a
        // failed write below.
        std::filesystem::create_directories(file.parent_path(), ec);
        if (!imagegen::write(entry, *picture, file)) {
            std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
