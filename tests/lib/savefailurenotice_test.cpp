// A save that fails in play is told to the player once, in the toolkit's own dialog.
#include "support/startupfixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

bool shown(support::StartupFixture& f, std::string_view text) {
    return !support::findTexts(f.platform().display(), text).empty();
}

TEST(SaveFailureNotice, AFailedSaveInPlayIsToldOnceAndNotAgain) {
    support::StartupFixture f;
    ASSERT_TRUE(f.untilScene("scene_title"));
    f.frames(30);
    EXPECT_FALSE(shown(f, "Progress Not Saved")) << "the saves of a sound start reach the disk";

    // The documents folder becomes a file, as a folder gone from under a running game: no save gets through.
    const fs::path docs = f.h.dirs().documents;
    fs::rename(docs, docs.string() + ".away");
    std::ofstream(docs) << "not a folder";
    f.game->model().player().MarkDirty();
    ASSERT_TRUE(f.framesUntil([&] { return shown(f, "Progress Not Saved"); }, 5));
    EXPECT_TRUE(shown(f, "what you do now is not being saved"));
    f.frames(30);
    EXPECT_TRUE(support::saveShot(f.platform(), "save_failed"));

    const auto ok = support::findImages(f.platform().display().stage(), "data/ui/ok.png");
    ASSERT_EQ(ok.size(), 1u);
    f.tap(support::StartupFixture::centreOf(*ok.front()));
    ASSERT_TRUE(f.framesUntil([&] { return !shown(f, "Progress Not Saved"); }, 5));
    // The record's retries and later changes fail too, and say nothing more.
    for (int i = 0; i < 5; ++i) {
        f.game->model().player().MarkDirty();
        f.frames(90);
    }
    EXPECT_FALSE(shown(f, "Progress Not Saved"));

    fs::remove(docs);
    fs::rename(docs.string() + ".away", docs);
}

} // namespace
