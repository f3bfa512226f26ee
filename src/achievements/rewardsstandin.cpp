/*
 * Lists the positive counts of a reward map under a heading and hands the list to a notification
 * box. Rows follow the order of the table in open, not that of the map. The caller has to expect a
 * null result, in which case onDone has already run.
 */
#include "achievements/rewardsstandin.h"

#include "game/jsonfields.h"
#include "lib/notificationdialog.h"

namespace achievements::rewards {

namespace jf = game::jsonfields;
using platform::ReferencePoint;

std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, const std::string& title,
                                          const nlohmann::json& rewards, std::function<void()> onDone) {
    struct Listed {
        const char* key;
        const char* icon;
    };
    // spiritDrink and halfSpiritDrink share an icon but keep separate lines and counts.
    static constexpr Listed kListed[] = {{"gold", "Gold"},
                                         {"energyDrink", "StaminaDrink"},
                                         {"spiritDrink", "SpiritDrink"},
                                         {"staminaDrink", "HPDrink"},
                                         {"rageDrink", "RageDrink"},
                                         {"halfSpiritDrink", "SpiritDrink"}};
    auto& d = gg.engine.display();
    auto content = d.newGroup();
    auto heading =
        d.newText(content.get(),
                  {.text = gg.Localizer.localize(title), .font = platform::kSystemFontBold, .fontSize = 44});
    lib::placeBox(*heading, ReferencePoint::TopCenter, 0, 0);
    double y = lib::shownBox(*heading).yMax + 16;
    for (const auto& l : kListed) {
        const auto count = jf::integer(rewards, l.key);
        // A skipped reward does not advance y, so the rows close up: gold and rageDrink alone sit
        // 70 apart.
        if (!count || *count <= 0) continue;
        auto line = d.newGroup(content.get());
        if (auto icon = d.newImageRect(line.get(), gg.UiInfo.icon(l.icon).value_or(""), 60, 60))
            icon->setPosition(-40, 30);
        auto t = d.newText(line.get(), {.text = "x " + std::to_string(*count), .fontSize = 36});
        lib::placeBox(*t, ReferencePoint::CenterLeft, 0, 30);
        line->setY(y);
        y += 70;
    }
    // The heading is the first child, so a count of 1 means that no reward line was added. The
    // unused group is taken off the display before onDone runs.
    if (content->numChildren() == 1) {
        content->removeSelf();
        if (onDone) onDone();
        return nullptr;
    }
    return lib::notificationdialog::open(gg, content, std::move(onDone));
}

} // namespace achievements::rewards
