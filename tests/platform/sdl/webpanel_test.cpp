// The web view's stand-in panel in the window: its address is dark text on the light panel.
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdlutil.h"
#include "platform/sdl/webpanel.h"
#include "support/harness.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(WebPanel, TheAddressIsDarkTextOnTheLightPanel) {
    support::Harness h;
    auto fonts = sdl::TtfFonts::open();
    if (!fonts) GTEST_SKIP() << "no fonts";
    sdl::SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(target);
    SDL_FillRect(target.get(), nullptr, 0xFF204060u); // the screen under the panel
    sdl::RendererPtr soft(SDL_CreateSoftwareRenderer(target.get()));
    ASSERT_TRUE(soft);
    const std::string url = "http://127.0.0.1:8631/faq/index.html";
    sdl::drawWebPanel(soft.get(), fonts.get(), h.display(), url, {40, 200, 600, 800});
    SDL_RenderPresent(soft.get());

    sdl::Picture picture{640, 960, std::vector<std::uint32_t>(640 * 960)};
    for (int y = 0; y < 960; ++y)
        std::memcpy(&picture.argb[static_cast<std::size_t>(y) * 640],
                    static_cast<const std::uint8_t*>(target->pixels) + y * target->pitch, 640 * 4);
    ASSERT_TRUE(sdl::writePng(picture, std::filesystem::current_path() / "webpanel.png"));

    // The line of the address: 16 pixels in from the panel's corner, as wide and high as its text.
    const int width = static_cast<int>(fonts->lineWidth(url, {.size = 20}));
    const int height = static_cast<int>(fonts->lineHeight({.size = 20}));
    int light = 0, dark = 0;
    for (int y = 216; y < 216 + height; ++y)
        for (int x = 56; x < 56 + width; ++x) {
            const auto c = picture.at(x, y);
            light += c.r > 200 && c.g > 200 && c.b > 200;
            dark += c.r < 100 && c.g < 100 && c.b < 100;
        }
    const int all = width * height;
    EXPECT_GT(light, all / 2) << "the panel shows between the letters";
    EXPECT_GT(dark, all / 30) << "the letters are drawn";
    EXPECT_EQ(picture.at(300, 600).r, 236) << "the panel";
    EXPECT_EQ(picture.at(20, 600).b, 0x60) << "the screen beside it";
}

} // namespace
