// Cost of one headless frame of the battle scene at the fight's busiest: both HP bars draining, the reel
// spinning, a dozen hit effects and flying numbers alive. Frames that are not that busy are run untimed.
#include "app.h"
#include "battle/scene_battle4.h"
#include "platform/http.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using battle::Side;

// Counted in pairs: makeBusy tops up to 2 * 12 = 24 objects alive, adding one hit effect and one
// flying number on each pass.
constexpr std::size_t kEffects = 12;

nlohmann::json stats(std::initializer_list<std::pair<const char*, double>> values) {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : values)
        j[k] = v;
    return j;
}

// Holds a running App and the folder it works in. The clock pointer does not own anything: the
// clock itself is handed over with the platform options, so it may be used only while app lives.
struct BusyFight {
    fs::path root;
    platform::VirtualClock* clock = nullptr;
    std::unique_ptr<app::App> app;
    int untimedFrames = 0;

    BusyFight() {
        // The process id in the name keeps two runs at the same time out of each other's
        // documents, and lets the destructor delete the whole folder.
        root = fs::temp_directory_path() / ("fc_bench_battle_" + std::to_string(::getpid()));
        platform::PlatformOptions o;
        o.dirs.resource = FC_SOURCE_DIR;
        o.dirs.documents = root / "documents";
        o.dirs.temporary = root / "tmp";
        fs::create_directories(o.dirs.documents);
        fs::create_directories(o.dirs.temporary);
        auto c = std::make_unique<platform::VirtualClock>();
        // The pointer has to be taken before the move, because c is null afterwards.
        clock = c.get();
        o.clock = std::move(c);
        o.httpTransport = std::make_unique<platform::FakeHttpTransport>();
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
        // The allowed skills are taken from the keys of the fighters' own table, so a skill added
        // there is allowed without a second list to keep in step.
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
    // The App goes first, so nothing of it is still using the folder when the folder is deleted.
    // The error_code form reports a failed removal through ec instead of throwing out of a
    // destructor.
    ~BusyFight() {
        app.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Time moves before the step, so that the step already sees the new frame's time.
    void frame() {
        clock->advanceFrames(1);
        app->step();
    }

    // Null while another scene is current or a transition runs. The cast itself checks nothing;
    // the comparison of names is what makes it valid, so the two must change together.
    battle::SceneBattle4* scene() {
        auto& scenes = app->platform().scenes();
        if (scenes.currentSceneName() != "battle.scene_battle4" || scenes.inTransition()) return nullptr;
        return static_cast<battle::SceneBattle4*>(scenes.currentScene());
    }

    // False also when there is no battle scene or no reel yet, which lets makeBusy call it from
    // the first frame on, while the fight is still opening.
    bool spinning() {
        auto* s = scene();
        const auto* reel = s ? s->controller().reel() : nullptr;
        return reel && reel->state() == battle::SlotReel::State::Spin;
    }

    // Runs untimed frames until the reel spins, then tops the bars' drains and the effects up.
    void makeBusy() {
        // No frame limit here: the loop ends only once the reel reaches Spin. The rage rate is set
        // again before each frame, so every untimed frame starts from 100 whatever the one before
        // did to it.
        while (!spinning()) {
            app->model().player().SetRageRate(100);
            frame();
            ++untimedFrames;
        }
        // The scene cannot be null here: spinning() has just found a reel in it, and no frame has
        // run since.
        auto& s = *scene();
        // A bar with neither damage nor recovery of at least 1 gets a new change of a fifth of its
        // maximum, directed towards the middle. At 1000 of 1000 it loses 200; at exactly 500 it
        // gains 200. Over thousands of frames this keeps both bars away from empty and full.
        for (auto* bar : {&s.controller().playerBar(), &s.controller().opponentBar()})
            if (bar->damage() < 1 && bar->recovery() < 1)
                bar->setDeltaHP(bar->HP() > bar->MaxHP() / 2 ? -bar->MaxHP() / 5 : bar->MaxHP() / 5);
        const battle::EffectBox box{-60, 120, 120, 240};
        while (s.effects().alive() < 2 * kEffects) {
            // Sides alternate by pass: with 0 alive the pair goes to the enemy, with 2 to the
            // player, with 4 to the enemy again.
            const Side side = s.effects().alive() % 4 < 2 ? Side::Enemy : Side::Player;
            s.effects().hitEffect(side, "com_str_01", box, 1, 1);
            s.effects().flyNumber(side, 1234, false, box);
        }
    }
};

void BM_BattleSceneBusiestFrame(benchmark::State& state) {
    BusyFight fight;
    double alive = 0, draining = 0;
    for (auto _ : state) {
        // Getting the fight busy can take many frames, so it runs with the timer stopped, as does
        // the reading of what the coming frame holds.
        state.PauseTiming();
        fight.makeBusy();
        auto& c = fight.scene()->controller();
        alive += static_cast<double>(fight.scene()->effects().alive());
        // Each comparison counts as 0 or 1, so one frame adds 0 to 2. An average of 2 means that
        // both bars were moving in every timed frame.
        draining += (c.playerBar().damage() + c.playerBar().recovery() >= 1) +
                    (c.opponentBar().damage() + c.opponentBar().recovery() >= 1);
        state.ResumeTiming();
        fight.frame();
    }
    // What the timed frames held, on average: effects and numbers alive, bars draining.
    state.counters["alive"] = alive / static_cast<double>(state.iterations());
    state.counters["bars_draining"] = draining / static_cast<double>(state.iterations());
    // A total for the whole run, unlike the two averages above.
    state.counters["untimed_frames"] = fight.untimedFrames;
}
// The count is fixed because the library would otherwise choose it from the timed part alone, and
// the untimed frames between can take far longer.
BENCHMARK(BM_BattleSceneBusiestFrame)->Unit(benchmark::kMillisecond)->Iterations(3000);

} // namespace

BENCHMARK_MAIN();
