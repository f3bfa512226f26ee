/*
 * Checks that file operations stay below a chosen base directory and that their results match what
 * is on disk. The fixture's tests call a FaultyFiles double that does real disk work and can also
 * be told to fail opens or cut transfers short. Where links matter, the tests plant them with
 * std::filesystem, call the double, then inspect the disk directly instead of relying on its
 * return values alone. Two tests without the fixture cover whole-file replacement by absolute path
 * and the choice of desktop directories.
 */
#include "support/harness.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr auto Docs = BaseDirectory::Documents;
constexpr auto Temp = BaseDirectory::Temporary;
constexpr auto Res = BaseDirectory::Resource;

// GoogleTest builds a new fixture for each test, so files, links and faults set up through one
// harness do not carry over to the next test.
struct FilesTest : ::testing::Test {
    support::Harness h;
    // Bound from h, so it must stay declared after it: members are initialised in declaration
    // order.
    FaultyFiles& files = h.files();
};

TEST_F(FilesTest, WholeFilesRoundTripBytesInTheirOwnDirectory) {
    ASSERT_EQ(&h.platform().files(), &files); // the platform works on the double the test scripts
    // The explicit length keeps the bytes after the embedded NUL; without it the string would end
    // at "a". The six bytes also hold a CR LF pair and 0xFF, so a text-mode conversion or a stop
    // at NUL would change the size or the content.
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
    // The second name enters "a", steps back to the base and then climbs one level above it, so
    // checking just the start of a name would miss it. The third is absolute and would replace the
    // base when joined to it.
    for (const char* name : {"../escape", "a/../../escape", "/tmp/escape"}) {
        EXPECT_FALSE(files.path(name, Docs)) << name;
        EXPECT_FALSE(files.write(name, Docs, "x")) << name;
        EXPECT_FALSE(files.read(name, Docs)) << name;
        // Here the source is valid and the target is not, so the refusal has to come from checking
        // the new name as well.
        EXPECT_FALSE(files.rename("inside", name, Docs)) << name;
    }
    // Both relative names would land here, beside the documents directory, had a write gone
    // through.
    EXPECT_FALSE(std::filesystem::exists(h.dirs().documents.parent_path() / "escape"));
    // The resource directory is read-only: the repository's own files cannot be touched.
    EXPECT_TRUE(files.read("CMakeLists.txt", Res));
    EXPECT_FALSE(files.write("CMakeLists.txt", Res, "x"));
    EXPECT_FALSE(files.remove("CMakeLists.txt", Res));
    EXPECT_FALSE(files.rename("CMakeLists.txt", "moved", Res));
    // Looks again after the refused write, removal and rename: the file must still stand under its
    // old name.
    EXPECT_TRUE(files.exists("CMakeLists.txt", Res));
}

TEST_F(FilesTest, OutsideNamesStayInsideOnlyWithoutLinksOnTheWay) {
    namespace fs = std::filesystem;
    const fs::path docs = h.dirs().documents;
    ASSERT_TRUE(files.makeDirectory("data", Docs));
    ASSERT_TRUE(files.write("data/file", Docs, "x"));
    // The link's target comes first and the link's own path second, here and in the calls below.
    fs::create_directory_symlink(h.dirs().temporary, docs / "out");
    fs::create_directory_symlink(docs / "data", docs / "alias"); // a link that points inside is refused too
    // The target does not exist, so this link dangles. A check that follows links would see
    // nothing there and could take the name for a new file.
    fs::create_symlink(h.dirs().temporary / "target", docs / "data/link");
    // The flag is the expected answer of staysInside. "data/new/deeper/file" passes although its
    // folders are missing, since the parts that exist hold no link. The empty name and "." both
    // mean the base itself, which does not count as being inside.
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

// No write goes through a link below the app's directories, whether it leads out or stays inside and
// whether its target exists or not: writes, appends, new folders, renames, new times and syncs there fail,
// and nothing a link points to changes. A fresh file, a rename onto a link and a removal replace or drop the
// link itself.
TEST_F(FilesTest, NoWriteGoesThroughALink) {
    namespace fs = std::filesystem;
    // Both writable directories get the same tree and the same attempts. The outside folder is
    // made anew in each round, so the entry count at the end starts from one file.
    for (const BaseDirectory base : {Docs, Temp}) {
        SCOPED_TRACE(base == Docs ? "documents" : "temporary");
        support::TempDir outside("fc-outside");
        const fs::path root = h.dirs().root(base);
        const fs::path victim = outside.path() / "victim";
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the modification time is read on the next line.
        std::ofstream(victim) << "keep";
        const auto victimTime = fs::last_write_time(victim);
        ASSERT_TRUE(files.makeDirectory("data", base));
        ASSERT_TRUE(files.write("a", base, "a"));
        fs::create_directory_symlink(outside.path(), root / "out");
        fs::create_directory_symlink(root / "data", root / "alias"); // leads inside
        fs::create_symlink(victim, root / "live");
        fs::create_symlink(outside.path() / "new", root / "dangling");
        fs::create_symlink(outside.path() / "newdir", root / "dangling_dir");
        // A second link to the victim, kept for the rename further down, because "live" is
        // replaced by a regular file before that.
        fs::create_symlink(victim, root / "live2");
        // Reduces an open to success or failure. A writer that does open is closed again when the
        // expression ends.
        auto opens = [&](const char* name, WriteMode mode) {
            return files.openWrite(name, base, mode) != nullptr;
        };
        // Each operation returns true if it got through, so false is expected throughout. They run
        // in order on one shared tree and must leave it unchanged: "a", for example, is the source
        // of two refused renames and has to be there still for the rename that succeeds later.
        const std::pair<const char*, std::function<bool()>> refused[] = {
            {"a write into a linked folder", [&] { return files.write("out/new", base, "x").has_value(); }},
            {"a write into a folder linked inside",
             [&] { return files.write("alias/new", base, "x").has_value(); }},
            {"a write through a live link", [&] { return files.write("live", base, "x").has_value(); }},
            {"a write through a dangling link",
             [&] { return files.write("dangling", base, "x").has_value(); }},
            {"an append through a live link", [&] { return opens("live", WriteMode::Append); }},
            {"an append through a dangling link", [&] { return opens("dangling", WriteMode::Append); }},
            {"a fresh file in a linked folder", [&] { return opens("out/new", WriteMode::Fresh); }},
            {"a folder through a dangling link", [&] { return files.makeDirectory("dangling_dir", base); }},
            {"the linked folder as a folder", [&] { return files.makeDirectory("out", base); }},
            {"a folder in a linked folder", [&] { return files.makeDirectory("out/dir", base); }},
            {"a rename into a linked folder", [&] { return files.rename("a", "out/a", base); }},
            {"a rename into a folder linked inside", [&] { return files.rename("a", "alias/a", base); }},
            {"a rename out of a linked folder", [&] { return files.rename("out/victim", "b", base); }},
            {"a removal in a linked folder", [&] { return files.remove("out/victim", base); }},
            {"a removal of all in a linked folder", [&] { return files.removeAll("out/victim", base); }},
            {"a new time through a live link", [&] { return files.setModificationTime("live", base, 0); }},
            {"a new time through a dangling link",
             [&] { return files.setModificationTime("dangling", base, 0); }},
            {"a folder sync in a linked folder", [&] { return files.syncFolder("out/victim", base); }},
        };
        for (const auto& [what, op] : refused)
            EXPECT_FALSE(op()) << what;
        // "alias" leads to "data", so a write or rename that followed it would have left "new" or
        // "a" in this folder.
        EXPECT_TRUE(files.list("data", base).empty());

        // The link itself is replaced or dropped.
        auto fresh = files.openWrite("dangling", base, WriteMode::Fresh);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->write("own"), 3u);
        // Closes the writer before the entry is examined.
        fresh.reset();
        // symlink_status looks at the entry itself. Plain status would follow a link and report
        // the type of its target, which could not tell a replaced link from one written through.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "dangling")));
        EXPECT_TRUE(files.openWrite("live", base, WriteMode::Fresh));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "live")));
        // Reading "a" back, not "keep", shows that the name now holds the renamed file and no
        // longer leads to the victim.
        EXPECT_TRUE(files.rename("a", "live2", base));
        EXPECT_EQ(files.read("live2", base), "a");
        // Renaming a link moves the link and not its target. The target does not exist, so the
        // next line asks for a symlink; an existence check that follows links would answer false.
        EXPECT_TRUE(files.rename("dangling_dir", "moved", base));
        EXPECT_TRUE(fs::is_symlink(root / "moved"));
        EXPECT_TRUE(files.remove("moved", base));
        // The link goes although the folder behind it still holds the victim; following it would
        // have met a folder that is not empty.
        EXPECT_TRUE(files.remove("out", base));

        EXPECT_EQ(readWholeFile(victim), "keep");
        EXPECT_EQ(fs::last_write_time(victim), victimTime);
        // One entry means the victim alone. A write, new folder or rename that got through would
        // have added "new", "newdir", "dir" or "a", and a removal would have left none.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
    }
}

TEST_F(FilesTest, RemoveAllTakesAFolderWithWhatItHoldsAndFollowsNoLink) {
    namespace fs = std::filesystem;
    support::TempDir outside("fc-outside");
    std::ofstream(outside.path() / "victim") << "keep";
    const fs::path docs = h.dirs().documents;
    fs::create_directories(docs / "data/x/sub");
    std::ofstream(docs / "data/x/f") << "f";
    std::ofstream(docs / "data/x/sub/g") << "g";
    // One link to a folder and one to a file lie inside the tree to be removed. Recursion that
    // followed the first would empty the outside folder, so the victim's text is read back
    // afterwards.
    fs::create_directory_symlink(outside.path(), docs / "data/x/sub/out");
    fs::create_symlink(outside.path() / "victim", docs / "data/x/victim");
    EXPECT_TRUE(files.removeAll("data/x", Docs));
    EXPECT_FALSE(fs::exists(fs::symlink_status(docs / "data/x")));
    // The parent of the removed folder stays.
    EXPECT_TRUE(fs::is_directory(docs / "data"));
    EXPECT_EQ(readWholeFile(outside.path() / "victim"), "keep");
    ASSERT_TRUE(files.write("data/file", Docs, "x"));
    EXPECT_TRUE(files.removeAll("data/file", Docs));
    // A missing name counts as success here, unlike remove, which answers false for a file that is
    // already gone.
    EXPECT_TRUE(files.removeAll("data/missing", Docs)) << "nothing stands there";
    EXPECT_FALSE(files.removeAll("", Docs)) << "never the directory itself";
    EXPECT_FALSE(files.removeAll("data", Res));
}

// A settings-like file replaced whole: a link at its temporary name is dropped, not written through.
TEST(Files, WholeFileWritesNeverGoThroughALinkAtTheTemporaryName) {
    namespace fs = std::filesystem;
    support::TempDir dir("fc-whole"), outside("fc-outside");
    const fs::path file = dir.path() / "store_ledger.json";
    // concat appends to the file name without a separator, giving "store_ledger.json.tmp". The
    // link's target does not exist, so writing through it would create "planted" and the outside
    // folder would no longer be empty.
    fs::create_symlink(outside.path() / "planted", fs::path(file).concat(".tmp"));
    EXPECT_TRUE(writeWholeFile(file, "{}"));
    EXPECT_EQ(readWholeFile(file), "{}");
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(file).concat(".tmp"))));
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST_F(FilesTest, RenameRemoveAndFolders) {
    ASSERT_TRUE(files.write("a", Docs, "new"));
    ASSERT_TRUE(files.write("b", Docs, "old"));
    EXPECT_TRUE(files.rename("a", "b", Docs)); // replaces the target
    EXPECT_EQ(files.read("b", Docs), "new");
    EXPECT_FALSE(files.exists("a", Docs));
    // The rename above moved "a" away, so there is no source left.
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
    // Gives "full" some content, which keeps it out of the listing's way in two respects:
    // "full/inner" is not listed because a listing covers one level, and removing "full" below
    // fails.
    ASSERT_TRUE(files.write("full/inner", Temp, "x"));
    EXPECT_EQ(files.list("", Temp), (std::vector<std::string>{"_nrtmp1", "_nrtmp2", "full", "pic.png"}));
    // The results are ignored on purpose, since the folder that is not empty refuses to go. The
    // next listing shows that this one failure did not stop the other removals.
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
    // The file was written just before, so its time should lie near the clock's; 60 seconds leave
    // room for a slow run and for rounding to whole seconds.
    EXPECT_NEAR(static_cast<double>(*files.modificationTime("pic.png", Temp)), static_cast<double>(now), 60);
    ASSERT_TRUE(files.setModificationTime("pic.png", Temp, 1767225600 - 604800));
    // A time that was set must come back exactly, in whole epoch seconds, with no tolerance.
    EXPECT_EQ(files.modificationTime("pic.png", Temp), 1767225600 - 604800);
    EXPECT_FALSE(files.modificationTime("missing", Temp));

    // The mark is kept by name: this test writes no file called that, yet the mark can be set,
    // read and cleared.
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
    // Seven bytes in pieces of at most three come as 3, 3 and 1. The empty piece after them marks
    // the end, so a short piece alone need not be the last sign a caller waits for.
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
    // The failed write must not have truncated the file, so the old text is back once the faults
    // are cleared.
    EXPECT_EQ(files.read("save.json", Docs), "old");
}

TEST_F(FilesTest, DoubleCutsWritesAndReadsShortSoTheSizesDisagree) {
    // The write reports the 4 bytes stored out of the 10 given, so a caller can notice the loss by
    // comparing the count with what it passed.
    files.shortenWrites("save.json", 4);
    EXPECT_EQ(files.write("save.json", Docs, "0123456789"), 4u);
    EXPECT_EQ(files.size("save.json", Docs), 4u);
    auto writer = files.openWrite("save.json", Docs); // the limit counts from each open
    EXPECT_EQ(writer->write("ab"), 2u);
    // Two of the four bytes are used up, so "cdef" is cut to "cd" and the next write stores
    // nothing. The file ends up as "abcd".
    EXPECT_EQ(writer->write("cdef"), 2u);
    EXPECT_EQ(writer->write("g"), 0u);
    writer.reset();
    EXPECT_EQ(files.read("save.json", Docs), "abcd");

    files.clearFaults();
    ASSERT_TRUE(files.write("save.json", Docs, "0123456789"));
    // The cut applies to reading alone: three bytes come back while the size still says 10.
    files.shortenReads("save.json", 3);
    EXPECT_EQ(files.read("save.json", Docs), "012");
    EXPECT_EQ(files.size("save.json", Docs), 10u);
    files.shortenReads("save.json", 0);
    EXPECT_EQ(files.read("save.json", Docs), ""); // opens, yet yields nothing
}

TEST(Files, DesktopDirectoriesFollowFlagsThenXdgThenHome) {
    // HOME is given without a data directory, so documents fall back to a path below it, while the
    // cache variable takes the place of the home path for temporary files.
    const auto env = support::environmentOf({{"HOME", "/home/p"}, {"XDG_CACHE_HOME", "/cache"}});
    auto d = desktopDirectories("/res", std::nullopt, std::nullopt, env);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->documents, "/home/p/.local/share/fightcareer");
    EXPECT_EQ(d->temporary, "/cache/fightcareer/tmp");
    // With both paths passed in, an empty environment is enough, and the paths are used as they
    // are with no application folder added.
    d = desktopDirectories("/res", "/p2/docs", "/p2/tmp", support::environmentOf({}));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->documents, "/p2/docs");
    EXPECT_EQ(d->temporary, "/p2/tmp");
    EXPECT_EQ(d->resource, "/res");
    // One missing path is enough to fail: nothing in the empty environment can supply the
    // temporary directory.
    EXPECT_FALSE(desktopDirectories("/res", "/p2/docs", std::nullopt, support::environmentOf({})));
}

} // namespace
