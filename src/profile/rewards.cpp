/*
 * Turns a reward bundle into a column of picture-and-text rows and shows it in a reward box. The
 * rows are built before anything is opened, so a bundle with nothing to list goes straight to the
 * caller's callback. The gift logic for a first shortage sits on top and reaches the tutorial and
 * the box through the two functions of GiftWays, which lets another screen supply its own pair.
 * The callback is handed down this chain, so the caller's flow goes on whether or not a box is
 * shown.
 */
#include "profile/rewards.h"

#include "game/jsonfields.h"
#include "lib/markuptext.h"
#include "lib/ui.h"
#include "profile/accessory.h"
#include "profile/raregloves.h"
#include "profile/viewfit.h"

namespace profile::rewards {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

namespace {

struct CountRow {
    // Member of the reward bundle that holds the count.
    const char* key;
    const char* icon;      // of UiInfo
    const char* separator; // between the x and the count
};
// The energy drink shows the StaminaDrink picture and the stamina drink the HPDrink one.
constexpr CountRow kCountRows[] = {{"gold", "Gold", ""},
                                   {"energyDrink", "StaminaDrink", " "},
                                   {"spiritDrink", "SpiritDrink", " "},
                                   {"staminaDrink", "HPDrink", " "},
                                   {"rageDrink", "RageDrink", " "}};
constexpr double kIconH = 70, kCountSize = 50, kTitleSize = 60, kNameSize = 30, kGloveSide = 50;

// Lays the row out from left to right around y = 0, with x holding the right edge of what is
// already there. Without an icon x stays 0 and the text starts at the left edge. A gold count of
// 500 reads " x500", two energy drinks read " x 2".
std::shared_ptr<platform::Group> countRow(lib::GameGlobal& gg, const CountRow& row, std::int64_t count) {
    auto& d = gg.engine.display();
    auto g = d.newGroup();
    double x = 0;
    if (auto icon = d.newImage(g.get(), gg.UiInfo.icon(row.icon).value_or(""))) {
        scaleToHeight(*icon, kIconH);
        lib::placeBox(*icon, ReferencePoint::CenterLeft, 0, 0);
        // Measured after scaling and placing, so the text starts where the resized icon ends.
        x = lib::shownBox(*icon).xMax;
    }
    auto text = d.newText(
        g.get(), {.text = std::string(" x") + row.separator + std::to_string(count), .fontSize = kCountSize});
    lib::placeBox(*text, ReferencePoint::CenterLeft, x, 0);
    return g;
}

std::shared_ptr<platform::Group> accessoryRow(lib::GameGlobal& gg, game::Game& game, const json& accessory) {
    auto& d = gg.engine.display();
    auto g = d.newGroup();
    double x = 0;
    if (auto glove = getPlayerSpecificGloves(gg, jf::text(accessory, "rarity"))) {
        g->insert(glove->image);
        fitInto(*glove->image, kGloveSide, kGloveSide);
        lib::placeBox(*glove->image, ReferencePoint::CenterLeft, 0, 0);
        x = lib::shownBox(*glove->image).xMax;
    }
    const json team = game.Player_GetPlayerStats("team");
    // The name is made for the first team member. With no team the id stays a null value and the
    // row is still built.
    const json baseId = team.is_array() && !team.empty() ? jf::member(team[0], "id") : json();
    const double width = 0.8 * d.contentWidth();
    if (auto name = lib::MarkupText::New(gg, GetAccessoryName(gg, baseId, accessory, {}) + ":+1",
                                         {.width = width, .fontSize = kNameSize})) {
        g->insert(name->group);
        lib::placeBox(*name->group, ReferencePoint::CenterLeft, x, 0);
    }
    return g;
}

} // namespace

// Drinks and gold follow the order of kCountRows and the accessory comes last. A count that is
// missing, zero or negative gives no row. Null is returned when no row was made, and open relies
// on that to skip the box.
std::shared_ptr<platform::Group> content(lib::GameGlobal& gg, game::Game& game, const std::string& title,
                                         const json& rewards) {
    auto& d = gg.engine.display();
    std::vector<std::shared_ptr<platform::Group>> rows;
    for (const auto& row : kCountRows)
        if (const auto count = jf::integer(rewards, row.key); count && *count > 0)
            rows.push_back(countRow(gg, row, *count));
    if (const json* accessory = jf::find(rewards, "accessory"); accessory && accessory->is_object())
        rows.push_back(accessoryRow(gg, game, *accessory));
    if (rows.empty()) return nullptr;

    auto group = d.newGroup();
    // The list is never narrower than this.
    d.newRect(group.get(), -0.3 * d.contentWidth(), 0, 0.6 * d.contentWidth(), 1)->setFillColor({0, 0, 0, 0});
    // y is the bottom edge of the rows so far: three rows of height 70 would get their tops at 0,
    // 70 and 140. The heading is placed afterwards with its bottom at -20, above the first row, so
    // its height does not move the rows.
    double y = 0;
    for (const auto& row : rows) {
        group->insert(row);
        lib::placeBox(*row, ReferencePoint::TopCenter, 0, y);
        y = lib::shownBox(*row).yMax;
    }
    auto heading = d.newText(group.get(), {.text = gg.Localizer.localize(title), .fontSize = kTitleSize});
    lib::placeBox(*heading, ReferencePoint::BottomCenter, 0, -20);
    return group;
}

std::shared_ptr<RewardBox> open(lib::GameGlobal& gg, game::Game& game, const std::string& title,
                                const json& rewards, std::function<void()> onDone) {
    auto list = content(gg, game, title, rewards);
    if (!list) {
        if (onDone) onDone();
        return nullptr;
    }
    // The OK handler has to exist before the box does, so it gets a shared slot that is filled
    // once RewardBox::open returns. The slot holds a weak pointer, so the handler does not itself
    // keep the box alive.
    auto link = std::make_shared<std::weak_ptr<RewardBox>>();
    auto box = RewardBox::open(gg, list, {}, [&gg, link, onDone = std::move(onDone)](lib::GameButton&) {
        auto box = link->lock();
        if (!box) return;
        gg.toolkit.sounds().Play("decide");
        box->closeSelf(onDone);
    });
    *link = box;
    return box;
}

// Both functions keep references to gg and game, so these must outlive the returned GiftWays and
// its copies. With no tutorial engine the step counts as not fired, and giftOnFirstShortage then
// goes on without a gift.
GiftWays gameGiftWays(lib::GameGlobal& gg, game::Game& game) {
    return {.tutorial =
                [&gg](std::string_view step, std::function<void()> continuation) {
                    return gg.Tutorial && gg.Tutorial->is(step, std::move(continuation));
                },
            .giveAndShow =
                [&gg, &game](const json& gift, std::function<void()> onClosed) {
                    // The gift is booked before the box opens, so receiving it does not depend on
                    // the player pressing OK.
                    game.Player_TutorialGivingAway(gift);
                    open(gg, game, gg.Localizer.localize("You Got"), gift, std::move(onClosed));
                }};
}

// gameValues is captured by reference and must stay alive until the tutorial message is over; the
// other captures are copies. The callback is copied too, because either the gift path or the
// direct path may need it.
void giftOnFirstShortage(const json& gameValues, std::string_view step, const std::string& giftKey,
                         const GiftWays& ways, std::function<void()> then) {
    // The tuning table is read when the gift is given: the server may have changed it meanwhile.
    auto give = [&gameValues, giftKey, ways, then] {
        const json gift = jf::member(gameValues, giftKey);
        // A gift that is absent, empty or not an object falls through to the callback, so a step
        // that fired without a usable gift does not stop the caller's flow.
        if (gift.is_object() && !gift.empty() && ways.giveAndShow) return ways.giveAndShow(gift, then);
        if (then) then();
    };
    if (!ways.tutorial || !ways.tutorial(step, give))
        if (then) then();
}

} // namespace profile::rewards
