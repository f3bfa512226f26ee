/*
 * Runs the download manager against two services: a local content server with really packed
 * archives, and a fake transport whose answers a test gives one at a time. An update goes from the
 * signed manifest to the file list to the archives, which are unpacked file by file into the
 * documents directory and then entered in an installed record. The next start compares that record
 * with the manifest and fetches what differs. Callbacks arrive while frames run, so the helpers
 * pump frames until an answer comes. Failures are told apart by the last error's code and by log
 * records.
 */
#include "content/contentserver.h"
#include "content/packer.h"
#include "lib/downloadmanager.h"
#include "platform/digest.h"
#include "platform/json.h"
#include "support/harness.h"
#include "support/recordinglog.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

using nlohmann::json;
using platform::BaseDirectory;

namespace {

namespace fs = std::filesystem;
constexpr auto Docs = BaseDirectory::Documents;
constexpr auto Temp = BaseDirectory::Temporary;

// What the callbacks of one download delivered. calls is a counter and not a flag, so that an
// answer given twice shows up; 0 also stands for a download that was never started.
struct Answer {
    int calls = 0;
    bool success = false;
    std::optional<lib::DownloadResult> result;
    std::vector<lib::DownloadProgress> progress;
};

// A content source packed into the root of a loopback content service, and a download manager of one
// start of the app against it.
struct Rig {
    // The order counts: the sources have to exist before pack reads them, and restart takes the
    // service's address from gameValues.
    explicit Rig(support::HarnessOptions options = {}) : h(std::move(options)) {
        writeSource("archives.json", R"({"folder": "r1", "archives": [
            {"arc": "common.arc", "dir": "data/", "paths": ["characters"]},
            {"arc": "char_a.arc", "dir": "data/image/char/a/"}]})");
        writeSource("data/characters/character_list.json", R"(["a"])");
        writeSource("data/image/char/a/accessories.json", R"({"hair": {"x1": 10, "y1": 20}})");
        writeSource("data/image/char/a/icon/accessories.json", R"({"hair": {"x1": 1, "y1": 2}})");
        // The length is given because the bytes contain a NUL, at which a plain C string would
        // end.
        writeSource("data/image/char/a/fullbody.png", std::string("\x89PNG\r\n\0\x1a", 8));
        pack();
        gameValues = lib::contentEndpoints(server->host());
        restart();
    }

    // Declared in order of dependence: the server serves the second folder, store needs h and log,
    // and dm holds on to store, log and gameValues. Being later than those, dm is destroyed before
    // them.
    support::TempDir source{"fc-content-src"};
    support::TempDir served{"fc-content-root"};
    std::unique_ptr<content::ContentServer> server = content::ContentServer::start(served.path());
    support::Harness h;
    support::RecordingLog log;
    lib::JsonFiles store{h.files(), h.settings().text("saveSalt").value_or(""), log};
    nlohmann::json gameValues;
    std::optional<lib::DownloadManager> dm;
    std::function<double()> sliceClock;

    std::string manifestSalt() const { return h.settings().text("manifestSalt").value_or(""); }
    std::string contentSalt() const { return h.settings().text("contentSalt").value_or(""); }

    // A new start of the app: the installed record is read again.
    void restart() {
        // Replaces just the manager. The files, the log and the server's request list live on, so
        // a test that counts requests of one start has to clear them itself.
        dm.reset();
        auto config = lib::downloadConfig(h.settings());
        config.contentHost = server->host();
        config.sliceClockMs = sliceClock;
        dm.emplace(h.platform(), store, log, gameValues, config);
        const auto cdn = lib::endpointFromJson(gameValues["CDN_INFO"]);
        dm->SetCDNInfo(cdn.root, cdn.protocolForInfo, cdn.protocolForData);
    }
    void writeSource(const std::string& rel, const std::string& bytes) {
        fs::create_directories((source.path() / rel).parent_path());
        std::ofstream(source.path() / rel, std::ios::binary) << bytes;
    }
    // May be called again after a source has changed: the archives are then published anew under
    // the same folder name, r1, and differ from the installed ones by their contents.
    void pack() {
        const auto error = content::pack(source.path(), served.path(), {manifestSalt(), contentSalt()});
        ASSERT_FALSE(error) << error->message;
    }
    std::string servedText(const std::string& rel) const {
        std::ifstream in(served.path() / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void serve(const std::string& rel, const std::string& bytes) const {
        std::ofstream(served.path() / rel, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Changes the served file list and the manifest alike, both signed again.
    void editFileList(const std::function<void(json& entries)>& edit) {
        // The last 32 characters of a served list are its signature, so the JSON ends before them.
        // The archives stay as they are: after an edit the lists are validly signed but no longer
        // describe the bytes, which lets a test reach the checks behind the signature.
        const std::string text = servedText(content::fileListPath("r1"));
        json entries = json::parse(text.substr(0, text.size() - 32));
        edit(entries);
        serve(content::fileListPath("r1"),
              lib::SignContentList(platform::writeJson(entries), manifestSalt()));
        serve(content::manifestPath(),
              lib::SignContentList(platform::writeJson({{"root", "r1"}, {"downloads", entries}}),
                                   manifestSalt()));
    }

    std::string check() {
        std::optional<std::string> answer;
        dm->CheckIfAnythingToDownload([&](const std::string& a) { answer = a; });
        EXPECT_TRUE(h.framesUntil([&] { return answer.has_value(); }));
        return answer.value_or("<none>");
    }
    Answer download(const std::string& folder) {
        // Shared with both callbacks, which the manager may still hold after this function has
        // returned.
        auto answer = std::make_shared<Answer>();
        dm->DownloadAll(
            folder, [answer](const lib::DownloadProgress& p) { answer->progress.push_back(p); },
            [answer](bool ok, std::optional<lib::DownloadResult> r) {
                ++answer->calls;
                answer->success = ok;
                answer->result = r;
            });
        EXPECT_TRUE(h.framesUntil([&] { return answer->calls > 0; }));
        h.frames(3); // nothing more arrives
        return *answer;
    }
    // What the start-up does: a check, then the download when there is something.
    Answer update() {
        const std::string folder = check();
        if (folder == "up_to_date" || folder == "error") return {};
        return download(folder);
    }
    // Sorted: two archives are fetched side by side.
    std::vector<std::string> requested() const {
        std::vector<std::string> out;
        for (const auto& r : server->requests())
            out.push_back(r.path);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string docs(const std::string& rel) { return h.files().read(rel, Docs).value_or("<none>"); }
    // Picks the error codes logged from one place, in the order they were written. The log is not
    // cleared by a restart, so the list covers the whole test so far.
    std::vector<std::string> records(const std::string& where) const {
        std::vector<std::string> out;
        for (const auto& r : log.of("downloadmanager"))
            if (r.fields["varchar:where"] == where) out.push_back(r.fields["varchar:error"]);
        return out;
    }
};

// The same strings serve as paths below the served folder and as the request paths the server
// notes, so they can be compared with both.
const std::string kCommon = "131220/_retail/06/res/r1/common.arc";
const std::string kCharA = "131220/_retail/06/res/r1/char_a.arc";
const std::string kFileList = "131220/_retail/06/res/r1/filespec.json";
const std::string kManifest = "131220/_retail/06/latest.json";

TEST(DownloadManager, InstallsOnceThenFetchesOnlyWhatChanged) {
    Rig rig;
    ASSERT_TRUE(rig.server);

    // A first start installs everything.
    Answer first = rig.update();
    ASSERT_EQ(first.calls, 1);
    EXPECT_TRUE(first.success);
    // Taken from the archives on disk, so the expected byte counts follow the packer whatever it
    // produces.
    const std::uint64_t total =
        fs::file_size(rig.served.path() / kCommon) + fs::file_size(rig.served.path() / kCharA);
    ASSERT_TRUE(first.result);
    EXPECT_EQ(first.result->nDownloaded, 2);
    EXPECT_EQ(first.result->nBytesDownloaded, total);
    ASSERT_FALSE(first.progress.empty());
    // The first report comes before any byte has arrived, and yet it already knows the full number
    // and size. The last one must reach the total exactly.
    EXPECT_EQ(first.progress.front().nToDownload, 2);
    EXPECT_EQ(first.progress.front().nBytesDownloaded, 0u);
    EXPECT_EQ(first.progress.front().nBytesToDownload, total);
    EXPECT_EQ(first.progress.back().nBytesDownloaded, total);
    EXPECT_EQ(rig.requested(), (std::vector<std::string>{kManifest, kCharA, kCommon, kFileList}));
    for (const auto& r : rig.server->requests())
        EXPECT_EQ(r.userAgent, rig.h.settings().text("contentUserAgent").value());
    // The value GetLastError gives when nothing has failed; an empty string is not what a caller
    // may test for.
    EXPECT_EQ(rig.dm->GetLastError(), "CID");

    // The files lie in the documents directory, signed with the content salt under their own path.
    EXPECT_EQ(rig.store.load("data/image/char/a/accessories.json", Docs, rig.contentSalt()),
              json::parse(R"({"hair": {"x1": 10, "y1": 20}})"));
    EXPECT_EQ(rig.store.load("data/characters/character_list.json", Docs, rig.contentSalt()),
              json::parse(R"(["a"])"));
    EXPECT_EQ(rig.docs("data/image/char/a/fullbody.png"), std::string("\x89PNG\r\n\0\x1a", 8));
    EXPECT_TRUE(rig.h.files().excludedFromBackup("data/image/char/a/icon/accessories.json"));
    EXPECT_TRUE(rig.h.files().excludedFromBackup(lib::kDownloadInfoFile));
    const auto installed = rig.store.load(lib::kDownloadInfoFile);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->size(), 2u);
    EXPECT_EQ((*installed)["char_a.arc"]["dir"], "data/image/char/a/");
    // The downloaded archives are temporary files and have to be gone once unpacked.
    EXPECT_TRUE(rig.h.files().list("", Temp).empty());

    // An entry counts as installed only while crc, size and dir all match the record.
    json entry = (*installed)["char_a.arc"];
    // The record is keyed by the archive's name, while isInstalled takes an entry as the file list
    // has it, with the name inside.
    entry["arc"] = "char_a.arc";
    EXPECT_TRUE(rig.dm->isInstalled(entry));
    for (const char* key : {"crc", "arcSize", "dir", "arc"}) {
        json changed = entry;
        // crc and arcSize become the number 1, and dir becomes another valid folder. arc turns
        // from text into a number, which has to give false like the others and not throw.
        // std::string makes the comparison one of text, not of pointers.
        changed[key] = key == std::string("dir") ? json("data/") : json(1);
        EXPECT_FALSE(rig.dm->isInstalled(changed)) << key;
    }

    // A second start downloads nothing.
    rig.server->clearRequests();
    rig.restart();
    // The manifest alone is enough to decide this: the file list is fetched by the download, not
    // by the check.
    EXPECT_EQ(rig.check(), "up_to_date");
    EXPECT_EQ(rig.requested(), std::vector<std::string>{kManifest});

    // A changed archive replaces only its own files.
    rig.writeSource("data/image/char/a/accessories.json", R"({"hair": {"x1": 11, "y1": 20}})");
    rig.pack();
    rig.server->clearRequests();
    rig.restart();
    Answer changed = rig.update();
    EXPECT_TRUE(changed.success);
    ASSERT_TRUE(changed.result);
    EXPECT_EQ(changed.result->nDownloaded, 1);
    EXPECT_EQ(changed.result->nBytesDownloaded, fs::file_size(rig.served.path() / kCharA));
    EXPECT_EQ(rig.requested(), (std::vector<std::string>{kManifest, kCharA, kFileList}));
    EXPECT_EQ(rig.store.load("data/image/char/a/accessories.json", Docs, rig.contentSalt())->at("hair")["x1"],
              11);

    // An installed file changed on the device is no longer the archive's: it is fetched again.
    ASSERT_TRUE(rig.h.files().write("data/characters/character_list.json", Docs, "local"));
    rig.server->clearRequests();
    rig.restart();
    Answer repaired = rig.update();
    EXPECT_TRUE(repaired.success);
    EXPECT_EQ(rig.requested(), (std::vector<std::string>{kManifest, kCommon, kFileList}));
    EXPECT_EQ(rig.records("CheckIfAnythingToDownload"), std::vector<std::string>{"CIF_DAMAGED"});
    EXPECT_EQ(rig.store.load("data/characters/character_list.json", Docs, rig.contentSalt()),
              json::parse(R"(["a"])"));

    // A record of an older build, which lists no files, cannot vouch for them: its archive is fetched again.
    json old = rig.store.load(lib::kDownloadInfoFile).value();
    // Removes what a check would compare the files with. The files themselves are intact, so the
    // fetch shows that missing information counts as not installed.
    for (const char* key : {"files", "sizes", "digests"})
        old["common.arc"].erase(key);
    ASSERT_TRUE(rig.store.save(lib::kDownloadInfoFile, old));
    rig.server->clearRequests();
    rig.restart();
    EXPECT_TRUE(rig.update().success);
    EXPECT_EQ(rig.requested(), (std::vector<std::string>{kManifest, kCommon, kFileList}));

    // Forgetting the installed archives fetches every one again.
    rig.dm->ResetAllCachedFiles();
    rig.server->clearRequests();
    Answer again = rig.update();
    EXPECT_TRUE(again.success);
    EXPECT_EQ(again.result.value_or(lib::DownloadResult{}).nDownloaded, 2);
    EXPECT_NE(rig.docs("data/characters/character_list.json"), "local");
}

TEST(DownloadManager, EachFaultOfTheServiceEndsWithItsCode) {
    using Kind = content::Fault::Kind;
    // One fault at one address. The records are compared as a list, so their order counts as well
    // as their number.
    struct Case {
        const char* what;
        std::string path;
        content::Fault fault;
        bool checkFails;  // else the check answers the folder and the download fails
        std::string code; // the last error
        std::vector<std::pair<std::string, std::string>> records; // where, error
    };
    const std::string nru = "onNetworkRequestUpdate";
    // clang-format off
    const Case cases[] = {
        {"manifest missing", kManifest, {.kind = Kind::Missing}, true, "CID_CODE404",
         {{"CheckIfAnythingToDownload", "CID_CODE404"}, {nru, "NRU_CODE_404"}}},
        {"manifest answers 503", kManifest, {.kind = Kind::Status, .status = 503}, true, "CID_CODE503",
         {{"CheckIfAnythingToDownload", "CID_CODE503"}, {nru, "NRU_CODE_503"}}},
        {"manifest badly signed", kManifest, {.kind = Kind::BadSignature}, true, "DCJ_SIG",
         {{"decode_json", "DCJ_SIG"}}},
        {"file list missing", kFileList, {.kind = Kind::Missing}, false, "DNA_CODE404",
         {{"DownloadAll", "DNA_CODE404"}, {nru, "NRU_CODE_404"}}},
        {"file list badly signed", kFileList, {.kind = Kind::BadSignature}, false, "DCJ_SIG",
         {{"decode_json", "DCJ_SIG"}}},
        {"archive answers 500", kCharA, {.kind = Kind::Status}, false, "RBF_CODE500",
         {{nru, "NRU_CODE_500"}}},
        {"archive cut off", kCharA, {.kind = Kind::Cut, .cutBytes = 5}, false, "RBF_SIZE",
         {{"RequestByFilespec", "RBF_SIZE"}}},
        {"archive too slow", kCharA, {.kind = Kind::Slow, .delay = std::chrono::seconds(5)}, false, "RBF_CODEERR",
         {{nru, "NRU_CODE_ERR"}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The slow archive takes 5 seconds and the whole request may take 1, so it runs into the
        // time limit; the other cases answer long before.
        Rig rig({.http = {.connectTimeoutMs = 2000, .totalTimeoutMs = 1000}});
        rig.server->setFault(c.path, c.fault);
        const std::string answer = rig.check();
        // A fault in the file list or an archive lies behind the manifest, so the check still
        // succeeds and names the folder.
        EXPECT_EQ(answer, c.checkFails ? "error" : "r1");
        if (!c.checkFails) {
            Answer a = rig.download(answer);
            EXPECT_EQ(a.calls, 1);
            EXPECT_FALSE(a.success);
        }
        EXPECT_EQ(rig.dm->GetLastError(), c.code);
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& r : rig.log.of("downloadmanager")) {
            got.emplace_back(r.fields["varchar:where"], r.fields["varchar:error"]);
            EXPECT_TRUE(r.withScene);
        }
        EXPECT_EQ(got, c.records);
        // Fetch failures are tried three times; the cut-off archive is refused before anything is written.
        const auto requested = rig.requested();
        const auto tries = std::count(requested.begin(), requested.end(), c.path);
        EXPECT_EQ(tries,
                  c.fault.kind == Kind::Missing || c.fault.kind == Kind::Status || c.fault.kind == Kind::Slow
                      ? 3
                      : 1);
        // Whatever failed, no file of char_a.arc may have appeared.
        EXPECT_FALSE(rig.h.files().exists("data/image/char/a/accessories.json", Docs));
    }
}

TEST(DownloadManager, AFileListNestedDeeperThanAnyRecordIsRefused) {
    Rig rig;
    // The signature is valid, so it is the depth that has the list refused, though under the same
    // code as a bad signature. The manifest is left alone, which lets the update get as far as the
    // list.
    rig.serve(content::fileListPath("r1"),
              lib::SignContentList(std::string(100000, '[') + std::string(100000, ']'), rig.manifestSalt()));
    Answer a = rig.update();
    EXPECT_EQ(a.calls, 1);
    EXPECT_FALSE(a.success);
    EXPECT_EQ(rig.dm->GetLastError(), "DCJ_SIG");
}

TEST(DownloadManager, AnArchiveThatFailsTwiceIsInstalledByItsThirdTry) {
    Rig rig;
    // The fault holds for two answers and then clears. Three tries are the limit, so this is the
    // last one that can succeed; failures that were made good leave no record in the log.
    rig.server->setFault(kCharA, {.kind = content::Fault::Kind::Status, .times = 2});
    Answer a = rig.update();
    EXPECT_TRUE(a.success);
    const auto requested = rig.requested();
    EXPECT_EQ(std::count(requested.begin(), requested.end(), kCharA), 3);
    EXPECT_TRUE(rig.records("onNetworkRequestUpdate").empty());
}

// A missing downloads list is noticed before a missing root: with neither, the code is the one for
// downloads. An empty list is valid and simply means that there is nothing to fetch.
TEST(DownloadManager, AManifestWithoutRootAndDownloadsAnswersError) {
    struct Case {
        json manifest;
        std::string code;
    } cases[] = {
        {json::object(), "CLI_D0"},
        {{{"downloads", json::array()}}, "CLI_R0"},
        {{{"root", "r1"}}, "CLI_D0"},
        {{{"root", "r1"}, {"downloads", json::array()}}, "CID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest.dump());
        Rig rig;
        rig.serve(kManifest, lib::SignContentList(platform::writeJson(c.manifest), rig.manifestSalt()));
        EXPECT_EQ(rig.check(), c.code == "CID" ? "up_to_date" : "error");
        EXPECT_EQ(rig.dm->GetLastError(), c.code);
    }
}

// Archives whose file list does not match their bytes, and files that cannot be written.
TEST(DownloadManager, UnpackingFailuresKeepTheArchiveUninstalled) {
    const std::string acc = "data/image/char/a/accessories.json";
    const std::string icon = "data/image/char/a/icon/accessories.json";
    const std::string png = "data/image/char/a/fullbody.png";
    // An archive is written file by file and not undone, so a failure leaves the files before it
    // on the disk and often the failing one too. present spells this out; what keeps such
    // leftovers from counting is the missing record.
    struct Case {
        const char* what;
        std::function<void(Rig&)> prepare;
        std::string code;
        std::vector<std::string> present; // of the archive's files, those written
        std::string where;                // the log record, if any
    };
    // char_a.arc is the second entry. Its files lie in the order accessories.json, fullbody.png,
    // icon/accessories.json, so index 1 is the picture and index 2 the last file.
    const auto charA = [](json& entries) -> json& { return entries[1]; };
    const Case cases[] = {
        {"the archive ends exactly before a file",
         [&](Rig& rig) {
             // A fourth file of 10 bytes is promised where the archive has none left. The three
             // real ones are written first, then the unpacking runs out of bytes.
             rig.editFileList([&](json& e) {
                 charA(e)["files"].push_back("extra.json");
                 charA(e)["sizes"].push_back(10);
                 charA(e)["digests"].push_back("");
             });
         },
         "GCU_BUFU",
         {acc, png, icon},
         ""},
        {"the last file is one byte short",
         [&](Rig& rig) {
             // The last file is now said to be one byte longer than what remains. What there was
             // is written before the shortage is noticed, so the short file stays.
             rig.editFileList([&](json& e) { charA(e)["sizes"][2] = charA(e)["sizes"][2].get<int>() + 1; });
         },
         "WBF_SDM",
         {acc, png, icon},
         "writeBinFile"}, // the last one short
        {"a file's bytes are not the file list's",
         [&](Rig& rig) { rig.editFileList([&](json& e) { charA(e)["digests"][1] = std::string(32, '0'); }); },
         "WBF_DIG",
         {acc, png},
         "writeBinFile"},
        {"a file does not reach the disk",
         [&](Rig& rig) { rig.h.files().failSync(png); },
         "WBF_SYNC",
         {acc, png},
         "writeBinFile"},
        {"a file cannot be opened for writing",
         [&](Rig& rig) { rig.h.files().failOpenForWriting(acc); },
         "WBF_F0",
         {},
         "writeBinFile"},
        // The archive's temporary file: common.arc is the third request, char_a.arc the fourth.
        {"the downloaded archive cannot be opened",
         [&](Rig& rig) { rig.h.files().failOpenForReading("_nrtmp4", Temp); },
         "CID",
         {},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        c.prepare(rig);
        Answer a = rig.update();
        EXPECT_EQ(a.calls, 1);
        EXPECT_FALSE(a.success);
        EXPECT_EQ(rig.dm->GetLastError(), c.code);
        for (const auto& name : {acc, png, icon, std::string("data/image/char/a/extra.json")}) {
            // extra.json is in the loop though no case lists it: it must not be created, not even
            // empty.
            const bool present = std::find(c.present.begin(), c.present.end(), name) != c.present.end();
            EXPECT_EQ(rig.h.files().exists(name, Docs), present) << name;
        }
        if (!c.where.empty()) {
            EXPECT_EQ(rig.records(c.where), std::vector<std::string>{c.code});
        }
        // The other archive is installed, this one is not, and the next start fetches it again.
        const auto installed = rig.store.load(lib::kDownloadInfoFile).value_or(json::object());
        EXPECT_TRUE(installed.contains("common.arc"));
        EXPECT_FALSE(installed.contains("char_a.arc"));
        // The next check must not fail because of the planted fault. Its answer then rests on the
        // record alone, which lacks char_a.arc.
        rig.h.files().clearFaults();
        rig.restart();
        EXPECT_EQ(rig.check(), "r1");
    }
}

// Every file of an archive and the folders that hold them reach the disk before the installed record that
// names them, so that a power cut never leaves the record vouching for a file that is not there.
TEST(DownloadManager, FilesAreSyncedBeforeTheRecordThatNamesThem) {
    Rig rig;
    std::set<std::string> files, folders;
    std::vector<std::string> unsynced;
    int recordSyncs = 0;
    // The hook runs at the moment of each sync, so whatever the two sets hold when the record
    // comes was on the disk before it.
    rig.h.files().onSync([&](std::string_view what, std::string_view name) {
        if (what == "folder") {
            // Folders are kept as a parent_path, the form in which the folder of a recorded file
            // is looked up below.
            folders.insert(fs::path(name).parent_path().generic_string());
            return;
        }
        // The record's bytes are synced under a temporary name, and that name is what tells it
        // from the content files.
        if (name != lib::JsonFiles::temporaryName(lib::kDownloadInfoFile)) {
            files.emplace(name);
            return;
        }
        ++recordSyncs;
        // What the record about to reach the disk names.
        const std::string text = rig.h.files().read(name, Docs).value_or("");
        // Cuts off the 32 characters of the signature before parsing.
        const json record = json::parse(text.substr(0, text.size() - 32));
        for (const auto& item : record.items()) {
            const std::string dir = item.value()["dir"];
            for (const auto& f : item.value()["files"]) {
                // dir ends in a slash and a file may name a folder within it: "data/image/char/a/"
                // and "icon/accessories.json" give a path whose folder is data/image/char/a/icon,
                // which has to be synced as well.
                const std::string path = dir + f.get<std::string>();
                if (!files.contains(path)) unsynced.push_back(path);
                if (!folders.contains(fs::path(path).parent_path().generic_string()))
                    unsynced.push_back(path + "/..");
            }
        }
    });
    EXPECT_TRUE(rig.update().success);
    // One for each archive: the record is saved as soon as an archive is complete, so an
    // interruption between the two costs just the second.
    EXPECT_EQ(recordSyncs, 2);
    EXPECT_TRUE(unsynced.empty()) << unsynced.front();
}

// Every file below a folder, relative to it.
std::vector<std::string> filesBelow(const fs::path& dir) {
    std::vector<std::string> out;
    // A link is listed as an entry itself, even one to a folder, which is_directory would
    // otherwise report as a folder. The iterator does not walk through such links, so what lies
    // behind them is not counted.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_symlink() || !e.is_directory())
            out.push_back(e.path().lexically_relative(dir).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DownloadManager, PathsOutsideTheContentFolderAreRefusedUnwritten) {
    // One edit to the entry of char_a.arc, made before it is signed again. The signature is
    // therefore valid, and the refusal has to come from the check of the paths.
    struct Case {
        const char* what;
        std::function<void(json& entry)> edit;
        bool linkData = false; // documents/data is a link to a folder outside
    };
    // A file written straight into the documents directory.
    auto atTop = [](const char* file) {
        // An empty dir makes the file's name the whole path, right beside the player's files.
        // These names climb nowhere, so a rule against ".." alone would let them pass.
        return [file](json& e) {
            e["dir"] = "";
            e["files"][0] = file;
        };
    };
    // Some cases defeat simple rules: "data/image/../../../../" begins inside the content folder
    // and ends above the documents directory, "database/" shares its first letters with "data/",
    // and the name with a NUL would be cut to "accessories" by a C function.
    const Case cases[] = {
        {"dir climbs out", [](json& e) { e["dir"] = "../"; }},
        {"dir climbs out in the middle", [](json& e) { e["dir"] = "data/image/../../../../"; }},
        {"absolute dir", [](json& e) { e["dir"] = "/tmp/fc-escape/"; }},
        {"a file climbs out", [](json& e) { e["files"][0] = "../../../../../outside.json"; }},
        {"a backslash", [](json& e) { e["files"][0] = "..\\..\\outside.json"; }},
        {"a NUL", [](json& e) { e["files"][0] = std::string("accessories\0.json", 17); }},
        {"a folder climbs out", [](json& e) { e["folders"].push_back("../escape"); }},
        {"an absolute folder", [](json& e) { e["folders"].push_back("/tmp/fc-escape"); }},
        {"files and sizes do not pair up", [](json& e) { e["sizes"].erase(0); }},
        // Beside the content, in the documents directory, lie the player's own files.
        {"the player's record", atTop("savedsession_x.json")},
        {"the user id", atTop("_uid.tag")},
        {"the device id", atTop("device.id")},
        {"the installed record", atTop("_downloadinfo.json")},
        {"a folder that only starts like it", [](json& e) { e["dir"] = "database/"; }},
        {"a folder beside it", [](json& e) { e["folders"].push_back("saves"); }},
        {"a link on the way", [](json&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        support::TempDir outside("fc-outside");
        // Planted before the update, so that paths which look harmless as text would lead outside
        // on the disk.
        if (c.linkData) fs::create_directory_symlink(outside.path(), rig.h.dirs().documents / "data");
        rig.editFileList([&](json& entries) { c.edit(entries[1]); });
        Answer a = rig.update();
        EXPECT_EQ(a.calls, 1);
        EXPECT_FALSE(a.success);
        EXPECT_EQ(rig.dm->GetLastError(), "RBF_ENTRY");
        EXPECT_FALSE(rig.records("RequestByFilespec").empty());
        // Nothing of the refused archive anywhere: only the good archive and the record are written.
        const std::vector<std::string> expected =
            c.linkData
                ? std::vector<std::string>{"data"} // both archives pass through the link
                : std::vector<std::string>{"_downloadinfo.json", "data/characters/character_list.json"};
        EXPECT_EQ(filesBelow(rig.h.dirs().documents), expected);
        EXPECT_TRUE(filesBelow(outside.path()).empty());
        // Counts from one level above the documents directory: a file that climbed out by one step
        // would make the number larger than what lies inside.
        EXPECT_EQ(filesBelow(rig.h.dirs().documents.parent_path()).size(), expected.size());
        EXPECT_FALSE(fs::exists("/tmp/fc-escape"));
        EXPECT_TRUE(filesBelow(rig.h.dirs().temporary).empty());
    }
}

// Links planted at the names of the temporary files, dangling or live, are dropped and never written
// through: the download goes on into files of its own and nothing outside changes.
TEST(DownloadManager, TemporaryFilesNeverGoThroughALink) {
    Rig rig;
    support::TempDir outside("fc-outside");
    std::ofstream(outside.path() / "victim") << "keep";
    // An update makes four requests, for manifest, file list and two archives, and their files are
    // named by ids 1 to 4. Odd ids get a link to a file that does not exist, which writing through
    // it would create; even ids one to the victim, which it would overwrite.
    for (int id = 1; id <= 4; ++id) {
        const fs::path at = rig.h.dirs().temporary / ("_nrtmp" + std::to_string(id));
        if (id % 2)
            fs::create_symlink(outside.path() / ("planted" + std::to_string(id)), at);
        else
            fs::create_symlink(outside.path() / "victim", at);
    }
    const Answer a = rig.update();
    EXPECT_TRUE(a.success) << rig.dm->GetLastError();
    EXPECT_EQ(filesBelow(outside.path()), std::vector<std::string>{"victim"});
    EXPECT_EQ(platform::readWholeFile(outside.path() / "victim"), "keep");
    // The planted links must be gone as well: filesBelow lists a link even when it points nowhere.
    EXPECT_TRUE(filesBelow(rig.h.dirs().temporary).empty());
    EXPECT_EQ(rig.store.load("data/characters/character_list.json", Docs, rig.contentSalt()),
              json::parse(R"(["a"])"));
}

// A folder standing where an installed file goes would fail every start alike: it is removed, with what it
// holds and no link in it followed, and the file fetched again.
TEST(DownloadManager, AFolderWhereAnInstalledFileShouldBeGivesWayToTheFile) {
    Rig rig;
    ASSERT_TRUE(rig.update().success);
    support::TempDir outside("fc-outside");
    std::ofstream(outside.path() / "victim") << "keep";
    const fs::path file = rig.h.dirs().documents / "data/characters/character_list.json";
    // The file becomes a folder of the same name, filled with a plain file, a link to a folder and
    // a link to a file. Removing it must take away the links and leave their targets.
    fs::remove(file);
    fs::create_directories(file / "inner");
    std::ofstream(file / "inner/stray") << "x";
    fs::create_directory_symlink(outside.path(), file / "out");
    fs::create_symlink(outside.path() / "victim", file / "victim");

    rig.restart();
    const Answer a = rig.update();
    EXPECT_TRUE(a.success) << rig.dm->GetLastError();
    EXPECT_EQ(rig.store.load("data/characters/character_list.json", Docs, rig.contentSalt()),
              json::parse(R"(["a"])"));
    EXPECT_EQ(filesBelow(outside.path()), std::vector<std::string>{"victim"});
    EXPECT_EQ(platform::readWholeFile(outside.path() / "victim"), "keep");

    // The replaced file has to match the record again, or the archive would be fetched at every
    // start.
    rig.restart();
    EXPECT_EQ(rig.check(), "up_to_date");
}

// ---- the queue and the unpacking, on the fake transport ----

// An archive entry over the given files, and its bytes.
std::pair<json, std::string> archive(const std::string& arc, const std::vector<std::string>& bodies) {
    json entry = {{"arc", arc},
                  {"crc", 7},
                  {"dir", "data/" + arc + "/"},
                  {"folders", {"data", "data/" + arc}},
                  {"files", json::array()},
                  {"sizes", json::array()}};
    std::string bytes;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        entry["files"].push_back("f" + std::to_string(i));
        entry["sizes"].push_back(bodies[i].size());
        bytes += bodies[i];
    }
    entry["arcSize"] = bytes.size();
    return {entry, bytes};
}

// Hands entries straight to the queue, with no manifest or file list in between. No request is
// answered until the test says so, which fixes the order of events that would vary with a real
// server.
struct FakeRig {
    FakeRig() {
        auto config = lib::downloadConfig(h.settings());
        // Each reading of the clock moves it on by 31, so time passes by the number of readings
        // and not by the speed of the machine.
        config.sliceClockMs = [this] { return sliceNow += 31; }; // every file takes a slice of its own
        dm.emplace(h.platform(), store, log, gameValues, config);
    }
    support::Harness h{{.fakeHttp = true}};
    support::RecordingLog log;
    lib::JsonFiles store{h.files(), h.settings().text("saveSalt").value_or(""), log};
    nlohmann::json gameValues = lib::contentEndpoints("cdn.test/");
    double sliceNow = 0;
    std::optional<lib::DownloadManager> dm;
    Answer answer;

    platform::FakeHttpTransport& fake() { return *h.fakeHttp(); }
    void request(const std::vector<json>& entries) {
        dm->RequestByFilespec(
            "http://cdn.test/r1/", entries,
            [this](const lib::DownloadProgress& p) { answer.progress.push_back(p); },
            [this](bool ok, std::optional<lib::DownloadResult> r) {
                ++answer.calls;
                answer.success = ok;
                answer.result = r;
            });
    }
    // A retried address occurs several times among the started requests, so the search goes over
    // the open ones. 0 stands for none, and reply stops the test on it.
    std::uint64_t openFor(const std::string& url) {
        for (auto id : fake().open())
            for (const auto& t : fake().started())
                if (t.id == id && t.request.url == url) return id;
        return 0;
    }
    // Answers the open request and runs one frame, in which the manager takes the answer in.
    void reply(const std::string& url, int status, const std::string& body = "") {
        const auto id = openFor(url);
        ASSERT_NE(id, 0u) << url;
        fake().answer(id, {.status = status, .body = body});
        h.frames(1);
    }
    // The sum in the newest report. There has to be one already, which request() sees to by
    // causing the first report at once.
    std::uint64_t bytesShown() const { return answer.progress.back().nBytesDownloaded; }
};

TEST(DownloadManager, TheQueueKeepsItsLimitAndRetriesAtTheBack) {
    FakeRig rig;
    const auto [a, aBytes] = archive("a", {"aaaa"});
    const auto [b, bBytes] = archive("b", {"bbbbbb"});
    const auto [c, cBytes] = archive("c", {"cc"});
    rig.request({a, b, c});
    ASSERT_EQ(rig.answer.progress.size(), 1u); // the first record comes at once
    EXPECT_EQ(rig.answer.progress[0].nToDownload, 3);
    // 4 + 6 + 2 bytes, from the sizes in the entries; nothing has been requested yet.
    EXPECT_EQ(rig.answer.progress[0].nBytesToDownload, 12u);

    rig.h.frames(1);
    EXPECT_EQ(rig.fake().open().size(), 1u); // one start per frame
    rig.h.frames(5);
    ASSERT_EQ(rig.fake().open().size(), 2u); // at most two in flight
    EXPECT_EQ(rig.fake().started()[0].request.url, "http://cdn.test/r1/a");
    EXPECT_EQ(platform::findHeader(rig.fake().started()[0].request.headers, "User-Agent"),
              rig.h.settings().text("contentUserAgent").value());

    rig.fake().progress(rig.openFor("http://cdn.test/r1/a"), 3);
    rig.fake().progress(rig.openFor("http://cdn.test/r1/b"), 2);
    rig.h.frames(1);
    EXPECT_EQ(rig.bytesShown(), 5u);
    // A failed attempt's bytes leave the sum; the retry goes to the back of the queue, behind c.
    rig.reply("http://cdn.test/r1/a", 500);
    // Of 3 + 2 = 5 bytes the 3 of the failed request are taken back, so the shown progress may
    // fall. Counting them on would overshoot the total after the retry.
    EXPECT_EQ(rig.bytesShown(), 2u);
    rig.h.frames(3);
    // A reference, so the later size checks see requests started since.
    const auto& started = rig.fake().started();
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[2].request.url, "http://cdn.test/r1/c");
    // With b and c in flight the limit of two is reached and a has to wait. Raising it takes
    // effect with the next frame.
    rig.dm->SetNDownloadsAtOnce(3);
    rig.h.frames(1);
    ASSERT_EQ(started.size(), 4u);
    EXPECT_EQ(started[3].request.url, "http://cdn.test/r1/a");
    EXPECT_EQ(started[3].file->filename(), "_nrtmp4"); // a new request, with a new id and file
    // The second failure of a; two frames let its last attempt start. The set is not given up yet.
    rig.reply("http://cdn.test/r1/a", 503);
    rig.h.frames(2);
    EXPECT_EQ(rig.answer.calls, 0);
    // The third failure ends the set once; what is still in flight calls nothing back.
    rig.reply("http://cdn.test/r1/a", 502);
    EXPECT_EQ(rig.answer.calls, 1);
    EXPECT_FALSE(rig.answer.success);
    EXPECT_EQ(rig.dm->GetLastError(), "RBF_CODE502");
    const auto progressReports = rig.answer.progress.size();
    // A complete and correct archive that arrives after the set has failed: it is neither unpacked
    // nor recorded, and a new request will fetch it.
    rig.reply("http://cdn.test/r1/b", 200, bBytes);
    rig.h.frames(5);
    EXPECT_FALSE(rig.h.files().exists("data/b/f0", Docs));
    EXPECT_FALSE(rig.dm->isInstalled(b));
    // A later failure of the set still leaves the pump's code standing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        rig.reply("http://cdn.test/r1/c", 404);
        rig.h.frames(2);
    }
    EXPECT_EQ(rig.dm->GetLastError(), "NRU_CODE_404");
    EXPECT_EQ(rig.answer.calls, 1);
    EXPECT_EQ(rig.answer.progress.size(), progressReports);
    // The log gets a record when an archive's tries are used up, even after the set was answered.
    // The five earlier attempts that were tried again leave none.
    EXPECT_EQ(rig.log.of("downloadmanager").size(), 2u); // a's and c's last failures
}

TEST(DownloadManager, AnUnpackingUnderWayWhenAnotherArchiveFailsEndsWithoutASecondAnswer) {
    FakeRig rig;
    // Twelve small files, so that the unpacking at one per frame lasts longer than the three
    // failures of the other archive.
    const auto [a, aBytes] =
        archive("a", {"1", "22", "333", "4444", "55555", "666666", "7", "8", "9", "10", "11", "12"});
    const auto [b, bBytes] = archive("b", {"b"});
    rig.request({a, b});
    rig.h.frames(2);
    rig.reply("http://cdn.test/r1/a", 200, aBytes);
    // The unpacking goes one slice per frame: here every file takes a slice.
    EXPECT_EQ(rig.h.files().list("data/a", Docs).size(), 1u);
    for (int attempt = 0; attempt < 3; ++attempt) {
        rig.reply("http://cdn.test/r1/b", 500);
        rig.h.frames(1);
    }
    EXPECT_EQ(rig.answer.calls, 1);
    EXPECT_FALSE(rig.answer.success);
    // Seven frames have run since the archive arrived, one with its answer and two in each round,
    // so at most seven of the twelve files can be there. The ten frames below are enough for the
    // rest.
    EXPECT_LT(rig.h.files().list("data/a", Docs).size(), 12u); // still unpacking
    rig.h.frames(10);
    EXPECT_EQ(rig.answer.calls, 1);
    // The archive that was unpacking is complete and recorded: the next start does not fetch it again.
    EXPECT_EQ(rig.h.files().list("data/a", Docs).size(), 12u);
    EXPECT_EQ(rig.h.files().read("data/a/f5", Docs), "666666");
    EXPECT_TRUE(rig.dm->isInstalled(a));
    EXPECT_FALSE(rig.h.files().exists("_nrtmp1", Temp)); // the failed attempts' files stay until the exit
}

TEST(DownloadManager, SmallRules) {
    // Without a total the ratio is 1, as nothing is left to do. With one it is held between 0.0001
    // and 1, so it never becomes 0 or negative, and more bytes than expected do not exceed 1.
    const std::tuple<double, double, double> ratios[] = {{0, 0, 1},         {5, 0, 1},      {0, 100, 0.0001},
                                                         {-3, 100, 0.0001}, {50, 100, 0.5}, {150, 100, 1}};
    for (const auto& [done, total, ratio] : ratios)
        EXPECT_DOUBLE_EQ(lib::ProgressRatio(done, total), ratio) << done << "/" << total;

    // The well-known check value of CRC-32. It is returned as a signed number, so with its top bit
    // set it is negative here, -873187034.
    EXPECT_EQ(lib::Crc32("123456789"), static_cast<std::int32_t>(0xCBF43926u));
    EXPECT_EQ(lib::Crc32(""), 0);

    // What is refused is ".." as a whole part of the path; two dots within a name, as in "a..b/c",
    // are allowed. The length 3 keeps the NUL and the character after it in the string.
    const std::pair<std::string, bool> paths[] = {
        {"data/x.json", true}, {"data/", true},
        {"a..b/c", true},      {"", false},
        {"/data", false},      {"../a", false},
        {"a/../b", false},     {"a/..", false},
        {"a\\b", false},       {std::string("a\0b", 3), false},
    };
    for (const auto& [path, plain] : paths)
        EXPECT_EQ(lib::IsPlainRelativePath(path), plain) << path;

    support::Harness h;
    auto& files = h.files();
    ASSERT_TRUE(lib::MkDir(files, Docs, "p"));
    EXPECT_FALSE(lib::MkDirs(files, Docs, {"x/y"}, "p/")); // a parent must come first
    // The same "x/y" that failed above succeeds once "x" stands before it: the list is worked
    // through in order and no missing parent is added.
    EXPECT_TRUE(lib::MkDirs(files, Docs, {"x", "x/y", "z"}, "p/"));
    ASSERT_TRUE(files.write("p/x/y/file", Docs, "keep"));
    ASSERT_TRUE(files.write("p/file", Docs, "keep"));
    // Just p/z goes. p/x/y holds a file and p/x holds p/x/y, p/file is no folder, and the missing
    // name is passed over, so the list may contain folders that are still in use.
    lib::RemoveDirs(files, Docs, {"p/x", "p/x/y", "p/z", "p/file", "p/missing"});
    EXPECT_EQ(files.list("p", Docs), (std::vector<std::string>{"file", "x"}));
    EXPECT_EQ(files.list("p/x", Docs), std::vector<std::string>{"y"});
}

} // namespace
