/*
 * Builds one gallery page: a column of buttons that each open the tips dialog for one tip id, and
 * a trophy strip below them. All four dialogs report into one text object, which shows how the
 * last of them was closed. The strip is tried with the model's player record first and with a
 * made-up record second, so the page can show trophies without a model.
 */
#include "scene_gallery_tips.h"

#include "game/jsonfields.h"
#include "lib/ui.h"
#include "profile/tips.h"
#include "profile/trophies.h"

namespace app {

using nlohmann::json;

namespace {

// A record whose trophy set holds a few received trophies.
json sampleRecord() {
    json trophies = json::object();
    for (const char* id : {"tro_02", "tro_03", "tro_07", "tro_08", "tro_13", "tro_23", "tro_40"})
        trophies[id] = {{"received", true}};
    return {{"achievements", {{"trophies", trophies}}}};
}

} // namespace

std::shared_ptr<platform::Group>
galleryTipsPage(lib::GameGlobal& gg, game::Model* model,
                const std::function<std::shared_ptr<platform::Group>(const std::string&)>& newPage) {
    auto& d = gg.engine.display();
    auto page = newPage("Tips and medals");
    auto said = d.newText(page.get(), {.text = "", .x = 320, .y = 560, .fontSize = 22});
    said->setTextColor({255, 240, 160, 255});
    const std::pair<const char*, const char*> tips[] = {{"Tip: training", "StaminaRate"},
                                                        {"Tip: challenges", "UnclaimedChallenges"},
                                                        {"Tip: championship", "UsedRageDrink"},
                                                        {"Tip: picture", "UsedCritical"}};
    // The buttons land at y 130, 210, 290 and 370, which keeps the answer line at 560 clear.
    double y = 130;
    for (const auto& [label, id] : tips) {
        const std::string tip = id;
        // The callbacks share ownership of the text object, so a dialog that closes late still has
        // it to write to. gg is held by reference and must outlive the page.
        auto button = lib::newGameButton(gg, label, [&gg, tip, said](lib::GameButton&) {
            profile::tips::open(gg, tip, [said](const std::optional<std::string>& scene) {
                said->setText("closed: " + scene.value_or("OK"));
            });
        });
        page->insert(button->group);
        button->group->setPosition(320, y);
        y += 80;
    }
    // Without a model the record is a JSON null.
    json record = model ? model->player().GetPlayerStats() : json();
    auto strip = profile::trophies::New(gg, record, 5);
    if (!strip) strip = profile::trophies::New(gg, sampleRecord(), 5);
    if (strip) {
        page->insert(strip);
        lib::placeBox(*strip, platform::ReferencePoint::TopCenter, 320, 620);
        d.newText(page.get(),
                  {.text = "Tap the trophies for the medal shelf", .x = 320, .y = 750, .fontSize = 22});
    }
    return page;
}

} // namespace app
