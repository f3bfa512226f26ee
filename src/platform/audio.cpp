/*
 * Keeps the books for 32 sound channels and leaves the output itself to a backend's virtual calls.
 * play() picks a channel, clears what is in the way and starts the sound; stopping, replacing and
 * finishing all pass through end(), which frees the channel and queues its handler for update().
 * Without regular update() calls, finished sounds keep their channels and no handler runs.
 * RecordingAudio is a backend without output: it works out end times from the clock and logs what
 * it is asked to do.
 */
#include "platform/audio.h"

#include "platform/clock.h"

#include <algorithm>
#include <sstream>

namespace platform {

// ---- AudioDevice ----

std::optional<int> AudioDevice::play(const Sound& sound, PlayOptions o) {
    if (!sound) return std::nullopt;
    int channel = o.channel;
    if (channel == 0) {
        // With 2 channels reserved the search runs from 3 to 32; channel stays 0 if all of those
        // are taken.
        for (int c = reserved_ + 1; c <= kChannels && channel == 0; ++c)
            if (!at(c).sound) channel = c;
        if (channel == 0) return std::nullopt;
    }
    if (!valid(channel)) return std::nullopt;
    for (int c = 1; c <= kChannels; ++c) {
        // The busy channel gives way, and so does the stream that plays anywhere when a stream starts.
        const Sound& there = at(c).sound;
        if (there && (c == channel || (sound->stream && there->stream))) {
            halt(c);
            end(c, false);
        }
    }
    // Set before start(), so that the sound begins at its channel's volume.
    applyVolume(channel, master_ * at(channel).volume);
    // A refused start leaves the channel free, as its sound is recorded only below; whatever was
    // halted above stays stopped.
    if (!start(channel, sound, o.loops, o.fadeInMs)) return std::nullopt;
    Channel& c = at(channel);
    c.sound = sound;
    c.paused = c.fading = false;
    c.onComplete = std::move(o.onComplete);
    return channel;
}

// Channel numbers other than 0 to 32 are silently ignored.
template <class Fn>
void AudioDevice::each(int channel, Fn&& fn) {
    if (channel == 0) {
        for (int c = 1; c <= kChannels; ++c)
            fn(c);
    } else if (valid(channel)) {
        fn(channel);
    }
}

// Only queues the handler, so stop() and play() never run callers' code themselves. The caller
// halts the backend first where the sound still runs.
void AudioDevice::end(int channel, bool completed) {
    Channel& c = at(channel);
    if (c.onComplete) done_.emplace_back(std::move(c.onComplete), AudioCompletion{channel, completed});
    c.onComplete = nullptr;
    c.sound.reset();
    c.paused = c.fading = false;
}

void AudioDevice::stop(int channel) {
    each(channel, [&](int c) {
        if (!at(c).sound) return;
        halt(c);
        end(c, false);
    });
}

void AudioDevice::pause(int channel) {
    each(channel, [&](int c) {
        // A second pause must not reach the backend: RecordingAudio would overwrite its pause time
        // and lose the wait so far.
        if (!at(c).sound || at(c).paused) return;
        setPaused(c, true);
        at(c).paused = true;
    });
}

void AudioDevice::resume(int channel) {
    each(channel, [&](int c) {
        if (!at(c).sound || !at(c).paused) return;
        setPaused(c, false);
        at(c).paused = false;
    });
}

void AudioDevice::fadeOut(int channel, double ms) {
    each(channel, [&](int c) {
        // The first fade wins; a later call cannot lengthen or shorten it. The channel stays busy
        // until update() finds it finished.
        if (!at(c).sound || at(c).fading) return;
        at(c).fading = true;
        fade(c, std::max(0.0, ms));
    });
}

void AudioDevice::setVolume(int channel, double volume) {
    each(channel, [&](int c) {
        at(c).volume = std::clamp(volume, 0.0, 1.0);
        applyVolume(c, master_ * at(c).volume);
    });
}

double AudioDevice::volume(int channel) const {
    return valid(channel) ? at(channel).volume : master_;
}

void AudioDevice::setMasterVolume(double volume) {
    master_ = std::clamp(volume, 0.0, 1.0);
    for (int c = 1; c <= kChannels; ++c)
        applyVolume(c, master_ * at(c).volume);
}

// Affects only later searches for a free channel; sounds already playing there go on.
void AudioDevice::reserveChannels(int n) {
    reserved_ = std::clamp(n, 0, kChannels);
}

bool AudioDevice::isPlaying(int channel) const {
    return valid(channel) && at(channel).sound != nullptr;
}

bool AudioDevice::isPaused(int channel) const {
    return isPlaying(channel) && at(channel).paused;
}

void AudioDevice::update() {
    // Paused sounds are not asked, so they cannot end here. A faded sound is reported as not
    // completed.
    for (int c = 1; c <= kChannels; ++c)
        if (at(c).sound && !at(c).paused && finished(c)) end(c, !at(c).fading);
    // Handlers may play and stop sounds; what they cause waits for the next call.
    auto batch = std::move(done_);
    // A moved-from vector has no guaranteed content, so it is emptied before handlers can add to
    // it.
    done_.clear();
    for (auto& [fn, event] : batch)
        fn(event);
}

// ---- RecordingAudio ----

namespace {

std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

} // namespace

Sound RecordingAudio::load(const std::string& path, bool stream) {
    // Logged before the failure check, so failed loads appear in the log too.
    log_.push_back((stream ? "stream " : "load ") + path);
    if (std::find(failing_.begin(), failing_.end(), path) != failing_.end()) return nullptr;
    auto data = std::make_shared<SoundData>();
    data->path = path;
    data->stream = stream;
    return data;
}

Sound RecordingAudio::loadSound(const std::string& path, BaseDirectory) {
    return load(path, false);
}

Sound RecordingAudio::loadStream(const std::string& path, BaseDirectory) {
    return load(path, true);
}

void RecordingAudio::playEventSound(const std::string& path, BaseDirectory) {
    log_.push_back("event " + path);
}

void RecordingAudio::setMixMode(MixMode mode) {
    mixMode_ = mode;
    log_.push_back(std::string("mix ") + (mode == MixMode::Ambient ? "ambient" : "soloAmbient"));
}

std::string RecordingAudio::playing(int channel) const {
    if (!isPlaying(channel)) return {};
    return tracks_[static_cast<std::size_t>(channel - 1)].path;
}

double RecordingAudio::effectiveVolume(int channel) const {
    return channel >= 1 && channel <= kChannels ? tracks_[static_cast<std::size_t>(channel - 1)].volume : 0;
}

bool RecordingAudio::start(int channel, const Sound& sound, int loops, double) {
    Track& t = tracks_[static_cast<std::size_t>(channel - 1)];
    const auto d = durations_.find(sound->path);
    const double once = d != durations_.end() ? d->second : defaultMs_;
    t.path = sound->path;
    t.forever = loops < 0;
    // A 1000 ms sound with loops=2 ends 3000 ms from now. With loops=-1 this gives one length,
    // which finished() ignores while forever is set.
    t.endMs = clock_.nowMs() + once * (std::max(loops, 0) + 1);
    t.pausedAt = -1;
    log_.push_back("play " + std::to_string(channel) + " " + sound->path + " loops=" + std::to_string(loops));
    return true;
}

void RecordingAudio::halt(int channel) {
    log_.push_back("stop " + std::to_string(channel));
}

void RecordingAudio::setPaused(int channel, bool paused) {
    Track& t = tracks_[static_cast<std::size_t>(channel - 1)];
    const double now = clock_.nowMs();
    if (paused) {
        t.pausedAt = now;
    } else if (t.pausedAt >= 0) {
        // Moves the end by the time spent paused: due at 1000, paused at 400 and resumed at 900,
        // it ends at 1500.
        t.endMs += now - t.pausedAt;
        t.pausedAt = -1;
    }
    log_.push_back((paused ? "pause " : "resume ") + std::to_string(channel));
}

void RecordingAudio::fade(int channel, double ms) {
    Track& t = tracks_[static_cast<std::size_t>(channel - 1)];
    const double end = clock_.nowMs() + ms;
    // A fade can bring the end forward but not put it off; an endless sound gets its first real
    // end here.
    if (t.forever || end < t.endMs) t.endMs = end;
    t.forever = false;
    log_.push_back("fade " + std::to_string(channel) + " " + number(ms));
}

void RecordingAudio::applyVolume(int channel, double volume) {
    Track& t = tracks_[static_cast<std::size_t>(channel - 1)];
    // Unchanged volumes leave no log line, so playing at the initial volume of 1 logs none.
    if (t.volume == volume) return;
    t.volume = volume;
    log_.push_back("volume " + std::to_string(channel) + " " + number(volume));
}

bool RecordingAudio::finished(int channel) {
    const Track& t = tracks_[static_cast<std::size_t>(channel - 1)];
    // The small tolerance absorbs rounding in the summed times.
    return !t.forever && clock_.nowMs() >= t.endMs - 1e-9;
}

} // namespace platform
