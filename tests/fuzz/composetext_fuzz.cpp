// The plain tokeniser, the layout and the template formatter on any bytes.

#include "fuzzcheck.h"
#include "lib/formattext.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto units = lib::tokenizePlain(text);
    for (const auto& u : units)
        fuzzcheck::wholeCharacters(u.text);
    fuzzcheck::layOut(units, data, size, false);

    const std::vector<lib::FormatArg> values{"a", 5, std::nullopt, text};
    const std::string filled = lib::format(text, values);
    // A placeholder of n bytes becomes at most the longest value or "nil".
    fuzzcheck::require(filled.size() <= size * (size + 3) + 3);
    return 0;
}
