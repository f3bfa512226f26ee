#pragma once

#include "platform/handle.h"
#include "platform/tweens.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace platform {

class Display;
class Group;

enum class SceneEventType { Create, WillEnter, Enter, Exit, DidExit, Destroy };

// "createScene", "willEnterScene", ...
const char* sceneEventName(SceneEventType type);

struct SceneEvent {
    SceneEventType type = SceneEventType::Create;
    std::string sceneName;
    // The change's params for create, willEnter and enter (an empty object when none were given); an empty
    // object for the other events.
    nlohmann::json params = nlohmann::json::object();
};

// One screen. The manager makes it with the factory it was registered with, gives it its view and sends it
// the scene events; the handlers are empty unless overridden (an override need not call the base).
class Scene {
public:
    Scene() = default;
    virtual ~Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    // The scene's own group in the display's scene layer: made before createScene, removed after
    // destroyScene.
    Group& view() const { return *view_; }
    const std::shared_ptr<Group>& viewPtr() const { return view_; }

    // The empty defaults mark themselves, so that handleSceneEvent can tell a scene's own handler from none.
    virtual void createScene(const SceneEvent&) { defaulted_ = true; }
    virtual void willEnterScene(const SceneEvent&) { defaulted_ = true; }
    virtual void enterScene(const SceneEvent&) { defaulted_ = true; }
    virtual void exitScene(const SceneEvent&) { defaulted_ = true; }
    virtual void didExitScene(const SceneEvent&) { defaulted_ = true; }
    virtual void destroyScene(const SceneEvent&) { defaulted_ = true; }

    // Every event reaches the scene through here. A toolkit scene class overrides it to wrap the handlers of
    // all its screens. Answers false when the scene has no handler of its own for the event's type.
    virtual bool handleSceneEvent(const SceneEvent& event);

protected:
    // State of the scene's module: one T per registered name, made on first use, kept when the scene is
    // purged and forgotten when it is removed. Usable from createScene on, not in the constructor.
    template <class T>
    T& moduleState();

private:
    friend class SceneManager;
    struct ModuleSlot {
        std::shared_ptr<void> state;
        std::optional<std::type_index> type;
    };

    std::string name_;
    std::shared_ptr<Group> view_;
    ModuleSlot* module_ = nullptr;
    bool defaulted_ = false;
};

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

struct SceneOptions {
    std::string effect;         // "fade", "slideLeft", "slideRight", "zoomOutInFade"; empty or unknown: none
    std::optional<double> time; // ms; SceneManager::kDefaultEffectMs when absent
    nlohmann::json params;      // reaches createScene, willEnterScene and enterScene
};

// Scenes by dotted name ("battle.scene_battle4") and the changes between them.
//
// A change from A to B sends, in this order: B createScene (unless B is loaded), B willEnterScene,
// A exitScene; then the effect runs for its time; then A didExitScene (A's view is hidden) and
// B enterScene. Without an effect, or with a time of 0, all of it happens at once. B is the current scene
// and A the previous one from the start of the change. A change asked for while a scene event is being
// sent waits until the events of the present change have been sent; a change asked for while an effect
// runs first ends that effect at once, as it would have ended.
class SceneManager {
public:
    static constexpr double kDefaultEffectMs = 500;
    // Answers false when the change cannot happen (an unknown name).
    using GotoFn = std::function<bool(const std::string& name, SceneOptions options)>;

    SceneManager(Display& display, Tweens& tweens);
    // Scene objects go without scene events.
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Registering a name again replaces its factory for the next creation.
    void registerScene(const std::string& name, SceneFactory factory);
    bool isRegistered(const std::string& name) const;

    // Every caller's change goes through the go-to of the newest replaceGotoScene, else straight to
    // gotoSceneDirect, and answers what that answers. An unregistered name or the current scene changes
    // nothing (the current scene's effect runs on); the manager's own change answers false only for an
    // unregistered name.
    bool gotoScene(const std::string& name, const std::string& effect = {}, std::optional<double> time = {});
    bool gotoScene(const std::string& name, SceneOptions options);
    // The manager's own change, for the replacement to end with.
    bool gotoSceneDirect(const std::string& name, SceneOptions options);
    // Puts fn between every caller and the manager until the subscription goes.
    [[nodiscard]] Subscription replaceGotoScene(GotoFn fn);

    // Purging sends destroyScene and drops the scene's view and object; its registration and module state
    // stay. Removing also forgets the module state. The current scene is neither purged nor removed: both
    // answer false for it, as for an unregistered name; purgeScene also for a scene that is not loaded.
    // The scene a change is leaving goes only after its didExitScene. A change asked for by a destroy
    // handler runs when the purge is done.
    bool purgeScene(const std::string& name);
    bool removeScene(const std::string& name);
    // Every scene but the current one, oldest first.
    void purgeAll();
    void removeAll();

    // Empty before the first change.
    const std::string& currentSceneName() const { return current_; }
    const std::string& previousSceneName() const { return previous_; }
    Scene* currentScene() { return scene(current_); }
    // The loaded scene of that name, or none.
    Scene* scene(const std::string& name);
    bool inTransition() const { return transition_.has_value(); }

private:
    struct Registration {
        SceneFactory factory;
        Scene::ModuleSlot module;
        std::shared_ptr<Scene> loaded;
        std::uint64_t loadOrder = 0;
    };
    struct Request {
        std::string name;
        SceneOptions options;
    };
    struct Transition {
        std::weak_ptr<Scene> out, in;
        nlohmann::json params;
        int effect = -1;
        TweenHandle tween;
    };

    // What becomes of the scene being left once it has left.
    enum class Drop { None, Purge, Remove };

    void drain();
    void drainIfIdle();
    bool drop(const std::string& name, Drop how);
    void change(const std::string& name, SceneOptions options);
    std::shared_ptr<Scene> load(const std::string& name, Registration& reg, const nlohmann::json& params);
    void place(double progress);
    void finishTransition();
    void dispatch(const std::shared_ptr<Scene>& scene, SceneEventType type, const nlohmann::json& params);
    bool isLoaded(const std::shared_ptr<Scene>& scene) const;
    std::vector<std::string> othersOldestFirst() const;

    Display& display_;
    Tweens& tweens_;
    std::map<std::string, Registration> scenes_;
    std::string current_, previous_;
    std::optional<Transition> transition_;
    std::vector<Request> pending_;
    std::string leaving_; // from the start of a change until the scene it leaves has had didExitScene
    Drop dropWhenLeft_ = Drop::None;
    int depth_ = 0; // scene events being sent
    std::uint64_t nextLoadOrder_ = 0;
    struct GotoEntry : HandleState {
        GotoFn fn;
    };
    std::vector<std::shared_ptr<GotoEntry>> gotos_;
};

template <class T>
T& Scene::moduleState() {
    ModuleSlot& slot = *module_;
    if (!slot.state || slot.type != std::type_index(typeid(T))) {
        slot.state = std::make_shared<T>();
        slot.type = std::type_index(typeid(T));
    }
    return *static_cast<T*>(slot.state.get());
}

} // namespace platform
