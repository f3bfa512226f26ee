/*
 * Checks the filling of numbered placeholders, counted from 1, with a table of templates, values
 * and expected texts. A number without a value becomes "nil", and braces without a plain number
 * stay as they are.
 */
#include "lib/formattext.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatText, FillsNumberedPlaceholdersAndLeavesTheRest) {
    struct Case {
        const char* templ;
        std::vector<lib::FormatArg> values;
        const char* expected;
    };
    // Numbers are written with up to 14 significant digits: 3.0 becomes "3", and
    // 123456789012345678 is rounded to 1.2345678901235e+17.
    const Case cases[] = {
        {"{1} {2}", {"Rocky", 5}, "Rocky 5"},
        {"{3}", {"a", "b"}, "nil"},
        {"{0}{1}", {"x"}, "nilx"},
        {"{2} before {1}", {"one", "two"}, "two before one"},
        {"{1}{1}", {"ab"}, "abab"},
        {"{1}", {"{2}"}, "{2}"}, // inserted values are not scanned again
        {"{} {a} {1 } {12", {"v"}, "{} {a} {1 } {12"},
        {"{99999999999999999999999}", {"v"}, "nil"},
        {"{1}/{2}/{3}", {0.5, 3.0, 1234567.25}, "0.5/3/1234567.25"},
        {"{1}", {123456789012345678LL}, "1.2345678901235e+17"},
        {"{1} {2}", {std::nullopt, "b"}, "nil b"},
        {"", {"a"}, ""},
        {"plain", {}, "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lib::format(c.templ, c.values), c.expected) << c.templ;
}

} // namespace
