// Packs a content folder into the tree the content service serves.
#include "content/packer.h"
#include "platform/settings.h"

#include <cstdio>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: fc_contentpack --settings FILE --source DIR --out DIR\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string settingsFile, source, out;
    // Arguments go in pairs of switch and value. An unknown switch, or a last one without its
    // value, ends in the usage text; a repeated switch keeps its last value.
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        std::string* target = arg == "--settings" ? &settingsFile
                              : arg == "--source" ? &source
                              : arg == "--out"    ? &out
                                                  : nullptr;
        if (!target || i + 1 >= argc) return usage();
        *target = argv[i + 1];
    }
    // All three are required, and an empty value counts as absent. Wrong usage exits with 2, while
    // settings that do not load or a failed pack exit with 1.
    if (settingsFile.empty() || source.empty() || out.empty()) return usage();
    const auto settings = platform::loadSettingsOrReport(settingsFile);
    if (!settings) return 1;
    if (auto error = content::pack(source, out, content::saltsFrom(*settings))) {
        std::fprintf(stderr, "cannot pack %s: %s\n", source.c_str(), error->message.c_str());
        return 1;
    }
    return 0;
}
