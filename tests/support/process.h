#pragma once

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace support {

struct ProgramResult {
    int exitCode = -1;  // -1 when it could not start or did not exit normally
    std::string output; // standard output and standard error together
};

// Runs a program to its end, without a shell, in the given folder (this one when empty). `environment`
// entries "NAME=value" are added to (or replace those of) this process's environment.
ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = {},
                         const std::filesystem::path& workingDirectory = {});

// The "--name value" pairs of a small program's command line by name (with its dashes); none when a name
// lacks its dashes or its value.
std::optional<std::map<std::string, std::string>> readOptionPairs(int argc, char** argv);

// Reads the pairs as above, handing each value to the setter of its name; false when a name is unknown or
// lacks its value.
bool readOptions(int argc, char** argv,
                 const std::map<std::string, std::function<void(const std::string& value)>>& setters);

struct BackgroundOptions {
    std::vector<std::string> environment;   // "NAME=value", added to (or replacing) this process's
    std::filesystem::path workingDirectory; // this one when empty
    // A session and process group of its own, as a job started from a terminal has, so that a signal can
    // reach all it starts (see signalGroup) and what it leaves behind can be found (processesOfSession).
    bool ownSession = false;
    bool standardErrorToo = false; // its standard error joins the output that readLine reads
};

// A program left running in the background, such as a loopback server, whose standard output is read line by
// line. It is terminated (SIGTERM) and waited for when the object goes.
class BackgroundProgram {
public:
    // None when it cannot be started.
    static std::unique_ptr<BackgroundProgram> start(const std::vector<std::string>& argv,
                                                    const BackgroundOptions& options = {});
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // The next line of its standard output, without the line feed; none when none comes in time.
    std::optional<std::string> readLine(double seconds = 10);
    // Reads lines, each added to `seen` with its line feed, until one holds the text; false when none does
    // in time (seconds for each line).
    bool readUntil(std::string_view text, std::string& seen, double seconds = 60);
    // The port of a loopback server program's first line, "listening on 127.0.0.1:PORT"; none when another
    // line or none comes in time.
    std::optional<std::uint16_t> readListeningPort(double seconds = 10);
    // A memory figure of its /proc status in KiB, such as "VmRSS" or "VmHWM" (the highest resident size so
    // far); none once it has ended.
    std::optional<std::size_t> memoryKiB(std::string_view field) const;
    // Ends it with the signal and answers its exit code (-1 when it did not exit normally).
    int stop(int signal = SIGTERM);
    // Sends the signal to its process group, as a terminal's Ctrl-C does (ownSession).
    void signalGroup(int signal);
    // Its exit code once it ends within the time (-1 when a signal ended it); none while it still runs.
    std::optional<int> waitForExit(double seconds);
    pid_t pid() const { return pid_; }

private:
    BackgroundProgram(pid_t pid, int out) : pid_(pid), out_(out) {}
    pid_t pid_;
    int out_;
    std::string pending_;
    std::optional<int> exitCode_;
};

// The processes of the session (its leader's pid) that are still there, zombies left out.
std::vector<pid_t> processesOfSession(pid_t session);

} // namespace support
