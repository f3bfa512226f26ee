/*
 * Starts other programs with posix_spawn and follows them through their output, exit status and
 * /proc entries. runProgram blocks until its program has ended and then reads the output back from
 * a temporary file, while BackgroundProgram keeps the read end of a pipe and hands out lines as
 * they come. In the latter, pending_ carries bytes from one read to the next, and exitCode_, once
 * set, marks the child as reaped, so that stop, waitForExit and signalGroup leave its pid alone
 * from then on.
 */
#include "support/process.h"

#include "httpserver/program.h"
#include "platform/files.h"
#include "support/harness.h"

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace support {

namespace {

// Copies the inherited entries whose name is not in `extra`, then appends `extra` whole. The name
// is what stands before the first '=', so "LANG=C" displaces an inherited "LANG=de_DE" but not
// "LANGUAGE=de".
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> out;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& x : extra)
            replaced = replaced || nameOf(x) == nameOf(entry);
        if (!replaced) out.push_back(entry);
    }
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

// The closing null pointer tells posix_spawn where the array ends. The other entries point into
// `strings`, which must stay alive and unchanged until the spawn is done.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

std::optional<std::map<std::string, std::string>> readOptionPairs(int argc, char** argv) {
    std::map<std::string, std::string> pairs;
    // Each step takes a name and the value after it. With "--port 80 --x", argc is 4 and i reaches
    // 3, where no value is left, so the whole result is none. A repeated name keeps its last
    // value.
    for (int i = 1; i < argc; i += 2) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc || !name.starts_with("--")) return std::nullopt;
        pairs[std::string(name)] = argv[i + 1];
    }
    return pairs;
}

bool readOptions(int argc, char** argv,
                 const std::map<std::string, std::function<void(const std::string& value)>>& setters) {
    const auto pairs = readOptionPairs(argc, argv);
    if (!pairs) return false;
    // The map yields the names in sorted order, not in that of the command line, and setters that
    // come before an unknown name have already run when false is returned.
    for (const auto& [name, value] : *pairs) {
        const auto setter = setters.find(name);
        if (setter == setters.end()) return false;
        setter->second(value);
    }
    return true;
}

ProgramResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         const std::filesystem::path& workingDirectory) {
    TempDir dir("fc-run");
    const std::string outPath = (dir.path() / "output").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With a file instead of a pipe, the child can write much output while this process merely
    // waits. The open must precede the dup2, which makes descriptor 2 share the file and its write
    // position with 1.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    auto args = argv;
    auto env = mergedEnvironment(environment);
    auto argp = pointers(args);
    auto envp = pointers(env);
    pid_t pid = 0;
    ProgramResult result;
    const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.output = platform::readWholeFile(outPath).value_or("");
    return result;
}

std::unique_ptr<BackgroundProgram> BackgroundProgram::start(const std::vector<std::string>& argv,
                                                            const BackgroundOptions& options) {
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child, which gets just the dup2
    // copies. The parent closes its write end after the spawn, since otherwise reads would not
    // meet end of file when the child is gone.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    if (options.standardErrorToo) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // In a session of its own the child's pid is also its process group and session id, which
    // signalGroup and processesOfSession rely on.
    if (options.ownSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    auto args = argv;
    auto argp = pointers(args);
    auto env = mergedEnvironment(options.environment);
    auto envp = pointers(env);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argp[0], &actions, &attributes, argp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return nullptr;
    }
    return std::unique_ptr<BackgroundProgram>(new BackgroundProgram(pid, pipeFds[0]));
}

BackgroundProgram::~BackgroundProgram() {
    stop();
    ::close(out_);
}

std::optional<std::string> BackgroundProgram::readLine(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The buffer is searched before the clock is checked, so a line already received is
        // returned even with a limit of zero. From "a\nb" this call returns "a" and keeps "b",
        // which waits for its line feed.
        if (auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        char buf[4096];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) return std::nullopt;
        pending_.append(buf, static_cast<std::size_t>(n));
    }
}

bool BackgroundProgram::readUntil(std::string_view text, std::string& seen, double seconds) {
    while (auto line = readLine(seconds)) {
        seen += *line + "\n";
        if (line->find(text) != std::string::npos) return true;
    }
    return false;
}

std::optional<std::uint16_t> BackgroundProgram::readListeningPort(double seconds) {
    constexpr std::string_view kPrefix = "listening on 127.0.0.1:";
    const auto line = readLine(seconds);
    if (!line || !line->starts_with(kPrefix)) return std::nullopt;
    return httpserver::parsePort(std::string_view(*line).substr(kPrefix.size()));
}

std::optional<std::size_t> BackgroundProgram::memoryKiB(std::string_view field) const {
    const auto status = platform::readWholeFile("/proc/" + std::to_string(pid_) + "/status");
    if (!status) return std::nullopt;
    const std::string key = std::string(field) + ":";
    const auto at = status->find(key);
    if (at == std::string::npos) return std::nullopt;
    std::size_t kib = 0;
    const char* first = status->data() + at + key.size();
    // from_chars skips no blanks, so they are passed over first; it then stops at the unit, and
    // "VmRSS:\t  5120 kB" gives 5120.
    while (*first == ' ' || *first == '\t')
        ++first;
    const auto [end, error] = std::from_chars(first, status->data() + status->size(), kib);
    if (error != std::errc()) return std::nullopt;
    return kib;
}

int BackgroundProgram::stop(int signal) {
    // Once the child is reaped its pid may belong to another process, so a second call just
    // answers the kept code. The wait has no time limit: a child that ignores the signal holds up
    // this call and the destructor.
    if (!exitCode_) {
        ::kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return *exitCode_;
}

void BackgroundProgram::signalGroup(int signal) {
    if (!exitCode_) ::kill(-pid_, signal);
}

std::optional<int> BackgroundProgram::waitForExit(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The child is polled before the limit is checked, so zero seconds still notices one that has
    // ended.
    while (!exitCode_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitCode_;
}

std::vector<pid_t> processesOfSession(pid_t session) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (command) state ppid pgrp session ...": the command may hold spaces and parentheses.
        const auto stat = platform::readWholeFile(entry.path() / "stat").value_or("");
        // The last parenthesis is the one that closes the command: "7 (a) b) S 1 7 7" is read from
        // " S 1 7 7", which gives session 7.
        const auto close = stat.rfind(')');
        // A process that ended after the folder was listed has no readable stat and is skipped
        // here.
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0, group = 0, sid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld", &state, &parent, &group, &sid) != 4)
            continue;
        if (sid == session && state != 'Z') found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

} // namespace support
