/*
 * Checks how the game's shared tables are filled from signed JSON files by LoadGameGlobals, which
 * is told which directory to read from. The first test installs served content into the documents
 * directory, checks that the tables agree with each other, then loads the same files as resources
 * and expects equal tables. The LoaderTest fixture writes small files of its own, with good or bad
 * signatures, into either directory. The tables then show which copy was used, and the
 * decodeSpecial log records show how often a damaged copy was read.
 */
#include "content/contentserver.h"
#include "content/packer.h"
#include "lib/gameglobal.h"
#include "platform/json.h"
#include "profile/globalvalues.h"
#include "support/harness.h"
#include "support/loopbackcontent.h"
#include "support/recordinglog.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

using nlohmann::json;
using platform::BaseDirectory;

namespace {

namespace fs = std::filesystem;
constexpr auto Docs = BaseDirectory::Documents;

// Collects the keys into a set, so a comparison with the roster fails on a missing folder as well
// as on an extra one. A table that is still null has no items and gives an empty set.
std::set<std::string> keys(const json& object) {
    std::set<std::string> out;
    for (const auto& [k, v] : object.items())
        out.insert(k);
    return out;
}

// Installs the repository's content set from a loopback content service, as start-up does.
void install(lib::GameGlobal& gg, support::Harness& h, const content::ContentServer& server) {
    // The callback runs one harness frame whenever the installer calls it, so that work done per
    // frame can go on during the wait. A failed ASSERT leaves this helper but not the test that
    // called it.
    ASSERT_EQ(support::installContent(gg, server, [&] { h.frames(1); }), "");
}

TEST(GlobalValues, TheShippedRosterLoadsAfterAnInstallAndFromTheResourcesWithoutOne) {
    support::Harness h;
    const auto served = support::startLoopbackContent(h.settings());
    lib::GameGlobal gg(h.platform(), h.settings());
    install(gg, h, *served->server);
    profile::LoadGameGlobals(gg, Docs);

    const std::set<std::string> roster = {"ana", "kenji", "luchador", "mei", "ray"};
    EXPECT_EQ(keys(gg.Accessories), roster);
    EXPECT_EQ(keys(gg.Icon), roster);
    EXPECT_EQ(keys(gg.Boundaries), roster);
    // These three are optional and are dereferenced below, so the test has to stop here if one of
    // them was not loaded.
    ASSERT_TRUE(gg.clientAccessoryData && gg.clientCharacterBase && gg.presetHead);
    // The tables agree with each other: every base character has a folder and an accessory set, every asset
    // of its set has a placement, and every face preset names an accessory of the set.
    for (const auto& [id, base] : gg.clientCharacterBase->items()) {
        SCOPED_TRACE(id);
        // A base entry points two ways: its filename selects the folder in Accessories and
        // Boundaries, its accessory selects the set in clientAccessoryData and presetHead. Mixing
        // the two up would look in the wrong tables.
        const std::string folder = base["filename"], set = base["accessory"];
        EXPECT_TRUE(roster.contains(folder));
        ASSERT_TRUE(gg.clientAccessoryData->contains(set));
        for (const auto& accessory : (*gg.clientAccessoryData)[set])
            for (const auto& asset : accessory["assets"])
                EXPECT_TRUE(gg.Accessories[folder].contains(asset)) << asset;
        for (const auto kind : {"full body", "face", "icon", "catalog", "home"})
            EXPECT_TRUE(gg.Boundaries[folder].contains(kind)) << kind;
        ASSERT_TRUE(gg.presetHead->contains(set));
        for (const auto& [name, preset] : (*gg.presetHead)[set].items())
            for (const auto& pair : preset["Accessories"]) {
                const auto& list = (*gg.clientAccessoryData)[set];
                // An accessory is identified by id and variation together. Comparing the id alone
                // would accept a preset that names a variation the set does not have.
                EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const json& a) {
                    return a["id"] == pair[0] && a["variation"] == pair[1];
                })) << name;
            }
    }
    EXPECT_EQ(gg.Accessories["ray"]["tshirt_shade"]["blendMode"], "BlendMode.MULTIPLY");
    EXPECT_EQ((*gg.clientCharacterBase)["pc_lch"]["editable"], false);

    // A profile without an install, reading local content from its resources, sees the same data.
    support::Harness local({.resource = h.dirs().documents});
    // This harness has the first one's documents directory as its resources, so both loads read
    // the same files through different bases, and a difference can come only from the loading.
    lib::GameGlobal fromResources(local.platform(), local.settings());
    profile::LoadGameGlobals(fromResources, BaseDirectory::Resource);
    EXPECT_EQ(fromResources.Accessories, gg.Accessories);
    EXPECT_EQ(fromResources.Icon, gg.Icon);
    EXPECT_EQ(fromResources.Boundaries, gg.Boundaries);
    EXPECT_EQ(fromResources.clientAccessoryData, gg.clientAccessoryData);
    EXPECT_EQ(fromResources.clientCharacterBase, gg.clientCharacterBase);
    EXPECT_EQ(fromResources.presetHead, gg.presetHead);
}

// Signed files in the documents directory (`docs`) and in a resource directory of the test's own.
struct LoaderTest : ::testing::Test {
    // The order of these members matters: h is built from the path of resources, and gg and salt
    // from h. Members are initialised in the order of declaration, so moving one up would use
    // another before it exists.
    support::TempDir resources;
    support::Harness h{{.resource = resources.path()}};
    lib::GameGlobal gg{h.platform(), h.settings()};
    support::RecordingLog log;
    std::string salt = h.settings().text("contentSalt").value();

    LoaderTest() { gg.Log.attach(&log); }
    // Writes the JSON text followed by its signature, which covers the relative name as well as
    // the body. With goodSignature false the JSON is still well formed and just the salt differs,
    // so the loader must reject the file for its signature and not for its syntax.
    void put(BaseDirectory base, const std::string& name, const json& value, bool goodSignature = true) {
        const std::string body = platform::writeJson(value);
        const auto file = h.dirs().root(base) / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            << body + lib::JsonFiles::sign(name, body, goodSignature ? salt : "another salt");
    }
    // Counts the damaged-file records for this relative name. The name does not include the base
    // directory, so damaged copies in the documents and in the resources add up.
    std::size_t damagedRecords(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& r : log.of("decodeSpecial"))
            n += r.fields["text:filename"] == name;
        return n;
    }
};

TEST_F(LoaderTest, PerFolderFilesFallBackToTheResourcesAndSharedFilesDoNot) {
    const auto Res = BaseDirectory::Resource;
    // The 7 is not a folder name; the tables expected below hold nothing but a and b, so such an
    // entry is passed over without spoiling the rest of the list.
    put(Docs, "data/characters/character_list.json", {"a", "b", 7});
    put(Docs, "data/image/char/a/accessories.json", {{"from", "docs"}});
    put(Docs, "data/image/char/a/icon/accessories.json", {{"from", "docs"}}, false);
    put(Res, "data/image/char/a/icon/accessories.json", {{"from", "resources"}});
    put(Res, "data/image/char/b/accessories.json", {{"from", "resources"}});
    put(Docs, "data/image/char/b/portraits.json", {{"face", {{"x", -10}}}});
    // A good copy lies in the resources, yet clientAccessoryData must stay unset, because a shared
    // table is not replaced by its resource copy.
    put(Docs, "data/characters/clientAccessories.json", {{"MaleA", json::array()}}, false);
    put(Res, "data/characters/clientAccessories.json", {{"MaleA", json::array()}});
    put(Docs, "data/characters/baseCharactersClient.json", {{"pc_a", {{"filename", "a"}}}});
    // Leftovers from an earlier load: the new load must drop the old folder and clear presetHead,
    // for which there is no file, instead of merging into what was there.
    gg.Accessories["old"] = json::object();
    gg.presetHead = json::object();

    profile::LoadGameGlobals(gg, Docs);
    EXPECT_EQ(gg.Accessories, json({{"a", {{"from", "docs"}}}, {"b", {{"from", "resources"}}}}));
    // Folder b has no icon file in either directory, so it gets no key at all, not a null entry.
    EXPECT_EQ(gg.Icon, json({{"a", {{"from", "resources"}}}}));
    EXPECT_EQ(gg.Boundaries, json({{"b", {{"face", {{"x", -10}}}}}}));
    EXPECT_FALSE(gg.clientAccessoryData);
    EXPECT_EQ(gg.clientCharacterBase, json({{"pc_a", {{"filename", "a"}}}}));
    EXPECT_FALSE(gg.presetHead);
    EXPECT_EQ(damagedRecords("data/image/char/a/icon/accessories.json"), 1u);

    // Without a character list no folder is known, and the shared tables still load.
    fs::remove(h.dirs().documents / "data/characters/character_list.json");
    profile::LoadGameGlobals(gg, Docs);
    EXPECT_EQ(gg.Accessories, json::object());
    EXPECT_TRUE(gg.clientCharacterBase);
}

TEST_F(LoaderTest, EachFileIsReadOnceWhenTheResourcesAreTheBase) {
    const auto Res = BaseDirectory::Resource;
    const std::string name = "data/image/char/a/accessories.json";
    for (auto base : {Res, Docs})
        put(base, "data/characters/character_list.json", {"a"});
    // Both copies are badly signed, so every read of one leaves a record and the count shows how
    // many reads took place.
    put(Res, name, {{"x1", 1}}, false);
    put(Docs, name, {{"x1", 2}}, false);
    profile::LoadGameGlobals(gg, Res);
    // With the resources as the base there is nothing further to fall back to; a second record
    // would mean the same file was read twice.
    EXPECT_EQ(damagedRecords(name), 1u);
    profile::LoadGameGlobals(gg, Docs);
    EXPECT_EQ(damagedRecords(name), 3u); // the downloaded copy, then the resource copy
    EXPECT_FALSE(gg.Accessories.contains("a"));
}

} // namespace
