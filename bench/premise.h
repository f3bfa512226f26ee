#pragma once

// What a benchmark stands on: a benchmark whose premise breaks (a scene that never comes, a list that holds
// fewer rows than it says) is marked with the error and the program ends with a non-zero exit code, so that
// a broken measurement never passes for a figure. One that cannot run here (no display, a program that is
// not installed) is skipped with the reason and does not fail.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace bench {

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

inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return premiseBroken() ? 1 : 0;
}

} // namespace bench

// In place of BENCHMARK_MAIN: the exit code tells whether every premise held.
#define FC_BENCHMARK_MAIN()                                                                                  \
    int main(int argc, char** argv) {                                                                        \
        return bench::runBenchmarks(argc, argv);                                                             \
    }
