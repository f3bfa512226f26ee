// The markup tokeniser and the layout on any bytes: no crash, no overflow, no memory fault.

#include "fuzzcheck.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto units = lib::tokenizeMarkup(text);
    for (const auto& u : units) {
        if (u.type != lib::TextUnit::Type::Image) fuzzcheck::wholeCharacters(u.text);
        if (u.color) fuzzcheck::require(u.color->r <= 255 && u.color->g <= 255 && u.color->b <= 255);
        if (u.width) fuzzcheck::require(*u.width >= 0 && *u.width <= 100000);
    }
    fuzzcheck::layOut(units, data, size, true);
    return 0;
}
