#pragma once

// What a benchmark stands on: a benchmark whose premise breaks (a scene that never comes, a list that holds
// fewer rows than it says) is marked with the error and the program ends with a non-zero exit code, so that
// a broken measurement never passes for a figure. One that cannot run here (no display, a program that is
// not installed) is skipped with the reason and does not fail.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace bench {

// CPU time of this thread, ms: what the work costs here, apart from the driver's own threads and waits.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A token run (--benchmark_min_time under a second, as CI's) shows that every benchmark still runs and
// stands on its premise, in a few seconds: there each one measures briefly, with fewer frames and runs. A
// full run (scripts/bench) measures as long as each benchmark asks.
inline bool& tokenRun() {
    static bool token = false;
    return token;
}

inline void noteTokenRun(int argc, char** argv) {
    static constexpr char kFlag[] = "--benchmark_min_time=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0 && std::atof(argv[i] + sizeof kFlag - 1) < 1)
            tokenRun() = true;
}

// `full` in a full run, `token` in a token one: frames drawn, runs of a program.
inline int runLength(int full, int token) {
    return tokenRun() ? token : full;
}

// At least `seconds` in a full run; a token run takes the flag's time.
inline benchmark::internal::Benchmark* atLeast(benchmark::internal::Benchmark* b, double seconds) {
    return tokenRun() ? b : b->MinTime(seconds);
}

// A folder under the temporary directory, for one run of one benchmark, gone with it.
struct Folder {
    std::filesystem::path path;
    explicit Folder(const std::string& name)
        : path(std::filesystem::temp_directory_path() /
               ("fc-bench-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

inline bool& premiseBroken() {
    static bool broken = false;
    return broken;
}

inline void premiseFailed(benchmark::State& state, const std::string& why) {
    premiseBroken() = true;
    std::fprintf(stderr, "premise broken: %s\n", why.c_str());
    state.SkipWithError(why.c_str());
}

// True when the premise holds; else marks the benchmark as failed.
inline bool expect(benchmark::State& state, bool holds, const std::string& why) {
    if (!holds) premiseFailed(state, why);
    return holds;
}

inline void skipped(benchmark::State& state, const std::string& why) {
    const std::string text = "skipped: " + why;
    state.SkipWithError(text.c_str());
}

// Runs the benchmarks: those registered statically, and those `registerMore` registers once the kind of
// run is known; `after` reports on what they measured.
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& registerMore = {},
                         const std::function<void()>& after = {}) {
    noteTokenRun(argc, argv);
    if (registerMore) registerMore();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after) after();
    return premiseBroken() ? 1 : 0;
}

} // namespace bench

// In place of BENCHMARK_MAIN: the exit code tells whether every premise held.
#define FC_BENCHMARK_MAIN()                                                                                  \
    int main(int argc, char** argv) {                                                                        \
        return bench::runBenchmarks(argc, argv);                                                             \
    }
