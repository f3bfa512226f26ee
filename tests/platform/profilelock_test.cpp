#include "platform/profilelock.h"
#include "support/harness.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;

namespace {

namespace fs = std::filesystem;

struct ProfileLockTest : ::testing::Test {
    support::TempDir dir{"fc-profile"};
    Directories dirs{
        .resource = support::sourceDir(), .documents = dir.path() / "docs", .temporary = dir.path() / "tmp"};
    ProfileLockTest() { EXPECT_TRUE(createRoots(dirs)); }

    static std::string refusal(const std::variant<ProfileLock, std::string>& held) {
        const auto* why = std::get_if<std::string>(&held);
        return why ? *why : "";
    }
};

// The lock is the open file's: a second open of the same folder, even in the same process and through a
// link, is refused until the first lets go.
TEST_F(ProfileLockTest, OneHolderPerDocumentsFolder) {
    auto first = ProfileLock::take(dirs);
    ASSERT_TRUE(std::holds_alternative<ProfileLock>(first)) << refusal(first);
    EXPECT_TRUE(fs::is_regular_file(dirs.documents / kProfileLockFile));

    Directories viaLink = dirs;
    viaLink.documents = dir.path() / "docs-link";
    fs::create_directory_symlink(dirs.documents, viaLink.documents);
    for (const auto& again : {dirs, viaLink}) {
        const auto second = ProfileLock::take(again);
        EXPECT_NE(refusal(second).find("in use by another copy"), std::string::npos) << refusal(second);
        EXPECT_NE(refusal(second).find(again.documents.string()), std::string::npos) << "names the folder";
    }
    EXPECT_EQ(ownTemporaryFolder(viaLink), std::get<ProfileLock>(first).dirs().temporary)
        << "one profile, one temporary folder, whichever way its documents are named";

    Directories other = dirs;
    other.documents = dir.path() / "docs2";
    fs::create_directory(other.documents);
    const auto beside = ProfileLock::take(other);
    ASSERT_TRUE(std::holds_alternative<ProfileLock>(beside)) << refusal(beside);
    EXPECT_NE(std::get<ProfileLock>(beside).dirs().temporary, std::get<ProfileLock>(first).dirs().temporary)
        << "two profiles sharing a temporary folder keep apart in it";

    first = std::string("let go");
    EXPECT_TRUE(std::holds_alternative<ProfileLock>(ProfileLock::take(dirs)));
}

// The game's temporary files live in a folder of its own inside the one given, which goes when the run
// leaves it empty; what else the given folder holds is never touched.
TEST_F(ProfileLockTest, TheTemporaryFilesGetAFolderOfTheirOwn) {
    std::ofstream(dirs.temporary / "user.txt") << "mine";
    fs::path own;
    {
        const auto held = ProfileLock::take(dirs);
        ASSERT_TRUE(std::holds_alternative<ProfileLock>(held)) << refusal(held);
        const Directories& run = std::get<ProfileLock>(held).dirs();
        own = run.temporary;
        EXPECT_EQ(own.parent_path(), dirs.temporary);
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(own)));
        EXPECT_EQ(run.documents, dirs.documents);
        EXPECT_EQ(run.resource, dirs.resource);
    }
    EXPECT_FALSE(fs::exists(own)) << "empty: gone with the run";
    EXPECT_EQ(readWholeFile(dirs.temporary / "user.txt"), "mine");
    {
        const auto held = ProfileLock::take(dirs);
        std::ofstream(own / "_nrtmp1") << "left by a crash";
    }
    EXPECT_TRUE(fs::exists(own / "_nrtmp1")) << "a folder with files stays for the next exit to empty";
}

// Links planted at the game's own names are dropped, never followed: nothing is made where they point.
TEST_F(ProfileLockTest, LinksAtItsOwnNamesAreDroppedNotFollowed) {
    support::TempDir outside("fc-outside");
    fs::create_symlink(outside.path() / "lock", dirs.documents / kProfileLockFile);
    fs::create_directory_symlink(outside.path(), ownTemporaryFolder(dirs));
    const auto held = ProfileLock::take(dirs);
    ASSERT_TRUE(std::holds_alternative<ProfileLock>(held)) << refusal(held);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dirs.documents / kProfileLockFile)));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(std::get<ProfileLock>(held).dirs().temporary)));
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

// A documents folder that cannot be written still keeps a second copy out: the folder itself is locked.
TEST_F(ProfileLockTest, AFolderThatCannotBeWrittenIsLockedItself) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes anywhere";
    fs::permissions(dirs.documents, fs::perms::owner_read | fs::perms::owner_exec);
    {
        const auto first = ProfileLock::take(dirs);
        EXPECT_TRUE(std::holds_alternative<ProfileLock>(first)) << refusal(first);
        EXPECT_FALSE(fs::exists(dirs.documents / kProfileLockFile));
        EXPECT_NE(refusal(ProfileLock::take(dirs)).find("in use by another copy"), std::string::npos);
    }
    fs::permissions(dirs.documents, fs::perms::owner_all);
}

TEST_F(ProfileLockTest, AMissingDocumentsFolderIsNamed) {
    Directories missing = dirs;
    missing.documents = dir.path() / "nowhere";
    const std::string why = refusal(ProfileLock::take(missing));
    EXPECT_NE(why.find("cannot open the documents folder " + missing.documents.string()), std::string::npos)
        << why;
}

} // namespace
