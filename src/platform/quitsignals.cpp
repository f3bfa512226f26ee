#include "platform/quitsignals.h"

#include <csignal>

namespace platform {

namespace {

// A signal reaches the process, not an object: its handler can only leave a mark where the loop looks.
volatile std::sig_atomic_t quitSignalReceived = 0;

void onQuitSignal(int) {
    quitSignalReceived = 1;
}

} // namespace

QuitSignals::QuitSignals() {
    quitSignalReceived = 0;
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes under way go on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &action, &previous_[i]);
}

QuitSignals::~QuitSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &previous_[i], nullptr);
}

bool QuitSignals::received() const {
    return quitSignalReceived != 0;
}

} // namespace platform
