#pragma once

// The quest log: the story of one area so far, in a yellow box of scrolling text blocks, from the area's name
// and opening text through every finished quest to the tournament and the closing text once all quests are
// done. It only reads the model.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <memory>
#include <string>
#include <vector>

namespace quest::questlog {

// One entry of the log before it is laid out: a text key in a style; a paged text gives a block per page.
struct Entry {
    enum class Kind { Name, Paged, Title };
    Kind kind;
    std::string key;
    std::string subKey; // a title's description
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries(game::Game& game, const std::string& areaId);

// Builds and opens the log; the box grows out of (cx, cy) and shrinks back into it.
std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, game::Game& game, const std::string& areaId,
                                          double cx, double cy);

} // namespace quest::questlog
