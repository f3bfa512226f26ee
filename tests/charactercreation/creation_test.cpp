#include "charactercreation/cards.h"
#include "flowfixture.h"
#include "lib/gameglobal.h"
#include "lib/sceneex.h"
#include "platform/platform.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

using charactercreation::CheckName;
using charactercreation::NameVerdict;
using creationtest::FlowFixture;
using nlohmann::json;

TEST(NameCheck, TheFirstRuleThatHoldsDecides) {
    const lib::ProhibitedWords words(json{{"EFIGS", {{"bastard", 1}}}});
    const struct {
        const char* name;
        NameVerdict verdict;
    } cases[] = {
        {"", NameVerdict::InvalidCharacters},
        {"   ", NameVerdict::Passes},
        {"O'Brien_1999", NameVerdict::Passes},
        {"Jean-Luc", NameVerdict::InvalidCharacters},
        {"BaStArD", NameVerdict::InappropriateWord},
        {"  bastard  ", NameVerdict::InappropriateWord},
        {"bastard.", NameVerdict::InvalidCharacters},
        {"bastardking", NameVerdict::Passes},
        {"Sixteen_letters_", NameVerdict::Passes},
        {"Seventeen_letters", NameVerdict::TooLong},
        // Five three-byte characters: 15 bytes, five characters.
        {"\xE5\xA4\xAA\xE9\x83\x8E\xE3\x81\xA0\xE3\x81\xA7\xE3\x81\x99", NameVerdict::Passes},
        // Bytes that are no UTF-8: the save would store them altered.
        {"Rock\xFF", NameVerdict::InvalidCharacters},
        {"\xC3", NameVerdict::InvalidCharacters},
        {"\xC0\xAF", NameVerdict::InvalidCharacters},
        {"\xED\xA0\x80", NameVerdict::InvalidCharacters},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckName(words, c.name), c.verdict) << '"' << c.name << '"';
}

TEST(NameCheck, TheFieldUndoesOnlyEditsThatGrowPastSixteenBytes) {
    using charactercreation::undoesEdit;
    EXPECT_FALSE(undoesEdit("Rocky", "Rocky B"));
    EXPECT_TRUE(undoesEdit("Sixteen_letters_", "Sixteen_letters_x"));
    // A stored name that is too long can still be shortened.
    EXPECT_FALSE(undoesEdit("A_stored_name_of_20_", "A_stored_name_of_20"));
    EXPECT_TRUE(undoesEdit("\xE5\xA4\xAA\xE9\x83\x8E\xE3\x81\xA0\xE3\x81\xA7\xE3\x81\x99",
                           "\xE5\xA4\xAA\xE9\x83\x8E\xE3\x81\xA0\xE3\x81\xA7\xE3\x81\x99\xE3\x81\xA0"));
}

// Both copies of the face presets, the built-in table and the content set's: five accessory sets, each the
// set of a roster character, with four faces "<set>_face_01" to "_04": the plain one, then the set's head
// item (as face 02 to 04 where the head has such variations), alone or with its hair item in brown.
TEST(FacePresets, FiveRosterSetsHaveFourFacesOfTheirOwnHeadAndHair) {
    auto load = [](const std::filesystem::path& file) {
        std::ifstream in(support::sourceDir() / file);
        return json::parse(in, nullptr, false);
    };
    const json roster = load("content/data/characters/baseCharactersClient.json");
    const json accessories = load("content/data/characters/clientAccessories.json");
    const json items = load("content/data/characters/serverAccessories.json");
    std::set<std::string> rosterSets;
    for (const auto& [base, entry] : roster.items())
        rosterSets.insert(entry.value("accessory", ""));
    auto fills = [&](const std::string& set, const json& item, const char* slot) {
        const json occupy = items[set][item.get<std::string>()].value("occupy", json::array());
        return std::find(occupy.begin(), occupy.end(), slot) != occupy.end();
    };
    for (const char* file : {"data/presethead.json", "content/data/presethead.json"}) {
        SCOPED_TRACE(file);
        const json presets = load(file);
        ASSERT_TRUE(presets.is_object());
        EXPECT_EQ(presets, load("data/presethead.json")) << "the two copies agree";
        EXPECT_EQ(presets.size(), 5u);
        for (const auto& set : rosterSets)
            EXPECT_TRUE(presets.contains(set)) << set << " of the roster has no faces";
        for (const auto& [set, faces] : presets.items()) {
            SCOPED_TRACE(set);
            EXPECT_TRUE(rosterSets.contains(set)) << "no roster character wears the set";
            std::string lower = set;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            std::vector<std::string> ids;
            for (const auto& [id, face] : faces.items())
                ids.push_back(id);
            EXPECT_EQ(ids, (std::vector<std::string>{lower + "_face_01", lower + "_face_02",
                                                     lower + "_face_03", lower + "_face_04"}));
            for (const auto& [id, face] : faces.items()) {
                const json& pairs = face.at("Accessories");
                const char number = id.back();
                if (number == '1') {
                    EXPECT_TRUE(pairs.empty()) << id;
                    continue;
                }
                ASSERT_TRUE(pairs.size() == 1 || pairs.size() == 2) << id;
                for (const auto& pair : pairs) {
                    const bool known =
                        std::any_of(accessories[set].begin(), accessories[set].end(), [&](const json& a) {
                            return a["id"] == pair[0] && a["variation"] == pair[1];
                        });
                    EXPECT_TRUE(known) << id << " " << pair.dump();
                }
                EXPECT_TRUE(fills(set, pairs[0][0], "head")) << id << " starts with no head item";
                const json& variations = items[set][pairs[0][0].get<std::string>()]["variation"];
                const bool numberedHeads =
                    std::find(variations.begin(), variations.end(), "head02") != variations.end();
                if (numberedHeads && pairs.size() == 1) {
                    EXPECT_EQ(pairs[0][1], std::string("head0") + number) << id;
                }
                const bool hasHair = std::any_of(items[set].begin(), items[set].end(), [](const json& i) {
                    const json occupy = i.value("occupy", json::array());
                    return std::find(occupy.begin(), occupy.end(), "hair") != occupy.end();
                });
                if (hasHair && pairs.size() == 2) {
                    EXPECT_TRUE(fills(set, pairs[1][0], "hair")) << id;
                    EXPECT_EQ(pairs[1][1], "brown") << id;
                }
            }
        }
    }
}

struct CreationFlow : FlowFixture {
    // One tap submits, the keyboard up or not.
    void submit() { tapText("SUBMIT"); }
};

TEST_F(CreationFlow, ANewPlayerGoesFromTheTitleThroughNameRosterFaceAndConfirmToTheHub) {
    tap({320, 480});
    ASSERT_TRUE(untilScene("scene_intro"));
    ASSERT_TRUE(until([&] { return f.gg().audio.currentTrack() == "bgm_battle_02"; }));
    f.frames(30);
    tap({320, 480});
    ASSERT_TRUE(untilScene("charactercreation.scene_login"));
    EXPECT_FALSE(f.gg().playerStatsView->isVisible());
    ASSERT_TRUE(hasText("Enter your name"));
    shot("creation_name");

    // An empty name is refused with the characters to avoid; OK brings the field back.
    submit();
    f.frames(20);
    // The composer lays the list out in runs.
    EXPECT_TRUE(hasText("@#$%^&*()+-={}"));
    tapOk();
    f.frames(20);
    type("Rocky");
    submit();
    ASSERT_TRUE(untilScene("charactercreation.scene_morvane"));
    EXPECT_EQ(stats("name"), "Rocky");
    EXPECT_TRUE(stats("team").at(0).value("id", json()).is_null()) << "the character waits for Confirm";
    f.frames(10);
    shot("creation_roster");

    // The first card is the first base id, an editable character.
    pickFrontCard();
    ASSERT_TRUE(untilScene("charactercreation.scene_face"));
    EXPECT_TRUE(hasText("Select Face"));
    shot("creation_face");
    pickFrontCard();
    ASSERT_TRUE(untilScene("charactercreation.scene_preview"));
    shot("creation_preview");

    // A second press during the slide home takes nothing.
    const auto confirm = textCentre("Confirm");
    tap(confirm);
    tap(confirm);
    ASSERT_TRUE(untilScene("scene_home"));
    EXPECT_EQ(stats("team").at(0).value("id", json()), "pc_box");
    EXPECT_EQ(stats("name"), "Rocky");
    EXPECT_TRUE(stats("nationality").is_null()) << "no flag the player never picked";
    const auto records = log.of("first_chr");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fields, (json{{"varchar:chr_id", "pc_box"}}));
}

TEST_F(CreationFlow, ACharacterThatIsNotEditableSkipsTheFaceAndBackReturnsToTheRoster) {
    // The fifth card by base id is the masked fighter, who has no face choice.
    go("charactercreation.scene_morvane", {{"from", "charactercreation.scene_login"}, {"initialIdx", 5}});
    f.frames(20);
    pickFrontCard();
    ASSERT_TRUE(untilScene("charactercreation.scene_preview"));
    f.platform().input().queueKey(platform::Key::Back, platform::KeyPhase::Down);
    ASSERT_TRUE(untilScene("charactercreation.scene_morvane"));
    // The roster stayed as it was: the same card is in front.
    pickFrontCard();
    ASSERT_TRUE(untilScene("charactercreation.scene_preview"));
    tapText("Confirm");
    ASSERT_TRUE(untilScene("scene_home"));
    EXPECT_EQ(stats("team").at(0).value("id", json()), "pc_lch");
    EXPECT_EQ(log.of("first_chr").size(), 1u);
}

// The karateka and the kung fu fighter, third and fourth by base id, offer the faces of sets of their own:
// faces 02 to 04 wear heads of the character's own pictures (the plain face a head of any variation).
void walkPictures(const platform::DisplayObject& o, std::set<std::string>& paths) {
    if (o.kind() == platform::DisplayObject::Kind::Image)
        paths.insert(static_cast<const platform::Image&>(o).path());
    if (o.kind() == platform::DisplayObject::Kind::Group)
        for (const auto& c : static_cast<const platform::Group&>(o).children())
            if (c) walkPictures(*c, paths);
}

struct OwnFaces : CreationFlow, ::testing::WithParamInterface<std::tuple<int, std::string, std::string>> {};

TEST_P(OwnFaces, TheFaceScreenOffersTheFourFacesOfTheChosenCharactersOwnSet) {
    const auto& [card, head, shotName] = GetParam();
    go("charactercreation.scene_morvane", {{"from", "charactercreation.scene_login"}, {"initialIdx", card}});
    f.frames(20);
    pickFrontCard();
    ASSERT_TRUE(untilScene("charactercreation.scene_face"));
    f.frames(30);
    shot(shotName);
    // Every card, also those waiting beyond the carousel's edge.
    auto* screen = f.platform().scenes().scene("charactercreation.scene_face");
    ASSERT_TRUE(screen);
    std::set<std::string> paths;
    walkPictures(screen->view(), paths);
    for (const char* number : {"2", "3", "4"}) {
        const std::string file = head + number + ".png";
        EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [&](const std::string& p) {
            return p.ends_with(file);
        })) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(NewSets, OwnFaces,
                         ::testing::Values(std::tuple(3, "char/kenji/head_a_0", "creation_face_maleb"),
                                           std::tuple(4, "char/mei/head_m_0", "creation_face_femaleb")));

TEST_F(CreationFlow, LeavingTheRosterWhileItsCardsAreBuiltStopsTheBuilding) {
    go("charactercreation.scene_login");
    type("Rocky");
    submit();
    ASSERT_TRUE(f.untilScene("charactercreation.scene_morvane"));
    ASSERT_TRUE(until([&] { return !lib::getIfOnTransition(f.gg()); }));
    // The back key passes the loading icon while the first cards are made.
    f.platform().input().queueKey(platform::Key::Back, platform::KeyPhase::Down);
    f.frames(1);
    auto* roster = f.platform().scenes().scene("charactercreation.scene_morvane");
    ASSERT_TRUE(roster);
    const int listeners = roster->view().touchListenersInSubtree();
    ASSERT_TRUE(untilScene("charactercreation.scene_login"));
    f.frames(30);
    EXPECT_EQ(roster->view().touchListenersInSubtree(), listeners) << "no carousel on the screen left";
    EXPECT_EQ(log.of("first_chr").size(), 0u);

    // Coming back builds the cards again, and they work.
    submit();
    ASSERT_TRUE(untilScene("charactercreation.scene_morvane"));
    pickFrontCard();
    EXPECT_TRUE(untilScene("charactercreation.scene_face"));
}

} // namespace
