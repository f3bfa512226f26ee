/*
 * Starts a timeline and a sound together and calls onDone once both are over. onFinish and
 * onSoundEnded each record their own half, and the one that comes second calls notify. An empty
 * channel counts as an ended sound, so with no sound, or one that could not start, the timeline
 * alone decides.
 */
#include "lib/animationwithsound.h"

#include "lib/audio.h"
#include "lib/gameglobal.h"

namespace lib {

AnimationWithSound::Made AnimationWithSound::New(GameGlobal& gg, std::string_view timelineName,
                                                 std::string_view soundName, std::function<void()> onDone) {
    auto& system = gg.AnimationSystem;
    auto made = system.Register(timelineName);
    if (!made) return {nullptr, made.error};
    auto self =
        std::make_shared<AnimationWithSound>(system, gg.engine.audio(), made.value, std::move(onDone));
    auto& anim = *made.value;
    // Held by the animation until it leaves the scheduler, so that nobody need keep the object.
    system.RegisterFinish(anim, [self](animation::SpriteAnimation&) { self->onFinish(); });
    system.Pause(anim, false);
    system.Show(anim, true);
    if (!soundName.empty()) {
        platform::PlayOptions options;
        // The weak reference keeps the sound from prolonging the object's life; an end reported
        // after the object is gone does nothing.
        options.onComplete = [weak = std::weak_ptr<AnimationWithSound>(self),
                              serial = self->soundSerial_](const platform::AudioCompletion&) {
            if (auto s = weak.lock()) s->onSoundEnded(serial);
        };
        self->soundisdone_ = gg.audio.Play(std::string(soundName), std::move(options));
    }
    return {self, {}};
}

AnimationWithSound::AnimationWithSound(animation::AnimationSystem& system, platform::AudioDevice& device,
                                       std::shared_ptr<animation::SpriteAnimation> anim,
                                       std::function<void()> onDone)
    : system_(system), device_(device), anim_(std::move(anim)), onDone_(std::move(onDone)) {}

void AnimationWithSound::onFinish() {
    done_ = true;
    if (!soundisdone_) notify();
}

void AnimationWithSound::onSoundEnded(unsigned serial) {
    if (serial != soundSerial_) return;
    soundisdone_.reset();
    if (done_) notify();
}

void AnimationWithSound::notify() {
    if (notified_ || !onDone_) return;
    notified_ = true;
    // The copy keeps the callable alive while it runs, even if the object goes meanwhile.
    // notified_ is set beforehand, so a nested call returns at once.
    auto fn = onDone_; // it may remove this object's animation
    fn();
}

void AnimationWithSound::skipTransition() {
    system_.Pause(*anim_, true);
    system_.Show(*anim_, false);
    if (soundisdone_) {
        // The stopped sound still reports its end, which must not count as the end of this one.
        ++soundSerial_;
        // The channel is cleared before stop is called, so isDone no longer counts the sound even
        // if its end is reported from inside the call.
        device_.stop(*std::exchange(soundisdone_, std::nullopt));
    }
}

bool AnimationWithSound::isDone() const {
    return !system_.IsPlaying(*anim_) && !soundisdone_;
}

void AnimationWithSound::removeSelf() {
    // This may release the last hold on the object, so no member may be touched after it.
    system_.Remove(*anim_);
}

} // namespace lib
