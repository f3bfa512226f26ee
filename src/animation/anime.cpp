/*
 * Turns stored timelines into platform images and steps them with the tick scheduler. Registering
 * builds a group and an AnimationLoader; the loader's Resume adds one hidden image per track, then
 * hands the animation to start, which puts a tick entry in the scheduler. From there a tick draws
 * the frame at timer_, then advances it and runs the trigger and finish callbacks. Remove, a tick
 * answering false and the scheduler's own cleanup all end in release, which sets removed_, the
 * flag that tick and the callback registrations test first.
 */
#include "animation/anime.h"

#include "lib/console.h"
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace animation {

namespace {

platform::BlendMode blendOf(int blendtype) {
    switch (blendtype) {
    case 1: return platform::BlendMode::Add;
    case 2: return platform::BlendMode::Multiply;
    default: return platform::BlendMode::Normal; // 0 and 3, and anything outside the format
    }
}

// draw indexes these four lists without a range check, so each must hold exactly one entry per
// frame. Timelines handed straight to Register have not necessarily passed through parseTimeline,
// which is why the sizes are tested here too.
bool wellFormed(const SpriteTrack& t) {
    const auto n = static_cast<std::size_t>(t.frames());
    return t.start >= 0 && t.stop >= t.start && t.scale.size() == n && t.alpha.size() == n &&
           t.angle.size() == n && t.pos.size() == n && t.width.has_value() == t.height.has_value();
}

double realMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool covers(const AnimationTrack& t, double frame) {
    return t.start <= frame && frame <= t.stop;
}

// The 1-based entry of the track's lists for the frame position.
int indexAt(const AnimationTrack& t, double frame) {
    // A timer can be fractional when the speed is not 1. With start 10 and frame 12.5 this gives
    // floor(3.5) = 3, so the values of frame 12 stay in use until the timer reaches 13.
    return static_cast<int>(std::floor(frame - t.start + 1));
}

template <class F, class... Args>
void call(const std::shared_ptr<const F>& fn, Args&&... args) {
    // Both a null pointer and an empty function are skipped, so registering an empty callback acts
    // as having none.
    if (fn && *fn) (*fn)(std::forward<Args>(args)...);
}

} // namespace

// ---- loader ----

AnimationLoader::AnimationLoader(AnimationSystem& system, std::shared_ptr<const SpriteTimeline> timeline,
                                 std::shared_ptr<SpriteAnimation> anim, std::string folder, bool sliced)
    : system_(&system), timeline_(std::move(timeline)), anim_(std::move(anim)), folder_(std::move(folder)),
      sliced_(sliced) {}

// A loader still holding anim_ has not delivered it. Success, failure and being moved from all
// leave the pointer null, so the group is taken away only for a load that was dropped midway.
AnimationLoader::~AnimationLoader() {
    if (anim_ && anim_->sprite_) anim_->sprite_->removeSelf();
}

std::optional<Registered> AnimationLoader::Resume() {
    if (!error_.empty()) return Registered{nullptr, std::exchange(error_, {})};
    if (!anim_) return std::nullopt;
    const double began = system_->loadClock_();
    while (next_ < timeline_->size()) {
        if (auto error = system_->addTrack(*anim_, (*timeline_)[next_++], folder_)) {
            anim_->sprite_->removeSelf();
            anim_.reset();
            return Registered{nullptr, *error};
        }
        // Tested after a track is added, so each call makes progress even when one picture takes
        // longer than the slice. The size test lets the call that loads the last track go on to
        // deliver the result.
        if (sliced_ && next_ < timeline_->size() &&
            system_->loadClock_() - began > AnimationSystem::kLoadSliceMs)
            return std::nullopt;
    }
    system_->start(anim_);
    return Registered{std::exchange(anim_, nullptr), {}};
}

// ---- player ----

AnimationSystem::AnimationSystem(platform::Platform& platform, lib::JsonFiles& files,
                                 const lib::Console& console, LoadClock loadClock)
    : platform_(platform), console_(console),
      loadClock_(loadClock ? std::move(loadClock) : LoadClock(realMs)), events_(platform), timelines_(files) {
}

AnimationLoader AnimationSystem::RegisterInSlices(std::shared_ptr<const SpriteTimeline> timeline, double x,
                                                  double y, std::string_view folder) {
    if (!timeline) {
        // Answers the error at its first Resume.
        AnimationLoader failed(*this, nullptr, nullptr, std::string(folder), true);
        failed.error_ = "no timeline";
        return failed;
    }
    auto anim = std::make_shared<SpriteAnimation>();
    anim->sprite_ = platform_.display().newGroup();
    anim->sprite_->setName(std::string(SpriteAnimation::name));
    anim->xy_ = {x, y};
    // The tracks keep plain pointers into the timeline, so the animation must own a share of it
    // for as long as it can be drawn.
    anim->timeline_ = timeline;
    return AnimationLoader(*this, std::move(timeline), std::move(anim), std::string(folder), true);
}

Registered AnimationSystem::Register(std::shared_ptr<const SpriteTimeline> timeline, double x, double y,
                                     std::string_view folder) {
    auto loader = RegisterInSlices(std::move(timeline), x, y, folder);
    // Without slicing, Resume runs until it has an animation or an error, so it answers a value in
    // this one call and can be dereferenced.
    loader.sliced_ = false;
    return *loader.Resume();
}

Registered AnimationSystem::Register(std::string_view timelineName) {
    auto loader = RegisterInSlices(timelineName);
    loader.sliced_ = false;
    return *loader.Resume();
}

AnimationLoader AnimationSystem::RegisterInSlices(std::string_view timelineName) {
    auto data = timelines_.GetData(timelineName);
    auto loader = RegisterInSlices(data.timeline, 0, 0, Timelines::kFolder);
    // Replaces the general "no timeline" set by the other overload with the reason from GetData,
    // which Resume then answers.
    if (!data.timeline) {
        console_.print(data.error);
        loader.error_ = data.error;
    }
    return loader;
}

std::optional<std::string> AnimationSystem::addTrack(SpriteAnimation& anim, const SpriteTrack& track,
                                                     const std::string& folder) {
    const std::string path = folder + "/" + track.name;
    if (!wellFormed(track)) return "malformed track: " + path;
    auto& display = platform_.display();
    auto image = track.width ? display.newImageRect(anim.sprite_.get(), path, *track.width, *track.height)
                             : display.newImage(anim.sprite_.get(), path);
    if (!image) {
        std::string error = "maybe not found: " + path;
        console_.print(error);
        return error;
    }
    image->setReferencePoint(platform::ReferencePoint::Center);
    image->setPosition(anim.xy_.x, anim.xy_.y);
    image->setVisible(false);
    image->setBlendMode(blendOf(track.blendtype));
    // Stores the address of the timeline's own track, not a copy; addTrack must therefore be given
    // an element of the timeline that the animation shares.
    anim.anime_.push_back({std::move(image), &track, track.start, track.stop});
    anim.stop_ = std::max(anim.stop_, track.stop);
    return std::nullopt;
}

void AnimationSystem::start(const std::shared_ptr<SpriteAnimation>& anim) {
    // The entry owns the animation through this function, while the animation keeps only a weak
    // ev_ back, so the two form no reference cycle. Interval 0 asks for whole nominal frames.
    auto entry = events_.Register([this, anim](TickEntry&, int frames) { return tick(*anim, frames); }, 0);
    events_.RegisterCleanup(*entry, [this, weak = std::weak_ptr<SpriteAnimation>(anim)](TickEntry&) {
        if (auto a = weak.lock()) release(*a);
    });
    anim->ev_ = entry;
}

void AnimationSystem::release(SpriteAnimation& anim) {
    anim.removed_ = true;
    anim.trigger_.reset();
    anim.finish_.reset();
    anim.showHook_.reset();
}

void AnimationSystem::Remove(SpriteAnimation& anim) {
    if (anim.removed_) return;
    for (auto& t : anim.anime_) {
        t.image->setVisible(false);
        t.image->removeSelf();
    }
    anim.sprite_->setVisible(false);
    anim.sprite_->removeSelf();
    // Delete runs the cleanup, and with it release, but leaves the entry in the scheduler's list
    // until it is next compacted. The animation it captures is thus still alive for the second
    // release, which changes nothing more.
    if (auto entry = anim.ev_.lock()) events_.Delete(*entry);
    release(anim);
}

void AnimationSystem::draw(SpriteAnimation& anim, const AnimationTrack& track, int index) {
    const auto k = static_cast<std::size_t>(index - 1);
    const SpriteTrack& t = *track.track;
    auto& image = *track.image;
    image.setScale(t.scale[k].x, t.scale[k].y);
    image.setAlpha(std::clamp(t.alpha[k], 0.0, 1.0));
    if (t.angle[k] != 0) image.setRotation(t.angle[k]);
    image.setPosition(anim.xy_.x + t.pos[k].x, anim.xy_.y + t.pos[k].y);
    // Runs after the frame's values are set and before the image is shown, so a hook can adjust
    // them without the unadjusted picture appearing.
    if (anim.showHook_) {
        auto hook = anim.showHook_;
        call(hook, image, index, anim);
    }
    image.setVisible(true);
}

bool AnimationSystem::drawTracks(SpriteAnimation& anim) {
    bool drawn = false;
    for (const auto& t : anim.anime_) {
        if (covers(t, anim.timer_)) {
            draw(anim, t, indexAt(t, anim.timer_));
            drawn = true;
        } else {
            t.image->setVisible(false);
        }
    }
    return drawn;
}

bool AnimationSystem::tick(SpriteAnimation& anim, int frames) {
    if (anim.removed_) return false;
    // Nobody else would ever take it out once its view is gone.
    if (anim.sprite_->removed()) return false;
    // A hidden animation keeps its entry but its timer stands still, so a later Show needs no new
    // registration.
    if (!anim.show_) {
        anim.sprite_->setVisible(false);
        return true;
    }
    const bool drawn = drawTracks(anim);
    // Tested after drawing, so a paused animation still follows SetTimer, while its timer and
    // callbacks stand still.
    if (anim.pause_) return true;
    // Clamping to stop_ keeps a long frame from skipping the last picture. With stop_ 20, timer 19
    // and 3 frames at speed 1, the timer becomes 20, not 22; the next tick draws frame 20, then
    // adds 1, and 21 > 20 ends the run.
    if (anim.timer_ < anim.stop_)
        anim.timer_ = std::min(anim.timer_ + frames * anim.scale_, double(anim.stop_));
    else
        anim.timer_ += 1;
    if (anim.trigger_ && anim.trigger_->frame <= anim.timer_) {
        // The trigger is cleared before its function runs, so the function can register the next
        // one without it being wiped afterwards.
        auto fn = std::exchange(anim.trigger_, std::nullopt)->func;
        call(fn, anim);
        if (anim.removed_) return false;
    }
    if (drawn) anim.sprite_->setVisible(true);
    if (anim.timer_ > anim.stop_) {
        // Looping skips the finish callback, and a trigger that has fired does not come back in
        // the next round.
        if (anim.loop_) {
            anim.timer_ = 0;
        } else {
            // The state is settled before the callback runs, so a finish callback may unpause and
            // show the animation again. finish_ stays registered and runs at the end of each such
            // replay.
            anim.pause_ = true;
            anim.playing_ = false;
            auto fn = anim.finish_;
            call(fn, anim);
        }
    }
    return !anim.removed_;
}

void AnimationSystem::Show(SpriteAnimation& anim, bool visible, ShowOptions options) {
    if (anim.removed_) return;
    anim.timer_ = 0;
    anim.show_ = visible;
    anim.sprite_->setVisible(visible);
    for (const auto& t : anim.anime_) {
        if (visible && covers(t, 0))
            draw(anim, t, indexAt(t, 0));
        else
            t.image->setVisible(false);
    }
    anim.playing_ = visible;
    // Applied after the drawing above, so with a timer of 40 frame 0 is still drawn now and frame
    // 40 appears in the next tick.
    if (options.timer) anim.timer_ = *options.timer;
    if (options.scale) anim.scale_ = *options.scale;
}

void AnimationSystem::RegisterTrigger(SpriteAnimation& anim, double frame, SpriteAnimation::Callback func) {
    if (anim.removed_) return;
    anim.trigger_ =
        SpriteAnimation::Trigger{frame, std::make_shared<const SpriteAnimation::Callback>(std::move(func))};
}

void AnimationSystem::RegisterFinish(SpriteAnimation& anim, SpriteAnimation::Callback func) {
    if (anim.removed_) return;
    anim.finish_ = std::make_shared<const SpriteAnimation::Callback>(std::move(func));
}

void AnimationSystem::RegisterShowHook(SpriteAnimation& anim, SpriteAnimation::ShowHook func) {
    if (anim.removed_) return;
    anim.showHook_ = std::make_shared<const SpriteAnimation::ShowHook>(std::move(func));
}

// The stored positions are offsets from the origin: with origin (100, 50) and an entry of (5, -3)
// the image goes to (105, 47). Tracks off the current frame pick up the new xy_ when they are next
// drawn.
void AnimationSystem::Move(SpriteAnimation& anim, double x, double y) {
    for (const auto& t : anim.anime_) {
        if (!covers(t, anim.timer_)) continue;
        const auto& p = t.track->pos[static_cast<std::size_t>(indexAt(t, anim.timer_) - 1)];
        t.image->setPosition(x + p.x, y + p.y);
    }
    anim.xy_ = {x, y};
}

} // namespace animation
