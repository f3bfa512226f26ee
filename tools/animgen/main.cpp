// animgen KEYFRAMES OUTPUT [--check]: writes the timeline of every keyframe file "<name>.json" in KEYFRAMES
// to OUTPUT/<name>.json, or with --check only tells which ones differ from what it would write.
#include "animgen/animgen.h"
#include "platform/files.h"

#include <cstdio>
#include <cstring>
#include <fstream>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--check") != 0)) {
        std::fprintf(stderr, "usage: animgen KEYFRAMES OUTPUT [--check]\n");
        return 2;
    }
    const bool check = argc == 4;
    const std::filesystem::path output = argv[2];
    const auto timelines = animgen::expandFolder(argv[1]);
    if (timelines.empty()) {
        std::fprintf(stderr, "no keyframe files in %s\n", argv[1]);
        return 1;
    }
    int failures = 0;
    for (const auto& t : timelines) {
        const auto file = output / (t.name + ".json");
        if (!t.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", t.name.c_str(), t.error.c_str());
            ++failures;
        } else if (check) {
            if (platform::readWholeFile(file) != t.text) {
                std::fprintf(stderr, "%s differs from its keyframes\n", file.string().c_str());
                ++failures;
            }
        } else if (!(std::ofstream(file, std::ios::binary) << t.text)) {
            std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
