/*
 * Declares the call that makes the quest area screen known to the scene manager.
 */
#pragma once

#include "quest/questscreens.h"

namespace quest {

void registerSceneQuestArea(const Context& ctx);

} // namespace quest
