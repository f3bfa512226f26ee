// A content install survives the game being killed anywhere on its way: a driver program is killed at a
// named point of the install and started again on the same folders against the same servers.
#include "content/packer.h"
#include "lib/downloadmanager.h"
#include "lib/jsonExtension.h"
#include "platform/digest.h"
#include "platform/json.h"
#include "support/process.h"
#include "support/recordinglog.h"
#include "support/startupfixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Place {
    support::LoopbackServers servers;
    support::TempDir documents{"fc-docs"};
    support::TempDir temporary{"fc-tmp"};
    support::TempDir settingsDir{"fc-settings"};
    fs::path settings = settingsDir.path() / "settings.json";

    Place() { std::ofstream(settings) << servers.settingsText; }

    support::ProgramResult drive(std::vector<std::string> more = {}) const {
        std::vector<std::string> argv = {
            FC_INSTALL_DRIVER,         "--documents", documents.path().string(), "--temporary",
            temporary.path().string(), "--settings",  settings.string()};
        argv.insert(argv.end(), more.begin(), more.end());
        return support::runProgram(argv, {"FC_SOURCE_DIR=" + support::sourceDir().string()});
    }

    // The served file list: archive name -> its entry.
    std::map<std::string, json> served() const {
        std::ifstream in(servers.contentRoot() / content::fileListPath("r1"), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        std::map<std::string, json> out;
        for (const auto& e : json::parse(text.substr(0, text.size() - 32)))
            out[e["arc"]] = e;
        return out;
    }

    // The archives the installed record names, each checked against the served file list: every file it
    // names lies in the documents folder with the size and digest of the list. Problems go to `broken`.
    std::vector<std::string> installed(std::vector<std::string>& broken) const {
        platform::Files files({support::sourceDir(), documents.path(), temporary.path()});
        support::RecordingLog log;
        lib::JsonFiles store(files, servers.settings.text("saveSalt").value_or(""), log);
        std::vector<std::string> arcs;
        const auto record = store.load(lib::kDownloadInfoFile).value_or(json::object());
        const auto list = served();
        for (const auto& item : record.items()) {
            arcs.push_back(item.key());
            const json& entry = list.at(item.key());
            for (std::size_t i = 0; i < entry["files"].size(); ++i) {
                const std::string name =
                    entry["dir"].get<std::string>() + entry["files"][i].get<std::string>();
                const auto bytes = files.read(name, platform::BaseDirectory::Documents);
                if (!bytes || bytes->size() != entry["sizes"][i] ||
                    platform::md5Hex(*bytes) != entry["digests"][i])
                    broken.push_back(name);
            }
        }
        return arcs;
    }
};

TEST(InstallCrash, TheRecordNeverNamesAFileThatIsNotWhole) {
    const std::pair<const char*, int> kills[] = {
        {"file_written", 1},   {"file_written", 10},  {"archive_synced", 1},
        {"archive_synced", 3}, {"record_written", 1}, {"record_written", 4},
    };
    for (const auto& [point, after] : kills) {
        SCOPED_TRACE(std::string(point) + " " + std::to_string(after));
        Place p;
        const auto killed = p.drive({"--kill-at", point, "--kill-after", std::to_string(after)});
        EXPECT_EQ(killed.exitCode, -1) << "not killed at the point: " << killed.output;
        std::vector<std::string> broken;
        const auto before = p.installed(broken);
        EXPECT_TRUE(broken.empty()) << broken.front();
        EXPECT_LT(before.size(), 6u);

        const auto restarted = p.drive();
        ASSERT_EQ(restarted.exitCode, 0) << restarted.output;
        EXPECT_EQ(p.installed(broken).size(), 6u);
        EXPECT_TRUE(broken.empty()) << broken.front();
    }
}

// An archive that changed is written over the files of its earlier install: from its first new byte the
// record no longer names it.
TEST(InstallCrash, AnArchiveWrittenOverIsNoLongerNamedWhileItIsWritten) {
    Place p;
    ASSERT_EQ(p.drive().exitCode, 0);
    support::TempDir source("fc-content-copy");
    fs::copy(support::sourceDir() / "content", source.path(), fs::copy_options::recursive);
    std::ofstream(source.path() / "data/characters/character_list.json", std::ios::trunc)
        << R"(["kenji", "ray", "mei", "ana", "luchador"])";
    // The layout packs the character list in common.arc; the other archives stay as they were.
    ASSERT_FALSE(
        content::pack(source.path(), p.servers.contentRoot(), content::saltsFrom(p.servers.settings)));

    const auto killed = p.drive({"--kill-at", "file_written", "--kill-after", "1"});
    EXPECT_EQ(killed.exitCode, -1) << killed.output;
    std::vector<std::string> broken;
    const auto named = p.installed(broken);
    EXPECT_TRUE(broken.empty()) << broken.front();
    EXPECT_EQ(std::count(named.begin(), named.end(), "common.arc"), 0);
    EXPECT_EQ(named.size(), 5u);

    ASSERT_EQ(p.drive().exitCode, 0);
    EXPECT_EQ(p.installed(broken).size(), 6u);
    EXPECT_TRUE(broken.empty()) << broken.front();
}

} // namespace
