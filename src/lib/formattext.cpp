/*
 * Turns numbers into text and fills numbered placeholders in one pass over the template.
 */
#include "lib/formattext.h"

#include <cstdio>

namespace lib {

FormatArg::FormatArg(double number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14g", number);
    text_ = buf;
}

std::string format(std::string_view templ, const std::vector<FormatArg>& values) {
    std::string out;
    out.reserve(templ.size());
    std::size_t i = 0;
    while (i < templ.size()) {
        std::size_t end = i + 1;
        while (templ[i] == '{' && end < templ.size() && templ[end] >= '0' && templ[end] <= '9')
            ++end;
        // Only this one character is copied, so the scan resumes right after it: "{{1}" keeps one
        // brace and fills the rest.
        if (templ[i] != '{' || end == i + 1 || end >= templ.size() || templ[end] != '}') {
            out += templ[i++];
            continue;
        }
        // Positions beyond the list (however many digits) are missing values.
        std::size_t position = 0;
        // Stopping once position passes the list also prevents overflow: with two values "{999}"
        // stops at 9 and reads "nil".
        for (std::size_t k = i + 1; k < end && position <= values.size(); ++k)
            position = position * 10 + static_cast<std::size_t>(templ[k] - '0');
        const bool held = position >= 1 && position <= values.size() && values[position - 1].text();
        out += held ? *values[position - 1].text() : "nil";
        i = end + 1;
    }
    return out;
}

} // namespace lib
