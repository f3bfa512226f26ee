#pragma once

// The sprite-timeline player. A timeline (animation/timelines) is a list of tracks, each a picture with one
// stored scale, opacity, angle and position per frame; the player draws them frame by frame at 60 frames
// per second, driven by the tick scheduler on the platform's per-frame tick. GameGlobal owns the one
// `AnimationSystem` and starts it.
//
// Playing a full-screen effect:
//
//   auto made = gg.AnimationSystem.Register("complete");   // hidden, timer 0, not paused
//   if (!made) { report made.error; return; }               // "maybe not found: data/animation/..."
//   auto& anim = *made.value;
//   view.insert(gg.AnimationSystem.GetSprite(anim));        // else it stays on top of the stage
//   gg.AnimationSystem.RegisterFinish(anim, [](SpriteAnimation& a) { ... });
//   gg.AnimationSystem.Pause(anim, false);
//   gg.AnimationSystem.Show(anim, true);                    // draws frame 0 now, plays from the next tick
//
// With a sound and one completion for both, use lib/animationwithsound instead.
//
// Lifetime: the scheduler keeps a registered animation alive, so a caller may keep only a weak reference
// or none. It leaves when the caller calls `Remove` or when its sprite leaves the display tree (with the
// caller's view, say); it then draws nothing more and its callbacks are released without running. A
// finished animation stays registered, paused, with every track hidden. Callbacks get the animation as an
// argument: capture no shared reference to it, or it outlives its sprite.
//
// Timing: the frame drawn in a tick is the one before that tick's advance. At speed 1, frame f is drawn in
// the (f + 1)th tick after `Show`; the tick that draws the last frame moves the timer past it and runs the
// finish callback. A trigger fires once, in the tick that first brings the timer to its frame or beyond,
// before a finish in that tick. Callbacks may call back into the player, `Remove` included.

#include "animation/events.h"
#include "animation/timelines.h"
#include "platform/display.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lib {
class Console;
class JsonFiles;
} // namespace lib

namespace animation {

class AnimationSystem;

// One track of a registered animation: its own image, over the lists of the timeline's track.
struct AnimationTrack {
    std::shared_ptr<platform::Image> image; // anchored at its centre
    const SpriteTrack* track = nullptr;     // shared with the timeline, never changed
    int start = 0;
    int stop = 0;
};

class SpriteAnimation {
public:
    using Callback = std::function<void(SpriteAnimation&)>;
    // Called for every track image drawn, with the 1-based index of the frame's entry in the track's lists.
    using ShowHook = std::function<void(platform::Image&, int index, SpriteAnimation&)>;

    static constexpr std::string_view name = "SpriteAnimation";

    // The group of the track images, in track order.
    const std::shared_ptr<platform::Group>& sprite() const { return sprite_; }
    const std::vector<AnimationTrack>& tracks() const { return anime_; }
    // The largest stop of all tracks.
    int stop() const { return stop_; }
    double speed() const { return scale_; }
    bool removed() const { return removed_; }

private:
    friend class AnimationSystem;
    friend class AnimationLoader;

    struct Trigger {
        double frame = 0;
        std::shared_ptr<const Callback> func;
    };

    std::shared_ptr<platform::Group> sprite_;
    double timer_ = 0;
    int stop_ = 0;
    bool show_ = false;
    std::vector<AnimationTrack> anime_;
    bool pause_ = false;
    std::optional<Trigger> trigger_;
    // Held by pointer so that a callback that replaces or releases itself finishes its run first.
    std::shared_ptr<const Callback> finish_;
    std::shared_ptr<const ShowHook> showHook_;
    platform::Point xy_;
    double scale_ = 1;
    bool playing_ = false;
    bool loop_ = false;
    std::weak_ptr<TickEntry> ev_;
    std::shared_ptr<const SpriteTimeline> timeline_;
    bool removed_ = false;
};

// What Register answers: the animation, or why there is none.
struct Registered {
    std::shared_ptr<SpriteAnimation> value;
    std::string error;
    explicit operator bool() const { return value != nullptr; }
};

// Registers a timeline a few tracks at a time, so that a large one (the opening movie) does not stall a
// frame: call Resume once per frame until it answers. Dropping it before then takes the tracks loaded so
// far away again.
class AnimationLoader {
public:
    AnimationLoader(AnimationLoader&&) noexcept = default;
    AnimationLoader& operator=(AnimationLoader&&) noexcept = default;
    ~AnimationLoader();

    // Loads tracks until more than the slice has passed since this call began (at least one track); none
    // while tracks remain, then the result, once.
    std::optional<Registered> Resume();
    bool finished() const { return !anim_ && error_.empty(); }

private:
    friend class AnimationSystem;
    AnimationLoader(AnimationSystem& system, std::shared_ptr<const SpriteTimeline> timeline,
                    std::shared_ptr<SpriteAnimation> anim, std::string folder, bool sliced);

    AnimationSystem* system_;
    std::shared_ptr<const SpriteTimeline> timeline_;
    std::shared_ptr<SpriteAnimation> anim_;
    std::string folder_;
    bool sliced_;
    std::size_t next_ = 0;
    std::string error_; // answered by the first Resume
};

struct ShowOptions {
    std::optional<double> timer;
    std::optional<double> scale; // timeline frames per elapsed frame
};

class AnimationSystem {
public:
    // The time that measures the loader's slices, in ms (real time by default).
    using LoadClock = std::function<double()>;
    static constexpr double kLoadSliceMs = 10;

    AnimationSystem(platform::Platform& platform, lib::JsonFiles& files, const lib::Console& console,
                    LoadClock loadClock = {});
    // Releases every animation's callbacks while the player is still whole.
    ~AnimationSystem() { events_.Cleanup(); }
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    // Starts the scheduler on the per-frame tick; once, at start.
    void Init() { events_.Init(); }
    void Cleanup() {}

    // Builds the animation of a timeline with its origin at (x, y) and its pictures from the folder: every
    // track image hidden, the timer at 0, not paused, its tick registered. A picture that cannot be loaded
    // fails the call with "maybe not found: " and its path.
    Registered Register(std::shared_ptr<const SpriteTimeline> timeline, double x, double y,
                        std::string_view folder);
    // The same in slices of about 10 ms (see AnimationLoader).
    AnimationLoader RegisterInSlices(std::shared_ptr<const SpriteTimeline> timeline, double x, double y,
                                     std::string_view folder);
    // The shipped timeline of that name, at (0, 0) with its pictures from data/animation: the way every
    // full-screen effect is played.
    Registered Register(std::string_view timelineName);
    AnimationLoader RegisterInSlices(std::string_view timelineName);

    // Hides and destroys every track image and the group and unregisters it; no callback runs.
    void Remove(SpriteAnimation& anim);
    // Sets the timer to 0 and shows (drawing frame 0 at once) or hides the animation; then applies the
    // options. Does not change the pause: a finished animation plays again only after Pause(anim, false).
    void Show(SpriteAnimation& anim, bool visible, ShowOptions options = {});
    double GetTimer(const SpriteAnimation& anim) const { return anim.timer_; }
    void SetTimer(SpriteAnimation& anim, double t) { anim.timer_ = t; }
    const std::shared_ptr<platform::Group>& GetSprite(const SpriteAnimation& anim) const {
        return anim.sprite_;
    }
    void Pause(SpriteAnimation& anim, bool flag) { anim.pause_ = flag; }
    bool GetPause(const SpriteAnimation& anim) const { return anim.pause_; }
    bool IsPause(const SpriteAnimation& anim) const { return anim.pause_; }
    platform::Point GetPos(const SpriteAnimation& anim) const { return anim.xy_; }
    bool IsShow(const SpriteAnimation& anim) const { return anim.show_; }
    // From Show with visible to the finish or a Show with hidden.
    bool IsPlaying(const SpriteAnimation& anim) const { return anim.playing_; }
    // The one trigger, replacing an earlier one.
    void RegisterTrigger(SpriteAnimation& anim, double frame, SpriteAnimation::Callback func);
    void RegisterFinish(SpriteAnimation& anim, SpriteAnimation::Callback func);
    void RegisterShowHook(SpriteAnimation& anim, SpriteAnimation::ShowHook func);
    // Moves the origin, and the images of the tracks on the current frame with it.
    void Move(SpriteAnimation& anim, double x, double y);
    // Restarts at frame 0 instead of finishing; answers the previous flag.
    bool Loop(SpriteAnimation& anim, bool flag) { return std::exchange(anim.loop_, flag); }

    Timelines& timelines() { return timelines_; }
    Events& events() { return events_; }

private:
    friend class AnimationLoader;
    // Adds the image of one track; the error when its picture cannot be loaded.
    std::optional<std::string> addTrack(SpriteAnimation& anim, const SpriteTrack& track,
                                        const std::string& folder);
    void start(const std::shared_ptr<SpriteAnimation>& anim);
    bool tick(SpriteAnimation& anim, int frames);
    bool drawTracks(SpriteAnimation& anim);
    void draw(SpriteAnimation& anim, const AnimationTrack& track, int index);
    void release(SpriteAnimation& anim);

    platform::Platform& platform_;
    const lib::Console& console_;
    LoadClock loadClock_;
    Events events_;
    Timelines timelines_;
};

} // namespace animation
