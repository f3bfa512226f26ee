/*
 * Turns the win and loss counts of a player record into lines of text and sets them on a dark box.
 * New stacks the lines in a group of their own first, because the box is sized from what they
 * measure.
 */
#include "profile/winlose.h"

#include "game/jsonfields.h"
#include "lib/formattext.h"
#include "lib/ui.h"
#include "profile/darkbox.h"

namespace profile::winlose {

using nlohmann::json;
namespace jf = game::jsonfields;

std::vector<std::string> lines(lib::GameGlobal& gg, const json& record) {
    // The first of each pair is the key in the record, the second the key to localise; the array's
    // order is that of the lines.
    static constexpr std::pair<const char*, const char*> kTypes[] = {{"SF", "Street Fight"},
                                                                     {"SM", "Show Match"},
                                                                     {"TN", "Tournament"},
                                                                     {"RM", "Recruit"},
                                                                     {"LG", "Championship"}};
    auto& loc = gg.Localizer;
    std::vector<std::string> out;
    const json* counts = jf::find(record, "winlose");
    for (const auto& [type, name] : kTypes) {
        const json* c = counts ? jf::find(*counts, type) : nullptr;
        // A missing type gives no line, while a type without "win" or "lose" shows 0 for it.
        if (!c) continue;
        out.push_back(loc.localize(name) + " : " +
                      lib::format(loc.localize("winlose"),
                                  {jf::integerOr(*c, "win", 0), jf::integerOr(*c, "lose", 0)}));
    }
    return out;
}

std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const json& record) {
    // "physicalData" only has to be present; its content is not used here.
    if (!jf::find(record, "physicalData") || !jf::find(record, "winlose")) return nullptr;
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    auto texts = d.newGroup();
    auto shown = lines(gg, record);
    if (shown.empty()) shown.push_back(gg.Localizer.localize("None"));
    double y = 0;
    for (const auto& line : shown) {
        auto t = d.newText(texts.get(), {.text = line, .fontSize = 30});
        lib::placeBox(*t, platform::ReferencePoint::TopLeft, 0, y);
        y += t->height();
    }
    const platform::Bounds box = texts->localBox();
    // Leaves a margin of 10 on all sides: texts of 180 by 70 get a box of 200 by 90. The texts go
    // in after the box so that they lie on top of it.
    newDarkBox(d, group.get(), box.width() + 20, box.height() + 20, 5);
    group->insert(texts);
    texts->setPosition(10, 10);
    return group;
}

} // namespace profile::winlose
