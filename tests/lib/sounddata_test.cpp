/*
 * Tests how the sound list becomes a map from id to sound. Preload_Data works in time slices: it
 * is called again until it returns the map, loading effect files through the audio device and
 * leaving streams as paths. Most tests use a small list and a recording device whose log shows
 * what was loaded and in what order; the last goes through the shipped list and, where SDL is
 * built in, loads each file with it.
 */
#include "lib/gameglobal.h"
#include "lib/sounddata.h"
#include "support/harness.h"
#ifdef FC_HAVE_SDL
#include "platform/sdl/sdlaudio.h"
#endif

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Each entry covers a variation: menu and change share a file, rev has no volume, and bgm_gym is a
// stream whose Loop isn't a number.
const json kList = {
    {"menu", {{"SoundFileName", "sfx/menu"}, {"Volume", 0.4}}},
    {"change", {{"SoundFileName", "sfx/menu"}, {"Volume", 0.4}}},
    {"drink", {{"SoundFileName", "sfx/drink"}, {"Volume", 0.4}, {"Loop", 3}}},
    {"rev", {{"SoundFileName", "sfx/rev"}}},
    {"ko", {{"SoundFileName", "voice_narration/ko"}, {"Volume", 0.4}}},
    {"bgm_gym", {{"SoundFileName", "bgm/bgm_gym"}, {"Volume", 0.2}, {"Loop", "x"}, {"Stream", "x"}}},
};

std::vector<std::string> loads(const platform::RecordingAudio& audio) {
    std::vector<std::string> out;
    for (const auto& line : audio.log())
        if (line.starts_with("load ") || line.starts_with("stream ")) out.push_back(line);
    return out;
}

TEST(SoundData, LoadsEachEffectFileOnceInSlicesAndBuildsTheMap) {
    support::Harness h;
    double now = 0;
    // Every look at the clock finds 10 ms more: the first slice ends after four files.
    lib::SoundData data(kList, "Linux", "data/sound/", h.audio(), [&] { return now += 10; });
    // Starts at 1 because the call that finally returns the map doesn't run the loop's body.
    int calls = 1;
    std::optional<lib::SoundMap> map;
    while (!(map = data.Preload_Data()))
        ++calls;
    EXPECT_EQ(calls, 2);
    // Six ids give four loads: the shared file is loaded once and the stream not at all.
    EXPECT_EQ(loads(h.audio()),
              (std::vector<std::string>{"load data/sound/ogg/voice_narration/ko.ogg",
                                        "load data/sound/ogg/sfx/rev.ogg", "load data/sound/ogg/sfx/menu.ogg",
                                        "load data/sound/ogg/sfx/drink.ogg"}))
        << "descending by file name, streams are not loaded";

    ASSERT_EQ(map->size(), kList.size());
    const auto& drink = map->at("drink");
    EXPECT_EQ(drink.loops, 3);
    EXPECT_EQ(drink.volume, 0.4);
    EXPECT_TRUE(drink.handle);
    EXPECT_EQ(map->at("menu").handle, map->at("change").handle);
    // A missing volume stays absent instead of becoming some default number.
    EXPECT_FALSE(map->at("rev").volume);
    const auto& gym = map->at("bgm_gym");
    EXPECT_TRUE(gym.stream);
    EXPECT_FALSE(gym.handle);
    // The text "x" as Loop gives no loop count.
    EXPECT_FALSE(gym.loops);
    EXPECT_EQ(gym.path, "data/sound/ogg/bgm/bgm_gym.ogg");

    h.audio().clearLog();
    EXPECT_TRUE(data.Preload_Data()) << "once done, every call answers at once";
    EXPECT_TRUE(h.audio().log().empty());
}

TEST(SoundData, AFailedLoadLeavesTheIdWithoutASound) {
    support::Harness h;
    // The path must be the complete one, with base folder and file type, and be set before
    // preloading starts.
    h.audio().failLoad("data/sound/ogg/sfx/drink.ogg");
    lib::SoundData data(kList, "Linux", "data/sound/", h.audio());
    const auto map = data.Preload_Data();
    ASSERT_TRUE(map);
    // The id stays in the map, so a lookup succeeds and only the handle is empty.
    EXPECT_FALSE(map->at("drink").handle);
    EXPECT_TRUE(map->at("menu").handle);
}

TEST(SoundData, FileTypeByPlatform) {
    EXPECT_EQ(lib::SoundData::fileName("sfx/menu", "iPhone OS"), "aac/sfx/menu.aac");
    EXPECT_EQ(lib::SoundData::fileName("sfx/menu", "Tizen"), "aac/sfx/menu.aac");
    EXPECT_EQ(lib::SoundData::fileName("sfx/menu", "Android"), "ogg/sfx/menu.ogg");
    EXPECT_EQ(lib::SoundData::fileName("sfx/menu", "Linux"), "ogg/sfx/menu.ogg");
}

TEST(SoundData, TheShippedListHasAPlayableFileForEverySound) {
    support::Harness h;
    lib::GameGlobal gg(h.platform(), h.settings());
    std::optional<lib::SoundMap> map;
    while (!(map = gg.soundData.Preload_Data())) {}
    EXPECT_EQ(map->size(), 47u); // the given 46 and the keyboard's click
    // The trailing space in "jump " is part of the id; trimming it would break the lookup.
    for (const char* id : {"menu", "decide", "cancel", "change", "jump ", "bgm_gym", "bgm_battle_01",
                           "bgm_battle_02", "bgm_battle_tournament", "match_making", "keyboard_tap"})
        EXPECT_TRUE(map->contains(id)) << id;
    for (const auto& [id, sound] : *map)
        EXPECT_TRUE(h.files().exists(sound.path, platform::BaseDirectory::Resource))
            << id << " " << sound.path;

#ifdef FC_HAVE_SDL
    // Must be set before the device is opened; the dummy driver needs no sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto sdl = platform::sdl::openSdlAudio(h.dirs());
    // The checks on the map and the files' existence have already run; only the loading is
    // skipped.
    if (!sdl) GTEST_SKIP() << "no audio driver";
    for (const auto& [id, sound] : *map) {
        // Streams and effects have separate loaders, so each file is tried with the one its entry
        // calls for.
        const auto loaded = sound.stream ? sdl->loadStream(sound.path) : sdl->loadSound(sound.path);
        EXPECT_TRUE(loaded) << id << " " << sound.path;
    }
#endif
}

} // namespace
