/*
 * Provides a console that writes each line by its length, since a string_view need not be
 * zero-terminated.
 */
#include "lib/console.h"

#include <cstdio>

namespace lib {

Console Console::standardError() {
    return Console([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    });
}

} // namespace lib
