/*
 * Lists the names of SDL's render drivers in SDL's order, leaving out a driver whose query fails
 * and a name already in the list.
 */
#include "platform/sdl/renderdrivers.h"

#include "platform/sdl/sdlutil.h"

#include <algorithm>

namespace platform::sdl {

std::vector<std::string> renderDriverNames() {
    std::vector<std::string> names;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::ranges::find(names, info.name) == names.end())
            names.emplace_back(info.name);
    }
    return names;
}

} // namespace platform::sdl
