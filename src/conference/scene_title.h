#pragma once

#include "charactercreation/screens.h"

namespace profile::opponent {
class OpponentCards;
}

namespace conference {

// The trade-show loop: title, movie, roster, face, confirmation with a random demo opponent, the fight and
// the end screen, which leads back to the title. A build runs it when its settings set "demo" (the flag is
// then set before the start-up); the title sets the flag too, removes the header for the run and locks the
// saving of the profile, so that the loop leaves every file as it was.
void registerScenes(const charactercreation::Context& c, profile::opponent::OpponentCards& cards);

// The loop's screens other than the title.
void registerSceneSplash(lib::GameGlobal& gg);
void registerCardScreens(const charactercreation::Context& c, profile::opponent::OpponentCards& cards);

} // namespace conference
