#pragma once

// The clipped list (see tableView.h): the caller places its group in a window of height `bottom` that it
// masks, the window's top edge at the list's resting position 0.

#include "lib/tableView.h"

namespace lib::tableView2 {

// A clipped list from the options; it becomes the module's active list. Its group is on top of the display
// until the caller moves it into its window.
std::shared_ptr<ListView> newList(GameGlobal& gg, const ListOptions& options);
void push_currentTarget2(GameGlobal& gg);
void pop_currentTarget2(GameGlobal& gg);
std::shared_ptr<ListView> currentTarget2(GameGlobal& gg);

} // namespace lib::tableView2
