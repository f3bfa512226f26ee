/*
 * Plays a movie as a scene of its own, then moves on to the scene its caller named. Entering hides
 * the header and puts up a loading icon, after which load() runs once a frame until the sliced
 * registration yields an animation or an error. The movie's end, a touch and a failed load all
 * meet in leave(), which acts once per visit. Leaving stops the loading first, and a later step
 * removes the movie and restores the header.
 */
#include "scene_intro.h"

#include "lib/sceneex.h"
#include "lib/ui.h"

namespace app {

namespace {

class SceneIntro final : public lib::SceneEx {
public:
    static constexpr double kMusicFadeMs = 500;

    SceneIntro(lib::GameGlobal& gg, double leaveMs) : SceneEx(gg), leaveMs_(leaveMs) {}

    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        const double left = d.screenOriginX(), top = d.screenOriginY();
        const double w = d.actualContentWidth(), h = d.actualContentHeight();
        const double bx = d.bandWidth(), by = d.bandHeight();
        // The bands blacken what lies outside the content area. With 40 units of screen to the
        // left of the content, left is -40 and the third band runs from -40 to 0.
        const platform::Bounds bands[] = {{left, top, left + w, 0},
                                          {left, d.contentHeight(), left + w, d.contentHeight() + by},
                                          {left, top, 0, top + h},
                                          {d.contentWidth(), top, d.contentWidth() + bx, top + h}};
        for (const auto& b : bands)
            d.newRect(&view(), b.xMin, b.yMin, b.width(), b.height())->setFillColor({0, 0, 0, 255});
        // Every touch of the screen; one that ends while the movie plays ends it.
        auto cover = d.newRect(&view(), left, top, w, h);
        cover->setFillColor(lib::kTouchBlockerColor);
        // Touches are swallowed at all times but count only once load() has set the animation and
        // dropped the icon, so an early tap cannot skip a movie that is still loading.
        cover->addTouchListener([this](const platform::TouchEvent& e) {
            if (e.phase == platform::TouchPhase::Ended && anim_ && !loadingIcon_) leave();
            return true;
        });
    }

    void willEnterScene(const platform::SceneEvent& e) override {
        gg.engine.scenes().purgeAll();
        if (gg.Tutorial) gg.Tutorial->is("IntroMovieWatched");
        loadingIcon_ = lib::newLoadingIcon(gg);
        view().insert(loadingIcon_);
        headerWasVisible_ = gg.playerStatsView && gg.playerStatsView->isVisible();
        if (gg.playerStatsView) gg.playerStatsView->setVisible(false);
        from_ = e.params.value("from", std::string());
        leaving_ = false;
    }

    void enterScene(const platform::SceneEvent&) override {
        loader_.emplace(gg.AnimationSystem.RegisterInSlices("openingmovie"));
        frames_ = gg.engine.onEnterFrame([this](double) { load(); });
    }

    void exitScene(const platform::SceneEvent&) override {
        frames_.cancel();
        loader_.reset();
        if (loadingIcon_) loadingIcon_->removeSelf();
        loadingIcon_.reset();
    }

    void didExitScene(const platform::SceneEvent&) override {
        // The movie is removed here and not in exitScene, so it stays in place while the scene is
        // being left. After a failed load there is nothing to remove.
        if (anim_) {
            auto& player = gg.AnimationSystem;
            player.Show(*anim_, false);
            player.Pause(*anim_, true);
            player.Remove(*anim_);
            anim_.reset();
        }
        if (gg.playerStatsView) gg.playerStatsView->setVisible(headerWasVisible_);
    }

private:
    void load() {
        auto loaded = loader_->Resume();
        // An empty result means that slices remain, so the next frame tries again.
        if (!loaded) return;
        frames_.cancel();
        loader_.reset();
        // A failed load goes straight on to the next scene; the icon stays up until exitScene
        // removes it.
        if (!loaded->value) {
            gg.console.print("opening movie: " + loaded->error);
            return leave();
        }
        anim_ = loaded->value;
        auto& player = gg.AnimationSystem;
        player.Pause(*anim_, true);
        player.Show(*anim_, true, {.scale = 0.5});
        view().insert(player.GetSprite(*anim_));
        player.RegisterFinish(*anim_, [this](animation::SpriteAnimation& a) {
            gg.AnimationSystem.Pause(a, true);
            leave();
        });
        player.Pause(*anim_, false);
        // The sprite was inserted above the bands and the touch cover; at the back, it lets the
        // bands hide whatever reaches past the content area.
        player.GetSprite(*anim_)->toBack();
        loadingIcon_->removeSelf();
        loadingIcon_.reset();
        gg.audio.PlayBGM("bgm_battle_02");
    }

    void leave() {
        // A touch during the fade, or the movie ending after a touch, would otherwise start a
        // second scene change.
        if (leaving_) return;
        leaving_ = true;
        gg.engine.scenes().gotoScene(from_, platform::SceneOptions{.effect = "fade2", .time = leaveMs_});
        gg.audio.FadeOutBGM(kMusicFadeMs);
    }

    double leaveMs_;
    std::optional<animation::AnimationLoader> loader_;
    std::shared_ptr<animation::SpriteAnimation> anim_;
    std::shared_ptr<platform::Group> loadingIcon_;
    platform::Subscription frames_;
    std::string from_;
    bool headerWasVisible_ = false;
    bool leaving_ = false;
};

} // namespace

void registerSceneIntro(lib::GameGlobal& gg, const std::string& name, double leaveMs) {
    gg.engine.scenes().registerScene(name,
                                     [&gg, leaveMs] { return std::make_unique<SceneIntro>(gg, leaveMs); });
}

} // namespace app
