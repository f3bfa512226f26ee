// Cost of one frame of the battle scene at the fight's busiest: both HP bars draining, the reel spinning, a
// dozen hit effects and flying numbers alive; headless (the tree and the game's work) and drawn in software
// at the window's 480 x 720 with the real fonts, as the window draws it on a machine whose GL runs on the
// CPU, with the main thread's CPU time beside the wall time. Frames that are not that busy are run untimed;
// a timed frame that is not that busy breaks the premise.
#include "app.h"
#include "battle/scene_battle4.h"
#include "platform/http.h"
#include "platform/sdl/sdlrenderer.h"
#include "platform/sdl/sdlutil.h"
#include "platform/sdl/ttffonts.h"
#include "premise.h"
#include "process.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using battle::Side;

constexpr std::size_t kEffects = 12;

nlohmann::json stats(std::initializer_list<std::pair<const char*, double>> values) {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : values)
        j[k] = v;
    return j;
}

// Draws every frame into a surface of the window's size with SDL's software renderer.
class SurfaceRenderer final : public platform::Renderer {
public:
    SurfaceRenderer(int w, int h, const platform::Directories& dirs,
                    std::shared_ptr<platform::sdl::TtfFonts> fonts)
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
          sdl_(surface_ ? SDL_CreateSoftwareRenderer(surface_.get()) : nullptr) {
        if (sdl_)
            inner_ = std::make_unique<platform::sdl::SdlRenderer>(sdl_.get(), dirs, fonts, surface_.get());
    }
    bool ok() const { return inner_ != nullptr; }
    void render(const platform::Display& d) override {
        inner_->render(d);
        SDL_RenderFlush(sdl_.get());
    }

private:
    platform::sdl::SurfacePtr surface_;
    platform::sdl::RendererPtr sdl_;
    std::unique_ptr<platform::sdl::SdlRenderer> inner_;
};

struct BusyFight {
    fs::path root;
    platform::VirtualClock* clock = nullptr;
    std::unique_ptr<app::App> app;
    SurfaceRenderer* drawing = nullptr;
    int untimedFrames = 0;

    explicit BusyFight(bool drawn) {
        root = fs::temp_directory_path() / ("fc_bench_battle_" + std::to_string(::getpid()));
        platform::PlatformOptions o;
        o.dirs.resource = FC_SOURCE_DIR;
        o.dirs.documents = root / "documents";
        o.dirs.temporary = root / "tmp";
        fs::create_directories(o.dirs.documents);
        fs::create_directories(o.dirs.temporary);
        auto c = std::make_unique<platform::VirtualClock>();
        clock = c.get();
        o.clock = std::move(c);
        o.httpTransport = std::make_unique<platform::FakeHttpTransport>();
        if (drawn) {
            auto fonts = platform::sdl::TtfFonts::open();
            o.fonts = platform::sdl::TtfFonts::provider(fonts);
            o.screenWidth = 480;
            o.screenHeight = 720;
            auto r = std::make_unique<SurfaceRenderer>(480, 720, o.dirs, fonts);
            if (r->ok() && fonts) drawing = r.get();
            o.renderer = std::move(r);
        }
        auto settings = platform::loadSettingsOrReport(fs::path(FC_SOURCE_DIR) / "config" / "settings.json");
        app = std::make_unique<app::App>(std::move(o), std::move(*settings));
        // Both fighters last for ever, so that the fight only ever goes from one slot to the next.
        const auto skills =
            stats({{"Boxing", 80}, {"KungFu", 60}, {"Wrestling", 60}, {"Jujutsu", 60}, {"Karate", 60}});
        const auto physical =
            stats({{"Stamina", 1e7}, {"Standing Strength", 60}, {"Ground Strength", 60}, {"Defense", 60}});
        app->model().player()._SetMember(
            {{"team", {{{"id", "pc_box"}, {"equippedAccessories", nlohmann::json::array()}}}},
             {"physicalData", {{"self", physical}}},
             {"fightingSkills", {{"self", skills}}}});
        nlohmann::json opponent = {
            {"_level", 20},
            {"team", {{{"id", "pc_kar"}, {"equippedAccessories", nlohmann::json::array()}}}},
            {"physicalData", {{"self", physical}}},
            {"fightingSkills", {{"self", skills}}}};
        nlohmann::json all = nlohmann::json::object();
        for (const auto& [skill, v] : skills.items())
            all[skill] = true;
        lib::BattleHandlers handlers;
        handlers.onGetRewards = [](const nlohmann::json&) { return nlohmann::json(nullptr); };
        handlers.onCloseBattle = [](const nlohmann::json&, const std::optional<std::string>&) {};
        auto& gg = app->gameGlobal();
        gg.matchmaking["type"] = "FY";
        gg.launch.startBattle(
            opponent, std::move(handlers),
            std::make_shared<nlohmann::json>(nlohmann::json{
                {"allowedSkills", all}, {"allowedPositions", {{"Standing", true}, {"Ground", true}}}}));
    }
    ~BusyFight() {
        app.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void frame() {
        clock->advanceFrames(1);
        app->step();
    }

    battle::SceneBattle4* scene() {
        auto& scenes = app->platform().scenes();
        if (scenes.currentSceneName() != "battle.scene_battle4" || scenes.inTransition()) return nullptr;
        return static_cast<battle::SceneBattle4*>(scenes.currentScene());
    }

    bool spinning() {
        auto* s = scene();
        const auto* reel = s ? s->controller().reel() : nullptr;
        return reel && reel->state() == battle::SlotReel::State::Spin;
    }

    // Runs untimed frames until the reel spins, then tops the bars' drains and the effects up.
    void makeBusy() {
        while (!spinning()) {
            app->model().player().SetRageRate(100);
            frame();
            ++untimedFrames;
        }
        auto& s = *scene();
        for (auto* bar : {&s.controller().playerBar(), &s.controller().opponentBar()})
            if (bar->damage() < 1 && bar->recovery() < 1)
                bar->setDeltaHP(bar->HP() > bar->MaxHP() / 2 ? -bar->MaxHP() / 5 : bar->MaxHP() / 5);
        const battle::EffectBox box{-60, 120, 120, 240};
        while (s.effects().alive() < 2 * kEffects) {
            const Side side = s.effects().alive() % 4 < 2 ? Side::Enemy : Side::Player;
            s.effects().hitEffect(side, "com_str_01", box, 1, 1);
            s.effects().flyNumber(side, 1234, false, box);
        }
    }
};

void busiestFrames(benchmark::State& state, bool drawn) {
    BusyFight fight(drawn);
    if (drawn && !bench::expect(state, fight.drawing != nullptr, "no software renderer or fonts")) return;
    std::vector<double> wall, cpu;
    double alive = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fight.makeBusy();
        auto* scene = fight.scene();
        auto& c = scene->controller();
        const auto effects = scene->effects().alive();
        const int draining = (c.playerBar().damage() + c.playerBar().recovery() >= 1) +
                             (c.opponentBar().damage() + c.opponentBar().recovery() >= 1);
        if (!bench::expect(state, fight.spinning() && effects >= 2 * kEffects && draining == 2,
                           "a timed frame is not the busiest: " + std::to_string(effects) + " effects, " +
                               std::to_string(draining) + " bars draining"))
            return;
        alive += static_cast<double>(effects);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = bench::threadCpuMs();
        fight.frame();
        cpu.push_back(bench::threadCpuMs() - c0);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const auto at = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
    };
    state.counters["p50_ms"] = at(wall, 0.5);
    state.counters["p99_ms"] = at(wall, 0.99);
    state.counters["cpu_p50_ms"] = at(cpu, 0.5);
    // What the timed frames held, on average: effects and numbers alive.
    state.counters["alive"] = alive / static_cast<double>(state.iterations());
    state.counters["untimed_frames"] = fight.untimedFrames;
}

void BM_BattleSceneBusiestFrame(benchmark::State& state) {
    busiestFrames(state, false);
}
BENCHMARK(BM_BattleSceneBusiestFrame)->Unit(benchmark::kMillisecond);

void BM_BattleSceneBusiestFrameDrawn(benchmark::State& state) {
    busiestFrames(state, true);
}
BENCHMARK(BM_BattleSceneBusiestFrameDrawn)->Unit(benchmark::kMillisecond);

} // namespace

FC_BENCHMARK_MAIN();
