/*
 * Registers the five side screens with one shared Context, which holds references, so gg and game
 * must outlive the registrations.
 */
#include "setting/settingscreens.h"

#include "setting/scene_faq.h"
#include "setting/scene_language.h"
#include "setting/scene_option.h"
#include "setting/scene_receipt.h"
#include "setting/scene_setting.h"

namespace setting {

void registerSettingScreens(lib::GameGlobal& gg, game::Game& game) {
    const Context ctx{gg, game};
    registerSceneOption(ctx);
    registerSceneSetting(ctx);
    registerSceneLanguage(ctx);
    registerSceneFaq(ctx);
    registerSceneReceipt(ctx);
}

} // namespace setting
