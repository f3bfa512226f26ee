#pragma once

#include "game/model.h"
#include "lib/gameglobal.h"
#include "platform/handle.h"

#include <memory>
#include <string>

namespace pane {

// The header across screens and its key handling, in their first form: a bar of the header's height that
// names the fighter, the level and the money, refreshed on every frame while it is shown. Installing it puts
// SetHeaderMode, playerStatsView, the notification banner and the debug overlay into the context and hides
// the header. The key handler lets the volume keys through to the system, hands the back key to the newest
// box and, with none, asks whether to quit on the title and the home screen; every other key stops here.
class MainMenu {
public:
    static constexpr double kFrameHeight = 126;

    MainMenu(lib::GameGlobal& gg, game::Model& model);
    ~MainMenu();
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    double getFrameHeight() const { return kFrameHeight; }
    // The bar's text, as it stands after the last refresh.
    std::string summary() const;

private:
    void refresh();
    bool onKey(const platform::KeyEvent& e);

    lib::GameGlobal& gg_;
    game::Model& model_;
    std::shared_ptr<platform::Text> line_;
    platform::Subscription frames_;
    platform::Subscription keys_;
};

} // namespace pane
