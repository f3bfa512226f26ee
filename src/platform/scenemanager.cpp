/*
 * Creates scenes on demand, moves between them with an optional effect and sends them their
 * events. A go-to passes through the newest live replacement, or straight on, into a queue that
 * drain() empties one change at a time. change() loads the incoming scene and starts a tween that
 * poses both views, and finishTransition() settles them and sends the closing events. Handlers may
 * ask for changes or purges while they run, so depth_ holds queued changes back, and leaving_ with
 * dropWhenLeft_ postpones dropping the scene on its way out.
 */
#include "platform/scenemanager.h"

#include "platform/display.h"

#include <algorithm>
#include <utility>

namespace platform {

const char* sceneEventName(SceneEventType type) {
    switch (type) {
    case SceneEventType::Create: return "createScene";
    case SceneEventType::WillEnter: return "willEnterScene";
    case SceneEventType::Enter: return "enterScene";
    case SceneEventType::Exit: return "exitScene";
    case SceneEventType::DidExit: return "didExitScene";
    case SceneEventType::Destroy: return "destroyScene";
    }
    return "?";
}

// The flag is cleared before the call and set by the empty base handlers, so an override that
// calls its base handler is reported as having none.
bool Scene::handleSceneEvent(const SceneEvent& e) {
    defaulted_ = false;
    switch (e.type) {
    case SceneEventType::Create: createScene(e); break;
    case SceneEventType::WillEnter: willEnterScene(e); break;
    case SceneEventType::Enter: enterScene(e); break;
    case SceneEventType::Exit: exitScene(e); break;
    case SceneEventType::DidExit: didExitScene(e); break;
    case SceneEventType::Destroy: destroyScene(e); break;
    }
    return !defaulted_;
}

namespace {

// Where a view stands during an effect; the scale is about the centre of the content area.
struct Pose {
    double x = 0;
    double scale = 1;
    double alpha = 1;
};

// The outgoing and incoming poses at progress p from 0 to 1, for a screen w wide; at 1 the incoming view
// stands in its place.
struct Effect {
    const char* name;
    void (*poses)(double p, double w, Pose& out, Pose& in);
};

// Falls from 1 to 0 over the first half and stays 0: 0.25 gives 0.5. With secondHalf, the outgoing
// view is gone before the incoming one begins to show.
double firstHalf(double p) {
    return std::max(0.0, 1 - 2 * p);
}
double secondHalf(double p) {
    return std::max(0.0, 2 * p - 1);
}

constexpr Effect kEffects[] = {
    {"fade",
     [](double p, double, Pose& out, Pose& in) {
         out.alpha = firstHalf(p);
         in.alpha = secondHalf(p);
     }},
    {"slideLeft",
     [](double p, double w, Pose& out, Pose& in) {
         // On a screen 640 wide, at p = 0.25 the outgoing view is at -160 and the incoming one at
         // 480, so their edges stay together.
         out.x = -w * p;
         in.x = w * (1 - p);
     }},
    {"slideRight",
     [](double p, double w, Pose& out, Pose& in) {
         out.x = w * p;
         in.x = -w * (1 - p);
     }},
    {"zoomOutInFade",
     [](double p, double, Pose& out, Pose& in) {
         out.scale = out.alpha = firstHalf(p);
         in.scale = in.alpha = secondHalf(p);
     }},
};

int findEffect(const std::string& name) {
    for (int i = 0; i < static_cast<int>(std::size(kEffects)); ++i)
        if (name == kEffects[i].name) return i;
    return -1;
}

void applyPose(const std::shared_ptr<Scene>& scene, const Pose& p, const Display& display) {
    if (!scene) return;
    Group& v = scene->view();
    v.setScale(p.scale);
    // The shift keeps the centre still while the view scales about its origin: with the centre at
    // 320 and scale 0.5 it is 160, and 160 + 0.5 * 320 is 320 again.
    v.setPosition(p.x + display.contentCenterX() * (1 - p.scale), display.contentCenterY() * (1 - p.scale));
    v.setAlpha(p.alpha);
}

} // namespace

SceneManager::SceneManager(Display& display, Tweens& tweens) : display_(display), tweens_(tweens) {}

SceneManager::~SceneManager() {
    transition_.reset();
    for (auto& [name, reg] : scenes_)
        if (reg.loaded) reg.loaded->view().removeSelf();
}

void SceneManager::registerScene(const std::string& name, SceneFactory factory) {
    scenes_[name].factory = std::move(factory);
}

bool SceneManager::isRegistered(const std::string& name) const {
    return scenes_.contains(name);
}

bool SceneManager::gotoScene(const std::string& name, const std::string& effect, std::optional<double> time) {
    return gotoScene(name, SceneOptions{.effect = effect, .time = time});
}

bool SceneManager::gotoScene(const std::string& name, SceneOptions options) {
    // Only the newest live replacement is asked, and older ones are not chained. It must end with
    // gotoSceneDirect, since calling gotoScene from inside it would come back to itself.
    for (auto it = gotos_.rbegin(); it != gotos_.rend(); ++it) {
        if ((*it)->cancelled) continue;
        auto keep = *it; // the go-to may drop its own subscription
        return keep->fn(name, std::move(options));
    }
    return gotoSceneDirect(name, std::move(options));
}

Subscription SceneManager::replaceGotoScene(GotoFn fn) {
    // Ended subscriptions only mark their entry, which stays in the list until the next
    // replacement is added.
    std::erase_if(gotos_, [](const auto& e) { return e->cancelled; });
    auto e = std::make_shared<GotoEntry>();
    e->fn = std::move(fn);
    gotos_.push_back(e);
    return Subscription(e);
}

bool SceneManager::gotoSceneDirect(const std::string& name, SceneOptions options) {
    // True means the change was accepted; it may still be waiting in the queue when this returns.
    if (!isRegistered(name)) return false;
    pending_.push_back({name, std::move(options)});
    if (depth_ == 0) drain();
    return true;
}

void SceneManager::drain() {
    while (!pending_.empty() && depth_ == 0) {
        // Taken out of the queue before it runs, because handlers may add requests and move the
        // vector's storage.
        Request r = std::move(pending_.front());
        pending_.erase(pending_.begin());
        change(r.name, std::move(r.options));
    }
}

Scene* SceneManager::scene(const std::string& name) {
    auto it = scenes_.find(name);
    return it == scenes_.end() ? nullptr : it->second.loaded.get();
}

bool SceneManager::isLoaded(const std::shared_ptr<Scene>& scene) const {
    if (!scene) return false;
    auto it = scenes_.find(scene->name());
    // Compares the object, not just the name, as a scene may have been purged and made anew under
    // the same name.
    return it != scenes_.end() && it->second.loaded == scene;
}

void SceneManager::dispatch(const std::shared_ptr<Scene>& scene, SceneEventType type,
                            const nlohmann::json& params) {
    auto keep = scene; // a handler may purge its own scene
    ++depth_;
    keep->handleSceneEvent(SceneEvent{type, keep->name(), params});
    --depth_;
}

std::shared_ptr<Scene> SceneManager::load(const std::string& name, Registration& reg,
                                          const nlohmann::json& params) {
    std::unique_ptr<Scene> made = reg.factory ? reg.factory() : nullptr;
    if (!made) return nullptr;
    std::shared_ptr<Scene> scene = std::move(made);
    scene->name_ = name;
    scene->view_ = display_.newGroup(&display_.sceneLayer());
    // Points into a map node, whose address stays fixed, so the slot outlives this scene object
    // and serves the next one of that name.
    scene->module_ = &reg.module;
    // Stored before the Create event, so that scene() already finds it from within createScene.
    reg.loaded = scene;
    reg.loadOrder = nextLoadOrder_++;
    dispatch(scene, SceneEventType::Create, params);
    return scene;
}

void SceneManager::change(const std::string& name, SceneOptions options) {
    auto it = scenes_.find(name);
    // Checked again here because a queued request may name a scene that has become current since
    // it was asked for.
    if (it == scenes_.end() || name == current_) return; // the current scene's own effect runs on
    // The scene about to be left first gets its Enter event, and the one before it its DidExit.
    if (transition_) finishTransition();
    Registration& reg = it->second;
    nlohmann::json params = options.params.is_null() ? nlohmann::json::object() : std::move(options.params);

    std::shared_ptr<Scene> out;
    if (auto o = scenes_.find(current_); o != scenes_.end()) out = o->second.loaded;
    const std::string wasPrevious = std::exchange(previous_, current_);
    current_ = name;
    // From here a purge of the outgoing scene is only noted, and carried out by
    // finishTransition().
    leaving_ = out ? out->name() : std::string();
    ++depth_; // changes asked for by the handlers below wait for this one's events
    std::shared_ptr<Scene> in = reg.loaded ? reg.loaded : load(name, reg, params);
    if (!in) { // a factory that makes nothing
        // Undoes the step: with A previous and B current, a failed change to C leaves B current
        // and A previous again.
        current_ = std::exchange(previous_, wasPrevious);
        leaving_.clear();
        dropWhenLeft_ = Drop::None;
        --depth_;
        return;
    }
    in->view().toFront();
    // A scene that was left earlier was hidden then and is still loaded.
    in->view().setVisible(true);
    dispatch(in, SceneEventType::WillEnter, params);
    if (isLoaded(out)) dispatch(out, SceneEventType::Exit, nlohmann::json::object());

    const int effect = findEffect(options.effect);
    const double time = options.time.value_or(kDefaultEffectMs);
    transition_ = Transition{.out = out, .in = in, .params = std::move(params), .effect = effect};
    if (effect >= 0 && time > 0) {
        // Sets the starting poses at once, so the incoming view is not seen in its final place
        // before the tween first runs.
        place(0);
        transition_->tween = tweens_.value(
            0, 1, [this](double p) { place(p); }, TweenOptions{.time = time, .onComplete = [this] {
                                                                   finishTransition();
                                                                   // The closing events may have queued changes, and no
                                                                   // drain() loop is running when the tween ends.
                                                                   drain();
                                                               }});
    } else {
        finishTransition();
    }
    --depth_;
}

void SceneManager::place(double progress) {
    if (!transition_ || transition_->effect < 0) return;
    Pose out, in;
    kEffects[transition_->effect].poses(progress, display_.actualContentWidth(), out, in);
    auto o = transition_->out.lock();
    applyPose(isLoaded(o) ? o : nullptr, out, display_);
    auto i = transition_->in.lock();
    applyPose(isLoaded(i) ? i : nullptr, in, display_);
}

void SceneManager::finishTransition() {
    // Taken out before any event is sent, so handlers see no transition in progress.
    Transition t = std::move(*transition_);
    transition_.reset();
    t.tween.cancel();
    auto out = t.out.lock();
    auto in = t.in.lock();
    if (isLoaded(out)) {
        // Put back to the normal pose before hiding, so that a later change without an effect
        // shows it in place, unscaled and opaque.
        applyPose(out, Pose{}, display_);
        out->view().setVisible(false);
    }
    if (isLoaded(in)) applyPose(in, Pose{}, display_);
    if (isLoaded(out)) dispatch(out, SceneEventType::DidExit, nlohmann::json::object());
    // Must be cleared before the postponed drop, which would otherwise be postponed again.
    leaving_.clear();
    if (const Drop how = std::exchange(dropWhenLeft_, Drop::None); how != Drop::None && out)
        drop(out->name(), how);
    if (isLoaded(in)) dispatch(in, SceneEventType::Enter, t.params);
}

std::vector<std::string> SceneManager::othersOldestFirst() const {
    std::vector<std::pair<std::uint64_t, std::string>> loaded;
    for (const auto& [name, reg] : scenes_)
        if (reg.loaded && name != current_) loaded.emplace_back(reg.loadOrder, name);
    // Pairs sort by load order first. Names are returned as copies, so destroy handlers can change
    // the scenes while the caller goes through them.
    std::sort(loaded.begin(), loaded.end());
    std::vector<std::string> names;
    for (auto& [order, name] : loaded)
        names.push_back(std::move(name));
    return names;
}

bool SceneManager::drop(const std::string& name, Drop how) {
    auto it = scenes_.find(name);
    if (it == scenes_.end() || name == current_) return false;
    Registration& reg = it->second;
    // Purging needs a loaded scene; removing goes on, as an unloaded one may still hold module
    // state.
    if (!reg.loaded && how == Drop::Purge) return false;
    // Drop's values rise from None to Remove, so when both are asked for, Remove wins over Purge.
    if (reg.loaded && name == leaving_) {
        // It is still on screen and due its exit events: it goes once it has left.
        dropWhenLeft_ = std::max(dropWhenLeft_, how);
        return true;
    }
    if (reg.loaded) {
        std::shared_ptr<Scene> scene = std::move(reg.loaded); // no longer loaded, even for its own handler
        dispatch(scene, SceneEventType::Destroy, nlohmann::json::object());
        scene->view().removeSelf();
    }
    // Emptied after the Destroy event, whose handler may still use the module state.
    if (how == Drop::Remove) reg.module = {};
    return true;
}

void SceneManager::drainIfIdle() {
    // A destroy handler may have asked for a change while no change was running.
    if (depth_ == 0) drain();
}

bool SceneManager::purgeScene(const std::string& name) {
    const bool purged = drop(name, Drop::Purge);
    drainIfIdle();
    return purged;
}

bool SceneManager::removeScene(const std::string& name) {
    const bool removed = drop(name, Drop::Remove);
    drainIfIdle();
    return removed;
}

void SceneManager::purgeAll() {
    for (const auto& name : othersOldestFirst())
        drop(name, Drop::Purge);
    drainIfIdle();
}

void SceneManager::removeAll() {
    for (const auto& name : othersOldestFirst())
        drop(name, Drop::Remove);
    // The first pass covers loaded scenes only; this one clears the module state of those purged
    // earlier. The current scene is refused by drop().
    std::vector<std::string> rest;
    for (const auto& [name, reg] : scenes_)
        rest.push_back(name);
    for (const auto& name : rest)
        drop(name, Drop::Remove);
    drainIfIdle();
}

} // namespace platform
