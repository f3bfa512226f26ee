/*
 * Lays out one glove from its JSON record as a column centred on x 0, and shows it in a modal
 * dialog. Each part is placed below the measured bottom of the last, and a part that cannot be
 * made is skipped without leaving a gap. The boosters become up to two rows, one for each list of
 * stats.
 */
#include "profile/rareglovedetail.h"

#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/markuptext.h"
#include "profile/accessory.h"
#include "profile/raregloves.h"

#include <cmath>

namespace profile::rareglovedetail {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

namespace {

constexpr double kWidth = 512, kGap = 50, kSize = 30, kEntryGap = 20;

// One row of "icon +value" entries for the stats whose booster is above 0; none when there is none.
template <std::size_t N>
std::shared_ptr<platform::Group> boosterRow(lib::GameGlobal& gg, const json& booster,
                                            const std::array<std::string_view, N>& stats) {
    auto& d = gg.engine.display();
    auto row = d.newGroup();
    double x = 0;
    for (const auto name : stats) {
        const double value = jf::numberOr(booster, name, 0);
        // Written as a negation so that a NaN is skipped too, along with missing and zero
        // boosters.
        if (!(value > 0)) continue;
        if (x > 0) x += kEntryGap;
        // Without an icon x stays put and the text takes its place. With icons and texts 40 wide,
        // the first entry covers 0 to 70 and the second starts at 90.
        if (auto icon = d.newImageRect(row.get(), gg.UiInfo.icon(name).value_or(""), kSize, kSize)) {
            lib::placeBox(*icon, ReferencePoint::CenterLeft, x, 0);
            x += kSize;
        }
        auto text =
            d.newText(row.get(), {.text = "+" + std::to_string(jf::floorToInt(value)), .fontSize = kSize});
        lib::placeBox(*text, ReferencePoint::CenterLeft, x, 0);
        x += text->width();
    }
    if (row->numChildren() == 0) {
        // A group made without a parent is already on the stage, so an unused one has to be taken
        // off.
        row->removeSelf();
        return nullptr;
    }
    return row;
}

} // namespace

std::shared_ptr<platform::Group> content(lib::GameGlobal& gg, const json& baseId, const json& accessory) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    double y = 0;
    auto stack = [&](const std::shared_ptr<platform::DisplayObject>& object, double gap) {
        if (!object) return;
        group->insert(object);
        lib::placeBox(*object, ReferencePoint::TopCenter, 0, y + gap);
        y = lib::shownBox(*object).yMax;
    };
    if (auto name = lib::MarkupText::New(gg, GetAccessoryName(gg, baseId, accessory),
                                         {.width = kWidth, .fontSize = kSize})) {
        // A name 640 wide is scaled by 0.8 to fit 512. The rule below copies the width after
        // scaling, so this comes first.
        if (name->group->width() > kWidth) name->group->setScale(kWidth / name->group->width());
        stack(name->group, 0);
        auto rule = d.newRect(nullptr, 0, 0, lib::shownBox(*name->group).width(), 3);
        stack(rule, 0);
    }
    // The image must enter the group while glove is in scope, as its destructor removes a picture
    // still on the stage.
    if (auto glove = getPlayerSpecificGloves(gg, jf::text(accessory, "rarity"))) stack(glove->image, kGap);
    const json* booster = jf::find(accessory, "booster");
    const json none = json::object();
    // The first row that exists gets the wide gap, whichever it is, and a second follows at 10.
    double gap = kGap;
    for (auto row : {boosterRow(gg, booster ? *booster : none, game::FightingSkills),
                     boosterRow(gg, booster ? *booster : none, game::PhysicalData)})
        if (row) {
            stack(row, gap);
            gap = 10;
        }
    return group;
}

std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, const json& baseId, const json& accessory) {
    lib::ModalDialogBoxOptions options;
    options.fixedWidth = kWidth;
    return lib::newModalDialogBox(gg, content(gg, baseId, accessory), std::move(options));
}

} // namespace profile::rareglovedetail
