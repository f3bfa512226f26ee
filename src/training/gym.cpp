/*
 * Resolves the picture file for the player's gym level, shows it and hands the same file to the
 * shared backdrop, doing so only when the file differs from the one last shown.
 */
#include "training/gym.h"

#include "../gym.h"
#include "game/gymtables.h"
#include "game/jsonfields.h"
#include "lib/ui.h"

namespace training {

namespace jf = game::jsonfields;

std::shared_ptr<Gym> Gym::New(lib::GameGlobal& gg, game::Game& game, double) {
    auto gym = std::make_shared<Gym>(gg, game);
    gym->group = gg.engine.display().newGroup();
    gym->update();
    return gym;
}

void Gym::update() {
    const auto list = game_.Player_GetGymList();
    const auto id = jf::text(list, "id").value_or(game::GymTables::kGymId);
    const auto level = jf::integerOr(jf::member(list, "current"), "level", 1);
    const auto file = app::gymPicture(game_.displayTable("gymClient"), id, level);
    // With no file the current picture stays. The training scene calls update on each entry, so an
    // unchanged file must end here.
    if (!file || *file == shown_) return;
    shown_ = *file;
    auto& shared = app::theGym(gg_, game_);
    shared.update(*file);
    if (picture) picture->removeSelf();
    auto& d = gg_.engine.display();
    picture = lib::newImageWithUV(gg_, group.get(), shared.imageFile, 0, 0, 2 * d.contentWidth(), 1024);
    // The height is the divisor of the scale below, so a picture without height stops here.
    if (!picture || picture->height() <= 0) return;
    // From the content area's top to the screen's bottom.
    picture->setScale((d.contentHeight() + d.bandHeight()) / picture->height());
    lib::placeBox(*picture, platform::ReferencePoint::TopCenter, 0, 0);
}

} // namespace training
