/*
 * Hands the shared web page scene a name, a title and an address builder; the address comes from a
 * callback that reads the game values, localizer and console of the GameGlobal it is given.
 */
#include "matchmaking/scene_championshipschedule.h"

#include "lib/util.h"
#include "setting/scene_faq.h"

namespace matchmaking {

void registerSceneChampionshipSchedule(lib::GameGlobal& gg, game::Game& game) {
    setting::registerWebPage({gg, game}, {.scene = "matchmaking.scene_championshipschedule",
                                          .title = "SCHEDULE",
                                          .url = [](lib::GameGlobal& g) {
                                              return lib::_GetURLOfChampionshipSchedule(
                                                  g.gameValues, g.Localizer, g.console);
                                          }});
}

} // namespace matchmaking
