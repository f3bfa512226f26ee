// SDL2_mixer behind the sound device, on SDL's silent audio driver.
#include "platform/sdl/sdlaudio.h"
#include "support/harness.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;
using namespace std::chrono;

namespace {

// A mono 16-bit WAV file of a tone.
void writeTone(const std::filesystem::path& file, int ms) {
    // The integer division drops a part sample: 150 ms gives 22050 * 150 / 1000 = 3307 samples, or
    // 6614 bytes of data.
    const int rate = 22050, samples = rate * ms / 1000;
    auto u32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream o(file, std::ios::binary);
    o.write("RIFF", 4);
    // The RIFF size leaves out the tag and the size field themselves: 36 bytes of header plus the
    // samples, 6650 for 150 ms.
    u32(o, 36 + samples * 2);
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1);
    u16(o, 1);
    u32(o, rate);
    u32(o, rate * 2);
    u16(o, 2);
    u16(o, 16);
    o.write("data", 4);
    u32(o, samples * 2);
    // One turn takes about 50 samples, a tone near 439 Hz, and a peak of 8000 fits in 16 bits.
    for (int i = 0; i < samples; ++i)
        u16(o, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.125))));
}

TEST(SdlAudio, PlaysEffectsAndStreamsAndReportsTheirEnds) {
    // Set before the device is opened, because SDL reads the driver's name when its audio starts.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    support::TempDir dir{"fc-audio"};
    writeTone(dir.path() / "tone.wav", 150);
    Directories dirs{dir.path(), dir.path(), dir.path()};
    auto audio = sdl::openSdlAudio(dirs);
    if (!audio) GTEST_SKIP() << "no audio driver";
    EXPECT_EQ(audio->loadSound("missing.ogg"), nullptr);
    const Sound effect = audio->loadSound("tone.wav");
    const Sound music = audio->loadStream("tone.wav");
    ASSERT_TRUE(effect && music);

    std::vector<AudioCompletion> ends;
    auto note = [&](const AudioCompletion& c) { ends.push_back(c); };
    // Channels count from 1. With the first one reserved, an effect that names no channel is
    // expected on 2, whose volume is set beforehand.
    audio->reserveChannels(1);
    audio->setVolume(2, 0.5);
    const auto started = steady_clock::now();
    ASSERT_EQ(audio->play(effect, {.onComplete = note}), 2);
    // Endless loops keep the stream from ending by itself, so the first end noted can only be the
    // effect's.
    ASSERT_EQ(audio->play(music, {.channel = 1, .loops = -1, .onComplete = note}), 1);
    // Ends are collected through update(), so the loop keeps calling it; the five seconds turn a
    // lost end into a failure instead of a hang.
    while (ends.empty() && steady_clock::now() - started < seconds(5)) {
        std::this_thread::sleep_for(milliseconds(10));
        audio->update();
    }
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].channel, 2);
    EXPECT_TRUE(ends[0].completed);
    // The bound lies below the tone's 150 ms, yet still catches an end reported as soon as the
    // effect starts.
    EXPECT_GE(steady_clock::now() - started, milliseconds(100));
    EXPECT_TRUE(audio->isPlaying(1)); // the stream loops

    audio->pause(1);
    EXPECT_TRUE(audio->isPaused(1));
    audio->resume(1);
    audio->stop(1);
    audio->update();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].channel, 1);
    EXPECT_FALSE(ends[1].completed);

    // One stream plays at a time: a stream started on another channel stops the one that plays.
    ASSERT_EQ(audio->play(music, {.channel = 1, .loops = -1, .onComplete = note}), 1);
    ASSERT_EQ(audio->play(music, {.channel = 3, .loops = -1, .onComplete = note}), 3);
    audio->update();
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[2].channel, 1);
    EXPECT_FALSE(ends[2].completed);
    EXPECT_TRUE(audio->isPlaying(3));
    audio->playEventSound("tone.wav");
}

TEST(SdlAudio, WithoutASoundCardAlsaIsNotTried) {
    const std::vector<std::string> compiled = {"pulseaudio", "alsa", "sndio", "pipewire",
                                               "dsp",        "disk", "dummy"};
    EXPECT_EQ(sdl::soundDriverChoice(compiled, true), std::nullopt); // SDL's own choice
    // The drivers left keep their compiled order. An empty list differs from nullopt, which leaves
    // the choice to SDL.
    EXPECT_EQ(sdl::soundDriverChoice(compiled, false), "pulseaudio,pipewire");
    EXPECT_EQ(sdl::soundDriverChoice({"alsa", "dummy"}, false), ""); // nothing to open
}

} // namespace
