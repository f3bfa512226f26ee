/*
 * Registers a plain scene for each row of a constant table; such a scene draws a background with a
 * centred title and sets the header mode once it has been entered.
 */
#include "standinscenes.h"

#include "lib/sceneex.h"
#include "lib/ui.h"

namespace app {

namespace {

struct StandIn {
    const char* scene;
    const char* shortName; // of the scene backgrounds
    const char* title;
    bool header;
};

constexpr StandIn kStandIns[] = {
    {"charactercreation.scene_login", "scene_login", "Fighter creation", false},
};

class StandInScene final : public lib::SceneEx {
public:
    StandInScene(lib::GameGlobal& gg, const StandIn& what) : SceneEx(gg), what_(what) {}

    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        // When no background is found under the short name, the title stands alone.
        if (auto bg = gg.assets.background(what_.shortName)) lib::newFullScreenBGImage(gg, &view(), *bg);
        d.newEmbossedText(&view(), {.text = gg.Localizer.localize(what_.title),
                                    .x = d.contentCenterX(),
                                    .y = d.contentCenterY(),
                                    .font = platform::kSystemFontBold,
                                    .fontSize = 48});
    }

    // Once the change is over, so that a scene being left cannot hide the header again.
    void enterScene(const platform::SceneEvent&) override {
        if (gg.SetHeaderMode) gg.SetHeaderMode(what_.header);
    }

private:
    // A reference is enough: the rows belong to kStandIns, which has static storage and so
    // outlasts the scenes.
    const StandIn& what_;
};

} // namespace

void registerStandInScenes(lib::GameGlobal& gg) {
    // The factory runs after this loop has ended, so what has to refer to the table's row; a copy
    // made by the loop would be gone by then.
    for (const auto& what : kStandIns)
        gg.engine.scenes().registerScene(what.scene,
                                         [&gg, &what] { return std::make_unique<StandInScene>(gg, what); });
}

} // namespace app
