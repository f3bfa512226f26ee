#pragma once

#include <string>
#include <vector>

namespace platform::sdl {

// The names a renderer option can give: SDL's render drivers of this build ("software", "opengl",
// "opengles2", ...), in SDL's order. Known before any window is opened.
std::vector<std::string> renderDriverNames();

} // namespace platform::sdl
