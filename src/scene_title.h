#pragma once

#include "lib/gameglobal.h"
#include "scene_init.h"
#include "startupmodel.h"

#include <functional>

namespace app {

inline constexpr const char* kFighterCreationScene = "charactercreation.scene_login";
inline constexpr const char* kNewsScene = "news.scene_news";

// Registers "scene_title": the background, a blinking "Touch Screen", the captions and the logo. A touch
// leads a player without a fighter to the fighter creation and any other player to the news feed, the first
// time through the opening movie.
// willEnter runs each time the title is about to be entered.
void registerSceneTitle(lib::GameGlobal& gg, StartupModel& model, Captions captions,
                        std::function<void()> willEnter = {});

} // namespace app
