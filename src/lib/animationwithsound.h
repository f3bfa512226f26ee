#pragma once

#include "animation/anime.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class AudioDevice;
}

namespace lib {

class GameGlobal;

// A shipped timeline played at once with a sound effect, and one completion when the later of the two is
// over:
//
//   auto made = AnimationWithSound::New(gg, "ko", "gong", [this] { startWinOrLose(); });
//   if (!made) { report made.error; }                    // a picture or the timeline is missing
//   view.insert(made.value->sprite());
//   ...
//   made.value->skipTransition();                        // a tap: ends both early, onDone never runs
//
// The animation keeps itself alive while it is registered, so the caller may keep the object or not.
class AnimationWithSound : public std::enable_shared_from_this<AnimationWithSound> {
public:
    struct Made {
        std::shared_ptr<AnimationWithSound> value;
        std::string error;
        explicit operator bool() const { return value != nullptr; }
    };

    // The timeline of data/animation named timelineName, shown and playing from the next frame; soundName
    // is an id of the sound list, or empty for none; onDone may be empty.
    static Made New(GameGlobal& gg, std::string_view timelineName, std::string_view soundName,
                    std::function<void()> onDone = {});

    AnimationWithSound(animation::AnimationSystem& system, platform::AudioDevice& device,
                       std::shared_ptr<animation::SpriteAnimation> anim, std::function<void()> onDone);

    // Pauses and hides the animation and stops the sound; onDone does not run, not even when the stopped
    // sound reports its end later.
    void skipTransition();
    // Neither the timeline plays nor the sound.
    bool isDone() const;
    void removeSelf();

    animation::SpriteAnimation& animation() { return *anim_; }
    const std::shared_ptr<platform::Group>& sprite() const { return anim_->sprite(); }
    // The timeline has finished.
    bool done() const { return done_; }
    // The channel of the sound still playing.
    std::optional<int> soundisdone() const { return soundisdone_; }

private:
    void onFinish();
    void onSoundEnded(unsigned serial);
    void notify();

    animation::AnimationSystem& system_;
    platform::AudioDevice& device_;
    std::shared_ptr<animation::SpriteAnimation> anim_;
    std::function<void()> onDone_;
    bool done_ = false;
    std::optional<int> soundisdone_;
    // A sound's end counts only while it is the sound of this serial; a skip moves it on.
    unsigned soundSerial_ = 0;
    bool notified_ = false;
};

} // namespace lib
