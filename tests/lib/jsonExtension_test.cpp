/*
 * Exercises lib::JsonFiles, which saves JSON with a signature at the end of the file and refuses
 * what fails the signature test. The fixture gives it the harness's files, a salt from the
 * settings and a recording log. Tests plant bytes with put, or a fault in the harness's files,
 * then load or save and compare the value, the names left in the folder and the log records. Log
 * and faults last for a whole test, so loops over cases clear them on each pass, before the step
 * whose effect they check.
 */
#include "lib/jsonExtension.h"
#include "support/harness.h"
#include "support/recordinglog.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sstream>

using nlohmann::json;
using platform::BaseDirectory;

namespace {

constexpr auto DocsDir = BaseDirectory::Documents;

// MD5 as hex straight from OpenSSL, apart from the code under test.
std::string opensslMd5(const std::string& data) {
    // The buffer fits the largest digest OpenSSL has; length reports the 16 bytes MD5 fills, which
    // become 32 hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    // Two hex digits and the terminating null.
    char buf[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        hex += buf;
    }
    return hex;
}

// Members are built in the order they are declared: salt is read from h, and files takes h's
// files, salt and log, so it has to stay below all three.
struct JsonFilesTest : ::testing::Test {
    support::Harness h;
    support::RecordingLog log;
    std::string salt = h.settings().text("saveSalt").value();
    lib::JsonFiles files{h.files(), salt, log};

    std::string raw(const std::string& name) { return h.files().read(name, DocsDir).value_or("<none>"); }
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper,
    // so the calling test runs on.
    void put(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(h.files().write(name, DocsDir, bytes));
    }
    // A file as a save under `signedAs` would write it.
    std::string signedText(const json& value, const std::string& signedAs) {
        // The signature follows the compact dump with nothing between them. Since signedAs is
        // separate from the name the text is later stored under, a test can make a well-formed
        // file that belongs to another name.
        const std::string body = value.dump();
        return body + lib::JsonFiles::sign(signedAs, body, salt);
    }
};

TEST_F(JsonFilesTest, ValuesRoundTripAndLeaveOnlyTheirFile) {
    // The values cover an empty object, an integer beyond 32 bits, text outside ASCII, a bare
    // string at the top level and nested containers.
    const json values[] = {
        json::object(),
        {{"money", 123456789012LL}, {"name", "Zoë 拳"}, {"list", {1, 2.5, false, nullptr}}},
        "a device id",
        json::array({json::object({{"a", {{"b", "c"}}}})})};
    // All values go to the same name, so from the second pass on a save replaces an existing file;
    // the listing below then shows that neither a temporary file nor a backup stays behind.
    for (const auto& value : values) {
        ASSERT_TRUE(files.save("savedsession_x.json", value)) << value;
        EXPECT_EQ(files.load("savedsession_x.json"), value);
    }
    EXPECT_EQ(h.files().list("", DocsDir), std::vector<std::string>{"savedsession_x.json"});
    EXPECT_TRUE(log.records.empty());
}

TEST_F(JsonFilesTest, AWrittenFileIsTheTextAndAnMd5OfNameTextAndSalt) {
    const json value = {{"sound", 2}, {"language", "FR"}};
    ASSERT_TRUE(files.save("settings.json", value));
    // Reads the disk directly instead of through the harness's files, so the layout is checked on
    // the bytes really stored.
    std::ifstream in(h.dirs().documents / "settings.json", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string content = bytes.str();
    // Must stop the test here, because size() - 32 is unsigned and would wrap on a shorter text.
    ASSERT_GT(content.size(), 32u);
    const std::string body = content.substr(0, content.size() - 32);
    EXPECT_EQ(content.substr(content.size() - 32), opensslMd5("settings.json" + body + salt));
    EXPECT_EQ(json::parse(body), value);
}

TEST_F(JsonFilesTest, ForeignAndDamagedFilesAreRefusedWithARecord) {
    ASSERT_TRUE(files.save("a.json", {{"gold", 5}}));
    const std::string good = raw("a.json");
    std::string flipped = good;
    // Turns the "o" of "gold" into "n". The text stays valid JSON of the same length, so only the
    // signature can give the change away.
    flipped[3] ^= 0x01;
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;
    } cases[] = {
        {"copied under another name", "b.json", good},
        {"one byte changed", "a.json", flipped},
        {"shorter than a signature", "c.json", "{}0123456789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.records.clear();
        put(c.name, c.bytes);
        EXPECT_FALSE(files.load(c.name));
        const auto records = log.of("decodeSpecial");
        ASSERT_EQ(records.size(), 1u);
        const json& f = records[0].fields;
        EXPECT_TRUE(records[0].withScene);
        EXPECT_EQ(f["varchar:error"], "signatures didn't match");
        EXPECT_EQ(f["text:filename"], c.name);
        // The size and the sum below cover the whole file, signature included.
        EXPECT_EQ(f["int:size"], c.bytes.size());
        std::int64_t sum = 0;
        // Read as unsigned so that a byte above 127 would add its value instead of subtracting.
        for (unsigned char b : c.bytes)
            sum += b;
        EXPECT_EQ(f["int:sum"], sum); // describes the damaged text
        // The last 32 bytes, or the whole text if it is shorter, as with the 12 bytes of c.json.
        EXPECT_EQ(f["varchar:sig"], c.bytes.substr(c.bytes.size() >= 32 ? c.bytes.size() - 32 : 0));
        // The valid signature never reaches the uploaded log.
        EXPECT_FALSE(f.contains("varchar:sig_r"));
        const std::string dump = f.dump();
        // For c.json 12 - 32 wraps to a huge count, which substr cuts to the text's end, so the
        // signature searched for is that of all 12 bytes.
        EXPECT_EQ(dump.find(lib::JsonFiles::sign(c.name, c.bytes.substr(0, c.bytes.size() - 32), salt)),
                  std::string::npos);
    }
}

TEST_F(JsonFilesTest, TheRecordQuotesLongTextsInPartsAndPurchaseFilesNotAtAll) {
    const json big = {{"text", std::string(400, 'x')}};
    struct Case {
        std::string name;
        bool quoted;
    } cases[] = {{"long.json", true}, {"receipts_upn_1.json", false}, {"goldpending_upn_1.json", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.records.clear();
        // Signed for a name that none of the cases uses, so each load fails the test and leaves a
        // record.
        const std::string text = signedText(big, "elsewhere.json");
        put(c.name, text);
        EXPECT_FALSE(files.load(c.name));
        const auto records = log.of("decodeSpecial");
        ASSERT_EQ(records.size(), 1u);
        const json& f = records[0].fields;
        // For purchase files the record itself is still written; just the field with the text is
        // left out.
        EXPECT_EQ(f.contains("text:jsonData"), c.quoted);
        if (c.quoted) {
            // The body has 411 characters and the signature 32. Of these 443 the record keeps 140
            // + 5 + 140 = 285, and the tail still includes the file's own signature.
            EXPECT_EQ(f["text:jsonData"], text.substr(0, 140) + " ... " + text.substr(text.size() - 140));
        }
    }
    // A short text is quoted whole, without its signature.
    put("short.json", signedText({{"a", 1}}, "elsewhere.json"));
    EXPECT_FALSE(files.load("short.json"));
    // The log still holds the last case's record, so the newest one is taken with back().
    EXPECT_EQ(log.of("decodeSpecial").back().fields["text:jsonData"], R"({"a":1})");
}

TEST_F(JsonFilesTest, TheBackupServesWhenTheMainFileGivesNoValue) {
    const json previous = {{"level", 7}};
    const std::string backup = signedText(previous, "p.json"); // tested under the main name
    struct Case {
        const char* what;
        std::optional<std::string> main; // none: no main file
        bool failOpen;
        // Null where the fallback happens without a record: a main file that is missing or does
        // not open is passed over silently, while a damaged or empty one is logged even though the
        // backup serves.
        const char* record;
    } cases[] = {
        {"main file missing", std::nullopt, false, nullptr},
        {"main file does not open", signedText({{"level", 9}}, "p.json"), true, nullptr},
        {"main file damaged", signedText({{"level", 9}}, "p.json").substr(0, 20), false, "decodeSpecial"},
        {"main file empty", "", false, "loadFile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.records.clear();
        // The second case's fault on p.json must be gone before the third, which needs the file to
        // open to find it damaged.
        h.files().clearFaults();
        h.files().remove("p.json", DocsDir);
        if (c.main) put("p.json", *c.main);
        if (c.failOpen) h.files().failOpenForReading("p.json");
        put("_p.json", backup);
        EXPECT_EQ(files.load("p.json"), previous);
        if (c.record) {
            ASSERT_EQ(log.records.size(), 1u);
            EXPECT_EQ(log.records[0].className, c.record);
        } else {
            EXPECT_TRUE(log.records.empty());
        }
    }
    // Each pass cleared the log, so this is the record of the last case, the empty main file.
    EXPECT_EQ(log.records[0].fields,
              json({{"varchar:error", "failed to read"}, {"varchar:filename", "p.json"}}));
    // A damaged file without a backup is refused; so is a backup signed under its own name.
    h.files().clearFaults();
    put("p.json", "damaged");
    put("_p.json", signedText(previous, "_p.json"));
    EXPECT_FALSE(files.load("p.json"));
}

TEST_F(JsonFilesTest, AShortReadIsRecordedWithBothSizes) {
    ASSERT_TRUE(files.save("s.json", {{"k", "some value"}}));
    // Measured before the fault is planted, because raw reads through the same files. The body
    // takes 18 bytes and the signature 32, so the record should hold 50 against 10 read.
    const auto size = raw("s.json").size();
    h.files().shortenReads("s.json", 10);
    EXPECT_FALSE(files.load("s.json"));
    const auto records = log.of("loadFile");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fields, json({{"varchar:error", "file size does not match"},
                                       {"varchar:filename", "s.json"},
                                       {"int:size", size},
                                       {"int:read", 10}}));
}

TEST_F(JsonFilesTest, AFailedWriteKeepsThePreviousFile) {
    const json previous = {{"gold", 10}};
    const json next = {{"gold", 20}};
    // The faults are planted on this name, as a save writes its new content there first; g.json
    // itself is not touched by them.
    const std::string temporary = lib::JsonFiles::temporaryName("g.json");
    struct Case {
        const char* what;
        void (*fault)(platform::FaultyFiles&, const std::string&);
        const char* record;
    } cases[] = {
        {"cannot open", [](platform::FaultyFiles& f, const std::string& n) { f.failOpenForWriting(n); },
         nullptr},
        {"short write", [](platform::FaultyFiles& f, const std::string& n) { f.shortenWrites(n, 12); },
         "failed to write"},
        {"not synced", [](platform::FaultyFiles& f, const std::string& n) { f.failSync(n); },
         "failed to write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fault left from the case before would make the preparing save below fail too.
        h.files().clearFaults();
        ASSERT_TRUE(files.save("g.json", previous));
        log.records.clear();
        c.fault(h.files(), temporary);
        EXPECT_FALSE(files.save("g.json", next));
        EXPECT_EQ(files.load("g.json"), previous);
        // The failed save has to clean up its temporary file and leave no backup either.
        EXPECT_EQ(h.files().list("", DocsDir), std::vector<std::string>{"g.json"});
        if (c.record) {
            ASSERT_EQ(log.of("saveFile").size(), 1u);
            // The record names the file the caller asked for, not the temporary one.
            EXPECT_EQ(log.of("saveFile")[0].fields,
                      json({{"varchar:error", c.record}, {"varchar:filename", "g.json"}}));
        } else {
            EXPECT_TRUE(log.records.empty());
        }
    }
    h.files().clearFaults();
    EXPECT_TRUE(files.save("g.json", next));
    EXPECT_EQ(files.load("g.json"), next);
}

// A power cut soon after a save must find the new file or the old one on the disk, never an empty one: the
// new content reaches the disk before it replaces the old file, and the rename before the backup goes.
TEST_F(JsonFilesTest, ASaveSyncsTheNewFileBeforeItsRenameAndTheFolderAfterIt) {
    ASSERT_TRUE(files.save("s.json", {{"v", 1}}));
    std::vector<std::string> seen;
    // Set after the first save, so only the second save's syncs are noted, each with the contents
    // of main file and backup at that moment.
    h.files().onSync([&](std::string_view what, std::string_view name) {
        seen.push_back(std::string(what) + " " + std::string(name) + ": " + raw("s.json") + " | " +
                       raw("_s.json"));
    });
    ASSERT_TRUE(files.save("s.json", {{"v", 2}}));
    const std::string before = signedText({{"v", 1}}, "s.json"), after = signedText({{"v", 2}}, "s.json");
    // At the first sync the old file is still in place with no backup. At the second the new
    // content has the main name and the old one the backup's, which is removed only afterwards.
    EXPECT_EQ(seen, (std::vector<std::string>{"file s.json.tmp: " + before + " | <none>",
                                              "folder s.json: " + after + " | " + before}));
    EXPECT_EQ(h.files().list("", DocsDir), std::vector<std::string>{"s.json"});
}

TEST_F(JsonFilesTest, ASaveReplacesADamagedFileAndItsStaleBackup) {
    put("d.json", "left short by a crash");
    put("_d.json", signedText({{"v", 1}}, "d.json"));
    EXPECT_EQ(files.load("d.json"), json({{"v", 1}}));
    ASSERT_TRUE(files.save("d.json", {{"v", 2}}));
    EXPECT_EQ(files.load("d.json"), json({{"v", 2}}));
    // A backup left here would bring back the older {"v":1} as soon as the main file became
    // unreadable.
    EXPECT_FALSE(h.files().exists("_d.json", DocsDir));
}

TEST_F(JsonFilesTest, SaltsNamesAndPlainFiles) {
    // Downloaded content is tested with a salt of its own.
    const std::string body = R"({"id":1})";
    ASSERT_TRUE(h.files().makeDirectory("data", DocsDir));
    // The signed name includes the folder, exactly as it is passed to load.
    put("data/c.json", body + lib::JsonFiles::sign("data/c.json", body, "contentsalt1"));
    EXPECT_EQ(files.load("data/c.json", DocsDir, "contentsalt1"), json({{"id", 1}}));
    EXPECT_FALSE(files.load("data/c.json"));

    EXPECT_FALSE(files.save("", {{"a", 1}}));
    EXPECT_FALSE(files.load(""));
    EXPECT_EQ(h.files().list("", DocsDir), std::vector<std::string>{"data"});

    // Plain JSON is read without any signature test.
    EXPECT_EQ(files.loadDefault("data/assets.json").value_or(json())["scene_shop"], "data/ui/bg_shop.jpg");
    put("plain.json", R"([1, 2])");
    EXPECT_EQ(files.loadDefault("plain.json", DocsDir), json({1, 2}));
    put("broken.json", R"([1, 2)");
    // A syntax error gives an empty result, as a missing file does, and no exception reaches the
    // caller.
    EXPECT_FALSE(files.loadDefault("broken.json", DocsDir));
    EXPECT_FALSE(files.loadDefault("missing.json"));
}

} // namespace
