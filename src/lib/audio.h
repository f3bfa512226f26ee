#pragma once

#include "game/gamesettings.h"
#include "lib/lifetime.h"
#include "lib/soundplayer.h"
#include "platform/audio.h"
#include "platform/tweens.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace lib {

// One sound of the sound map. Effects are loaded whole (`handle`); music tracks are opened as a stream
// from `path` each time they start.
struct SoundEntry {
    std::optional<int> loops; // extra repetitions of an effect
    bool stream = false;      // a music track
    std::optional<double> volume;
    platform::Sound handle;
    std::string path; // in the resource directory
};
using SoundMap = std::map<std::string, SoundEntry, std::less<>>;

// The app's sound: music on channel 1 (one track at a time, with a fade-out, a request waiting for the
// stopping track, and a track deferred while music is off) and effects on the other channels, all played
// by their id in the sound map.
class Audio final : public SoundPlayer {
public:
    static constexpr int kMusicChannel = 1;

    // The map is read at every call: it stays empty until the start-up has loaded the sounds.
    Audio(platform::AudioDevice& device, platform::Tweens& tweens, const SoundMap& sounds);
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    void SetBGMMasterVolume(double volume);
    void SetBGMVolume(double volume);
    // Silences the music for a jingle without touching the player's volume setting.
    void DuckBGM(bool on);
    bool bgmDucked() const { return ducked_; }
    void PlayBGM(const std::string& soundId);
    void EnableBGM(bool on);
    void PauseBGM();
    void ResumeBGM();
    void StopBGM();
    void FadeOutBGM(double ms);
    void SetSEVolume(double volume);
    // The channel the effect plays on, or none.
    std::optional<int> Play(const std::string& soundId, platform::PlayOptions options);
    void Play(const std::string& soundId) override { Play(soundId, platform::PlayOptions{}); }

    // What loading the user settings sets.
    game::VolumeControls volumeControls();

    double bgmVolumeSetting() const { return bgmVolumeSetting_; }
    double bgmMasterVolumeSetting() const { return bgmMasterVolumeSetting_; }
    std::optional<double> bgmVolume() const { return bgmVolume_; }
    double SEMasterVolume() const { return seMasterVolume_; }
    std::optional<double> playingSEVolume(int channel) const;
    const std::optional<std::string>& currentTrack() const { return current_; }
    const std::optional<std::string>& deferredTrack() const { return deferred_; }
    const std::optional<std::string>& request() const { return request_; }
    bool fading() const { return tween_.active(); }

private:
    void applyMusicVolume();
    void onTrackEnded(unsigned serial);
    void trackEnded();

    platform::AudioDevice& device_;
    platform::Tweens& tweens_;
    const SoundMap& sounds_;

    bool ducked_ = false;
    double bgmVolumeSetting_ = 1;
    double bgmMasterVolumeSetting_ = 1;
    std::optional<double> bgmVolume_;
    double seMasterVolume_ = 1;
    std::array<std::optional<double>, platform::AudioDevice::kChannels + 1> playingSEVolume_{};
    platform::Sound bgmHandle_;
    std::optional<std::string> current_;
    std::optional<std::string> deferred_;
    std::optional<std::string> request_;
    platform::TweenHandle tween_;
    double fadeFactor_ = 1;
    // Ends arrive a frame after the stop; only the end of the newest track may clear its state.
    unsigned trackSerial_ = 0;
    // The device may deliver an end after this service is gone.
    Lifetime lifetime_;
};

} // namespace lib
