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

TEST(Json, WriteIsCompactStableAndSurvivesInvalidUtf8) {
    const auto value = nlohmann::json{{"b", 1}, {"a", {true, "x"}}};
    EXPECT_EQ(writeJson(value), "{\"a\":[true,\"x\"],\"b\":1}");
    EXPECT_EQ(writeJson(*parseJson(writeJson(value))), writeJson(value));
    const std::string text = writeJson(nlohmann::json(std::string("bad \xff byte")));
    EXPECT_TRUE(parseJson(text)) << text;
}

} // namespace
