/*
 * Plays one music track at a time on its own channel and sound effects on the channels above it. A
 * change of track goes through the end of the old one: PlayBGM notes the request and stops the
 * channel, and trackEnded then starts what was requested. Serials tell the current track's end
 * from late reports of earlier ones. Music asked for at a master volume of zero waits until
 * EnableBGM turns it on.
 */
#include "lib/audio.h"

namespace lib {

Audio::Audio(platform::AudioDevice& device, platform::Tweens& tweens, const SoundMap& sounds)
    : device_(device), tweens_(tweens), sounds_(sounds) {
    device_.reserveChannels(kMusicChannel);
}

Audio::~Audio() = default;

void Audio::applyMusicVolume() {
    // The factors multiply, so any zero silences the music: a fade at 0.5 and a track volume of
    // 0.8, with the rest at 1, give 0.4. Until some track has supplied a volume the result is 0.
    device_.setVolume(kMusicChannel, (ducked_ ? 0.0 : 1.0) * fadeFactor_ * bgmVolumeSetting_ *
                                         bgmMasterVolumeSetting_ * bgmVolume_.value_or(0));
}

void Audio::SetBGMMasterVolume(double volume) {
    bgmMasterVolumeSetting_ = volume;
    applyMusicVolume();
}

void Audio::DuckBGM(bool on) {
    ducked_ = on;
    applyMusicVolume();
}

void Audio::SetBGMVolume(double volume) {
    bgmVolumeSetting_ = volume;
    applyMusicVolume();
}

void Audio::PlayBGM(const std::string& soundId) {
    if (current_ == soundId) return;
    if (device_.isPlaying(kMusicChannel)) {
        // The stopped track's end starts this one.
        request_ = soundId;
        device_.stop(kMusicChannel);
        return;
    }
    // Cleared before the lookup, so that an unknown id is not tried again at the end of a later
    // track.
    request_.reset();
    // A fade left running would go on to stop the new track when it completes.
    tween_.cancel();
    fadeFactor_ = 1;
    const auto it = sounds_.find(soundId);
    if (it == sounds_.end()) return;
    deferred_.reset();
    if (bgmMasterVolumeSetting_ == 0) {
        deferred_ = soundId;
        return;
    }
    bgmHandle_ = device_.loadStream(it->second.path);
    const unsigned serial = ++trackSerial_;
    const auto channel = device_.play(
        bgmHandle_, {.channel = kMusicChannel,
                     .loops = -1,
                     .onComplete = lifetime_.guard(
                         [this, serial](const platform::AudioCompletion&) { onTrackEnded(serial); })});
    if (!channel) {
        bgmHandle_.reset();
        return;
    }
    if (it->second.volume) bgmVolume_ = it->second.volume;
    applyMusicVolume();
    // Set only after a successful start, so a track that failed can be asked for again without
    // being taken for the current one.
    current_ = soundId;
}

void Audio::onTrackEnded(unsigned serial) {
    if (serial == trackSerial_) trackEnded();
}

void Audio::trackEnded() {
    bgmHandle_.reset();
    current_.reset();
    if (request_) {
        // PlayBGM takes a reference and resets request_, so it needs a copy that outlives the
        // reset.
        const std::string next = *request_;
        PlayBGM(next);
    }
}

void Audio::EnableBGM(bool on) {
    if (device_.hasMixModes())
        device_.setMixMode(on ? platform::MixMode::SoloAmbient : platform::MixMode::Ambient);
    // The volume must be raised before the waiting track is played, or PlayBGM would see zero and
    // defer it again.
    SetBGMMasterVolume(on ? 1 : 0);
    // Also without mix modes: otherwise music switched back on stays silent until the next track.
    if (on && deferred_) {
        // Copied because PlayBGM resets deferred_ while still using its argument.
        const std::string track = *deferred_;
        PlayBGM(track);
    }
}

void Audio::PauseBGM() {
    if (device_.isPlaying(kMusicChannel) && !device_.isPaused(kMusicChannel)) device_.pause(kMusicChannel);
}

void Audio::ResumeBGM() {
    if (device_.isPaused(kMusicChannel)) device_.resume(kMusicChannel);
}

// The track's end is handled at once rather than when the device reports it a frame later, so that the same
// track asked for again in this frame starts; the late report is ignored.
void Audio::StopBGM() {
    if (!device_.isPlaying(kMusicChannel)) return;
    device_.stop(kMusicChannel);
    ++trackSerial_;
    trackEnded();
}

void Audio::FadeOutBGM(double ms) {
    // A fade under way keeps its own duration; a second call is dropped.
    if (tween_.active()) return;
    tween_ = tweens_.value(1, 0,
                           [this](double factor) {
                               fadeFactor_ = factor;
                               applyMusicVolume();
                           },
                           {.time = ms, .easing = platform::easing::linear, .onComplete = [this] {
                                fadeFactor_ = 0;
                                applyMusicVolume();
                                // The channel stays silent until the next track sets its volume.
                                fadeFactor_ = 1;
                                StopBGM();
                            }});
}

void Audio::SetSEVolume(double volume) {
    seMasterVolume_ = volume;
    for (int c = kMusicChannel + 1; c <= platform::AudioDevice::kChannels; ++c) {
        // A free channel takes the master volume alone, since the volume remembered for it belongs
        // to a sound that has ended. For a playing one, a master of 0.5 and its own 0.6 give 0.3.
        const double own = device_.isPlaying(c) ? playingSEVolume(c).value_or(1) : 1;
        device_.setVolume(c, seMasterVolume_ * own);
    }
}

std::optional<int> Audio::Play(const std::string& soundId, platform::PlayOptions options) {
    const auto it = sounds_.find(soundId);
    if (it == sounds_.end()) return std::nullopt;
    // The sound list decides the looping and overrides what the caller put in options; no entry
    // means 0.
    options.loops = it->second.loops.value_or(0);
    const auto channel = device_.play(it->second.handle, std::move(options));
    if (!channel) return std::nullopt;
    if (it->second.volume) device_.setVolume(*channel, seMasterVolume_ * *it->second.volume);
    // Stored even when empty, so that SetSEVolume does not apply the volume of an earlier sound on
    // this channel.
    playingSEVolume_[static_cast<std::size_t>(*channel)] = it->second.volume;
    return channel;
}

std::optional<double> Audio::playingSEVolume(int channel) const {
    // Channels count from 1 up to and including kChannels. The check comes before the cast, which
    // would turn a negative number into a huge index.
    if (channel < 1 || channel > platform::AudioDevice::kChannels) return std::nullopt;
    return playingSEVolume_[static_cast<std::size_t>(channel)];
}

game::VolumeControls Audio::volumeControls() {
    // Both callbacks capture this, so they must not be called after the Audio object is gone.
    return {[this](double v) { SetSEVolume(v); }, [this](double v) { SetBGMMasterVolume(v); }};
}

} // namespace lib
