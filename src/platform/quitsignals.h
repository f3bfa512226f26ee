#pragma once

#include <array>
#include <signal.h>

namespace platform {

// Ctrl-C, a terminate request and a closed terminal (SIGINT, SIGTERM, SIGHUP) as a request to quit, so that
// the game can end the way its quit dialog ends it, its saves written, rather than being cut off. The frame
// loop asks received() once a frame; more signals change nothing (Ctrl-C in a terminal reaches the game both
// from the terminal and from the script that started it). The handlers are the process's while the object
// lives (one at a time); they replace an inherited "ignore" too, since a game that a script starts in the
// background ignores Ctrl-C otherwise.
class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool received() const;

private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, kSignals.size()> previous_{};
};

} // namespace platform
