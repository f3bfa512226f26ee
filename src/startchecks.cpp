/*
 * Tests two things a start depends on, the settings and a writable folder, and leaves the reaction
 * to the caller: faults come back as lines of text, the folder's answer as a bool.
 */
#include "startchecks.h"

#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

constexpr const char* kPorts[] = {"gameServerPort", "contentServerPort"};
// Without them every request goes out unsigned and every answer is refused: the start-up could only fail.
constexpr const char* kGameServerKeys[] = {"gameServerRequestKey", "gameServerResponseKey"};

} // namespace

std::vector<std::string> settingsFaults(const platform::Settings& settings) {
    std::vector<std::string> faults;
    if (!settings.text("saveSalt"))
        faults.emplace_back("the setting saveSalt is missing: without it no saved file could be verified");
    // An absent port is no fault; only one that is present and that port() turns down adds a line.
    for (const char* port : kPorts)
        if (settings.has(port) && !settings.port(port))
            faults.emplace_back(std::string("the setting ") + port +
                                " must be a whole number from 1 to 65535");
    // The keys are asked for only where a host is set.
    if (settings.has("gameServerHost"))
        for (const char* key : kGameServerKeys)
            if (!settings.text(key))
                faults.emplace_back(std::string("the setting ") + key +
                                    " is missing or not text: no request to the game server could be signed, "
                                    "nor its answer checked");
    return faults;
}

bool canWriteIn(const std::filesystem::path& folder) {
    const auto probe = folder / (".write-test-" + std::to_string(getpid()));
    // O_EXCL makes the call fail when the name already exists, so no existing file is opened or
    // later unlinked; the process id keeps two running processes apart.
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

} // namespace app
