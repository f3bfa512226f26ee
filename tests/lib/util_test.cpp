/*
 * Checks the helper functions for texts, numbers, JSON tables, random picks, dumps, URLs and
 * files. Many tests are tables of input and expected output run through one helper, with the input
 * printed on failure. The number and URL helpers read their marks and codes from the localizer, so
 * its current language is state that a test may switch halfway and the lines after depend on it.
 * Helpers that print do so through the fixture's console, which collects the lines for comparison.
 */
#include "lib/localizer.h"
#include "lib/util.h"
#include "support/harness.h"
#include "support/recordinglog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

using nlohmann::json;
using platform::BaseDirectory;

namespace {

// Separators of two languages, so that a formatter that ignores the current language shows.
const json kSeparators = {{"Numerical Separator", {{"US", ","}, {"FR", " "}}},
                          {"Decimal Point", {{"US", "."}, {"FR", ","}}},
                          {"Language Code", {{"US", "en"}, {"FR", "fr"}}}};

// The order of the members matters: files takes the harness and the log, and localizer takes
// files, so each must be declared after what it is built from.
struct UtilTest : ::testing::Test {
    support::Harness h;
    support::RecordingLog log;
    lib::JsonFiles files{h.files(), "salt", log};
    lib::Localizer localizer{kSeparators, h.device(), h.nativeUi(), h.platform().timers(), files};
    std::vector<std::string> printed;
    lib::Console console{[this](std::string_view line) { printed.emplace_back(line); }};
    // Two word lists under different keys; the helpers are given no language, and the tests expect
    // words of both lists to be found.
    const lib::ProhibitedWords words{
        json{{"EFIGS", {{"badword", 1}, {"two words", 1}, {"1488", 1}}}, {"JP", {{"うんこ", 1}}}}};
};

// A positive code names the group of the forbidden character, not its position: in "hey!@" the "!"
// comes first and gives 2, in "a@b!" the "@" comes first and gives 4. -1 means a prohibited word.
// For that comparison case is ignored and spaces, underscores and apostrophes at the ends are
// dropped, but the double space inside "two  words" keeps it from matching.
TEST_F(UtilTest, ValidateTextNamesTheFirstForbiddenByteOrAProhibitedWord) {
    const std::pair<const char*, int> cases[] = {
        {"John Smith", 0}, {"O'Brien", 0},      {"Ryu_2", 0},       {"Zoë 拳", 0},     {"", 0},
        {"Jean-Luc", 3},   {"J.R", 3},          {"100%", 2},        {"me@home", 4},    {"[GM]", 5},
        {"back`q", 6},     {"{x}", 7},          {"del\x7f", 7},     {"tab\there", 1},  {"hey!@", 2},
        {"a@b!", 4},       {"  BadWord_ ", -1}, {"'badword'", -1},  {"badwords", 0},   {"two words", -1},
        {"1488", -1},      {"うんこ", -1},      {"Two Words_", -1}, {"two  words", 0},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(lib::ValidateText(words, text), code) << text;
}

// The check compares the whole trimmed text, so "a badword" passes, while the filter looks at each
// run of characters inside a sentence. The mask has one star per character and not per byte: the
// Japanese word has 9 bytes but gets 3 stars.
TEST_F(UtilTest, ProhibitedWordsAreFoundWholeAndMaskedByCharacter) {
    EXPECT_TRUE(lib::CheckIfProhibitedWord(words, " __BADWORD'"));
    EXPECT_FALSE(lib::CheckIfProhibitedWord(words, "a badword"));
    const std::pair<const char*, const char*> cases[] = {
        {"you badword!", "you *******!"},
        {"(うんこ) ok", "(***) ok"},
        {"1488 and BadWord", "**** and *******"},
        {"two words", "two words"}, // a run never holds a space
        {"badwordy", "badwordy"},
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(lib::FilterProhibitedWords(words, text), masked) << text;
}

// A length of 0 for a bad byte would keep a loop over the text on the same spot, so the smallest
// step is 1.
TEST_F(UtilTest, Utf8CountingAlwaysMovesOn) {
    EXPECT_EQ(lib::Utf8Len("aé拳"), 3u);
    EXPECT_EQ(lib::Utf8Len("😀!"), 2u);
    EXPECT_EQ(lib::Utf8Len(""), 0u);
    // Bytes that cannot lead a character count one each; a cut-off character at the end counts once.
    EXPECT_EQ(lib::Utf8Len("\x80\xbf\xff"), 3u);
    EXPECT_EQ(lib::Utf8Len("a\xe6"), 2u);
    const std::pair<const char*, int> leads[] = {
        {"a", 1}, {"\xc2\xa0", 2}, {"\xe6\x8b\xb3", 3}, {"\xf0\x9f\x98\x80", 4}, {"\xc1", 1}, {"\xf5", 1}};
    for (const auto& [text, bytes] : leads)
        EXPECT_EQ(lib::Utf8CharBytes(text), bytes) << text;
    // The second argument is a byte offset: 1 skips the "a" and lands on the three-byte character.
    EXPECT_EQ(lib::Utf8CharBytes("a拳", 1), 3);
}

// With decimals, the value is rounded and zeros at the end are dropped: 0.999 at two places gives
// "1", 3.001 gives "3". With none it is cut, so 12.7 gives "12". Negative numbers show as "0".
TEST_F(UtilTest, NumbersAreGroupedWithTheCurrentLanguagesMarks) {
    struct Case {
        double number;
        int decimals;
        const char* us;
    } cases[] = {{0, 0, "0"},
                 {999, 0, "999"},
                 {1000, 0, "1,000"},
                 {1005, 0, "1,005"},
                 {1234567, 0, "1,234,567"},
                 {1.05, 2, "1.05"},
                 {3.001, 2, "3"},
                 {0.999, 2, "1"},
                 {-5, 0, "0"},
                 {1000000.5, 1, "1,000,000.5"},
                 {12.7, 0, "12"}};
    for (const auto& c : cases)
        EXPECT_EQ(lib::FormatNumberWithComma(localizer, c.number, c.decimals), c.us) << c.number;
    // The same localizer switches marks at once: groups are now parted by a space and decimals by
    // a comma.
    localizer.SetLanguage("FR");
    EXPECT_EQ(lib::FormatNumberWithComma(localizer, 1234567.5, 1), "1 234 567,5");
}

// Short forms begin above 10,000,000, which is itself still written out, but 10,000,000,000
// exactly is already "10 B". Digits are cut and not rounded, so 12,999,999.99 is "12 M". The sign
// does not affect the choice, and true as the last argument asks for the full number.
TEST_F(UtilTest, MoneyIsSignedAndAbbreviatedByCutting) {
    const std::tuple<double, bool, const char*> cases[] = {
        {-1234, false, "-1,234"},        {10000000, false, "10,000,000"}, {10000001, false, "10 M"},
        {12999999.99, false, "12 M"},    {9999999999, false, "9,999 M"},  {10000000000, false, "10 B"},
        {10000000000000, false, "10 T"}, {99999999, true, "99,999,999"},  {-25000000, false, "-25 M"},
    };
    for (const auto& [number, full, text] : cases)
        EXPECT_EQ(lib::FormatNumberWithCommaForMoney(localizer, number, full), text) << number;
}

TEST_F(UtilTest, TableCopyPropertiesMergesRecordsAndReplacesTheRest) {
    json destination = {{"a", {{"x", 1}, {"y", 2}}}};
    // Both sides hold a record under "a", so they are merged: y is overwritten and x survives.
    lib::TableCopyProperties(destination, {{"a", {{"y", 3}}}, {"b", 4}});
    EXPECT_EQ(destination, json({{"a", {{"x", 1}, {"y", 3}}}, {"b", 4}}));

    json plain = {{"p", 5}, {"list", {1, 2, 3}}};
    // A record over a plain value replaces it, and lists are replaced whole: {1, 2, 3} becomes
    // {9}, not {9, 2, 3}.
    lib::TableCopyProperties(plain, {{"p", {{"q", 1}}}, {"list", {9}}});
    EXPECT_EQ(plain, json({{"p", {{"q", 1}}}, {"list", {9}}}));

    // A source that is no record changes nothing, whether it is a number or a list.
    lib::TableCopyProperties(plain, 7);
    lib::TableCopyProperties(plain, json::array({1}));
    EXPECT_EQ(plain, json({{"p", {{"q", 1}}}, {"list", {9}}}));

    // Keys come out sorted because the JSON library keeps its objects ordered by key.
    EXPECT_EQ(lib::TableKeys({{"b", 1}, {"a", 2}}), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(lib::TableKeys(json::array({1})));
}

TEST_F(UtilTest, RandomHelpersStayInRangeAndKeepElements) {
    lib::Rng rng(7);
    std::set<std::int64_t> seen;
    // Both bounds belong to the range. With four possible values, 200 draws leave practically no
    // chance of missing one.
    for (int i = 0; i < 200; ++i)
        seen.insert(lib::RandInt(rng, -1, 2));
    EXPECT_EQ(seen, (std::set<std::int64_t>{-1, 0, 1, 2}));

    const std::string s = lib::GetRandomString(rng, 40);
    EXPECT_EQ(s.size(), 40u);
    EXPECT_TRUE(
        std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
    EXPECT_EQ(lib::GetRandomString(rng, 0), "");

    json list = {1, 2, 3, 4, 5};
    lib::ArrayRandomizeOrder(rng, list);
    // Sorting a copy undoes the shuffle, so this finds lost or doubled elements without depending
    // on the new order.
    std::vector<int> sorted = list.get<std::vector<int>>();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5}));
    // An empty pick would turn into a JSON null, which is not in the list, so the search below
    // would fail.
    const json pick = lib::ArrayRandomPick(rng, list).value_or(json());
    EXPECT_NE(std::find(list.begin(), list.end(), pick), list.end());
    EXPECT_FALSE(lib::ArrayRandomPick(rng, json::array()));

    const json record = {{"a", {{"v", 1}}}, {"b", {{"v", 2}}}};
    const auto picked = lib::TableRandomPick(rng, record);
    ASSERT_TRUE(picked);
    // The pick is a pair of key and value; looking the key up again proves that the two belong
    // together.
    EXPECT_EQ(picked->second, record[picked->first]);
    EXPECT_FALSE(lib::TableRandomPick(rng, json::object()));
}

TEST_F(UtilTest, DebugDumps) {
    const json value = {{"a", 1}, {"b", {{"c", "x"}, {"d", 0.5}}}, {"f", true}};
    // Nested records go on their own lines, two spaces deeper, and the text has no line break at
    // its end.
    EXPECT_EQ(lib::TableToString(value), "a: 1\nb:\n  c: x\n  d: 0.5\nf: true");
    const std::string ex =
        lib::TableToStringEx({{"_hidden", 1}, {"shown", {{"_deep", 2}, {"k", 3}}}}, 0, true);
    // With true as the last argument, keys that start with an underscore are left out, at the top
    // as well as inside "shown".
    EXPECT_EQ(ex.find("hidden"), std::string::npos);
    EXPECT_EQ(ex.find("_deep"), std::string::npos);
    EXPECT_NE(ex.find("\n  k: 3\n"), std::string::npos) << ex;
    EXPECT_EQ(lib::TableToStringEx(value, 34), "");
}

TEST_F(UtilTest, PathsPagesDeviceAndFiles) {
    EXPECT_EQ(lib::SplitPath("data/ui/gold.png"), "gold.png");
    EXPECT_EQ(lib::SplitPath("gold.png"), "gold.png");

    const json gameValues = {{"URL_FAQPage", "https://help.example.com/faq"},
                             {"URL_ChampionshipSchedule", "https://help.example.com/ch"}};
    localizer.SetLanguage("FR");
    // The address gets the current language's code from the "Language Code" table, so FR becomes
    // "fr"; the log record further down carries the localizer's own "FR".
    EXPECT_EQ(lib::_GetURLOfFAQPage(gameValues, localizer, console), "https://help.example.com/faq?lang=fr");
    EXPECT_EQ(lib::_GetURLOfChampionshipSchedule(gameValues, localizer, console),
              "https://help.example.com/ch?lang=fr");
    EXPECT_EQ(printed.front(), "Opening URL: https://help.example.com/faq?lang=fr");

    h.device().model = "Desk 1";
    h.device().platformBuild = "b42";
    const json info = lib::_GetSystemInfoForLogging(h.device(), localizer);
    EXPECT_EQ(info["varchar:device_model"], "Desk 1");
    EXPECT_EQ(info["varchar:engine_ver"], "b42");
    EXPECT_EQ(info["varchar:platform"], h.device().platformName);
    EXPECT_EQ(info["varchar:language"], "FR");

    // The helper's flag says whether to back up, the file system's whether to exclude, so the two
    // are opposite.
    lib::SetiCloudBackupAttribute(h.files(), "a.json", false);
    EXPECT_TRUE(h.files().excludedFromBackup("a.json"));
    lib::SetiCloudBackupAttribute(h.files(), "a.json", true);
    EXPECT_FALSE(h.files().excludedFromBackup("a.json"));

    constexpr auto Temp = BaseDirectory::Temporary;
    ASSERT_TRUE(h.files().write("pic.png", Temp, "x"));
    ASSERT_TRUE(h.files().makeDirectory("dl", Temp));
    // This entry keeps "dl" from being empty, and clearing does not go into folders.
    ASSERT_TRUE(h.files().write("dl/part", Temp, "x"));
    // Links are dropped, never followed: what they point to stays.
    support::TempDir outside("fc-outside");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the clearing starts.
    std::ofstream(outside.path() / "victim") << "keep";
    std::filesystem::create_symlink(outside.path() / "victim", h.dirs().temporary / "file_link");
    std::filesystem::create_directory_symlink(outside.path(), h.dirs().temporary / "folder_link");
    // Drops the URL lines printed earlier, so the comparison below sees the clearing alone.
    printed.clear();
    lib::ClearTempDir(h.files(), console);
    EXPECT_EQ(h.files().list("", Temp), std::vector<std::string>{"dl"}); // a folder with entries stays
    EXPECT_EQ(printed, (std::vector<std::string>{"Cleaning temp files..", "Done."}));
    EXPECT_EQ(platform::readWholeFile(outside.path() / "victim"), "keep");
    // Counts the entries too: a clearing that went through the folder link would have changed the
    // outside folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), {}), 1);
}

// The bounds are the smallest and largest coordinates: x from 10 to 50, y from 10 to 70. Two
// points enclose no area, so the result is null.
TEST_F(UtilTest, PolygonFillCoversItsPoints) {
    const std::vector<platform::Point> points = {{10, 10}, {50, 10}, {30, 70}, {12, 40}};
    auto polygon = lib::PolygonFill(h.display(), nullptr, points, {200, 0, 0, 128});
    ASSERT_TRUE(polygon);
    EXPECT_EQ(polygon->contentBounds(), (platform::Bounds{10, 10, 50, 70}));
    EXPECT_EQ(polygon->fill().color, (platform::Color{200, 0, 0, 128}));
    EXPECT_FALSE(lib::PolygonFill(h.display(), nullptr, {{0, 0}, {1, 1}}));
}

} // namespace
