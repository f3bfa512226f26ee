#pragma once

#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "platform/settings.h"
#include "startupmodel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace app {

// The two caption lines at the bottom of the start-up and the title screens, from the build settings.
struct Captions {
    std::string upper;
    std::string lower;
};

struct StartupOptions {
    Captions captions;
    // Where the start-up leads in place of the title (the simulator's --scene), when it is registered.
    std::optional<std::string> sceneAfterStartup;
    // How long each request of the start-up (game server, content manifest and file list) waits for its
    // answer before it counts as failed; none leaves the wait to the transport.
    std::optional<double> requestTimeoutMs = kStartupTimeoutMs;

    static constexpr double kStartupTimeoutMs = 2500;
    // The build setting "startupTimeoutMs" (0 for none), else the default.
    static std::optional<double> requestTimeoutFrom(const platform::Settings& settings);
};

// Registers "scene_init", the first screen: ten stages, one per frame, bring the app from a bare context to
// the title (banner, sounds, user id, clock, player files, friend code, service tickets, downloaded content,
// pending purchases, shop and character data). While it is shown the record is not saved and pop-ups wait; a
// failed network stage offers RETRY, which runs the whole list again, and a failed download its own RETRY,
// which repeats that stage. It sets the game-server client's notice handler for the run and, once it is
// left, the handler of failed requests.
void registerSceneInit(lib::GameGlobal& gg, StartupModel& model, StartupOptions options);

// The captions and the maker's logo, in the bottom centre and the top right corner of the screen.
void addCaptionsAndLogo(lib::GameGlobal& gg, platform::Group& parent, const Captions& captions);

// "Network Access Error" with RETRY, which disables itself, closes the box and calls onRetry.
std::shared_ptr<lib::ModalDialogBox> newNetworkErrorDialog(lib::GameGlobal& gg,
                                                           std::function<void()> onRetry);

// The game server's system notice ("maintenance", "new_version", any other type) with QUIT, which ends
// the app (opening the store page first for a new version).
void showSystemNotice(lib::GameGlobal& gg, const nlohmann::json& notice);

// A request that failed after the start-up: the network dialog holds the client's queue until RETRY
// resends with 5 more attempts.
bool onRunTimeNetworkError(lib::GameGlobal& gg, const lib::GameServer::Resume& resume);

} // namespace app
