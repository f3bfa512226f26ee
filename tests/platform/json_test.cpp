#include "platform/json.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(Json, ParseAnswersNoneForAnythingButOneWholeValue) {
    for (const char* bad : {"", "{", "{\"a\":1} trailing", "[1,]", "nul", "\"unterminated"})
        EXPECT_FALSE(parseJson(bad)) << bad;
    EXPECT_EQ(parseJson(" {\"a\": [1, 2.5, null]} ")->at("a").size(), 3u);
    EXPECT_EQ(*parseJson("0"), 0); // a bare value is a whole text too
}

// Nesting that deep parses, but copying or writing the value recurses until the stack runs out.
TEST(Json, OutsideTextNestedDeeperThanAnyRecordIsRefused) {
    auto nested = [](std::size_t depth, char open, char close) {
        return std::string(depth, open) + std::string(depth, close);
    };
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth, '[', ']')));
    EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1, '[', ']')));
    EXPECT_FALSE(parseJson(nested(100000, '[', ']')));
    std::string objects;
    for (int i = 0; i < 100000; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(100000, '}');
    EXPECT_FALSE(parseJson(objects));
    // Brackets inside strings are text, however many; escaped quotes do not end the string.
    const std::string text = "[\"\\\"" + nested(100000, '[', '{') + "\"]";
    ASSERT_TRUE(parseJson(text));
    EXPECT_EQ(writeJson(*parseJson(text)), text);
}

TEST(Json, WriteIsCompactStableAndSurvivesInvalidUtf8) {
    const auto value = nlohmann::json{{"b", 1}, {"a", {true, "x"}}};
    EXPECT_EQ(writeJson(value), "{\"a\":[true,\"x\"],\"b\":1}");
    EXPECT_EQ(writeJson(*parseJson(writeJson(value))), writeJson(value));
    const std::string text = writeJson(nlohmann::json(std::string("bad \xff byte")));
    EXPECT_TRUE(parseJson(text)) << text;
}

} // namespace
