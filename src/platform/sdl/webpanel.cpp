#include "platform/sdl/webpanel.h"

#include "platform/sdl/sdlutil.h"

#include <algorithm>
#include <cmath>

namespace platform::sdl {

void drawWebPanel(SDL_Renderer* target, TtfFonts* fonts, const Display& d, const std::string& url,
                  const Bounds& area) {
    const double s = d.scale();
    const auto x = [&](double v) { return static_cast<int>(std::lround((v + d.bandWidth()) * s)); };
    const auto y = [&](double v) { return static_cast<int>(std::lround((v + d.bandHeight()) * s)); };
    const SDL_Rect panel{x(area.xMin), y(area.yMin), x(area.xMax) - x(area.xMin),
                         y(area.yMax) - y(area.yMin)};
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(target, 236, 236, 236, 255);
    SDL_RenderFillRect(target, &panel);
    SDL_SetRenderDrawColor(target, 120, 120, 120, 255);
    SDL_RenderDrawRect(target, &panel);
    if (!fonts) return;
    SurfacePtr line(fonts->renderLine(url, {.size = 20}, s));
    if (!line) return;
    TexturePtr tex(SDL_CreateTextureFromSurface(target, line.get()));
    if (!tex) return;
    // The line is white glyphs in their own alpha: blended, tinted dark, over the panel. (The texture takes
    // the surface's blend mode, none, which would copy the clear pixels around the glyphs as a dark bar.)
    SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex.get(), 40, 40, 40);
    const int margin = static_cast<int>(16 * s);
    const SDL_Rect to{panel.x + margin, panel.y + margin, std::min(line->w, panel.w - 2 * margin), line->h};
    const SDL_Rect from{0, 0, to.w, line->h};
    SDL_RenderCopy(target, tex.get(), &from, &to);
}

} // namespace platform::sdl
