/*
 * Holds the committed pictures to the manifest that describes them: each entry is rendered again
 * and compared with the PNG in the source tree, and each icon named in the resource table must
 * have an entry. The last test feeds in small manifests of its own to separate two kinds of
 * refusal, a manifest rejected while reading and an entry that reads well but cannot be rendered.
 */
#include "imagegen/imagegen.h"
#include "platform/json.h"
#include "support/harness.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

namespace fs = std::filesystem;

const fs::path kManifest = "data/images.manifest.json";

// Drawing every picture takes minutes under the sanitizers, so the manifest is checked in shards that
// run side by side.
constexpr std::size_t kShards = 8;

struct CommittedPictures : testing::TestWithParam<std::size_t> {};

TEST_P(CommittedPictures, AreWhatTheManifestMakes) {
    const auto manifest = imagegen::readManifest(support::sourceDir() / kManifest);
    ASSERT_TRUE(manifest.error.empty()) << manifest.error;
    // A shard whose number lies past the last entry would loop zero times and pass without
    // checking a picture.
    ASSERT_GE(manifest.entries.size(), kShards);
    // Strides through the manifest so that the shards share it without overlap: shard 3 takes
    // entries 3, 11, 19 and so on.
    for (std::size_t i = GetParam(); i < manifest.entries.size(); i += kShards) {
        const auto& entry = manifest.entries[i];
        std::string error;
        const auto made = imagegen::render(entry, &error);
        ASSERT_TRUE(made) << error;
        const auto file = platform::sdl::readPng(support::sourceDir() / entry.path);
        const std::string fix = ": run scripts/images and commit the pictures";
        ASSERT_TRUE(file) << entry.path << fix;
        EXPECT_EQ(file->width, entry.width) << entry.path;
        EXPECT_EQ(file->height, entry.height) << entry.path;
        EXPECT_TRUE(imagegen::matches(entry, *made, *file)) << entry.path << fix;
    }
}
INSTANTIATE_TEST_SUITE_P(ImageGen, CommittedPictures, testing::Range<std::size_t>(0, kShards));

TEST(ImageGen, EveryIconOfTheIconTableIsInTheManifest) {
    const auto icons = platform::parseJson(
        platform::readWholeFile(support::sourceDir() / "data/resourceinfo.json").value_or(""));
    ASSERT_TRUE(icons);
    std::set<std::string> paths;
    for (const auto& e : imagegen::readManifest(support::sourceDir() / kManifest).entries)
        paths.insert(e.path);
    for (const auto& [name, row] : icons->items())
        EXPECT_TRUE(paths.contains(row["icon"].get<std::string>())) << name;
}

TEST(ImageGen, RefusesWhatItCannotMake) {
    support::TempDir dir("fc-imagegen");
    const auto manifestOf = [&](const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the manifest is read.
        std::ofstream(dir.path() / "m.json") << text;
        return imagegen::readManifest(dir.path() / "m.json");
    };
    for (const char* bad :
         {"not json", R"({"images": {}})", R"({"images": [{"path": "a.png", "width": 4}]})",
          R"({"images": [{"path": "../a.png", "width": 4, "height": 4, "style": "frame"}]})",
          R"({"images": [{"path": "/a.png", "width": 4, "height": 4, "style": "frame"}]})"})
        EXPECT_FALSE(manifestOf(bad).error.empty()) << bad;

    // These entries read without an error although the first three cannot be drawn: an unknown
    // style, a fill that is a colour word, and a width of 0. Only render finds that out.
    const auto good = manifestOf(R"({"images": [
        {"path": "a.png", "width": 4, "height": 4, "style": "sparkle"},
        {"path": "b.png", "width": 4, "height": 4, "style": "frame", "fill": "blue"},
        {"path": "c.png", "width": 0, "height": 4, "style": "frame"},
        {"path": "d.png", "width": 8, "height": 6, "style": "icon", "fill": "#10203040"}]})");
    ASSERT_TRUE(good.error.empty()) << good.error;
    std::string error;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(imagegen::render(good.entries[i], &error)) << good.entries[i].path;
        // The error string is reused from one round to the next, so looking for this entry's own
        // path shows that the message is new.
        EXPECT_NE(error.find(good.entries[i].path), std::string::npos);
    }
    const auto icon = imagegen::render(good.entries[3]);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 8);
    EXPECT_EQ(icon->at(0, 0).a, 0); // outside the badge stays transparent
}

} // namespace
