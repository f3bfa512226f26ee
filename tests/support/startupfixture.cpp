/*
 * Starts the loopback servers, writes settings that point at them, and runs the game on those
 * settings frame by frame. The servers come first because their ports are known only once they
 * listen; the harness is then built from the finished settings. Each launch goes through
 * restartWith(), which replaces the App together with the clock and audio pointers. Failures while
 * the servers are set up abort the process, as no test could go on from there.
 */
#include "support/startupfixture.h"

#include "gameserver/championships.h"
#include "gameserver/fighterpool.h"
#include "gameserver/goldusage.h"
#include "gameserver/receipts.h"
#include "platform/json.h"
#include "support/appfixture.h"
#ifdef FC_HAVE_SDL
#include "platform/sdl/ttffonts.h"
#endif

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace support {

namespace {

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// fromText() answers with either settings or something else; get_if gives null for the latter, and
// the run ends there.
platform::Settings settingsOf(const std::string& text) {
    auto loaded = platform::Settings::fromText(text, "test settings");
    if (auto* s = std::get_if<platform::Settings>(&loaded)) return *s;
    std::abort();
}

} // namespace

LoopbackServers::LoopbackServers(LoopbackOptions options) {
    const bool simulator = options.simulator;
    auto base = platform::parseJson(readText(sourceDir() / "config" / "settings.json"));
    if (!base) std::abort();
    // Taken before base is changed: the keys, the receipt key and the content set all come from
    // the repository's own settings, while the edits to base further down reach only settingsText
    // and settings.
    const auto repo = settingsOf(base->dump());
    const auto keys = gameserver::keysFrom(repo);
    if (!keys) std::abort();
    game = gameserver::GameServer::start({.keys = *keys, .clockMs = std::move(options.clockMs)});
    if (!game) std::abort();
    if (options.receipts) {
        const auto values = platform::parseJson(readText(sourceDir() / "data" / "gamevalues.json"));
        if (!values) std::abort();
        gameserver::registerReceipts(*game, repo.text("storeReceiptKey").value_or(""),
                                     (*values)["inGameItemsForSale"]["gold"]);
    }
    // The services of the program's server, so that the model's requests after the start-up are answered.
    board = gameserver::registerPostOffice(*game);
    // The fighter pool needs the board and the championships need the pool, so the post office has
    // to be registered before both.
    gameserver::registerChampionships(*game, gameserver::registerFighterPool(*game, board));
    // As the program's server does, so that spending gold is booked there.
    gameserver::registerGoldUsage(*game);
    contentSet = startLoopbackContent(repo);
    // A borrowed pointer: contentSet owns the server, so content is valid only as long as
    // contentSet is.
    content = contentSet->server.get();
    (*base)["environment"] = simulator ? "simulator" : "device";
    (*base)["gameServerPort"] = game->port();
    (*base)["gameServerSecureUrl"] = "http://127.0.0.1:" + std::to_string(game->port());
    (*base)["contentServerPort"] = content->port();
    // The tests' clock runs far ahead of the sockets (a frame of virtual time per real millisecond), so
    // the start-up's time-out is set far out; the test of a server that never answers sets its own.
    (*base)["startupTimeoutMs"] = kLoopbackStartupTimeoutMs;
    // The changed settings go through text and settingsOf() again, so settingsText and settings
    // describe the same values.
    settingsText = base->dump(2);
    settings = settingsOf(settingsText);
}

int LoopbackServers::count(const std::string& command) const {
    int n = 0;
    for (const auto& entry : game->journal())
        n += entry.command == command;
    return n;
}

int LoopbackServers::contentRequests(const std::string& pathEnd) const {
    int n = 0;
    // The size check must come first, or the unsigned subtraction would wrap for a path shorter
    // than the ending. For "/a/b.zip" and ".zip" the comparison starts at 8 - 4 = 4 and matches.
    // An empty ending counts every request.
    for (const auto& r : content->requests())
        n += r.path.size() >= pathEnd.size() &&
             r.path.compare(r.path.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0;
    return n;
}

StartupFixture::StartupFixture(bool simulator, app::AppOptions options)
    : servers(simulator), h(HarnessOptions{.settings = servers.settings}), simulator_(simulator) {
    restart(std::move(options));
}

void StartupFixture::restart(app::AppOptions options) {
    restartWith(h.settings(), std::move(options));
}

void StartupFixture::restartWith(const platform::Settings& settings, app::AppOptions options) {
    // The old App has to be gone before another opens the same folders. A test that copied clock
    // or audio must read them again after a restart.
    game.reset();
    auto v = virtualPlatform(h);
    clock = v.clock;
    audio = v.audio;
    auto& po = v.options;
    auto device = platform::testDeviceInfo();
    if (simulator_) device.environment = platform::Environment::Simulator;
    po.device = device;
#ifdef FC_HAVE_SDL
    // The metrics of the fonts that screenshots draw with, where they can be opened.
    po.fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open());
#endif
    game = std::make_unique<app::App>(std::move(po), settings, std::move(options));
}

void StartupFixture::frames(int n) {
    for (int i = 0; i < n; ++i) {
        // Time moves first, so that the step already sees the new frame's time.
        clock->advanceFrames(1);
        game->step();
    }
}

bool StartupFixture::framesUntil(const std::function<bool()>& done, double realSeconds) {
    return runUntil(done, realSeconds, [this] { frames(1); });
}

void StartupFixture::tap(platform::Point at) {
    platform().input().queueTouch(platform::TouchPhase::Began, at);
    frames(1);
    platform().input().queueTouch(platform::TouchPhase::Ended, at);
    frames(1);
}

platform::Point StartupFixture::centreOf(const platform::DisplayObject& object) {
    return object.contentBounds().center();
}

} // namespace support
