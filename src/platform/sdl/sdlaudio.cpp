/*
 * Plays sounds through SDL_mixer for the AudioDevice interface, and picks which SDL audio driver
 * to open. Effects are loaded as chunks on mixer channels and streams as the mixer's single music,
 * so the calls for a channel first check whether it is the one the music plays for. The device's
 * channels count from 1 and the mixer's from 0, hence the channel - 1 throughout. The driver has
 * to be settled before the device object is made, because its member starts SDL's audio.
 */
#include "platform/sdl/sdlaudio.h"

#include "platform/sdl/sdlutil.h"

#include <SDL2/SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string_view>

namespace platform::sdl {

namespace {

// Mixer channels past the public ones play the event sounds.
constexpr int kEventChannels = 8;

// Holds either a chunk or a music, by which loader made it, and frees it when the last Sound
// sharing it goes.
struct MixerSound final : SoundData {
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
    ~MixerSound() override {
        if (chunk) Mix_FreeChunk(chunk);
        if (music) Mix_FreeMusic(music);
    }
};

// Scales 0 to 1 onto the mixer's 0 to 128: 0.5 gives 64.
int mixVolume(double v) {
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

class SdlAudio final : public AudioDevice {
public:
    explicit SdlAudio(const Directories& dirs) : dirs_(dirs) {}

    bool open() {
        if (!audio_.ok()) return false;
        Mix_Init(MIX_INIT_OGG);
        // The buffer of 1024 frames at 44100 Hz adds about 23 ms between starting a sound and
        // hearing it.
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            Mix_Quit(); // the destructor only closes what opened
            return false;
        }
        opened_ = true;
        Mix_AllocateChannels(kChannels + kEventChannels);
        return true;
    }

    ~SdlAudio() override {
        if (!opened_) return;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        stop(0);
        // The event sounds must be freed while the mixer is still open; left to the member's own
        // destruction they would go after Mix_CloseAudio. The audio subsystem's guard is a member
        // too, so it outlasts this body.
        events_.clear();
        Mix_CloseAudio();
        Mix_Quit();
    }

    Sound loadSound(const std::string& path, BaseDirectory base) override {
        const auto file = dirs_.resolve(path, base);
        if (!file) return nullptr;
        auto s = std::make_shared<MixerSound>();
        s->chunk = Mix_LoadWAV(file->c_str());
        return finish(std::move(s), path, false);
    }

    Sound loadStream(const std::string& path, BaseDirectory base) override {
        const auto file = dirs_.resolve(path, base);
        if (!file) return nullptr;
        auto s = std::make_shared<MixerSound>();
        s->music = Mix_LoadMUS(file->c_str());
        return finish(std::move(s), path, true);
    }

    // Plays a short sound once on the first idle event channel, apart from the public channels.
    // When all eight are busy the sound is dropped, not queued.
    void playEventSound(const std::string& path, BaseDirectory base) override {
        const auto file = dirs_.resolve(path, base);
        if (!file) return;
        // Keyed by the resolved file, so that different paths to one file share a chunk. A failed
        // load leaves the slot empty and is tried again at the next call.
        auto& sound = events_[file->string()];
        if (!sound) sound = loadSound(path, base);
        const auto* s = static_cast<const MixerSound*>(sound.get());
        if (!s) return;
        for (int c = kChannels; c < kChannels + kEventChannels; ++c)
            if (!Mix_Playing(c)) {
                Mix_Volume(c, mixVolume(masterVolume()));
                Mix_PlayChannel(c, s->chunk, 0);
                return;
            }
    }

protected:
    // A negative loops repeats without end, otherwise it counts the repeats after the first play.
    // A fade is cut to whole milliseconds, and one below 1 ms starts the sound at full volume.
    bool start(int channel, const Sound& sound, int loops, double fadeInMs) override {
        const auto& s = static_cast<const MixerSound&>(*sound);
        const int fade = static_cast<int>(fadeInMs);
        if (s.music) {
            // The device has halted the stream that played before, wherever it played.
            const int times = loops < 0 ? -1 : loops + 1;
            if ((fade > 0 ? Mix_FadeInMusic(s.music, times, fade) : Mix_PlayMusic(s.music, times)) != 0)
                return false;
            musicChannel_ = channel;
            // The music has one volume of its own, not a mixer channel's, so it takes the one last
            // applied to this channel.
            Mix_VolumeMusic(volumes_[channel]);
            return true;
        }
        const int c = channel - 1;
        // The mixer answers with the channel it used, or -1 when it could not play.
        return (fade > 0 ? Mix_FadeInChannel(c, s.chunk, loops, fade) : Mix_PlayChannel(c, s.chunk, loops)) ==
               c;
    }

    void halt(int channel) override {
        if (channel == musicChannel_) {
            Mix_HaltMusic();
            // From here on the channel's number means its mixer channel again, for the next effect
            // played there.
            musicChannel_ = 0;
        } else {
            Mix_HaltChannel(channel - 1);
        }
    }

    void setPaused(int channel, bool paused) override {
        if (channel == musicChannel_)
            paused ? Mix_PauseMusic() : Mix_ResumeMusic();
        else
            paused ? Mix_Pause(channel - 1) : Mix_Resume(channel - 1);
    }

    void fade(int channel, double ms) override {
        if (channel == musicChannel_)
            Mix_FadeOutMusic(static_cast<int>(ms));
        else
            Mix_FadeOutChannel(channel - 1, static_cast<int>(ms));
    }

    void applyVolume(int channel, double volume) override {
        // Remembered even while no music plays here, because start() needs it for a stream that
        // begins later.
        volumes_[channel] = mixVolume(volume);
        if (channel == musicChannel_) Mix_VolumeMusic(volumes_[channel]);
        Mix_Volume(channel - 1, volumes_[channel]);
    }

    // Asking has an effect: once the music has ended, the channel lets go of it. Paused music
    // still counts as playing.
    bool finished(int channel) override {
        if (channel == musicChannel_) {
            if (Mix_PlayingMusic()) return false;
            musicChannel_ = 0;
            return true;
        }
        return !Mix_Playing(channel - 1);
    }

private:
    // Both loaders end here; a file the mixer could not read has left both pointers null and gives
    // no sound, like a path that does not resolve.
    Sound finish(std::shared_ptr<MixerSound> s, const std::string& path, bool stream) {
        if (!s->chunk && !s->music) return nullptr;
        s->path = path;
        s->stream = stream;
        return s;
    }

    Directories dirs_;
    SubsystemGuard audio_{SDL_INIT_AUDIO};
    bool opened_ = false;
    // The device channel that the music plays for, 0 for none.
    int musicChannel_ = 0;
    // Indexed by device channel from 1, in the mixer's scale; entry 0 belongs to no channel.
    std::array<int, kChannels + 1> volumes_{};
    std::map<std::string, Sound> events_;
};

} // namespace

// Keeps the order of `available`: alsa, pulseaudio, dummy, jack without a card give
// "pulseaudio,jack". No value and an empty string differ: the first leaves the choice to SDL, the
// second says nothing can play.
std::optional<std::string> soundDriverChoice(const std::vector<std::string>& available, bool soundCard) {
    if (soundCard) return std::nullopt;
    // Only a sound server can play without a card of this machine's own.
    static constexpr std::string_view kServers[] = {"pulseaudio", "pipewire", "jack"};
    std::string drivers;
    for (const auto& d : available)
        if (std::find(std::begin(kServers), std::end(kServers), d) != std::end(kServers))
            drivers += (drivers.empty() ? "" : ",") + d;
    return drivers;
}

namespace {

// Looks for ALSA's playback and capture devices, named like pcmC0D0p; the directory's other
// entries do not count as a card. With an error code given, a missing directory yields no entries
// instead of throwing, and so no card.
bool hasSoundCard() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec))
        if (e.path().filename().string().starts_with("pcmC")) return true;
    return false;
}

std::vector<std::string> soundDrivers() {
    std::vector<std::string> drivers;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
        drivers.emplace_back(SDL_GetAudioDriver(i));
    return drivers;
}

} // namespace

std::unique_ptr<AudioDevice> openSdlAudio(const Directories& dirs) {
    // A driver named in the hint or in SDL's environment variable wins over the choice made here.
    // The hint set below stays for the process, so a later open takes it as named.
    if (const char* named = SDL_GetHint(SDL_HINT_AUDIODRIVER); !named || !*named) {
        const auto choice = soundDriverChoice(soundDrivers(), hasSoundCard());
        if (choice && choice->empty()) return nullptr;
        if (choice) SDL_SetHint(SDL_HINT_AUDIODRIVER, choice->c_str());
    }
    // Making the device starts SDL's audio, which reads the hint then; setting it any later would
    // not change the driver.
    auto device = std::make_unique<SdlAudio>(dirs);
    if (!device->open()) return nullptr;
    return device;
}

} // namespace platform::sdl
