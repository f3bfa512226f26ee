#include "support/harness.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr auto Docs = BaseDirectory::Documents;
constexpr auto Temp = BaseDirectory::Temporary;
constexpr auto Res = BaseDirectory::Resource;

struct FilesTest : ::testing::Test {
    support::Harness h;
    FaultyFiles& files = h.files();
};

TEST_F(FilesTest, WholeFilesRoundTripBytesInTheirOwnDirectory) {
    ASSERT_EQ(&h.platform().files(), &files); // the platform works on the double the test scripts
    const std::string bytes("a\0b\r\n\xff", 6);
    ASSERT_TRUE(files.makeDirectory("data", Docs));
    EXPECT_EQ(files.write("data/x.bin", Docs, bytes), 6u);
    EXPECT_EQ(files.read("data/x.bin", Docs), bytes);
    EXPECT_EQ(files.size("data/x.bin", Docs), 6u);
    EXPECT_FALSE(files.exists("data/x.bin", Temp));
    EXPECT_EQ(files.write("data/x.bin", Docs, "short"), 5u); // a write replaces the whole file
    EXPECT_EQ(files.read("data/x.bin", Docs), "short");
    EXPECT_FALSE(files.read("missing", Docs));
    EXPECT_FALSE(files.size("data", Docs)); // a folder has no file size
    EXPECT_FALSE(files.read("data", Docs));
}

TEST_F(FilesTest, NamesThatLeaveTheirDirectoryAndWritesToResourcesFail) {
    ASSERT_TRUE(files.write("inside", Docs, "1"));
    for (const char* name : {"../escape", "a/../../escape", "/tmp/escape"}) {
        EXPECT_FALSE(files.path(name, Docs)) << name;
        EXPECT_FALSE(files.write(name, Docs, "x")) << name;
        EXPECT_FALSE(files.read(name, Docs)) << name;
        EXPECT_FALSE(files.rename("inside", name, Docs)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(h.dirs().documents.parent_path() / "escape"));
    // The resource directory is read-only: the repository's own files cannot be touched.
    EXPECT_TRUE(files.read("CMakeLists.txt", Res));
    EXPECT_FALSE(files.write("CMakeLists.txt", Res, "x"));
    EXPECT_FALSE(files.remove("CMakeLists.txt", Res));
    EXPECT_FALSE(files.rename("CMakeLists.txt", "moved", Res));
    EXPECT_TRUE(files.exists("CMakeLists.txt", Res));
}

TEST_F(FilesTest, OutsideNamesStayInsideOnlyWithoutLinksOnTheWay) {
    namespace fs = std::filesystem;
    const fs::path docs = h.dirs().documents;
    ASSERT_TRUE(files.makeDirectory("data", Docs));
    ASSERT_TRUE(files.write("data/file", Docs, "x"));
    fs::create_directory_symlink(h.dirs().temporary, docs / "out");
    fs::create_directory_symlink(docs / "data", docs / "alias"); // a link that points inside is refused too
    fs::create_symlink(h.dirs().temporary / "target", docs / "data/link");
    const std::pair<const char*, bool> cases[] = {
        {"data/file", true}, {"data", true},        {"data/new/deeper/file", true}, {"out", false},
        {"out/x", false},    {"alias/file", false}, {"data/link", false},           {"", false},
        {"../x", false},     {".", false},
    };
    for (const auto& [name, inside] : cases)
        EXPECT_EQ(files.staysInside(name, Docs), inside) << name;
    EXPECT_TRUE(files.isDirectory("data", Docs));
    EXPECT_FALSE(files.isDirectory("data/file", Docs));
    EXPECT_FALSE(files.isDirectory("missing", Docs));
}

// A link in the documents folder that leads out of it is never written through: writes, new folders, renames
// and new times there fail and nothing outside changes. A link that stays inside is followed, and a rename
// or a removal of a link moves or drops the link itself.
TEST_F(FilesTest, NoWriteFollowsALinkOutOfItsDirectory) {
    namespace fs = std::filesystem;
    support::TempDir outside("fc-outside");
    const fs::path docs = h.dirs().documents;
    const fs::path victim = outside.path() / "victim";
    std::ofstream(victim) << "keep";
    const auto victimTime = fs::last_write_time(victim);
    fs::create_directory_symlink(outside.path(), docs / "out");
    fs::create_symlink(victim, docs / "file");
    ASSERT_TRUE(files.makeDirectory("data", Docs));
    fs::create_directory_symlink(docs / "data", docs / "alias");
    ASSERT_TRUE(files.write("a", Docs, "a"));
    const std::pair<const char*, std::function<bool()>> refused[] = {
        {"a write into a linked folder", [&] { return files.write("out/new", Docs, "x").has_value(); }},
        {"a write through a linked file", [&] { return files.write("file", Docs, "x").has_value(); }},
        {"an append through it", [&] { return files.openWrite("file", Docs, WriteMode::Append) != nullptr; }},
        {"a folder in a linked folder", [&] { return files.makeDirectory("out/dir", Docs); }},
        {"the linked folder as a folder", [&] { return files.makeDirectory("out", Docs); }},
        {"a rename into a linked folder", [&] { return files.rename("a", "out/a", Docs); }},
        {"a rename out of it", [&] { return files.rename("out/victim", "b", Docs); }},
        {"a removal in it", [&] { return files.remove("out/victim", Docs); }},
        {"a new time through a linked file", [&] { return files.setModificationTime("file", Docs, 0); }},
        {"a folder sync in it", [&] { return files.syncFolder("out/victim", Docs); }},
    };
    for (const auto& [what, op] : refused)
        EXPECT_FALSE(op()) << what;
    EXPECT_EQ(readWholeFile(victim), "keep");
    EXPECT_EQ(fs::last_write_time(victim), victimTime);
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);

    EXPECT_TRUE(files.write("alias/x", Docs, "x")) << "a link that stays inside";
    EXPECT_EQ(files.read("data/x", Docs), "x");
    EXPECT_TRUE(files.rename("file", "moved", Docs));
    EXPECT_TRUE(fs::is_symlink(docs / "moved"));
    EXPECT_TRUE(files.remove("moved", Docs));
    EXPECT_EQ(readWholeFile(victim), "keep");
}

TEST_F(FilesTest, RenameRemoveAndFolders) {
    ASSERT_TRUE(files.write("a", Docs, "new"));
    ASSERT_TRUE(files.write("b", Docs, "old"));
    EXPECT_TRUE(files.rename("a", "b", Docs)); // replaces the target
    EXPECT_EQ(files.read("b", Docs), "new");
    EXPECT_FALSE(files.exists("a", Docs));
    EXPECT_FALSE(files.rename("a", "c", Docs));

    EXPECT_FALSE(files.makeDirectory("x/y", Docs)); // one level at a time
    EXPECT_TRUE(files.makeDirectory("x", Docs));
    EXPECT_TRUE(files.makeDirectory("x", Docs)); // already there
    EXPECT_TRUE(files.makeDirectory("x/y", Docs));
    EXPECT_FALSE(files.remove("x", Docs)); // not empty: stays
    EXPECT_TRUE(files.remove("x/y", Docs));
    EXPECT_TRUE(files.remove("x", Docs));
    EXPECT_TRUE(files.remove("b", Docs));
    EXPECT_FALSE(files.remove("b", Docs));
}

TEST_F(FilesTest, TemporaryEntriesAreListedSortedAndRemovableOneByOne) {
    for (const char* name : {"_nrtmp2", "_nrtmp1", "pic.png"})
        ASSERT_TRUE(files.write(name, Temp, "x"));
    ASSERT_TRUE(files.makeDirectory("full", Temp));
    ASSERT_TRUE(files.write("full/inner", Temp, "x"));
    EXPECT_EQ(files.list("", Temp), (std::vector<std::string>{"_nrtmp1", "_nrtmp2", "full", "pic.png"}));
    for (const auto& entry : files.list("", Temp))
        files.remove(entry, Temp);
    EXPECT_EQ(files.list("", Temp), (std::vector<std::string>{"full"}));
    EXPECT_TRUE(files.list("nothing", Temp).empty());
}

TEST_F(FilesTest, ModificationTimeAndBackupMark) {
    ASSERT_TRUE(files.write("pic.png", Temp, "x"));
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    EXPECT_NEAR(static_cast<double>(*files.modificationTime("pic.png", Temp)), static_cast<double>(now), 60);
    ASSERT_TRUE(files.setModificationTime("pic.png", Temp, 1767225600 - 604800));
    EXPECT_EQ(files.modificationTime("pic.png", Temp), 1767225600 - 604800);
    EXPECT_FALSE(files.modificationTime("missing", Temp));

    EXPECT_FALSE(files.excludedFromBackup("_downloadinfo.json"));
    files.setExcludedFromBackup("_downloadinfo.json", true);
    EXPECT_TRUE(files.excludedFromBackup("_downloadinfo.json"));
    files.setExcludedFromBackup("_downloadinfo.json", false);
    EXPECT_FALSE(files.excludedFromBackup("_downloadinfo.json"));
}

TEST_F(FilesTest, ReaderTakesAFileInPieces) {
    ASSERT_TRUE(files.write("arc", Temp, "abcdefg"));
    auto reader = files.openRead("arc", Temp);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->read(3), "abc");
    EXPECT_EQ(reader->read(3), "def");
    EXPECT_EQ(reader->read(3), "g");
    EXPECT_EQ(reader->read(3), "");
}

TEST_F(FilesTest, DoubleFailsOpensByNameAndLeavesTheOldContent) {
    ASSERT_TRUE(files.write("save.json", Docs, "old"));
    files.failOpenForReading("save.json");
    files.failOpenForWriting("save.json");
    EXPECT_FALSE(files.read("save.json", Docs));
    EXPECT_FALSE(files.write("save.json", Docs, "new"));
    EXPECT_TRUE(files.write("other.json", Docs, "fine"));       // other names work
    EXPECT_TRUE(files.read("save.json", Temp) == std::nullopt); // a fault belongs to one directory
    files.clearFaults();
    EXPECT_EQ(files.read("save.json", Docs), "old");
}

TEST_F(FilesTest, DoubleCutsWritesAndReadsShortSoTheSizesDisagree) {
    files.shortenWrites("save.json", 4);
    EXPECT_EQ(files.write("save.json", Docs, "0123456789"), 4u);
    EXPECT_EQ(files.size("save.json", Docs), 4u);
    auto writer = files.openWrite("save.json", Docs); // the limit counts from each open
    EXPECT_EQ(writer->write("ab"), 2u);
    EXPECT_EQ(writer->write("cdef"), 2u);
    EXPECT_EQ(writer->write("g"), 0u);
    writer.reset();
    EXPECT_EQ(files.read("save.json", Docs), "abcd");

    files.clearFaults();
    ASSERT_TRUE(files.write("save.json", Docs, "0123456789"));
    files.shortenReads("save.json", 3);
    EXPECT_EQ(files.read("save.json", Docs), "012");
    EXPECT_EQ(files.size("save.json", Docs), 10u);
    files.shortenReads("save.json", 0);
    EXPECT_EQ(files.read("save.json", Docs), ""); // opens, yet yields nothing
}

TEST(Files, DesktopDirectoriesFollowFlagsThenXdgThenHome) {
    const auto env = support::environmentOf({{"HOME", "/home/p"}, {"XDG_CACHE_HOME", "/cache"}});
    auto d = desktopDirectories("/res", std::nullopt, std::nullopt, env);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->documents, "/home/p/.local/share/fightcareer");
    EXPECT_EQ(d->temporary, "/cache/fightcareer/tmp");
    d = desktopDirectories("/res", "/p2/docs", "/p2/tmp", support::environmentOf({}));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->documents, "/p2/docs");
    EXPECT_EQ(d->temporary, "/p2/tmp");
    EXPECT_EQ(d->resource, "/res");
    EXPECT_FALSE(desktopDirectories("/res", "/p2/docs", std::nullopt, support::environmentOf({})));
}

} // namespace
