#pragma once

// Programs that a benchmark starts (loopback servers, the game, LOVE) and what they hold in memory.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

// A program on PATH, or empty.
inline fs::path onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// A program of ours in the background: standard output to a pipe (servers) or a file (the game).
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
          const fs::path& log = {}) {
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<std::string> env = extraEnv;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const auto name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(extraEnv.begin(), extraEnv.end(),
                             [&](const std::string& x) { return x.rfind(name, 0) == 0; }))
                env.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int fds[2] = {-1, -1};
        if (log.empty()) {
            if (pipe(fds) != 0) return;
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (fds[1] >= 0) close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        stop();
        if (out_ >= 0) close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The port of a loopback server's first line, "listening on 127.0.0.1:PORT".
    std::optional<int> listeningPort(double seconds = 60) {
        std::string line;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until && out_ >= 0) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (read(out_, &c, 1) != 1) return std::nullopt;
            if (c != '\n') {
                line += c;
                continue;
            }
            const auto colon = line.rfind(':');
            if (line.rfind("listening on", 0) == 0 && colon != std::string::npos)
                return std::atoi(line.c_str() + colon + 1);
            line.clear();
        }
        return std::nullopt;
    }

    // All it writes to standard output until it ends or the time runs out.
    std::string readAll(double seconds) {
        std::string all;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        char buf[4096];
        while (std::chrono::steady_clock::now() < until && out_ >= 0) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const auto n = read(out_, buf, sizeof buf);
            if (n <= 0) break;
            all.append(buf, static_cast<std::size_t>(n));
        }
        return all;
    }

    // Still running (and not reaped yet).
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        return reap(status, WNOHANG) == 0;
    }

    // Waits for its end and answers its exit code (-1 when it did not exit by itself).
    int wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        reap(status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        reap(status, 0);
    }

    // Once it is reaped: the most memory it or any child it waited for held, MiB, as the system counts it.
    double peakMib() const { return static_cast<double>(peakKib_) / 1024; }

private:
    pid_t reap(int& status, int options) {
        rusage usage{};
        const pid_t got = wait4(pid_, &status, options, &usage);
        if (got != 0) {
            pid_ = -1;
            peakKib_ = usage.ru_maxrss;
        }
        return got;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    long peakKib_ = 0;
};

// Memory of a process, MiB: all that is resident, and what stays without the mapped driver and font files;
// of that, the pages no other process maps (unique) and its share of every page by the processes that map it
// (proportional), which leave out the libraries' pages other programs hold too.
struct Memory {
    double resident = 0, own = 0, unique = 0, proportional = 0;
};

inline bool sharedFile(const std::string& path) {
    static const char* kShared[] = {"/dri/",         "libLLVM", "libgallium", "libGLX",    "libGL.so",
                                    "libGLdispatch", "libEGL",  "libglapi",   "libvulkan", "libgbm",
                                    ".ttf",          ".ttc",    ".otf"};
    return std::any_of(std::begin(kShared), std::end(kShared),
                       [&](const char* s) { return path.find(s) != std::string::npos; });
}

inline Memory memoryOf(pid_t pid) {
    Memory m;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    bool shared = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.empty()) continue;
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
            const auto slash = line.find('/');
            shared = slash != std::string::npos && sharedFile(line.substr(slash));
        } else if (line.rfind("Rss:", 0) == 0) {
            const double mib = std::atof(line.c_str() + 4) / 1024;
            m.resident += mib;
            if (!shared) m.own += mib;
        } else if (!shared && line.rfind("Pss:", 0) == 0) {
            m.proportional += std::atof(line.c_str() + 4) / 1024;
        } else if (!shared &&
                   (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)) {
            m.unique += std::atof(line.c_str() + line.find(':') + 1) / 1024;
        }
    }
    return m;
}

} // namespace bench
