#pragma once

#include <string>
#include <vector>

namespace lib {

// What widgets need of the audio service: play an interface sound by its id ("menu", "decide", "cancel",
// "change"). The audio service implements it; tests use the recording one.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void Play(const std::string& soundId) = 0;
};

class NullSoundPlayer final : public SoundPlayer {
public:
    void Play(const std::string&) override {}
};

class RecordingSoundPlayer final : public SoundPlayer {
public:
    void Play(const std::string& soundId) override { played.push_back(soundId); }
    std::vector<std::string> played;
};

} // namespace lib
