/*
 * Follows content from a source folder to a client: pack() turns a tree with an archives.json into
 * signed lists and .arc files, and ContentServer hands out a folder over HTTP, with faults on
 * request. The packing tests recompute signatures and bytes on their own. The server tests go
 * through fetch, first against a server inside the test process and then against the built
 * program, which packs and serves in one run.
 */
#include "content/contentserver.h"
#include "content/packer.h"
#include "lib/downloadmanager.h"
#include "lib/jsonExtension.h"
#include "platform/digest.h"
#include "support/harness.h"
#include "support/process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, because an ofstream does not make them. Binary mode keeps the
// bytes as given, and the temporary stream closes with the statement, so the file is complete on
// return.
void put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string slurp(const fs::path& file) {
    return platform::readWholeFile(file).value_or("");
}

// The JSON value of a signed list, checked against MD5(text + salt) apart from the code under test.
json verifiedList(const std::string& text, const std::string& salt) {
    // The last 32 characters are the MD5 in hex, the rest is the JSON text. A shorter text, such
    // as the empty string slurp gives for an unreadable file, makes the substr below throw, which
    // fails the test.
    const std::string body = text.substr(0, text.size() - 32);
    EXPECT_EQ(text.substr(text.size() - 32), platform::md5Hex(body + salt));
    return json::parse(body);
}

TEST(ContentPacker, WritesArchivesFileListAndManifestInTheServiceFormats) {
    support::TempDir source, root;
    put(source.path() / "archives.json", R"({"folder": "v7", "archives": [
        {"arc": "common.arc", "dir": "data/", "paths": ["characters", "presethead.json"]},
        {"arc": "char_x.arc", "dir": "data/image/char/x/"}]})");
    put(source.path() / "data/characters/list.json", "[ \"x\" ]");
    put(source.path() / "data/presethead.json", "{}");
    put(source.path() / "data/ignored.json", "{}");
    put(source.path() / "data/image/char/x/portraits.json", R"({"face": {"x": -4}})");
    put(source.path() / "data/image/char/x/icon/accessories.json", "{}");
    // The explicit length is needed: built from the literal alone, the string would end at the
    // leading zero byte and be empty.
    put(source.path() / "data/image/char/x/fullbody.png", std::string("\0\1\2", 3));
    const content::Salts salts{"m-salt", "c-salt"};
    ASSERT_FALSE(content::pack(source.path(), root.path(), salts));

    const json manifest = verifiedList(slurp(root.path() / "131220/_retail/06/latest.json"), salts.manifest);
    const json entries =
        verifiedList(slurp(root.path() / "131220/_retail/06/res/v7/filespec.json"), salts.manifest);
    EXPECT_EQ(manifest["root"], "v7");
    EXPECT_EQ(manifest["downloads"], entries);
    ASSERT_EQ(entries.size(), 2u);

    const json& x = entries[1];
    EXPECT_EQ(x["arc"], "char_x.arc");
    EXPECT_EQ(x["dir"], "data/image/char/x/");
    // File names are sorted and relative to dir, while folders are full paths without a closing
    // slash, with each parent listed before its children.
    EXPECT_EQ(x["files"], json({"fullbody.png", "icon/accessories.json", "portraits.json"}));
    EXPECT_EQ(x["folders"],
              json({"data", "data/image", "data/image/char", "data/image/char/x", "data/image/char/x/icon"}));
    const std::string bytes = slurp(root.path() / "131220/_retail/06/res/v7/char_x.arc");
    EXPECT_EQ(x["arcSize"], bytes.size());
    EXPECT_EQ(x["crc"], lib::Crc32(bytes));
    // Files one after another: raw files as they are, JSON compact and signed under its installed path.
    const std::string portraits = R"({"face":{"x":-4}})";
    const std::string expected = std::string("\0\1\2", 3) + "{}" +
                                 platform::md5Hex("data/image/char/x/icon/accessories.json{}c-salt") +
                                 portraits +
                                 platform::md5Hex("data/image/char/x/portraits.json" + portraits + "c-salt");
    EXPECT_EQ(bytes, expected);
    // Sizes count the stored form: 3 raw bytes, then 2 bytes of JSON plus a 32-character
    // signature, then 17 plus 32. The archive is thus 3 + 34 + 49 = 86 bytes long.
    EXPECT_EQ(x["sizes"], json({3, 34, portraits.size() + 32}));
    EXPECT_EQ(entries[0]["files"], json({"characters/list.json", "presethead.json"}));
}

TEST(ContentPacker, RefusesLayoutsItCannotPack) {
    const char* layouts[] = {
        R"({"folder": "v1", "archives": [{"arc": "a.arc", "dir": "../"}]})",
        R"({"folder": "v1", "archives": [{"arc": "a.arc", "dir": "data"}]})",
        R"({"folder": "v1", "archives": [{"arc": "a.arc", "dir": "data/", "paths": ["../x"]}]})",
        R"({"folder": "v1", "archives": [{"arc": "a.arc", "dir": "empty/"}]})",
        R"({"folder": "v1", "archives": [{"arc": "a.arc", "dir": "data/", "paths": [3]}]})",
        R"({"folder": "v1", "archives": [{"arc": "a.arc", "dir": "bad/"}]})",
        R"({"archives": []})",
        "not json",
    };
    // Each layout gets the same fresh tree, in which data/ can be packed, bad/ holds broken JSON
    // and empty/ holds nothing, so a refusal comes from the layout itself. A dir must end in a
    // slash, and neither dir nor paths may climb with "..".
    for (const char* layout : layouts) {
        SCOPED_TRACE(layout);
        support::TempDir source, root;
        put(source.path() / "archives.json", layout);
        put(source.path() / "data/a.json", "{}");
        put(source.path() / "bad/b.json", "{not json");
        fs::create_directories(source.path() / "empty");
        EXPECT_TRUE(content::pack(source.path(), root.path(), {"m", "c"}));
    }
}

// What a client of the service gets for one path.
struct Got {
    int status = 0;
    std::string body;
    bool isError = false;
};

Got fetch(support::Harness& h, const std::string& url) {
    const auto response = h.fetch({.url = url, .headers = {{"User-Agent", "tester"}}});
    EXPECT_TRUE(response);
    // An ASSERT macro returns void and cannot stand in a function with a result, so the line above
    // records the failure and an empty Got goes back.
    if (!response) return {};
    return {response->status, response->body, response->isError};
}

TEST(ContentServer, ServesItsRootWithFaultsByPath) {
    using Kind = content::Fault::Kind;
    support::TempDir root;
    const std::string signedText = "[1]" + platform::md5Hex("[1]s");
    put(root.path() / "a/list.json", signedText);
    put(root.path() / "a/b.arc", "0123456789");
    auto server = content::ContentServer::start(root.path());
    ASSERT_TRUE(server);
    support::Harness h({.http = {.totalTimeoutMs = 1000}});
    // No slash is put between base and path, so host() has to end in one.
    const std::string base = "http://" + server->host();

    struct Case {
        const char* what;
        std::optional<content::Fault> fault;
        std::string path;
        int status;
        std::string body;
    } cases[] = {
        {"plain", std::nullopt, "a/b.arc", 200, "0123456789"},
        {"missing file", content::Fault{.kind = Kind::Missing}, "a/b.arc", 404, ""},
        {"wrong status", content::Fault{.kind = Kind::Status, .status = 503}, "a/b.arc", 503, ""},
        {"cut-off archive", content::Fault{.kind = Kind::Cut, .cutBytes = 3}, "a/b.arc", 200, "0123456"},
        {"bad signature", content::Fault{.kind = Kind::BadSignature}, "a/list.json", 200, ""},
        {"not below the root", std::nullopt, "a/../../etc/passwd", 404, ""},
        {"a folder", std::nullopt, "a", 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases share a/b.arc, so a fault left from the case before would change the next
        // answer.
        server->clearFaults();
        if (c.fault) server->setFault(c.path, *c.fault);
        const Got got = fetch(h, base + c.path);
        EXPECT_EQ(got.status, c.status);
        // An empty expected body means that the body is not compared.
        if (!c.body.empty()) {
            EXPECT_EQ(got.body, c.body);
        }
    }
    server->clearFaults();
    server->setFault("a/list.json", {.kind = Kind::BadSignature});
    // The spoiled list keeps its 35 characters and its JSON; only the 32-character signature
    // differs, so a client notices nothing unless it checks that.
    const std::string spoiled = fetch(h, base + "a/list.json").body;
    EXPECT_EQ(spoiled.size(), signedText.size());
    EXPECT_NE(spoiled, signedText);
    EXPECT_EQ(spoiled.substr(0, 3), "[1]");

    // A slow answer outlasts the client's time-out; a fault that spoils twice lets the third request through.
    server->setFault("a/b.arc", {.kind = Kind::Slow, .delay = std::chrono::seconds(5)});
    EXPECT_TRUE(fetch(h, base + "a/b.arc").isError);
    // Set on the same path without clearFaults in between. The 200 on the third request shows that
    // the slow fault is no longer in force either.
    server->setFault("a/b.arc", {.kind = Kind::Missing, .times = 2});
    EXPECT_EQ(fetch(h, base + "a/b.arc").status, 404);
    EXPECT_EQ(fetch(h, base + "a/b.arc").status, 404);
    EXPECT_EQ(fetch(h, base + "a/b.arc").status, 200);
    const auto requests = server->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, "a/b.arc");
    EXPECT_EQ(requests.back().userAgent, "tester");
    EXPECT_EQ(requests.back().status, 200);
}

TEST(ContentServer, TheProgramPacksServesAndTakesFaultSwitches) {
    support::TempDir root;
    const std::string settings = (support::sourceDir() / "config/settings.json").string();
    // Port 0 lets the system pick a free port, which readListeningPort then learns from the
    // program. The --status switch has the form path=status and wins over the manifest that --pack
    // writes at that path.
    auto program = support::BackgroundProgram::start(
        {FC_CONTENT_SERVER, "--settings", settings, "--root", root.path().string(), "--port", "0", "--pack",
         (support::sourceDir() / "content").string(), "--status", "131220/_retail/06/latest.json=503"});
    ASSERT_TRUE(program);
    const auto port = program->readListeningPort();
    ASSERT_TRUE(port);
    const std::string host = "127.0.0.1:" + std::to_string(*port);
    support::Harness h;
    EXPECT_EQ(fetch(h, "http://" + host + "/131220/_retail/06/latest.json").status, 503);
    const Got list = fetch(h, "http://" + host + "/131220/_retail/06/res/r1/filespec.json");
    EXPECT_EQ(list.status, 200);
    EXPECT_GT(verifiedList(list.body, h.settings().text("manifestSalt").value()).size(), 1u);
    EXPECT_EQ(program->stop(), 0);

    // A switch without its value is a usage error, told apart by exit code 2.
    const auto bad = support::runProgram({FC_CONTENT_SERVER, "--settings", settings, "--root"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("usage"), std::string::npos);
}

} // namespace
