// Opening the desktop's sound device and closing it a while later, as the window does at start and at exit
// (the while is not counted): on a machine without a sound card this should cost next to nothing, also where
// ALSA's default device opens and plays to no one.
#include "platform/sdl/sdlaudio.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

void BM_SoundDeviceOpenAndClose(benchmark::State& state) {
    const platform::Directories dirs;
    bool opened = false;
    for (auto _ : state) {
        auto device = platform::sdl::openSdlAudio(dirs);
        opened = device != nullptr;
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        state.ResumeTiming();
        device.reset();
    }
    state.counters["opened"] = opened ? 1 : 0;
}
BENCHMARK(BM_SoundDeviceOpenAndClose)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

BENCHMARK_MAIN();
