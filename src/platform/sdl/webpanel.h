#pragma once

#include "platform/display.h"
#include "platform/sdl/ttffonts.h"

#include <string>

struct SDL_Renderer;

namespace platform::sdl {

// The web view, which Linux lacks, as a plain light panel over the area the page would take, with the page's
// address in dark text at its top left (cut at the panel's edge). Drawn on top of the frame; without fonts
// the panel alone.
void drawWebPanel(SDL_Renderer* target, TtfFonts* fonts, const Display& display, const std::string& url,
                  const Bounds& area);

} // namespace platform::sdl
