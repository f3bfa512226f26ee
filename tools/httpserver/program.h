#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string_view>

namespace httpserver {

// For the programs of the loopback servers. Made before any server thread starts, it blocks SIGINT and
// SIGTERM, so that the threads inherit the mask and only wait() receives them.
class StopSignals {
public:
    StopSignals();
    // Returns once one of them has come.
    void wait();

private:
    sigset_t set_;
};

// Lets the program open as many descriptors as the system allows it, so that its server can hold as many
// slow connections as it is set to.
void raiseOpenFileLimit();

// A port given on the command line: decimal digits from 0 (any free port) to 65535; none for anything else.
std::optional<std::uint16_t> parsePort(std::string_view text);

// The first line of a loopback server program: "listening on 127.0.0.1:PORT", flushed at once.
void printListening(std::uint16_t port);

} // namespace httpserver
