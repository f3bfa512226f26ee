#pragma once

#include "platform/directories.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Clock;

// A loaded effect (decoded whole) or an opened music stream (read from its file while it plays). Copies
// share it; the device keeps it alive while it plays.
struct SoundData {
    virtual ~SoundData() = default;
    std::string path;
    bool stream = false;
};
using Sound = std::shared_ptr<const SoundData>;

struct AudioCompletion {
    int channel = 0;
    bool completed = false; // played to its end, not stopped or faded out
};

struct PlayOptions {
    int channel = 0; // 0: the lowest free channel that is not reserved
    int loops = 0;   // extra repetitions; -1 for ever
    double fadeInMs = 0;
    // Called between frames once the sound has ended or was stopped.
    std::function<void(const AudioCompletion&)> onComplete;
};

// How the app's sound mixes with other apps' where the system has such modes (phones); Linux has none.
enum class MixMode { Ambient, SoloAmbient };

// The sound device: channels 1 to kChannels, each with its own volume under a master volume; any number of
// music streams may be opened, one plays at a time (starting one stops the stream that plays, which is
// reported stopped). Completions are delivered by update(), which the platform calls once per frame.
class AudioDevice {
public:
    static constexpr int kChannels = 32;

    AudioDevice() = default;
    virtual ~AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Null when the file cannot be read.
    virtual Sound loadSound(const std::string& path, BaseDirectory base = BaseDirectory::Resource) = 0;
    virtual Sound loadStream(const std::string& path, BaseDirectory base = BaseDirectory::Resource) = 0;

    // The channel the sound plays on; none when the sound is null, the named channel is out of range or no
    // channel is free. A sound on a busy named channel replaces the one there (which is reported stopped).
    std::optional<int> play(const Sound& sound, PlayOptions options = {});
    // Channel 0 stands for every channel.
    void stop(int channel);
    void pause(int channel);
    void resume(int channel);
    // Lowers the volume to 0 over ms and then stops the channel.
    void fadeOut(int channel, double ms);
    // 0 to 1; a channel keeps its volume from one sound to the next.
    void setVolume(int channel, double volume);
    double volume(int channel) const;
    void setMasterVolume(double volume);
    double masterVolume() const { return master_; }
    // Channels 1 to n are played only when named.
    void reserveChannels(int n);
    int reservedChannels() const { return reserved_; }
    // Playing counts paused sounds too.
    bool isPlaying(int channel) const;
    bool isPaused(int channel) const;
    // A short sound played at once, outside the channels (key clicks).
    virtual void playEventSound(const std::string& path, BaseDirectory base = BaseDirectory::Resource) = 0;

    virtual bool hasMixModes() const { return false; }
    virtual void setMixMode(MixMode) {}
    // Whether another app's audio is playing, where the system tells.
    virtual bool otherAudioIsPlaying() const { return false; }

    // Delivers the completions of sounds that ended or were stopped since the last call.
    void update();

protected:
    // What the backend does to one channel; the bookkeeping above calls it.
    virtual bool start(int channel, const Sound& sound, int loops, double fadeInMs) = 0;
    virtual void halt(int channel) = 0;
    virtual void setPaused(int channel, bool paused) = 0;
    virtual void fade(int channel, double ms) = 0;
    virtual void applyVolume(int channel, double volume) = 0; // master times the channel's own
    virtual bool finished(int channel) = 0;

private:
    struct Channel {
        Sound sound;
        bool paused = false;
        bool fading = false;
        double volume = 1;
        std::function<void(const AudioCompletion&)> onComplete;
    };
    bool valid(int channel) const { return channel >= 1 && channel <= kChannels; }
    Channel& at(int channel) { return channels_[static_cast<std::size_t>(channel - 1)]; }
    const Channel& at(int channel) const { return channels_[static_cast<std::size_t>(channel - 1)]; }
    void end(int channel, bool completed);
    template <class Fn>
    void each(int channel, Fn&& fn); // one channel, or all for 0

    std::array<Channel, kChannels> channels_{};
    std::vector<std::pair<std::function<void(const AudioCompletion&)>, AudioCompletion>> done_;
    double master_ = 1;
    int reserved_ = 0;
};

// The stand-in for tests and for machines without sound: every sound lasts a fixed time on the platform's
// clock (per file, or a default), and every call is written to a log that tests read.
class RecordingAudio final : public AudioDevice {
public:
    explicit RecordingAudio(const Clock& clock) : clock_(clock) {}

    void setDefaultDuration(double ms) { defaultMs_ = ms; }
    void setDuration(const std::string& path, double ms) { durations_[path] = ms; }
    // Loading this path fails from now on.
    void failLoad(const std::string& path) { failing_.push_back(path); }
    void setHasMixModes(bool has) { hasMixModes_ = has; }
    void setOtherAudioPlaying(bool playing) { otherAudioPlaying_ = playing; }
    std::optional<MixMode> mixMode() const { return mixMode_; }

    // One line per call: "load PATH", "stream PATH", "play CH PATH loops=N", "stop CH", "pause CH",
    // "resume CH", "fade CH MS", "volume CH V" (the channel's effective volume), "event PATH", "mix MODE".
    const std::vector<std::string>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    // The path of what plays on the channel, or empty.
    std::string playing(int channel) const;
    double effectiveVolume(int channel) const;

    Sound loadSound(const std::string& path, BaseDirectory base = BaseDirectory::Resource) override;
    Sound loadStream(const std::string& path, BaseDirectory base = BaseDirectory::Resource) override;
    void playEventSound(const std::string& path, BaseDirectory base = BaseDirectory::Resource) override;
    bool hasMixModes() const override { return hasMixModes_; }
    void setMixMode(MixMode mode) override;
    bool otherAudioIsPlaying() const override { return otherAudioPlaying_; }

protected:
    bool start(int channel, const Sound& sound, int loops, double fadeInMs) override;
    void halt(int channel) override;
    void setPaused(int channel, bool paused) override;
    void fade(int channel, double ms) override;
    void applyVolume(int channel, double volume) override;
    bool finished(int channel) override;

private:
    struct Track {
        std::string path;
        double endMs = 0; // when it ends unpaused; never for a sound that loops for ever
        bool forever = false;
        double pausedAt = -1;
        double volume = 1;
    };
    Sound load(const std::string& path, bool stream);

    const Clock& clock_;
    double defaultMs_ = 1000;
    std::map<std::string, double> durations_;
    std::vector<std::string> failing_;
    bool hasMixModes_ = false;
    bool otherAudioPlaying_ = false;
    std::optional<MixMode> mixMode_;
    std::array<Track, kChannels> tracks_{};
    std::vector<std::string> log_;
};

} // namespace platform
